#include "editor/PastedText.h"

#include "app/PoemRichText.h"
#include "editor/WriterTypingAttributes.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace PastedText {

namespace {

// The text of a list item's marker as its list shows it: the number with its prefix and
// suffix, or the bullet.
QString listMarker(const QTextList& list, const QTextBlock& item)
{
    switch (list.format().style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA");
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

    // Leaves out what an HTML page does not show after its last paragraph: blanks at the end.
    void finish()
    {
        while (true) {
            QTextBlock last = m_out.document()->lastBlock();
            const QString text = last.text();
            qsizetype keep = text.size();
            while (keep > 0 && text.at(keep - 1).isSpace() && text.at(keep - 1) != u'\t')
                --keep;
            if (keep == text.size())
                return;
            QTextCursor tail(last);
            tail.setPosition(last.position() + int(keep));
            tail.setPosition(last.position() + int(text.size()), QTextCursor::KeepAnchor);
            tail.removeSelectedText();
            if (keep > 0 || !last.previous().isValid())
                return;
            // A paragraph of blanks alone goes, with the break before it.
            QTextCursor gap(last.previous());
            gap.movePosition(QTextCursor::EndOfBlock);
            gap.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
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

bool convertHtml(const QString& html, Paragraphs& out, const QTextCharFormat& typing, const std::function<bool()>& cancelled)
{
    RichTextDocument page;
    page.setUndoRedoEnabled(false);
    QTextCursor(&page).insertFragment(QTextDocumentFragment::fromHtml(html));
    if (cancelled && cancelled())
        return false;
    double bottomBefore = 0;
    bool first = true;
    int count = 0;
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        if (cancelled && ++count % 256 == 0 && cancelled())
            return false;
        if (block.length() <= 1 && (inTable(block) || inTable(block.previous()) || inTable(block.next())))
            continue; // an empty cell, or the empty line Qt keeps at a table's edge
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
            const QTextCharFormat format = fragment.charFormat();
            out.insert(shownCase(fragment.text(), format), storableRun(format, typing));
        }
    }
    return true;
}

void convertPlainText(QString text, Paragraphs& out, const QTextCharFormat& typing)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        out.startParagraph(QTextBlockFormat(), typing);
        out.insert(line, typing);
    }
}

} // namespace

Source sourceOf(const QMimeData& data)
{
    Source source;
    const QString richText = QStringLiteral("application/x-qrichtext");
    source.html = data.hasFormat(richText) ? QString::fromUtf8(data.data(richText)) : data.html();
    if (source.html.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        source.html.clear();
    if (source.html.isEmpty())
        source.text = data.text();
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
            || u == QChar::ParagraphSeparator || u == QChar::LineSeparator)
            continue;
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
        out.finish();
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
