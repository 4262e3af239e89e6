/*
 * Helpers for the export tests. They run outside command-line tools with time limits, make small
 * PNG and JPEG images in memory, and build character and paragraph formats through
 * `RichTextFormat`. `samplePoem` combines `runFormat`, `paragraphFormat` and `insertPicture` into
 * a multi-block poem document in the order of its lines.
 */
#pragma once

// Helpers shared by the export writer tests: outside tools and small rich-text fixtures.

#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <optional>

namespace ExportTestSupport {

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline bool hasTool(const QString& program)
{
    // Accepts a program found on the search path, or a path given directly that exists.
    return !QStandardPaths::findExecutable(program).isEmpty() || QFile::exists(program);
}

// Runs an outside program to its end; nothing when it cannot start or times out.
inline std::optional<ToolResult> runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.start(program, arguments);
    // Allows 10 seconds to start and `timeoutMs` (default two minutes) to finish. On failure it
    // kills the process and waits, so nothing keeps running after the `QProcess` is destroyed.
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    // A crash reports -1 even though output was read.
    return ToolResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                      process.readAllStandardError()};
}

inline QByteArray pngBytes(QSize pixels, QColor colour, int dotsPerInch = 0)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(colour);
    if (dotsPerInch > 0) {
        // Dots per inch become dots per metre because one inch is 0.0254 m: 72 gives 2834.6,
        // rounded to 2835. Zero or less leaves the image's own resolution.
        image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray jpegBytes(QSize pixels, QColor colour)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

inline QTextCharFormat runFormat(const QString& family, double size, bool bold = false, bool italic = false)
{
    QTextCharFormat format;
    RichTextFormat::setFontFamily(format, family);
    format.setFontPointSize(size);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    return format;
}

// Zero spacing after a paragraph is stored as a zero bottom margin.
inline QTextBlockFormat paragraphFormat(RichTextFormat::Alignment alignment, double lineSpacing = 0, double spacingAfter = 0)
{
    QTextBlockFormat format;
    RichTextFormat::setAlignment(format, alignment);
    RichTextFormat::setLineSpacing(format, lineSpacing);
    format.setBottomMargin(spacingAfter);
    return format;
}

inline void insertPicture(QTextCursor& cursor, const QByteArray& bytes, QSizeF displaySize,
                          const QString& fileName = QStringLiteral("Bild.png"))
{
    RichTextFormat::Picture picture;
    picture.data = bytes;
    picture.fileName = fileName;
    // The type is chosen from the PNG signature at the start of the bytes. Anything else is
    // labelled JPEG.
    picture.typeIdentifier = bytes.startsWith("\x89PNG") ? QStringLiteral("public.png") : QStringLiteral("public.jpeg");
    picture.displaySize = displaySize;
    RichTextFormat::insertPicture(cursor, picture);
}

// A poem as the editor holds it: a bold centred title line, plain and italic lines, a red
// line, an underlined line, and a centred picture line between the stanzas.
inline std::shared_ptr<QTextDocument> samplePoem(bool withPictures = true)
{
    auto document = std::make_shared<QTextDocument>();
    QTextCursor cursor(document.get());
    // The cursor starts in the document's first block, so this formats the title line. Each
    // `insertBlock` then starts the next line with its own format.
    cursor.setBlockFormat(paragraphFormat(RichTextFormat::Alignment::center, 0, 6));
    cursor.insertText(QStringLiteral("Herbstlied"), runFormat(QStringLiteral("Roboto"), 24, true));
    cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::natural));
    cursor.insertText(QStringLiteral("Die Blätter fallen leise, "), runFormat(QStringLiteral("Roboto"), 17));
    cursor.insertText(QStringLiteral("ganz sacht"), runFormat(QStringLiteral("Roboto"), 17, false, true));
    cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::natural));
    QTextCharFormat red = runFormat(QStringLiteral("Roboto"), 17);
    red.setForeground(QColor(255, 0, 0));
    cursor.insertText(QStringLiteral("der Wind erzählt vom Sommer"), red);
    // Without pictures the poem has four lines of text; with them, a fifth, centred picture line
    // sits between the red and the underlined line.
    if (withPictures) {
        cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::center));
        insertPicture(cursor, pngBytes(QSize(200, 100), QColor(40, 90, 160)), QSizeF(200, 100), QStringLiteral("Bild 1.png"));
    }
    cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::natural));
    QTextCharFormat underlined = runFormat(QStringLiteral("Roboto"), 17);
    underlined.setFontUnderline(true);
    cursor.insertText(QStringLiteral("und findet keine Ruh."), underlined);
    return document;
}

} // namespace ExportTestSupport
