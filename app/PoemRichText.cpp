/*
 * Turns QTextDocuments into flat RTFD bytes and back, and builds a copy of a document with a
 * picture file appended. Encoding writes RTF and collects its pictures as attachments of one
 * FlatRtfd package. Decoding tries that package first and falls back to plain RTF. Appending reads
 * the file, rewrites it as PNG and inserts it centred under an unused attachment name.
 */
#include "app/PoemRichText.h"

#include "platform/CocoaError.h"
#include "platform/FlatRtfd.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/RichTextSnapshot.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// The PNG without its pHYs chunk, for pictures that declare no resolution of their own.
QByteArray withoutResolution(const QByteArray& png)
{
    // Keeps the 8-byte PNG signature, then walks the chunks. Each chunk is a 4-byte big-endian
    // length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes plus its length.
    QByteArray out = png.left(8);
    qsizetype offset = 8;
    while (offset + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + offset);
        // A length that runs past the end means the chunks cannot be walked, so the bytes are
        // returned unchanged rather than cut.
        if (length > quint32(png.size() - offset - 12))
            return png;
        const qsizetype chunkSize = 12 + qsizetype(length);
        if (png.mid(offset + 4, 4) != "pHYs")
            out.append(png.constData() + offset, chunkSize);
        offset += chunkSize;
    }
    return out;
}

QByteArray flatRtfd(const QTextDocument& text, const QFont* unnamedRunFont)
{
    FlatRtfd package;
    package.rtf = RtfWriter::write(text, &package.attachments, unnamedRunFont);
    return package.toByteArray();
}

[[noreturn]] void failCorrupt()
{
    throw CocoaError(CocoaError::Code::fileReadCorruptFile);
}

} // namespace

namespace PoemRichText {

QByteArray encode(const QTextDocument& text)
{
    return flatRtfd(text, nullptr);
}

QByteArray encodeAsShown(const QTextDocument& text)
{
    const QFont shown = text.defaultFont();
    return flatRtfd(text, &shown);
}

QByteArray encodeAsShown(const RichTextSnapshot& text)
{
    const QFont shown = text.defaultFont();
    FlatRtfd package;
    package.rtf = RtfWriter::write(text, &package.attachments, &shown);
    return package.toByteArray();
}

std::unique_ptr<QTextDocument> decode(const QByteArray& data)
{
    // A package that reads but whose RTF does not decode falls through to reading the whole bytes
    // as RTF.
    if (const std::optional<FlatRtfd> package = FlatRtfd::read(data)) {
        if (std::unique_ptr<QTextDocument> document = RtfReader::read(package->rtf, &*package))
            return document;
    }
    return RtfReader::read(data);
}

QString unusedPictureName(const QTextDocument& document)
{
    QSet<QString> used;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const auto picture = RichTextFormat::picture(it.fragment().charFormat()))
                used.insert(picture->fileName.toLower());
        }
    }
    QString name = QStringLiteral("Attachment.png");
    // With "Attachment.png" and "attachment 1.png" in use, the loop tries number 1 and then 2, and
    // returns "Attachment 2.png".
    for (int number = 1; used.contains(name.toLower()); ++number)
        name = QStringLiteral("Attachment %1.png").arg(number);
    return name;
}

std::unique_ptr<QTextDocument> appendingImage(const QString& filePath, const QTextDocument& text)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        failCorrupt();
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes))
        failCorrupt();
    const std::optional<QSizeF> size = RichTextFormat::naturalSizeInPoints(bytes);
    if (!size || !(size->width() > 0) || !(size->height() > 0))
        failCorrupt();

    // PNG at full pixel size, declaring the resolution the source declared (none: 72 dpi).
    const double dpiX = image.width() * 72.0 / size->width();
    // A 144×144 pixel image with a natural size of 72×72 points gives 144 dpi on both axes. A
    // 144×144 point size gives 72 dpi, which counts as no declared resolution.
    const double dpiY = image.height() * 72.0 / size->height();
    const bool declaresResolution = std::abs(dpiX - 72.0) > 0.01 || std::abs(dpiY - 72.0) > 0.01;
    if (declaresResolution) {
        // Dots per metre is dpi divided by 0.0254 metres per inch, so 144 dpi gives 5669.
        image.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            failCorrupt();
    }
    if (png.isEmpty())
        failCorrupt();
    // Removing pHYs leaves the PNG declaring no resolution, as the source did.
    if (!declaresResolution)
        png = withoutResolution(png);

    std::unique_ptr<RichTextDocument> result = RichTextDocument::copy(text);
    // Undo stays off while the picture goes in and is turned on again before returning, so these
    // edits are not recorded as undo steps.
    result->setUndoRedoEnabled(false);
    QTextCursor cursor(result.get());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    const QTextCharFormat paragraphStyleOnly;
    // The last block is empty when its length is 1, which counts only its block separator. With
    // more than one block, the text then already ends with a line break.
    const bool endsWithLineFeed = result->blockCount() > 1 && cursor.block().length() == 1;
    // An empty document takes the picture in its one existing block.
    if (!result->isEmpty() && !endsWithLineFeed)
        cursor.insertBlock(centred, paragraphStyleOnly);
    cursor.setBlockFormat(centred);
    cursor.setBlockCharFormat(paragraphStyleOnly);

    // For a 1000×400 point picture the scale is min(0.5, 1.625, 1) = 0.5, so it is shown at
    // 500×200. Smaller pictures keep scale 1.
    const double scale = std::min({500.0 / size->width(), 650.0 / size->height(), 1.0});
    RichTextFormat::Picture picture;
    picture.data = png;
    picture.fileName = unusedPictureName(text);
    picture.typeIdentifier = QStringLiteral("public.png");
    picture.displaySize = QSizeF(size->width() * scale, size->height() * scale);
    if (!RichTextFormat::insertPicture(cursor, picture))
        failCorrupt();
    // The closing line break after the picture, in the same centred style.
    cursor.insertBlock(centred, paragraphStyleOnly);
    result->setUndoRedoEnabled(true);
    return result;
}

} // namespace PoemRichText
