/*
 * Supplies the size and the drawing of picture objects from the image a text document holds as a
 * resource under the format's name. Both helpers accept that resource stored either as a QPixmap
 * or as a QImage, convert it to what their caller needs, and return a null picture for anything
 * else. install parents the handler to the document, so the document deletes it. intrinsicSize
 * leaves the size to RichTextFormat::pictureSize and hands it a lambda that fetches the image's
 * pixel size. drawObject stretches the pixmap into the rect the layout gives, or outlines that
 * rect when no pixmap can be had.
 */
#include "editor/PointPictureHandler.h"

#include "platform/RichTextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

// The decoded picture the document keeps as its resource (a pixmap on the GUI thread).
QImage pictureImage(QTextDocument& document, const QTextImageFormat& format)
{
    // format.name() is the resource key, looked up as a URL.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    return QImage();
}

QPixmap picturePixmap(QTextDocument& document, const QTextImageFormat& format)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>();
    if (resource.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(resource.value<QImage>());
    return QPixmap();
}

} // namespace

PointPictureHandler::PointPictureHandler(QObject* parent)
    : QObject(parent)
{
}

void PointPictureHandler::install(QTextDocument& document)
{
    document.documentLayout()->registerHandler(QTextFormat::ImageObject, new PointPictureHandler(&document));
}

QSizeF PointPictureHandler::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QTextImageFormat picture = format.toImageFormat();
    // The lambda lets pictureSize fetch the pixel size itself; without a document it gets a
    // default QSize.
    return RichTextFormat::pictureSize(picture, [&] { return document ? pictureImage(*document, picture).size() : QSize(); });
}

void PointPictureHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                     const QTextFormat& format)
{
    const QPixmap picture = document ? picturePixmap(*document, format.toImageFormat()) : QPixmap();
    // save and restore keep the pen, brush and render hint changes away from the layout's drawing
    // of the text that follows.
    painter->save();
    if (picture.isNull()) {
        painter->setPen(QPen(QColor(128, 128, 128, 110), 1));
        painter->setBrush(Qt::NoBrush);
        // The one-pixel grey outline is inset by half a pixel so the line falls inside rect.
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole pixmap is stretched into rect, so the layout's size, not the pixel count,
        // decides the drawn size; smooth transform filters that scaling.
        painter->drawPixmap(rect, picture, QRectF(picture.rect()));
    }
    painter->restore();
}
