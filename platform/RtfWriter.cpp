/*
 * Writes a QTextDocument or a RichTextSnapshot as RTF in the form the platform's text system
 * reads, with pictures stored as attachments. Both write overloads walk the paragraphs through
 * beginParagraph, run and endParagraph. These turn each format index into a cached state and
 * append to m_body only the control words that differ from the state last written (m_chars,
 * m_paragraph). Fonts and colours are numbered in order of first use while the body is written, so
 * finish builds the header and its font, colour and expanded colour tables afterwards, then puts
 * the body after them. A Writer serves exactly one write call.
 */
#include "platform/RtfWriter.h"

#include "platform/RichTextFormat.h"
#include "platform/RichTextSnapshot.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextFragment>

#include <cmath>
#include <optional>

namespace {

using RichTextFormat::Alignment;

// The platform's own font and size for text that names none.
const QString defaultFamily = QStringLiteral("Helvetica");
// Twelve points, in the thousandths of a point that CharState sizes use.
constexpr int defaultMilliPoints = 12000;

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    switch (c) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x0160:
        return 0x8A;
    case 0x2039:
        return 0x8B;
    case 0x0152:
        return 0x8C;
    case 0x017D:
        return 0x8E;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x0161:
        return 0x9A;
    case 0x203A:
        return 0x9B;
    case 0x0153:
        return 0x9C;
    case 0x017E:
        return 0x9E;
    case 0x0178:
        return 0x9F;
    default:
        return -1;
    }
}

int twips(double points)
{
    // Converts points to twentieths of a point, rounded to nearest: 10.5 pt gives 210 twips.
    return int(std::lround(points * 20.0));
}

// Maps a few uniform type identifiers to file extensions. Any other identifier gives an empty
// string, and the attachment name then has no extension.
QString extensionOf(const QString& typeIdentifier)
{
    if (typeIdentifier == QLatin1String("public.png"))
        return QStringLiteral("png");
    if (typeIdentifier == QLatin1String("public.jpeg"))
        return QStringLiteral("jpg");
    if (typeIdentifier == QLatin1String("public.tiff"))
        return QStringLiteral("tiff");
    if (typeIdentifier == QLatin1String("com.compuserve.gif"))
        return QStringLiteral("gif");
    if (typeIdentifier == QLatin1String("com.microsoft.bmp"))
        return QStringLiteral("bmp");
    if (typeIdentifier == QLatin1String("public.heic"))
        return QStringLiteral("heic");
    return QString();
}

// The writer's own character state. font, milliPoints and foreground start at -1, a value no run
// produces, so the first chars() call always writes \f, \fs and \cf. background starts at 0, the
// default colour, so \cb is written only once a run has a background.
struct CharState {
    int font = -1;
    int milliPoints = -1;
    int foreground = -1;
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool isPicture = false; // a picture's format: written as an attachment, not as text
};

// lineMultiple is in 240ths of the line height, so 1.5 is 360. leading, spacing and indents are in
// twips.
struct ParagraphState {
    Alignment alignment = Alignment::natural;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineMultiple = 0; // 240ths
    int leading = 0;
    int leftIndent = 0;
    int firstIndent = 0;
    int rightIndent = 0;

    bool operator==(const ParagraphState&) const = default;
};

class Writer {
public:
    // The fallback family and size for runs that name none come from unnamedRunFont when it has
    // them. The size is clamped to 10000 points before conversion to thousandths, so 13.5 pt gives
    // 13500.
    Writer(QList<FlatRtfd::File>* attachments, const QFont* unnamedRunFont)
        : m_attachments(attachments)
    {
        if (unnamedRunFont) {
            if (!unnamedRunFont->family().isEmpty())
                m_unnamedFamily = unnamedRunFont->family();
            if (unnamedRunFont->pointSizeF() > 0)
                m_unnamedMilliPoints = int(std::lround(std::min(unnamedRunFont->pointSizeF(), 10000.0) * 1000.0));
        }
    }

    QByteArray write(const QTextDocument& document);
    QByteArray write(const RichTextSnapshot& snapshot);

private:
    // The pieces of the text in order, whatever holds it: each paragraph's format, the runs of
    // its text with their formats, then its end. A format is asked for (`format()`) only the
    // first time its index is met.
    template <typename Format>
    void beginParagraph(int formatIndex, Format&& format);
    template <typename Format>
    void run(int formatIndex, Format&& format, QStringView text);
    template <typename Format>
    void endParagraph(int charFormatIndex, Format&& blockCharFormat, bool last);
    QByteArray finish();
    void paragraph(const ParagraphState& state);
    ParagraphState paragraphState(const QTextBlockFormat& format) const;
    CharState charState(const QTextCharFormat& format);
    void chars(const CharState& state);
    void picture(const QTextCharFormat& format);
    void word(const char* name);
    void word(const char* name, qint64 value);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    QString attachmentName(const RichTextFormat::Picture& picture);
    static void appendText(QByteArray& out, QStringView text, bool& pendingSpace);

    QList<FlatRtfd::File>* m_attachments;
    QString m_unnamedFamily = defaultFamily;
    int m_unnamedMilliPoints = defaultMilliPoints;
    QByteArray m_body;
    bool m_pendingSpace = false; // a control word was written: text needs its delimiter
    CharState m_chars;
    std::optional<ParagraphState> m_paragraph;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndexes;
    QList<QColor> m_colors;
    QHash<QRgb, int> m_colorIndexes;
    QSet<QString> m_usedNames; // lower case: the platform's file systems ignore case
    // What the formats of the document come to, worked out once per format and pass (the
    // fonts and colours they use are numbered in order of first use either way).
    QHash<int, CharState> m_charStates;
    QHash<quint64, CharState> m_lineEndStates; // by (last run's format, block's character format)
    QHash<int, ParagraphState> m_paragraphStates;
    // The last run of text so far (its format and index): a paragraph's end follows it.
    QTextCharFormat m_lastRun;
    // Stays -1 until the first text run, and endParagraph keys line ends under whatever value it
    // holds.
    int m_lastRunIndex = -1;
};

QByteArray Writer::write(const QTextDocument& document)
{
    // Reserves about two bytes per character plus room for control words, which is the space most
    // plain text needs.
    m_body.reserve(document.characterCount() * 2 + 256);
    // Fragments are read as views of the whole text rather than copied one by one.
    const QString rawText = document.toRawText();
    // Fragment positions are document positions, and the raw text holds the whole document with
    // its paragraph separators, so mid(position, length) is exactly the fragment's text.
    const QStringView raw(rawText);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        beginParagraph(block.blockFormatIndex(), [&] { return block.blockFormat(); });
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            run(
                fragment.charFormatIndex(), [&] { return fragment.charFormat(); },
                raw.mid(fragment.position(), fragment.length()));
        }
        // Only the last block gets no paragraph break after it.
        endParagraph(
            block.charFormatIndex(), [&] { return block.charFormat(); }, !block.next().isValid());
    }
    return finish();
}

QByteArray Writer::write(const RichTextSnapshot& snapshot)
{
    m_body.reserve(snapshot.characterCount() * 2 + 256);
    const RichTextSnapshot::Blocks& blocks = snapshot.blocks();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RichTextSnapshot::Block& block = blocks.at(i);
        beginParagraph(block.blockFormatIndex, [&] { return snapshot.format(block.blockFormatIndex).toBlockFormat(); });
        const QStringView text(block.text);
        qsizetype at = 0;
        // Runs lie end to end in the block's text, so at moves forward by each run's length.
        for (const RichTextSnapshot::Run& piece : block.runs) {
            run(
                piece.formatIndex, [&] { return snapshot.format(piece.formatIndex).toCharFormat(); }, text.mid(at, piece.length));
            at += piece.length;
        }
        endParagraph(
            block.charFormatIndex, [&] { return snapshot.format(block.charFormatIndex).toCharFormat(); }, i + 1 == blocks.size());
    }
    return finish();
}

template <typename Format>
void Writer::beginParagraph(int formatIndex, Format&& format)
{
    // A block format index is worked out once. Later blocks with the same index reuse the state
    // without calling format().
    auto known = m_paragraphStates.constFind(formatIndex);
    if (known == m_paragraphStates.constEnd())
        known = m_paragraphStates.insert(formatIndex, paragraphState(format()));
    paragraph(*known);
}

template <typename Format>
void Writer::run(int formatIndex, Format&& format, QStringView text)
{
    const auto found = m_charStates.constFind(formatIndex);
    const CharState* known = found != m_charStates.constEnd() ? &*found : nullptr;
    // For a picture, the cached state is only a marker: the picture's data lives in the format, so
    // every run with that index asks for the format again. Each object replacement character in
    // such a run writes one attachment, and the run's other characters are not written. Such a run
    // does not become the last run.
    if (!known || known->isPicture) {
        const QTextCharFormat charFormat = format();
        if (charFormat.isImageFormat()) {
            CharState pictureState;
            pictureState.isPicture = true;
            m_charStates.insert(formatIndex, pictureState);
            for (QChar c : text) {
                if (c == QChar::ObjectReplacementCharacter)
                    picture(charFormat);
            }
            return;
        }
        known = &*m_charStates.insert(formatIndex, charState(charFormat));
    }
    chars(*known);
    appendText(m_body, text, m_pendingSpace);
    // format() is asked again only when the index differs from the last run's, so a paragraph
    // whose runs share one index fetches it once.
    if (m_lastRunIndex != formatIndex) {
        m_lastRunIndex = formatIndex;
        m_lastRun = format();
    }
}

template <typename Format>
void Writer::endParagraph(int charFormatIndex, Format&& blockCharFormat, bool last)
{
    // The paragraph's line end carries the block's character format; what it leaves
    // open follows the text before it.
    const quint64 lineEndKey = (quint64(quint32(m_lastRunIndex)) << 32) | quint32(charFormatIndex);
    // Key example: last run index 3 and block character format 7 give (3 << 32) | 7. Before any
    // run, the high half is 0xFFFFFFFF. merge lets the properties the block's character format
    // sets override the last run's.
    auto lineEnd = m_lineEndStates.constFind(lineEndKey);
    if (lineEnd == m_lineEndStates.constEnd()) {
        QTextCharFormat format = m_lastRun;
        format.merge(blockCharFormat());
        lineEnd = m_lineEndStates.insert(lineEndKey, charState(format));
    }
    chars(*lineEnd);
    // A backslash before a newline is RTF's paragraph break. The newline also ends the word, so no
    // space is left pending.
    if (!last) {
        m_body.append("\\\n");
        m_pendingSpace = false;
    }
}

QByteArray Writer::finish()
{
    QByteArray out;
    out.reserve(m_body.size() + 512);
    // Declares Windows-1252 as the ANSI code page, which matches the \' bytes appendText writes.
    out.append("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        // Each font's number is its place in m_fonts, the order in which fontIndex met it. The
        // name goes through appendText, so characters outside ASCII are escaped as in the body.
        out.append("\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset0 ");
        bool pendingSpace = false;
        QString name = m_fonts.at(i);
        appendText(out, name.replace(u';', u','), pendingSpace); // ';' ends an entry
        out.append(';');
    }
    // The leading ';' is the empty entry 0, the default colour, which is why colorIndex numbers
    // colours from 1.
    out.append("}\n{\\colortbl;");
    for (const QColor& color : std::as_const(m_colors)) {
        out.append("\\red").append(QByteArray::number(color.red()));
        out.append("\\green").append(QByteArray::number(color.green()));
        out.append("\\blue").append(QByteArray::number(color.blue()));
        out.append(';');
    }
    out.append("}\n{\\*\\expandedcolortbl;");
    // Components are scaled so that 255 maps to 100000: 255 gives 100000 and 128 gives 50196. A
    // fourth \c carries alpha, and only for colours that are not fully opaque.
    const auto component = [](int value) { return QByteArray::number(std::lround(value * 100000.0 / 255.0)); };
    for (const QColor& color : std::as_const(m_colors)) {
        out.append("\\cssrgb\\c").append(component(color.red()));
        out.append("\\c").append(component(color.green()));
        out.append("\\c").append(component(color.blue()));
        if (color.alpha() < 255)
            out.append("\\c").append(component(color.alpha()));
        out.append(';');
    }
    // Page size, margins and view size are fixed values in twips, the same for every document.
    out.append("}\n\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n");
    out.append(m_body);
    out.append('}');
    return out;
}

void Writer::word(const char* name)
{
    // Every control word leaves a space pending, so that text written after it, which could extend
    // the word or read as its parameter, first gets a delimiter.
    m_body.append('\\').append(name);
    m_pendingSpace = true;
}

void Writer::word(const char* name, qint64 value)
{
    m_body.append('\\').append(name).append(QByteArray::number(value));
    m_pendingSpace = true;
}

ParagraphState Writer::paragraphState(const QTextBlockFormat& format) const
{
    ParagraphState state;
    state.alignment = RichTextFormat::alignment(format);
    state.spaceBefore = twips(format.topMargin());
    state.spaceAfter = twips(format.bottomMargin());
    state.lineMultiple = int(std::lround(RichTextFormat::lineHeightMultiple(format) * 240.0));
    state.leading = twips(RichTextFormat::lineSpacing(format));
    state.leftIndent = twips(format.leftMargin());
    state.firstIndent = twips(format.textIndent());
    state.rightIndent = twips(format.rightMargin());
    return state;
}

void Writer::paragraph(const ParagraphState& state)
{
    // The first paragraph always writes its format; later ones write only when the state changes.
    // Since \pard resets every paragraph property, the whole state is written again each time,
    // with zero and default values left out.
    if (m_paragraph && *m_paragraph == state)
        return;
    m_paragraph = state;
    m_body.append("\\pard\\pardeftab720");
    if (state.leftIndent != 0)
        word("li", state.leftIndent);
    if (state.firstIndent != 0)
        word("fi", state.firstIndent);
    if (state.rightIndent != 0)
        word("ri", state.rightIndent);
    if (state.lineMultiple > 0) {
        // Example: a multiple of 1.5 writes \sl360\slmult1.
        word("sl", state.lineMultiple);
        word("slmult1");
    }
    if (state.leading > 0)
        word("slleading", state.leading);
    if (state.spaceBefore > 0)
        word("sb", state.spaceBefore);
    if (state.spaceAfter > 0)
        word("sa", state.spaceAfter);
    m_body.append("\\pardirnatural");
    switch (state.alignment) {
    case Alignment::natural:
        break;
    case Alignment::left:
        m_body.append("\\ql");
        break;
    case Alignment::center:
        m_body.append("\\qc");
        break;
    case Alignment::right:
        m_body.append("\\qr");
        break;
    case Alignment::justified:
        m_body.append("\\qj");
        break;
    }
    // The newline ends the last control word, so text after it needs no space.
    m_body.append("\\partightenfactor0\n");
    m_pendingSpace = false;
}

CharState Writer::charState(const QTextCharFormat& format)
{
    CharState state;
    const QString family = RichTextFormat::fontFamily(format);
    // Runs without a family use the fallback family, so every run has a font index.
    state.font = fontIndex(family.isEmpty() ? m_unnamedFamily : family);
    const double size = format.fontPointSize();
    // Example: 11 pt gives 11000. A format with no size (0 or less) takes the writer's fallback
    // size.
    state.milliPoints = size > 0 ? int(std::lround(std::min(size, 10000.0) * 1000.0)) : m_unnamedMilliPoints;
    state.bold = RichTextFormat::isBold(format);
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    state.strike = format.fontStrikeOut();
    const QBrush foreground = format.foreground();
    // No brush means colour 0, the default entry; a set brush gets a table index from 1 up.
    state.foreground = foreground.style() != Qt::NoBrush ? colorIndex(foreground.color()) : 0;
    const QBrush background = format.background();
    state.background = background.style() != Qt::NoBrush ? colorIndex(background.color()) : 0;
    return state;
}

void Writer::chars(const CharState& state)
{
    if (state.font != m_chars.font)
        word("f", state.font);
    if (state.milliPoints != m_chars.milliPoints) {
        // \fs takes half-points, so milliPoints / 500 is rounded: 12000 gives 24. Sizes between
        // half-points add \fsmilli with the exact value, so 12250 writes \fs25\fsmilli12250.
        word("fs", std::lround(state.milliPoints / 500.0));
        if (state.milliPoints % 500 != 0)
            word("fsmilli", state.milliPoints);
    }
    if (state.bold != m_chars.bold)
        word(state.bold ? "b" : "b0");
    if (state.italic != m_chars.italic)
        word(state.italic ? "i" : "i0");
    if (state.underline != m_chars.underline)
        m_body.append(state.underline ? "\\ul\\ulc0" : "\\ulnone");
    if (state.strike != m_chars.strike)
        m_body.append(state.strike ? "\\strike\\strikec0" : "\\strike0\\striked0");
    if (state.foreground != m_chars.foreground)
        word("cf", state.foreground);
    if (state.background != m_chars.background)
        word("cb", state.background);
    // The underline and strike words are appended directly rather than through word(), so the
    // pending delimiter is set here instead.
    if (state.underline != m_chars.underline || state.strike != m_chars.strike)
        m_pendingSpace = true;
    m_chars = state;
}

void Writer::picture(const QTextCharFormat& format)
{
    const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(format);
    // With no picture, no list to add to, or no bytes, nothing is written, and the picture drops
    // out of the text.
    if (!picture || !m_attachments || picture->data.isEmpty())
        return;
    const QString name = attachmentName(*picture);
    m_attachments->append(FlatRtfd::File{name, picture->data});
    // The name follows \NeXTGraphic as is; attachmentName keeps it to printable ASCII, so toLatin1
    // loses nothing. The 0xAC byte after the inner group is the character the attachment stands in
    // for, in the form the reader looks for.
    m_body.append("{{\\NeXTGraphic ").append(name.toLatin1());
    m_body.append(" \\width").append(QByteArray::number(twips(picture->displaySize.width())));
    m_body.append(" \\height").append(QByteArray::number(twips(picture->displaySize.height())));
    m_body.append(" \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xAC}");
    // The group's closing brace ends any word, so no delimiter is pending.
    m_pendingSpace = false;
}

int Writer::fontIndex(const QString& family)
{
    // Families are keyed by their exact string, so names differing only in case get separate
    // entries.
    const auto found = m_fontIndexes.constFind(family);
    if (found != m_fontIndexes.constEnd())
        return *found;
    const int index = int(m_fonts.size());
    m_fonts.append(family);
    m_fontIndexes.insert(family, index);
    return index;
}

int Writer::colorIndex(const QColor& color)
{
    // Colours are merged by their exact RGBA value, so the same colour with another alpha gets an
    // entry of its own.
    const QRgb rgba = color.rgba();
    const auto found = m_colorIndexes.constFind(rgba);
    if (found != m_colorIndexes.constEnd())
        return *found;
    m_colors.append(QColor::fromRgba(rgba));
    const int index = int(m_colors.size()); // slot 0 is the default colour
    m_colorIndexes.insert(rgba, index);
    return index;
}

// A file name that is unique in the package and safe inside the RTF: printable ASCII without
// RTF or path specials, never hidden, never one of the package's own entries.
QString Writer::attachmentName(const RichTextFormat::Picture& picture)
{
    QString name;
    for (QChar c : picture.fileName) {
        const char16_t u = c.unicode();
        const bool safe = u >= 0x20 && u < 0x7F && u != u'\\' && u != u'{' && u != u'}' && u != u'/' && u != u':' && u != u';';
        name.append(safe ? c : QChar(u'_'));
    }
    name = name.trimmed();
    // Leading dots are stripped so the name is never hidden. For example, ".png" becomes "png",
    // which has no dot left, so its extension then comes from the type.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    QString stem = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 cannot remain here, so dot > 0 means a real extension. A trailing dot gives
    // an empty extension, which the type then supplies.
    if (dot > 0) {
        stem = name.left(dot).trimmed();
        extension = name.mid(dot + 1);
    }
    if (extension.isEmpty())
        extension = extensionOf(picture.typeIdentifier);
    if (stem.isEmpty())
        stem = QStringLiteral("Attachment");
    const auto compose = [&](int number) {
        QString candidate = number == 0 ? stem : stem + u' ' + QString::number(number);
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        return candidate;
    };
    QString candidate = compose(0);
    // Names are compared in lower case, and a number goes between stem and extension: a second
    // "pic.png" becomes "pic 1.png", a third "pic 2.png". "txt.rtf" is refused in any case too.
    for (int number = 1; m_usedNames.contains(candidate.toLower()) || candidate.toLower() == QLatin1String("txt.rtf"); ++number)
        candidate = compose(number);
    m_usedNames.insert(candidate.toLower());
    return candidate;
}

void Writer::appendText(QByteArray& out, QStringView text, bool& pendingSpace)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Printable ASCII is written as is, with \, { and } escaped by a backslash. Only other
        // characters get the pending space, because an escaping backslash ends the word by itself.
        if (u >= 0x20 && u < 0x7F) {
            if (u == u'\\' || u == u'{' || u == u'}') {
                out.append('\\');
            } else if (pendingSpace) {
                out.append(' ');
            }
            out.append(char(u));
            pendingSpace = false;
            continue;
        }
        // \tab is a control word, so it leaves a delimiter pending.
        if (u == u'\t') {
            out.append("\\tab");
            pendingSpace = true;
            continue;
        }
        if (u < 0x20 || u == 0x2029 || u == QChar::ObjectReplacementCharacter)
            continue; // no place in a paragraph's text
        const int byte = windows1252Byte(u);
        if (byte >= 0) {
            static const char hex[] = "0123456789abcdef";
            // \'xx is a control symbol and needs no delimiter after it.
            out.append("\\'").append(hex[byte >> 4]).append(hex[byte & 15]);
            pendingSpace = false;
            continue;
        }
        out.append("\\uc0\\u").append(QByteArray::number(int(u)));
        pendingSpace = true;
    }
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument& document, QList<FlatRtfd::File>* attachments, const QFont* unnamedRunFont)
{
    // A fresh Writer per call means caches, tables and used attachment names never carry over
    // between documents.
    return Writer(attachments, unnamedRunFont).write(document);
}

QByteArray RtfWriter::write(const RichTextSnapshot& snapshot, QList<FlatRtfd::File>* attachments, const QFont* unnamedRunFont)
{
    return Writer(attachments, unnamedRunFont).write(snapshot);
}
