#include "editor/PastedText.h"

#include "app/PoemRichText.h"
#include "editor/PastedHtml.h"
#include "editor/WriterTypingAttributes.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <optional>

namespace PastedText {

namespace {

// A list item's number as its list writes it: in digits, letters or Roman numerals. Where the
// letters or numerals cannot write it (below one; from 4,000 on for numerals) it is written in
// digits, as a browser does.
QString numberText(int number, QTextListFormat::Style style)
{
    const bool upper = style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListUpperRoman;
    QString text;
    if ((style == QTextListFormat::ListLowerAlpha || style == QTextListFormat::ListUpperAlpha) && number > 0) {
        for (int rest = number; rest > 0; rest = (rest - 1) / 26)
            text.prepend(QChar(u'a' + (rest - 1) % 26));
    } else if ((style == QTextListFormat::ListLowerRoman || style == QTextListFormat::ListUpperRoman) && number > 0
               && number < 4000) {
        static const std::pair<int, const char*> numerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                               {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                               {5, "v"},    {4, "iv"},   {1, "i"}};
        for (int rest = number; const auto& [value, numeral] : numerals) {
            for (; rest >= value; rest -= value)
                text += QLatin1String(numeral);
        }
    } else {
        return QString::number(number);
    }
    return upper ? text.toUpper() : text;
}

// The text of a list item's marker as its list shows it: the number with its prefix and
// suffix (the number the page gave the item, where it did), or the bullet.
QString listMarker(const QTextList& list, const QTextBlock& item)
{
    const QTextListFormat format = list.format();
    switch (format.style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA");
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        if (const std::optional<int> number = PastedHtml::itemNumber(item.userState())) {
            const QString suffix =
                format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
            const QString text = numberText(*number, format.style());
            return item.blockFormat().layoutDirection() == Qt::RightToLeft ? suffix + text + format.numberPrefix()
                                                                           : format.numberPrefix() + text + suffix;
        }
        return list.itemText(item);
    default:
        return list.itemText(item);
    }
}

// A colour a page gives all of its text or its background rather than one its author chose
// for some words: a grey close to black or to white (browsers copy the page's text colour,
// rgb(32, 33, 36), and its white background with nearly every selection).
bool isPageColor(const QBrush& brush)
{
    if (brush.style() != Qt::SolidPattern)
        return true;
    const QColor color = brush.color().toRgb();
    const int high = std::max({color.red(), color.green(), color.blue()});
    const int low = std::min({color.red(), color.green(), color.blue()});
    const int lightness = (high + low) / 2;
    return color.alpha() == 0 || (high - low <= 24 && (lightness <= 80 || lightness >= 200));
}

// The look of a pasted run that the poem keeps, the rest from the typing attributes: a size in
// pixels is one in points (a pixel is a point on the editor's layout), a weight is bold or not.
QTextCharFormat storableRun(const QTextCharFormat& format, const QTextCharFormat& typing)
{
    QTextCharFormat run;
    const QString family = RichTextFormat::fontFamily(format);
    if (!family.isEmpty())
        RichTextFormat::setFontFamily(run, family);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        run.setFontPointSize(format.fontPointSize());
    else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        run.setFontPointSize(format.intProperty(QTextFormat::FontPixelSize));
    if (format.hasProperty(QTextFormat::FontWeight))
        run.setFontWeight(RichTextFormat::isBold(format) ? QFont::Bold : QFont::Normal);
    if (format.hasProperty(QTextFormat::FontItalic))
        run.setFontItalic(format.fontItalic());
    if (format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::TextUnderlineStyle))
        run.setFontUnderline(format.fontUnderline());
    if (format.hasProperty(QTextFormat::FontStrikeOut))
        run.setFontStrikeOut(format.fontStrikeOut());
    if (format.hasProperty(QTextFormat::ForegroundBrush) && !isPageColor(format.foreground()))
        run.setForeground(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && !isPageColor(format.background()))
        run.setBackground(format.background().color());
    return WriterTypingAttributes::preservingFormatting(run, typing);
}

// A run's text as the source showed it: its capitals written out.
QString shownCase(const QString& text, const QTextCharFormat& format)
{
    switch (format.fontCapitalization()) {
    case QFont::AllUppercase:
        return text.toUpper();
    case QFont::AllLowercase:
        return text.toLower();
    case QFont::Capitalize: {
        QString result = text;
        bool wordStart = true;
        for (QChar& c : result) {
            if (wordStart && c.isLetter())
                c = c.toUpper();
            wordStart = !c.isLetterOrNumber();
        }
        return result;
    }
    default:
        return text;
    }
}

// The paragraph format a pasted paragraph keeps: its alignment, when it names one for text
// that runs from left to right. Right-to-left text takes the natural alignment, which follows
// the text's own direction.
QTextBlockFormat storableParagraph(const QTextBlockFormat& format)
{
    QTextBlockFormat paragraph;
    if (format.hasProperty(QTextFormat::BlockAlignment) && format.layoutDirection() != Qt::RightToLeft) {
        const RichTextFormat::Alignment alignment = RichTextFormat::alignment(format);
        if (alignment != RichTextFormat::Alignment::left)
            RichTextFormat::setAlignment(paragraph, alignment);
    }
    return paragraph;
}

// Writes the poem's paragraphs one after another.
class Paragraphs {
public:
    Paragraphs(QTextDocument& document, const QTextCharFormat& typing)
        : m_out(&document)
        , m_typing(typing)
    {
        m_out.setBlockCharFormat(typing);
    }

    void startParagraph(const QTextBlockFormat& format, const QTextCharFormat& chars)
    {
        if (m_started) {
            m_out.insertBlock(format, chars);
        } else {
            m_out.setBlockFormat(format);
            m_out.setBlockCharFormat(chars);
        }
        m_started = true;
        m_empty = true;
    }

    // An empty paragraph before the next one, unless there is one already.
    void partStanza()
    {
        if (m_started && !m_empty)
            startParagraph(QTextBlockFormat(), m_typing);
    }

    // Text; each line break in it starts a new paragraph of the same format.
    void insert(const QString& text, const QTextCharFormat& format)
    {
        const QStringList lines = text.split(QChar::LineSeparator);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                startParagraph(m_out.blockFormat(), format);
            const QString characters = storableCharacters(lines.at(i));
            if (!characters.isEmpty()) {
                m_out.insertText(characters, format);
                m_empty = false;
            }
        }
    }

    // Leaves out the blanks that end the paragraph written last (they may stand before a
    // picture that was not taken).
    void dropTrailingBlanks()
    {
        const QTextBlock block = m_out.block();
        const QString text = block.text();
        qsizetype keep = text.size();
        while (keep > 0 && text.at(keep - 1) == u' ')
            --keep;
        if (keep == text.size())
            return;
        QTextCursor tail(m_out.document());
        tail.setPosition(block.position() + int(keep));
        tail.setPosition(block.position() + int(text.size()), QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        m_empty = keep == 0;
    }

    // A picture, where its bytes are an image.
    void insertPicture(RichTextFormat::Picture picture)
    {
        picture.fileName = PoemRichText::unusedPictureName(*m_out.document());
        if (RichTextFormat::insertPicture(m_out, picture))
            m_empty = false;
    }

    // Leaves out the paragraphs of blanks that end the text, with the breaks before them: the
    // empty lines after the last paragraph an HTML page shows.
    void dropTrailingBlankParagraphs()
    {
        while (true) {
            const QTextBlock last = m_out.document()->lastBlock();
            if (!last.previous().isValid())
                return;
            const QString text = last.text();
            if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
                return;
            QTextCursor gap(last.previous());
            gap.movePosition(QTextCursor::EndOfBlock);
            gap.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
            gap.removeSelectedText();
        }
    }

private:
    QTextCursor m_out;
    QTextCharFormat m_typing;
    bool m_started = false;
    bool m_empty = true;
};

bool inTable(const QTextBlock& block)
{
    return block.isValid() && QTextCursor(block).currentTable();
}

// The bytes of a picture the page holds itself, as a data URL. A picture the page names by
// its place, on a server or on this computer, is not fetched: what a paste reads is what it
// brings.
QByteArray pictureBytes(const QString& source)
{
    if (!source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return {};
    const qsizetype comma = source.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QByteArray data = QByteArray::fromPercentEncoding(source.mid(comma + 1).toLatin1());
    return source.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive) ? QByteArray::fromBase64(data) : data;
}

// A pasted page's picture as the poem stores it: its own bytes when they are PNG, JPEG or
// TIFF, else the picture drawn as PNG; shown at the size the page gave it (else its own),
// at most 500 points wide and 650 points high.
std::optional<RichTextFormat::Picture> readablePicture(const QTextImageFormat& image)
{
    QByteArray bytes = pictureBytes(image.name());
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    buffer.close();
    RichTextFormat::Picture picture;
    if (format == "png" || format == "jpeg" || format == "tiff") {
        picture.typeIdentifier = QStringLiteral("public.") + QString::fromLatin1(format);
    } else {
        const QImage decoded = QImage::fromData(bytes);
        if (decoded.isNull())
            return std::nullopt;
        bytes.clear();
        QBuffer png(&bytes);
        png.open(QIODevice::WriteOnly);
        if (!decoded.save(&png, "PNG"))
            return std::nullopt;
        picture.typeIdentifier = QStringLiteral("public.png");
    }
    picture.data = bytes;
    const std::optional<QSizeF> natural = RichTextFormat::naturalSizeInPoints(bytes);
    if (!natural || natural->isEmpty())
        return std::nullopt;
    QSizeF size = *natural;
    if (image.width() > 0 && image.height() > 0)
        size = QSizeF(image.width(), image.height());
    else if (image.width() > 0)
        size = QSizeF(image.width(), natural->height() * image.width() / natural->width());
    else if (image.height() > 0)
        size = QSizeF(natural->width() * image.height() / natural->height(), image.height());
    const double scale = std::min({500 / size.width(), 650 / size.height(), 1.0});
    picture.displaySize = size * scale;
    return picture;
}

// The part of a paragraph of the read page that is pasted: from `from` to `to` in its text.
// The marks of the copied piece's edges are left out with what lies outside them. A paragraph
// that ends within the piece (closed before its end) drops what an HTML page does not show at
// a paragraph's end: blanks (but those of preformatted text) and a line break.
struct Shown {
    int from = 0;
    int to = 0;
    bool marksOnly = false; // a paragraph that holds only a mark of the piece's edges
    bool closed = false;    // a paragraph that ends within the piece
};

Shown shownPart(const QTextBlock& block)
{
    const QString text = block.text();
    Shown shown;
    shown.to = int(text.size());
    const qsizetype start = text.indexOf(QChar(PastedHtml::startMark));
    const qsizetype end = text.indexOf(QChar(PastedHtml::endMark));
    if (start >= 0)
        shown.from = int(start) + 1;
    if (end >= 0)
        shown.to = std::max(shown.from, int(end));
    shown.closed = end < 0;
    if (shown.closed) {
        const bool preformatted = block.blockFormat().nonBreakableLines();
        const auto dropBlanks = [&] {
            while (!preformatted && shown.to > shown.from && text.at(shown.to - 1) == u' ')
                --shown.to;
        };
        dropBlanks();
        if (shown.to > shown.from && text.at(shown.to - 1) == QChar::LineSeparator) {
            --shown.to;
            dropBlanks();
        }
    }
    const QStringView part = QStringView(text).sliced(shown.from, shown.to - shown.from);
    shown.marksOnly = (start >= 0 || end >= 0) && !block.textList()
        && std::all_of(part.begin(), part.end(), [](QChar c) { return c == u' ' || PastedHtml::isMark(c); });
    return shown;
}

bool convertHtml(const QString& html, Paragraphs& out, const QTextCharFormat& typing, const std::function<bool()>& cancelled)
{
    RichTextDocument page;
    page.setUndoRedoEnabled(false);
    QTextCursor(&page).insertFragment(QTextDocumentFragment::fromHtml(PastedHtml::prepared(html)));
    if (cancelled && cancelled())
        return false;
    // The paragraphs of the copied piece: from the one of its start mark to the one of its end.
    const QTextCursor startMark = page.find(QString(QChar(PastedHtml::startMark)));
    const QTextCursor endMark = page.find(QString(QChar(PastedHtml::endMark)));
    int firstBlock = startMark.isNull() ? 0 : startMark.block().blockNumber();
    int lastBlock = endMark.isNull() ? page.blockCount() - 1 : endMark.block().blockNumber();
    if (lastBlock < firstBlock) {
        firstBlock = 0;
        lastBlock = page.blockCount() - 1;
    }
    double bottomBefore = 0;
    bool first = true;
    int count = 0;
    for (QTextBlock block = page.findBlockByNumber(firstBlock); block.isValid() && block.blockNumber() <= lastBlock;
         block = block.next()) {
        if (cancelled && ++count % 256 == 0 && cancelled())
            return false;
        if (block.length() <= 1 && (inTable(block) || inTable(block.previous()) || inTable(block.next())))
            continue; // an empty cell, or the empty line Qt keeps at a table's edge
        const Shown shown = shownPart(block);
        if (shown.marksOnly)
            continue;
        const QTextBlockFormat format = block.blockFormat();
        if (!first && std::max(bottomBefore, format.topMargin()) > 0)
            out.partStanza();
        first = false;
        bottomBefore = format.bottomMargin();
        const QTextBlockFormat paragraph = storableParagraph(format);
        const QTextCharFormat paragraphChars = storableRun(block.charFormat(), typing);
        out.startParagraph(paragraph, paragraphChars);
        if (const QTextList* list = block.textList()) {
            const QTextCharFormat marker =
                block.begin().atEnd() ? paragraphChars : storableRun(block.begin().fragment().charFormat(), typing);
            out.insert(listMarker(*list, block) + QLatin1Char(' '), marker);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position() - block.position(), shown.from);
            const int to = std::min(fragment.position() - block.position() + fragment.length(), shown.to);
            if (from >= to)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                if (const std::optional<RichTextFormat::Picture> picture = readablePicture(format.toImageFormat()))
                    out.insertPicture(*picture);
                continue;
            }
            const QString text = fragment.text().mid(from - (fragment.position() - block.position()), to - from);
            out.insert(shownCase(text, format), storableRun(format, typing));
        }
        if (shown.closed && !format.nonBreakableLines())
            out.dropTrailingBlanks();
    }
    // A piece that ends with a paragraph leaves no empty line after it.
    if (endMark.isNull() || shownPart(endMark.block()).marksOnly)
        out.dropTrailingBlankParagraphs();
    return true;
}

// Every character of the newline set (LF, CR, CR LF, VT, FF, NEL, LS, PS) ends a line.
void convertPlainText(const QString& text, Paragraphs& out, const QTextCharFormat& typing)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text.at(i).unicode() : u'\n';
        if (c != u'\n' && c != u'\r' && c != 0x0B && c != 0x0C && c != 0x85 && c != QChar::LineSeparator
            && c != QChar::ParagraphSeparator)
            continue;
        out.startParagraph(QTextBlockFormat(), typing);
        out.insert(text.mid(lineStart, i - lineStart), typing);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        lineStart = i + 1;
    }
}

} // namespace

Source sourceOf(const QMimeData& data)
{
    Source source;
    const QString richText = QStringLiteral("application/x-qrichtext");
    source.html = data.hasFormat(richText) ? QString::fromUtf8(data.data(richText)) : data.html();
    if (source.html.isEmpty() || source.html.size() > largestSize) {
        // Formatted text too large to take (pictures it holds itself may make it so) gives way
        // to its plain text, if any.
        source.text = data.text();
        if (!source.text.isEmpty())
            source.html.clear();
    }
    return source;
}

QString storableCharacters(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == QChar::ObjectReplacementCharacter
            || u == QChar::ParagraphSeparator || u == QChar::LineSeparator || (u >= 0xFDD0 && u <= 0xFDEF))
            continue;
        if (u == 0xFFFE || u == 0xFFFF) {
            // Noncharacters the store's text reads back as U+FFFD: so in both forms.
            result.append(QChar(QChar::ReplacementCharacter));
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(c).append(text.at(++i));
            continue;
        }
        result.append(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
    }
    return result;
}

std::unique_ptr<QTextDocument> convert(const Source& source, const QTextCharFormat& typing,
                                       const std::function<bool()>& cancelled)
{
    RichTextDocument poem;
    poem.setUndoRedoEnabled(false);
    Paragraphs out(poem, typing);
    if (source.html.isEmpty()) {
        convertPlainText(source.text, out, typing);
    } else {
        if (!convertHtml(source.html, out, typing, cancelled))
            return nullptr;
    }
    if (cancelled && cancelled())
        return nullptr;
    // Read back from the stored form: what the poem will show when it is opened again.
    const QByteArray stored = PoemRichText::encode(poem);
    if (cancelled && cancelled())
        return nullptr;
    return PoemRichText::decode(stored);
}

} // namespace PastedText
