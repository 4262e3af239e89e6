/*
 * Shared helpers for export: they scale font sizes with a lower bound, split text at Unicode line
 * breaks, tell whether a character format sets any font property, resolve a run's font against the
 * document default, and turn a rich-text image format into a QImage and then into PNG bytes.
 * pictureImage and pngBytes are meant to be chained, each returning nullopt when nothing usable
 * results.
 */
#include "backup_export/ExportStyle.h"

#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>

namespace ExportStyle {

double scaledFontSize(double pointSize)
{
    // The result is never below minimumFontSize, however small the scaled size.
    return std::max(pointSize * fontScale, minimumFontSize);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Each break character counts on its own, so "\r\n" yields an empty line between its halves; n
// breaks always give n+1 entries, and empty text gives one empty string.
QStringList splitAtLineBreaks(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

bool hasFont(const QTextCharFormat& format)
{
    for (const int property : {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
                               int(QTextFormat::FontPixelSize), int(QTextFormat::FontWeight), int(QTextFormat::FontItalic)}) {
        if (format.hasProperty(property))
            return true;
    }
    return false;
}

QFont runFont(const QTextDocument& document, const QTextCharFormat& format)
{
    // Properties the format leaves unset are filled in from the document's default font.
    return format.font().resolve(document.defaultFont());
}

std::optional<QImage> pictureImage(const QTextDocument& document, const QTextCharFormat& format)
{
    if (!format.isImageFormat())
        return std::nullopt;
    // The document keeps the decoded picture as a resource; decoding the bytes again is
    // only needed when it does not.
    QImage image;
    // The picture is looked up by its image name taken as a URL.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    if (resource.canConvert<QImage>())
        image = resource.value<QImage>();
    if (image.isNull()) {
        if (const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(format))
            image.loadFromData(picture->data);
    }
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> pngBytes(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed save or empty output both count as no PNG.
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace ExportStyle
