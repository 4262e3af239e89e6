/*
 * Maps each picture size to its localized title and its width in points, and builds the command
 * values that carry a payload. Each builder starts from simple() with its kind and fills only the
 * field that kind reads, so every other field keeps its default.
 */
#include "editor/RichTextCommand.h"

#include "app/L10n.h"

namespace WriterImageSizes {

// Listed from narrowest to widest.
QList<WriterImageSize> allCases()
{
    return {WriterImageSize::small, WriterImageSize::medium, WriterImageSize::pageWidth};
}

QString title(WriterImageSize size)
{
    switch (size) {
    case WriterImageSize::small:
        return L10n::localized(QStringLiteral("Klein"));
    case WriterImageSize::medium:
        return L10n::localized(QStringLiteral("Mittel"));
    case WriterImageSize::pageWidth:
        // pageWidth breaks out of the switch so the return after it serves both pageWidth and any
        // value outside the listed cases.
        break;
    }
    return L10n::localized(QStringLiteral("Seitenbreite"));
}

double width(WriterImageSize size)
{
    switch (size) {
    case WriterImageSize::small:
        return 280;
    case WriterImageSize::medium:
        return 520;
    case WriterImageSize::pageWidth:
        // As in title(), the return after the switch serves pageWidth and any value outside the
        // cases.
        break;
    }
    return 780;
}

} // namespace WriterImageSizes

RichTextCommand RichTextCommand::textColor(const QColor& color)
{
    RichTextCommand c = simple(Kind::textColor);
    c.color = color;
    return c;
}

RichTextCommand RichTextCommand::paragraphSpacing(double line, double after)
{
    RichTextCommand c = simple(Kind::paragraphSpacing);
    c.line = line;
    c.after = after;
    return c;
}

RichTextCommand RichTextCommand::appendText(const QString& text)
{
    RichTextCommand c = simple(Kind::appendText);
    c.text = text;
    return c;
}

RichTextCommand RichTextCommand::insertImage(const QString& filePath)
{
    RichTextCommand c = simple(Kind::insertImage);
    // The text field is reused for the file path, which perform() passes to insertImageFile().
    c.text = filePath;
    return c;
}

RichTextCommand RichTextCommand::resizeSelectedImage(WriterImageSize size)
{
    RichTextCommand c = simple(Kind::resizeSelectedImage);
    c.imageSize = size;
    return c;
}
