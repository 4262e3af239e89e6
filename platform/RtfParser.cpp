/*
 * Parses an RTF byte stream into a QTextDocument in one pass. run pulls tokens and dispatches
 * braces, control words and text to handlers, which change the state on top of a stack of group
 * states. Raw and \'xx bytes wait in m_bytes until a state change, then are decoded in the current
 * font's code page. Decoded body text gathers in m_run and goes to the cursor with one character
 * format whenever formatting changes or a paragraph ends. Font tables, colour tables and
 * attachment groups are collected from their own destinations. Attachments are looked up in the
 * optional flat RTFD package and inserted as pictures.
 */
#include "platform/RtfParser.h"

#include "platform/FlatRtfd.h"
#include "platform/RichTextDocument.h"

#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace RtfParsing {

namespace {

// PNG, JPEG, TIFF, GIF and BMP are recognized by their leading bytes. Only HEIC goes by the name's
// last dot-separated part, and anything else becomes public.data. A name without a dot yields the
// whole name as its suffix.
QString typeIdentifierOf(const QByteArray& data, const QString& fileName)
{
    if (data.startsWith("\x89PNG"))
        return QStringLiteral("public.png");
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("public.jpeg");
    if (data.startsWith("II*") || data.startsWith("MM\0*"))
        return QStringLiteral("public.tiff");
    if (data.startsWith("GIF8"))
        return QStringLiteral("com.compuserve.gif");
    if (data.startsWith("BM"))
        return QStringLiteral("com.microsoft.bmp");
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("heic"))
        return QStringLiteral("public.heic");
    return QStringLiteral("public.data");
}

} // namespace

// Returns null when the input does not begin with {\rtf, when nesting exceeds maximumDepth, or
// when the input ends before the root group closes. Undo stays off while building, so no history
// is recorded, and is turned back on for the returned document.
std::unique_ptr<QTextDocument> RtfParser::run()
{
    if (!m_rtf.startsWith("{\\rtf"))
        return nullptr;
    m_document = std::make_unique<RichTextDocument>();
    m_document->setUndoRedoEnabled(false);
    m_cursor = QTextCursor(m_document.get());
    // One edit block: the cursor then skips its layout work after every insertion.
    m_cursor.beginEditBlock();
    m_groups.reserve(16);
    // Index 0 holds the state outside the root group. After the root's '{' the stack has 2
    // entries, and after its '}' it has 1 again.
    m_groups.emplace_back(); // the state outside the root group

    using Kind = RtfTokenizer::Token::Kind;
    bool closed = false;
    while (!m_tokens.atEnd() && !closed) {
        const RtfTokenizer::Token token = m_tokens.next();
        switch (token.kind) {
        case Kind::groupStart:
            flushBytes();
            if (!openGroup())
                return nullptr;
            break;
        case Kind::groupEnd:
            flushBytes();
            closeGroup();
            break;
        case Kind::controlWord:
            controlWord(token);
            break;
        case Kind::controlSymbol:
            controlSymbol(token.symbol);
            break;
        case Kind::hexByte:
            hexByte(token.byte);
            break;
        case Kind::text:
            plainText(token.text);
            break;
        case Kind::highByte:
            highByte(token.byte);
            break;
        case Kind::nothing:
        case Kind::end:
            break;
        }
        // Whatever follows the root group is not part of the document.
        closed = m_groups.size() == 1;
    }
    if (!closed)
        return nullptr;

    // The last paragraph has no \par after it. It takes the formats the root group had when it
    // closed, which closeGroup saved.
    flushRun();
    m_cursor.setBlockFormat(blockFormat(m_rootGroup.paragraph));
    m_cursor.setBlockCharFormat(charFormat(m_rootGroup.chars));
    m_cursor.endEditBlock();
    m_document->setUndoRedoEnabled(true);
    return std::move(m_document);
}

bool RtfParser::openGroup()
{
    // The check runs before the push, so the stack can grow to maximumDepth + 1 entries. Failing
    // here aborts the whole parse.
    if (int(m_groups.size()) > maximumDepth)
        return false;
    m_groups.push_back(m_groups.back());
    m_ignorableDestination = false;
    m_skipCharacters = 0;
    return true;
}

void RtfParser::closeGroup()
{
    const Destination destination = group().destination;
    // A font entry without its closing ';' is still finished when its group closes.
    if (destination == Destination::fontTable && !m_fontName.isEmpty())
        finishFontEntry();
    // Two entries means the root group is closing. Its state is kept for the final paragraph in
    // run.
    if (m_groups.size() == 2)
        m_rootGroup = m_groups.back(); // the state the last paragraph ends in
    // A '}' with only the outer state left is ignored, so the stack never empties.
    if (m_groups.size() > 1)
        m_groups.pop_back();
    m_ignorableDestination = false;
    m_skipCharacters = 0;
    // When an attachment group closes into a parent that is not an attachment, the attachment
    // waits at the parent's depth for its placeholder character. Closing any group shallower than
    // that cancels it.
    if (destination == Destination::attachment && group().destination != Destination::attachment) {
        // The attachment's character follows its group, inside the enclosing one.
        m_attachmentDepth = int(m_groups.size());
    } else if (m_attachmentDepth > int(m_groups.size())) {
        m_attachmentDepth = -1;
    }
}

// Skips the rest of the current group, including its groups, and closes it.
bool RtfParser::skipGroup()
{
    // On failure, closeGroup is not called and the group stays open.
    if (!m_tokens.skipGroup())
        return false;
    closeGroup();
    return true;
}

// A raw byte of 0x80 or more: decoded in the code page with its neighbours.
void RtfParser::highByte(uchar value)
{
    // Each high byte counts as one fallback character, the same as \'xx.
    if (m_skipCharacters > 0)
        --m_skipCharacters;
    else
        byte(value);
}

// A run of 7-bit text goes straight into the destination.
void RtfParser::plainText(QByteArrayView text)
{
    const char* start = text.data();
    const char* end = text.data() + text.size();
    // Fallback characters are dropped from the front: with two pending, a run of "abc" keeps only
    // "c".
    if (m_skipCharacters > 0) {
        const qsizetype dropped = std::min<qsizetype>(m_skipCharacters, end - start);
        m_skipCharacters -= int(dropped);
        start += dropped;
        if (start == end)
            return;
    }
    flushBytes();
    const Destination destination = group().destination;
    if (destination == Destination::text) {
        // The first character after a pending attachment is its placeholder. The picture is
        // inserted and that character is dropped.
        if (m_attachmentDepth == int(m_groups.size())) {
            insertAttachment();
            ++start;
            if (start == end)
                return;
        }
        // The run continues while the character state stays equal. Any change first flushes the
        // collected text with the old format.
        if (m_run.isEmpty() || !(m_runState == group().chars)) {
            flushRun();
            m_runState = group().chars;
        }
        m_run.append(QLatin1StringView(start, end - start));
        return;
    }
    // Colour tables only look at the ';' separators; component values come from control words.
    if (destination == Destination::colorTable || destination == Destination::expandedColorTable) {
        for (const char* c = start; c < end; ++c) {
            if (*c == ';')
                finishColorEntry();
        }
        return;
    }
    appendToDestination(QString::fromLatin1(start, end - start));
}

void RtfParser::byte(uchar value)
{
    // In body text with a pending attachment, the byte is taken as the placeholder and dropped
    // instead of decoded.
    if (group().destination == Destination::text && m_attachmentDepth == int(m_groups.size())) {
        // The attachment character: 0xAC whatever the code page.
        flushBytes();
        insertAttachment();
        return;
    }
    const int page = codePage();
    // Bytes of different pages are never decoded together: a page change flushes the buffer first.
    if (!m_bytes.isEmpty() && page != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = page;
    // The buffer stops growing at 1 MiB, and bytes past that are dropped until the next flush.
    if (m_bytes.size() < 1 << 20)
        m_bytes.append(char(value));
}

void RtfParser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString text;
    // Table pages decode byte by byte. Converter pages reuse one QStringDecoder per page, and its
    // state is reset after each flush, so each buffer is decoded on its own.
    if (RtfCodePages::isTableCodePage(m_bytesCodePage)) {
        text = RtfCodePages::decode(m_bytes, m_bytesCodePage);
    } else {
        // Multi-byte code pages need the bytes together; one converter per document and page.
        auto it = m_decoders.find(m_bytesCodePage);
        if (it == m_decoders.end())
            it = m_decoders.emplace(m_bytesCodePage, QStringDecoder(RtfCodePages::systemNameOf(m_bytesCodePage))).first;
        if (it->second.isValid()) {
            text = it->second.decode(m_bytes);
            it->second.resetState();
        } else {
            // An unknown converter name falls back to the 1252 tables for this buffer. The invalid
            // decoder stays cached, so the lookup is not repeated.
            text = RtfCodePages::decode(m_bytes, RtfCodePages::defaultCodePage);
        }
    }
    m_bytes.clear();
    appendToDestination(text);
}

// Code points above 0xFFFF are split into a surrogate pair: U+1F600 becomes D83D DE00.
void RtfParser::character(char32_t value)
{
    if (m_skipCharacters > 0) {
        --m_skipCharacters;
        return;
    }
    flushBytes();
    if (value > 0xFFFF) {
        const char16_t pair[2] = {QChar::highSurrogate(value), QChar::lowSurrogate(value)};
        appendToDestination(QStringView(pair, 2));
    } else {
        const char16_t unit = char16_t(value);
        appendToDestination(QStringView(&unit, 1));
    }
}

// Control characters other than tab, U+2029 and U+FFFC split body text and are not inserted. Tab
// and U+2028 stay in the text.
static bool isSpecialInText(QChar c)
{
    return (c.unicode() < 0x20 && c != u'\t') || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

// Body text of any source (\'xx, \u, 8-bit bytes): line ends become paragraphs; control
// characters and object characters without an attachment have no place in the text.
void RtfParser::appendToText(QStringView text)
{
    // The loop runs one past the end, so the last stretch is appended too. Each special character
    // splits the text, and only CR, LF and U+2029 end a paragraph: "a\rb" gives "a", a paragraph
    // break, then "b".
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSpecialInText(text[i]))
            continue;
        if (i > start) {
            if (m_run.isEmpty() || !(m_runState == group().chars)) {
                flushRun();
                m_runState = group().chars;
            }
            // The run stops growing at 2^28 UTF-16 units, and text past that is dropped until the
            // next flush.
            if (m_run.size() < (1 << 28))
                m_run.append(text.mid(start, i - start));
        }
        if (i < text.size() && (text[i] == u'\n' || text[i] == u'\r' || text[i] == QChar::ParagraphSeparator))
            endParagraph();
        start = i + 1;
    }
}

void RtfParser::appendToDestination(QStringView text)
{
    switch (group().destination) {
    case Destination::text:
        // A pending attachment takes the first unit of the decoded text as its placeholder.
        if (m_attachmentDepth == int(m_groups.size())) {
            insertAttachment();
            text = text.mid(1);
            if (text.isEmpty())
                return;
        }
        appendToText(text);
        break;
    case Destination::fontTable:
        // Font names gather up to 256 characters, and ';' ends an entry.
        for (QChar c : text) {
            if (c == u';')
                finishFontEntry();
            else if (m_fontName.size() < 256)
                m_fontName.append(c);
        }
        break;
    case Destination::attachment:
        // The attachment's name is its text up to the first control word, capped at 1024 units.
        if (!m_attachmentNameDone && m_attachmentName.size() < 1024)
            m_attachmentName.append(text);
        break;
    case Destination::colorTable:
    case Destination::expandedColorTable:
        for (QChar c : text) {
            if (c == u';')
                finishColorEntry();
        }
        break;
    }
}

void RtfParser::flushRun()
{
    if (m_run.isEmpty())
        return;
    // Lone surrogates (a broken \u pair) would poison every later conversion.
    for (qsizetype i = 0; i < m_run.size(); ++i) {
        const QChar c = m_run.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < m_run.size() && m_run.at(i + 1).isLowSurrogate())
            ++i;
        else
            m_run[i] = QChar::ReplacementCharacter;
    }
    m_cursor.insertText(m_run, charFormat(m_runState));
    m_run.clear();
}

void RtfParser::endParagraph()
{
    flushRun();
    const ParagraphState& paragraph = group().paragraph;
    const CharState& chars = group().chars;
    // Formats are only set when they differ from the last paragraph's. insertBlock then gives the
    // new block the same formats, so each ended block carries the state in force at its \par.
    if (!m_blockFormatsKnown || !(paragraph == m_paragraphOfBlock))
        m_cursor.setBlockFormat(blockFormat(paragraph));
    if (!m_blockFormatsKnown || !(chars == m_charsOfBlock))
        m_cursor.setBlockCharFormat(charFormat(chars));
    // The next paragraph most likely keeps both formats.
    m_paragraphOfBlock = paragraph;
    m_charsOfBlock = chars;
    m_blockFormatsKnown = true;
    m_cursor.insertBlock(blockFormat(paragraph), charFormat(chars));
}

void RtfParser::finishFontEntry()
{
    QString name = m_fontName.trimmed();
    m_fontName.clear();
    // Entries without a preceding \f, with an empty name, or beyond 10000 fonts are dropped.
    // Otherwise the format cache is cleared, since cached formats were built from the font table.
    if (m_fontIndex < 0 || name.isEmpty() || m_fonts.size() > 10000)
        return;
    m_formats.clear();
    Font font;
    font.face = RtfReader::faceOf(name);
    font.codePage = RtfCodePages::codePageOfCharset(m_fontCharset, m_documentCodePage);
    m_fonts.insert(m_fontIndex, font);
}

void RtfParser::finishColorEntry()
{
    // Cached formats resolve colour indexes, so every new colour entry invalidates them.
    m_formats.clear();
    if (group().destination == Destination::colorTable) {
        if (m_colors.size() < 10000) {
            m_colors.append(m_red >= 0 || m_green >= 0 || m_blue >= 0
                                ? QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0))
                                : QColor());
        }
        m_red = m_green = m_blue = -1;
        return;
    }
    ExpandedColor entry;
    // Components are 0…100000; colours in our documents have 8 bits per channel.
    const auto component = [this](int index) { return int(std::lround(m_components.at(index) * 255 / 100000.0)); };
    // RGB needs three components and takes a fourth as alpha. Gray needs one and takes a second as
    // alpha. Any other entry stays invalid, so colorAt falls back to the \colortbl colour at that
    // index.
    if (m_colorModel == ColorModel::rgb && m_components.size() >= 3) {
        entry.color = QColor(component(0), component(1), component(2), m_components.size() >= 4 ? component(3) : 255);
    } else if (m_colorModel == ColorModel::gray && !m_components.isEmpty()) {
        entry.color = QColor(component(0), component(0), component(0), m_components.size() >= 2 ? component(1) : 255);
    } else if (m_colorModel == ColorModel::named) {
        entry.named = true;
    }
    if (m_expandedColors.size() < 10000)
        m_expandedColors.append(entry);
    m_colorModel = ColorModel::none;
    m_components.clear();
}

QColor RtfParser::colorAt(int index) const
{
    // The expanded table takes priority at an index. A named entry gives no colour at all.
    if (index < 0)
        return QColor();
    if (index < m_expandedColors.size()) {
        const ExpandedColor& expanded = m_expandedColors.at(index);
        if (expanded.named)
            return QColor();
        if (expanded.color.isValid())
            return expanded.color;
    }
    if (index < m_colors.size())
        return m_colors.at(index);
    return QColor();
}

void RtfParser::insertAttachment()
{
    // The pending state is cleared first, so the placeholder is consumed even when no picture is
    // inserted.
    m_attachmentDepth = -1;
    flushRun();
    QString name = m_attachmentName;
    // One trailing space is removed from the name before lookup.
    if (name.endsWith(u' '))
        name.chop(1);
    const QByteArray* data = attachmentData(name);
    if (!data)
        return; // named in the text but missing from the package: nothing to show
    RichTextFormat::Picture picture;
    picture.data = *data;
    picture.fileName = name;
    picture.typeIdentifier = typeIdentifierOf(*data, name);
    // Given sizes are in twips: \width1440 gives 72 pt. Without both sizes, the picture's natural
    // size is used, and a picture with no natural size is left out.
    if (m_attachmentWidth > 0 && m_attachmentHeight > 0) {
        picture.displaySize = QSizeF(m_attachmentWidth / 20.0, m_attachmentHeight / 20.0);
    } else {
        const std::optional<QSizeF> natural = RichTextFormat::naturalSizeInPoints(*data);
        if (!natural)
            return;
        picture.displaySize = *natural;
    }
    RichTextFormat::insertAttachment(m_cursor, picture);
}

// The data of the package's file of that name (the first one when a name repeats).
const QByteArray* RtfParser::attachmentData(const QString& name)
{
    if (!m_package)
        return nullptr;
    // The index is built on the first lookup. Its pointers refer into the package's attachment
    // list and stay valid only as long as that list does.
    if (!m_attachmentsIndexed) {
        m_attachmentsIndexed = true;
        m_attachmentsByName.reserve(m_package->attachments.size());
        for (const FlatRtfd::File& file : m_package->attachments) {
            if (!m_attachmentsByName.contains(file.name))
                m_attachmentsByName.insert(file.name, &file.data);
        }
    }
    return m_attachmentsByName.value(name, nullptr);
}

QTextCharFormat RtfParser::charFormat(const CharState& state)
{
    // Linear search of at most 64 cached formats. When the cache is full, the last entry is
    // replaced.
    for (const CachedFormat& cached : m_formats) {
        if (cached.state == state)
            return cached.format;
    }
    QTextCharFormat format;
    const auto font = m_fonts.constFind(state.font);
    if (font != m_fonts.constEnd() && !font->face.family.isEmpty())
        RichTextFormat::setFontFamily(format, font->face.family);
    // milliPoints take priority over half-points; halfPoints 24 gives 12 pt.
    if (state.milliPoints > 0)
        format.setFontPointSize(state.milliPoints / 1000.0);
    else if (state.halfPoints > 0)
        format.setFontPointSize(state.halfPoints / 2.0);
    if (state.bold)
        format.setFontWeight(QFont::Bold);
    if (state.italic)
        format.setFontItalic(true);
    if (state.underline)
        format.setFontUnderline(true);
    if (state.strike)
        format.setFontStrikeOut(true);
    const QColor foreground = colorAt(state.foreground);
    if (foreground.isValid())
        format.setForeground(foreground);
    const QColor background = colorAt(state.background);
    if (background.isValid())
        format.setBackground(background);
    if (m_formats.size() >= 64)
        m_formats.pop_back();
    m_formats.push_back(CachedFormat{state, format});
    return format;
}

QTextBlockFormat RtfParser::blockFormat(const ParagraphState& state)
{
    // One-entry cache: consecutive paragraphs with an equal state reuse the format built last.
    if (m_hasBlockFormat && state == m_blockFormatState)
        return m_blockFormat;
    QTextBlockFormat format;
    RichTextFormat::setAlignment(format, state.alignment);
    // Spacing and indents are in twips and are divided by 20 to get points, so \li720 gives 36 pt.
    if (state.spaceBefore > 0)
        format.setTopMargin(state.spaceBefore / 20.0);
    if (state.spaceAfter > 0)
        format.setBottomMargin(state.spaceAfter / 20.0);
    if (state.lineMultiple && state.lineHeight > 0)
        RichTextFormat::setLineHeightMultiple(format, state.lineHeight / 240.0);
    if (state.leading > 0)
        RichTextFormat::setLineSpacing(format, state.leading / 20.0);
    if (state.leftIndent != 0)
        format.setLeftMargin(state.leftIndent / 20.0);
    if (state.firstIndent != 0)
        format.setTextIndent(state.firstIndent / 20.0);
    if (state.rightIndent != 0)
        format.setRightMargin(state.rightIndent / 20.0);
    m_blockFormatState = state;
    m_blockFormat = format;
    m_hasBlockFormat = true;
    return format;
}

int RtfParser::codePage()
{
    // Body text uses the current font's code page when that font is in the table. The font table
    // uses the entry's \fcharset. Every other case, an unknown font included, uses the document's
    // page.
    const auto font = m_fonts.constFind(group().chars.font);
    if (group().destination == Destination::text && font != m_fonts.constEnd())
        return font->codePage;
    if (group().destination == Destination::fontTable)
        return RtfCodePages::codePageOfCharset(m_fontCharset, m_documentCodePage);
    return m_documentCodePage;
}

} // namespace RtfParsing
