#include "editor/PointPictureHandler.h"

#include "platform/RichTextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <optional>

namespace {

// The decoded picture the document keeps as its resource (a pixmap on the GUI thread).
QImage pictureImage(QTextDocument& document, const QTextImageFormat& format)
{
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
    const double width = picture.width();
    const double height = picture.height();
    if (width > 0 && height > 0)
        return QSizeF(width, height);
    QSizeF natural;
    if (const std::optional<RichTextFormat::Picture> ours = RichTextFormat::picture(picture))
        natural = RichTextFormat::naturalSizeInPoints(ours->data).value_or(QSizeF());
    if (natural.isEmpty() && document)
        natural = QSizeF(pictureImage(*document, picture).size());
    if (natural.isEmpty())
        return QSizeF(std::max(width, 0.0), std::max(height, 0.0));
    if (width > 0)
        return QSizeF(width, natural.height() * width / natural.width());
    if (height > 0)
        return QSizeF(natural.width() * height / natural.height(), height);
    return natural;
}

void PointPictureHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                     const QTextFormat& format)
{
    const QPixmap picture = document ? picturePixmap(*document, format.toImageFormat()) : QPixmap();
    painter->save();
    if (picture.isNull()) {
        painter->setPen(QPen(QColor(128, 128, 128, 110), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(rect, picture, QRectF(picture.rect()));
    }
    painter->restore();
}
