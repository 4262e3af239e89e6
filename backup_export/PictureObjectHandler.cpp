/*
 * Takes over the layout's image objects: pictures are sized through RichTextFormat::pictureSize
 * and painted into the rectangle the layout assigns. Each bitmap is looked up once per image name
 * and cached for both sizing and drawing.
 */
#include "backup_export/PictureObjectHandler.h"

#include "backup_export/ExportStyle.h"
#include "platform/RichTextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>

PictureObjectHandler::PictureObjectHandler(QObject* parent)
    : QObject(parent)
{
}

void PictureObjectHandler::install(QTextDocument& document)
{
    // The handler is created as a child of the document, so it lives as long as the document does.
    document.documentLayout()->registerHandler(QTextFormat::ImageObject, new PictureObjectHandler(&document));
}

const QImage& PictureObjectHandler::image(const QTextDocument& document, const QTextFormat& format)
{
    const QString name = format.toImageFormat().name();
    auto it = m_images.find(name);
    // A picture that cannot be decoded is cached as a null image, so it is never decoded again.
    // Sizing then returns an empty size, and drawing draws nothing.
    if (it == m_images.end())
        it = m_images.insert(name, ExportStyle::pictureImage(document, format.toCharFormat()).value_or(QImage()));
    return *it;
}

QSizeF PictureObjectHandler::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QImage& picture = image(*document, format);
    if (picture.isNull())
        return QSizeF();
    return RichTextFormat::pictureSize(
        format.toCharFormat(), [&picture] { return picture.size(); }, RichTextFormat::HalfBounds::Ignore);
}

void PictureObjectHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                      const QTextFormat& format)
{
    const QImage& picture = image(*document, format);
    if (picture.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, picture);
    painter->restore();
}
