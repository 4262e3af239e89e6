/*
 * Decodes the picture bytes kept in image formats only when Qt asks for that image resource, then
 * caches the result as a document resource. copy builds a document of this type from any
 * QTextDocument, so the copy's pictures are decoded the same lazy way.
 */
#include "platform/RichTextDocument.h"

#include "platform/RichTextFormat.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QThread>

RichTextDocument::RichTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

std::unique_ptr<RichTextDocument> RichTextDocument::copy(const QTextDocument& source)
{
    auto document = std::make_unique<RichTextDocument>();
    // Undo is off while the copy is built, so the new document starts with no undo steps.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(source.defaultFont());
    document->setDocumentMargin(source.documentMargin());
    QTextCursor cursor(document.get());
    cursor.insertFragment(QTextDocumentFragment(&source));
    // An empty fragment carries no block at all: keep the first paragraph's formats by hand.
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(source.begin().blockFormat());
    cursor.setBlockCharFormat(source.begin().charFormat());
    document->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    document->setUndoRedoEnabled(true);
    return document;
}

QVariant RichTextDocument::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource) {
        const QList<QTextFormat> formats = allFormats();
        for (const QTextFormat& format : formats) {
            // Only image formats that carry stored bytes and whose name equals the requested URL
            // qualify; the first such format decides.
            if (!format.isImageFormat() || !format.hasProperty(RichTextFormat::PictureDataProperty)
                || QUrl(format.toImageFormat().name()) != name)
                continue;
            QImage image;
            // Bytes that fail to decode stop the search and leave the request to QTextDocument's
            // own loading.
            if (!image.loadFromData(format.property(RichTextFormat::PictureDataProperty).toByteArray()))
                break;
            // Painting on the GUI thread wants pixmaps; other threads may only use images.
            QVariant resource;
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                && QThread::currentThread() == QCoreApplication::instance()->thread())
                resource = QPixmap::fromImage(std::move(image));
            else
                resource = image;
            // Once registered, later requests for this name are served from the document's
            // resources without scanning the formats again.
            addResource(type, name, resource);
            return resource;
        }
    }
    return QTextDocument::loadResource(type, name);
}
