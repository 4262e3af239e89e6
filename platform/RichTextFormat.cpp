/*
 * Reads and writes the program's formatting conventions on Qt text formats: alignment with a
 * separate natural flag, two line-height values mirrored into Qt's own line height, the font
 * family as the first family entry, and pictures whose original bytes, file name and type ride in
 * format properties. A RichTextDocument receives a picture as header-checked bytes that it decodes
 * later; any other document gets a decoded image resource. A picture's shown size comes from its
 * set width and height, or else from its pixel size scaled by the resolution its PNG or JPEG bytes
 * declare.
 */
#include "platform/RichTextFormat.h"

#include "platform/RichTextDocument.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QTextImageFormat>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace RichTextFormat {

Alignment alignment(const QTextBlockFormat& format)
{
    // A missing alignment property or the natural flag means natural. Otherwise the horizontal
    // bits decide, with justify tested before centre and right, and anything else read as left.
    if (!format.hasProperty(QTextFormat::BlockAlignment) || format.boolProperty(NaturalAlignmentProperty))
        return Alignment::natural;
    const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return Alignment::justified;
    if (a & Qt::AlignHCenter)
        return Alignment::center;
    if (a & Qt::AlignRight)
        return Alignment::right;
    return Alignment::left;
}

void setAlignment(QTextBlockFormat& format, Alignment alignment)
{
    // The flag is cleared first so that only the natural case sets it again.
    format.clearProperty(NaturalAlignmentProperty);
    switch (alignment) {
    case Alignment::natural:
        // Natural is stored as plain AlignLeft, which Qt mirrors for right-to-left text, plus the
        // flag that tells it apart from an explicit left.
        format.setAlignment(Qt::AlignLeft);
        format.setProperty(NaturalAlignmentProperty, true);
        break;
    case Alignment::left:
        // AlignAbsolute keeps left and right on those edges even in right-to-left text.
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case Alignment::center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::right:
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case Alignment::justified:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
}

double lineHeightMultiple(const QTextBlockFormat& format)
{
    return format.doubleProperty(LineHeightMultipleProperty);
}

double lineSpacing(const QTextBlockFormat& format)
{
    return format.doubleProperty(LineSpacingProperty);
}

namespace {

void updateQtLineHeight(QTextBlockFormat& format)
{
    // When both values are set, the multiple drives the layout while the spacing stays in its own
    // property. Example: a multiple of 1.5 gives a proportional height of 150 percent.
    const double multiple = lineHeightMultiple(format);
    const double spacing = lineSpacing(format);
    if (multiple > 0)
        format.setLineHeight(multiple * 100.0, QTextBlockFormat::ProportionalHeight);
    else if (spacing > 0)
        format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    else
        format.setLineHeight(0, QTextBlockFormat::SingleHeight);
}

} // namespace

void setLineHeightMultiple(QTextBlockFormat& format, double multiple)
{
    // A multiple of 0 or below removes the property, so reading it gives 0 again.
    if (multiple > 0)
        format.setProperty(LineHeightMultipleProperty, multiple);
    else
        format.clearProperty(LineHeightMultipleProperty);
    updateQtLineHeight(format);
}

void setLineSpacing(QTextBlockFormat& format, double points)
{
    // Points at or below 0 remove the spacing, and the layout falls back to the multiple or to
    // single height.
    if (points > 0)
        format.setProperty(LineSpacingProperty, points);
    else
        format.clearProperty(LineSpacingProperty);
    updateQtLineHeight(format);
}

QString fontFamily(const QTextCharFormat& format)
{
    const QVariant families = format.property(QTextFormat::FontFamilies);
    const QStringList list = families.toStringList();
    return list.isEmpty() ? QString() : list.first();
}

void setFontFamily(QTextCharFormat& format, const QString& family)
{
    // Setting a family replaces any fallback families with this single one.
    format.setFontFamilies(QStringList{family});
}

bool isBold(const QTextCharFormat& format)
{
    // Any weight from QFont::Bold upward counts as bold, including heavier weights.
    return format.fontWeight() >= QFont::Bold;
}

namespace {

std::optional<QSizeF> wholeDpi(double x, double y)
{
    // Rounds each axis to whole dots per inch and keeps at least 1, so naturalSizeInPoints never
    // divides by 0.
    const QSizeF dpi(std::max(1.0, std::round(x)), std::max(1.0, std::round(y)));
    return dpi;
}

// Dots per inch a PNG or JPEG file declares, when it declares any.
std::optional<QSizeF> declaredDpi(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // PNG: walks the chunks, each with 12 bytes of length, type and checksum around its data,
    // until the image data or end chunk.
    if (n >= 8 && std::equal(pngSignature, pngSignature + 8, p)) {
        qsizetype offset = 8;
        while (offset + 12 <= n) {
            const quint32 length = qFromBigEndian<quint32>(p + offset);
            const QByteArray type(reinterpret_cast<const char*>(p + offset + 4), 4);
            // A chunk whose stated length would run past the bytes ends the walk instead of
            // reading beyond them.
            if (type == "IDAT" || type == "IEND" || length > quint32(n - offset - 12))
                break;
            // This chunk holds two 4-byte big-endian densities and a unit byte. Only unit 1 with
            // both densities above 0 gives a result.
            if (type == "pHYs" && length == 9) {
                const quint32 x = qFromBigEndian<quint32>(p + offset + 8);
                const quint32 y = qFromBigEndian<quint32>(p + offset + 12);
                const unsigned char unit = p[offset + 16];
                // Whole dots per inch, as the platform reads them: 5669 dots per metre is 144 dpi.
                if (unit == 1 && x > 0 && y > 0)
                    return wholeDpi(x * 0.0254, y * 0.0254);
                return std::nullopt;
            }
            offset += 12 + qsizetype(length);
        }
        return std::nullopt;
    }
    // JPEG: walks the segments after the first two bytes; each has a marker and a big-endian
    // length that counts its own two bytes.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        qsizetype offset = 2;
        // A byte other than 0xFF where a marker should start ends the walk.
        while (offset + 4 <= n && p[offset] == 0xFF) {
            const unsigned char marker = p[offset + 1];
            const quint16 length = qFromBigEndian<quint16>(p + offset + 2);
            if (marker == 0xDA || marker == 0xD9 || length < 2)
                break;
            // A JFIF application segment holds a units byte and two 2-byte densities. Units 1 are
            // returned as they stand, and units 2 are scaled by 2.54: for example, 118 becomes
            // round(299.72) = 300 dpi.
            if (marker == 0xE0 && length >= 16 && offset + 4 + 12 <= n
                && std::equal(p + offset + 4, p + offset + 9, reinterpret_cast<const unsigned char*>("JFIF\0"))) {
                const unsigned char units = p[offset + 11];
                const quint16 x = qFromBigEndian<quint16>(p + offset + 12);
                const quint16 y = qFromBigEndian<quint16>(p + offset + 14);
                if (x == 0 || y == 0)
                    return std::nullopt;
                if (units == 1)
                    return QSizeF(x, y);
                if (units == 2)
                    return wholeDpi(x * 2.54, y * 2.54);
                return std::nullopt;
            }
            offset += 2 + length;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QSizeF> naturalSizeInPoints(const QByteArray& imageBytes)
{
    // Gets the pixel size through QImageReader on an in-memory buffer rather than decoding the
    // whole picture.
    QBuffer buffer;
    buffer.setData(imageBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.isEmpty())
        return std::nullopt;
    // Example: 600 by 300 pixels at a declared 144 dpi gives 300 by 150 points; with no declared
    // resolution, pixels count as points.
    const QSizeF dpi = declaredDpi(imageBytes).value_or(QSizeF(72, 72));
    return QSizeF(pixels.width() * 72.0 / dpi.width(), pixels.height() * 72.0 / dpi.height());
}

QSizeF pictureSize(const QTextCharFormat& format, const std::function<QSize()>& pixels, HalfBounds halfBounds)
{
    const QTextImageFormat image = format.toImageFormat();
    const double width = image.width();
    const double height = image.height();
    if (width > 0 && height > 0)
        return QSizeF(width, height);
    QSizeF natural;
    // The stored bytes are tried first; the pixels callback runs only when they give no size.
    if (const std::optional<Picture> ours = picture(format))
        natural = naturalSizeInPoints(ours->data).value_or(QSizeF());
    if (natural.isEmpty())
        natural = QSizeF(pixels());
    if (halfBounds == HalfBounds::Ignore)
        return natural;
    if (natural.isEmpty())
        return QSizeF(std::max(width, 0.0), std::max(height, 0.0));
    // Example: a width of 100 set alone, with a natural size of 400 by 300, gives 100 by 75.
    if (width > 0)
        return QSizeF(width, natural.height() * width / natural.width());
    if (height > 0)
        return QSizeF(natural.width() * height / natural.height(), height);
    return natural;
}

namespace {

QUrl newPictureName(const Picture& picture)
{
    // The atomic counter gives every inserted picture a distinct name, even for equal file names
    // and across threads, so two pictures never share a resource URL.
    static std::atomic<quint64> counter{0};
    return QUrl(QStringLiteral("quill-picture:%1/%2").arg(++counter).arg(picture.fileName));
}

void insertPictureFormat(QTextCursor& cursor, const Picture& picture, const QUrl& name)
{
    // The display size becomes the format's width and height; the bytes, file name and type go
    // into the properties that picture() reads back.
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(picture.displaySize.width());
    format.setHeight(picture.displaySize.height());
    format.setProperty(PictureDataProperty, picture.data);
    format.setProperty(PictureFileNameProperty, picture.fileName);
    format.setProperty(PictureTypeProperty, picture.typeIdentifier);
    cursor.insertImage(format);
}

bool hasImageHeader(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Readable here means a format the reader recognises plus a valid size from the header.
    return reader.canRead() && reader.size().isValid();
}

} // namespace

bool insertPicture(QTextCursor& cursor, const Picture& picture)
{
    QTextDocument* document = cursor.document();
    const QUrl name = newPictureName(picture);
    // A RichTextDocument decodes the bytes in loadResource on first use, so the format alone is
    // enough there. Any other document gets the decoded image registered now under the same name.
    if (qobject_cast<RichTextDocument*>(document)) {
        // The document decodes the picture when it is first shown: check the header only.
        if (!hasImageHeader(picture.data))
            return false;
    } else {
        QImage image;
        if (!image.loadFromData(picture.data))
            return false;
        document->addResource(QTextDocument::ImageResource, name, image);
    }
    insertPictureFormat(cursor, picture, name);
    return true;
}

void insertAttachment(QTextCursor& cursor, const Picture& picture)
{
    // When the bytes are no readable image, the format is still inserted under a fresh name with
    // no registered resource.
    if (!insertPicture(cursor, picture))
        insertPictureFormat(cursor, picture, newPictureName(picture));
}

std::optional<Picture> picture(const QTextCharFormat& format)
{
    // Only image formats holding stored bytes count, so images that came from elsewhere give no
    // picture.
    if (!format.isImageFormat() || !format.hasProperty(PictureDataProperty))
        return std::nullopt;
    const QTextImageFormat image = format.toImageFormat();
    Picture p;
    p.data = image.property(PictureDataProperty).toByteArray();
    p.fileName = image.stringProperty(PictureFileNameProperty);
    p.typeIdentifier = image.stringProperty(PictureTypeProperty);
    // displaySize takes the format's width and height as stored, which is 0 wherever they are
    // unset.
    p.displaySize = QSizeF(image.width(), image.height());
    return p;
}

} // namespace RichTextFormat
