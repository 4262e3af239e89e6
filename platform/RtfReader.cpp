#include "platform/RtfReader.h"
#include "platform/HexDigit.h"

#include "platform/FlatRtfd.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"

#include <QFont>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include <climits>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using RichTextFormat::Alignment;

// Real documents nest a handful of groups; anything far deeper is broken or hostile.
constexpr int maximumDepth = 256;
constexpr int defaultCodePage = 1252;

// --- Code pages ---------------------------------------------------------------------------

// Windows-1252: the bytes 0x80-0x9F (everything else is Latin-1).
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Mac OS Roman: the bytes 0x80-0xFF.
constexpr char16_t macRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

char16_t decodeSingleByte(uchar byte, int codePage)
{
    if (byte < 0x80)
        return byte;
    if (codePage == 10000)
        return macRomanHigh[byte - 0x80];
    if (byte < 0xA0)
        return windows1252High[byte - 0x80];
    return byte;
}

const char* systemNameOf(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10001: return "x-mac-japanese";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurroman";
    case 28591: return "ISO-8859-1";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

bool isTableCodePage(int codePage)
{
    return codePage == 1252 || codePage == 10000 || !systemNameOf(codePage);
}

// The code page of a font's \fcharset; 0 and unknown sets use the document's.
int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return documentCodePage;
    }
}

// --- Font names ---------------------------------------------------------------------------

// PostScript family parts of common fonts whose family names have blanks.
const QHash<QString, QString>& knownFamilies()
{
    static const QHash<QString, QString> families{
        {QStringLiteral("TimesNewRomanPS"), QStringLiteral("Times New Roman")},
        {QStringLiteral("TimesNewRoman"), QStringLiteral("Times New Roman")},
        {QStringLiteral("CourierNewPS"), QStringLiteral("Courier New")},
        {QStringLiteral("CourierNew"), QStringLiteral("Courier New")},
        {QStringLiteral("HelveticaNeue"), QStringLiteral("Helvetica Neue")},
        {QStringLiteral("AvenirNext"), QStringLiteral("Avenir Next")},
        {QStringLiteral("AvenirNextCondensed"), QStringLiteral("Avenir Next Condensed")},
        {QStringLiteral("GillSans"), QStringLiteral("Gill Sans")},
        {QStringLiteral("AmericanTypewriter"), QStringLiteral("American Typewriter")},
        {QStringLiteral("HoeflerText"), QStringLiteral("Hoefler Text")},
        {QStringLiteral("SnellRoundhand"), QStringLiteral("Snell Roundhand")},
        {QStringLiteral("MarkerFelt"), QStringLiteral("Marker Felt")},
        {QStringLiteral("ChalkboardSE"), QStringLiteral("Chalkboard SE")},
        {QStringLiteral("BradleyHandITCTT"), QStringLiteral("Bradley Hand")},
        {QStringLiteral("TrebuchetMS"), QStringLiteral("Trebuchet MS")},
        {QStringLiteral("ComicSansMS"), QStringLiteral("Comic Sans MS")},
        {QStringLiteral("LucidaGrande"), QStringLiteral("Lucida Grande")},
        {QStringLiteral("BookAntiqua"), QStringLiteral("Book Antiqua")},
        {QStringLiteral("AppleChancery"), QStringLiteral("Apple Chancery")},
        {QStringLiteral("BigCaslon"), QStringLiteral("Big Caslon")},
        {QStringLiteral("IowanOldStyle"), QStringLiteral("Iowan Old Style")},
        {QStringLiteral("PTSerif"), QStringLiteral("PT Serif")},
        {QStringLiteral("PTSans"), QStringLiteral("PT Sans")},
        {QStringLiteral("PTMono"), QStringLiteral("PT Mono")},
        {QStringLiteral("SavoyeLetPlain"), QStringLiteral("Savoye LET")},
        {QStringLiteral("PalatinoLinotype"), QStringLiteral("Palatino Linotype")},
        {QStringLiteral("GeezaPro"), QStringLiteral("Geeza Pro")},
        {QStringLiteral("LucidaSans"), QStringLiteral("Lucida Sans")},
        {QStringLiteral("SegoeUI"), QStringLiteral("Segoe UI")},
    };
    return families;
}

bool containsWord(const QString& style, QLatin1StringView word)
{
    return style.contains(word, Qt::CaseInsensitive);
}

// --- Parser -------------------------------------------------------------------------------

enum class Destination : quint8 { text, fontTable, colorTable, expandedColorTable, attachment };

struct CharState {
    int font = -1;
    int halfPoints = 0; // \fs
    int milliPoints = 0; // \fsmilli (more precise; wins when present)
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const CharState&) const = default;
};

struct ParagraphState {
    Alignment alignment = Alignment::natural;
    int spaceBefore = 0; // twips
    int spaceAfter = 0;
    int lineHeight = 0; // \sl
    bool lineMultiple = false; // \slmult1: \sl is 240ths of the line height
    int leading = 0; // \slleading, twips
    int leftIndent = 0;
    int firstIndent = 0;
    int rightIndent = 0;

    bool operator==(const ParagraphState&) const = default;
};

struct Group {
    CharState chars;
    ParagraphState paragraph;
    Destination destination = Destination::text;
    int unicodeSkip = 1; // \uc
};

struct Font {
    RtfReader::Face face;
    int codePage = defaultCodePage;
};

struct ExpandedColor {
    QColor color; // invalid: use the plain table's entry
    // A named system colour (\cname textColor): the text keeps the default colour of wherever
    // it is shown, so it has no explicit colour here, whatever the plain table says.
    bool named = false;
};

enum class Word : quint8 {
    ansicpg, ansi, mac, pc, pca, deff,
    fonttbl, colortbl, expandedcolortbl, skippedDestination, attachment,
    fcharset, red, green, blue, cssrgb, csgenericrgb, csgray, cname, c,
    width, height,
    f, fs, fsmilli, b, i, ul, ulOn, ulnone, strike, striked, cf, cb, plain,
    pard, par, line, tab, cell, row, ql, qc, qr, qj, qnatural, sa, sb, sl, slmult, slleading, li, fi, ri,
    u, uc, bin, special,
};

struct Keyword {
    Word word;
    char16_t character = 0; // for Word::special
};

const std::unordered_map<std::string_view, Keyword>& keywords()
{
    static const std::unordered_map<std::string_view, Keyword> table = [] {
        std::unordered_map<std::string_view, Keyword> t{
            {"ansicpg", {Word::ansicpg}}, {"ansi", {Word::ansi}}, {"mac", {Word::mac}}, {"pc", {Word::pc}},
            {"pca", {Word::pca}}, {"deff", {Word::deff}},
            {"fonttbl", {Word::fonttbl}}, {"colortbl", {Word::colortbl}},
            {"expandedcolortbl", {Word::expandedcolortbl}}, {"NeXTGraphic", {Word::attachment}},
            {"fcharset", {Word::fcharset}}, {"red", {Word::red}}, {"green", {Word::green}}, {"blue", {Word::blue}},
            {"cssrgb", {Word::cssrgb}}, {"csgenericrgb", {Word::csgenericrgb}}, {"csgray", {Word::csgray}},
            {"cname", {Word::cname}}, {"c", {Word::c}},
            {"width", {Word::width}}, {"height", {Word::height}},
            {"f", {Word::f}}, {"fs", {Word::fs}}, {"fsmilli", {Word::fsmilli}}, {"b", {Word::b}}, {"i", {Word::i}},
            {"ul", {Word::ul}}, {"ulnone", {Word::ulnone}}, {"strike", {Word::strike}}, {"striked", {Word::striked}},
            {"cf", {Word::cf}}, {"cb", {Word::cb}}, {"highlight", {Word::cb}}, {"chcbpat", {Word::cb}},
            {"plain", {Word::plain}},
            {"pard", {Word::pard}}, {"par", {Word::par}}, {"line", {Word::line}}, {"tab", {Word::tab}},
            {"cell", {Word::cell}}, {"row", {Word::row}},
            {"ql", {Word::ql}}, {"qc", {Word::qc}}, {"qr", {Word::qr}}, {"qj", {Word::qj}}, {"qd", {Word::qj}},
            {"qnatural", {Word::qnatural}},
            {"sa", {Word::sa}}, {"sb", {Word::sb}}, {"sl", {Word::sl}}, {"slmult", {Word::slmult}},
            {"slleading", {Word::slleading}}, {"li", {Word::li}}, {"fi", {Word::fi}}, {"ri", {Word::ri}},
            {"u", {Word::u}}, {"uc", {Word::uc}}, {"bin", {Word::bin}},
            {"emdash", {Word::special, 0x2014}}, {"endash", {Word::special, 0x2013}},
            {"lquote", {Word::special, 0x2018}}, {"rquote", {Word::special, 0x2019}},
            {"ldblquote", {Word::special, 0x201C}}, {"rdblquote", {Word::special, 0x201D}},
            {"bullet", {Word::special, 0x2022}}, {"emspace", {Word::special, 0x2003}},
            {"enspace", {Word::special, 0x2002}}, {"qmspace", {Word::special, 0x2005}},
            {"zwj", {Word::special, 0x200D}}, {"zwnj", {Word::special, 0x200C}},
            {"ltrmark", {Word::special, 0x200E}}, {"rtlmark", {Word::special, 0x200F}},
        };
        for (const char* underline : {"uld", "uldb", "uldash", "uldashd", "uldashdd", "ulhwave", "ulldash", "ulth",
                                      "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave",
                                      "ulw", "ulwave"})
            t.emplace(underline, Keyword{Word::ulOn});
        // Destinations whose text is not part of the body.
        for (const char* skipped : {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
                                    "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst",
                                    "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl",
                                    "themedata", "colorschememapping", "latentstyles", "datastore", "pgdsctbl",
                                    "private", "nonshppict", "shp", "comment", "doccomm", "author", "operator",
                                    "title", "subject", "keywords", "txe", "xe", "tc", "atnid", "atnauthor",
                                    "annotation", "bkmkstart", "bkmkend", "generator", "filetbl", "mmathPr"})
            t.emplace(skipped, Keyword{Word::skippedDestination});
        return t;
    }();
    return table;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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

class Parser {
public:
    Parser(const QByteArray& rtf, const FlatRtfd* package)
        : m_position(rtf.constData())
        , m_end(rtf.constData() + rtf.size())
        , m_package(package)
    {
    }

    std::unique_ptr<QTextDocument> run();

private:
    Group& group() { return m_groups.back(); }

    bool openGroup();
    void closeGroup();
    bool skipGroup();
    void controlSequence();
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void plainText();
    void byte(uchar value);
    void character(char32_t value);
    void appendToDestination(QStringView text);
    void appendToText(QStringView text);
    void flushBytes();
    void flushRun();
    void endParagraph();
    void finishFontEntry();
    void finishColorEntry();
    void insertAttachment();
    const QByteArray* attachmentData(const QString& name);
    QColor colorAt(int index) const;
    QTextCharFormat charFormat(const CharState& state);
    QTextBlockFormat blockFormat(const ParagraphState& state);
    int codePage();

    const char* m_position;
    const char* m_end;
    const FlatRtfd* m_package;
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
    std::vector<Group> m_groups;
    Group m_rootGroup;
    bool m_ignorableDestination = false; // after \*
    int m_skipCharacters = 0; // fallback characters after \u still to drop
    int m_documentCodePage = defaultCodePage;
    int m_defaultFont = -1;

    // Bytes of \'xx and raw 8-bit text, decoded together in their code page.
    QByteArray m_bytes;
    int m_bytesCodePage = defaultCodePage;
    std::map<int, QStringDecoder> m_decoders;

    // The run of body text not yet inserted, all in one character state.
    QString m_run;
    CharState m_runState;

    QHash<int, Font> m_fonts;
    int m_fontIndex = -1;
    int m_fontCharset = 0;
    QString m_fontName;

    QList<QColor> m_colors;
    QList<ExpandedColor> m_expandedColors;
    int m_red = -1, m_green = -1, m_blue = -1;
    enum class ColorModel { none, rgb, gray, named } m_colorModel = ColorModel::none;
    QList<int> m_components;

    // The attachment whose group is open or has just closed, waiting for its character.
    QString m_attachmentName;
    int m_attachmentWidth = 0;
    int m_attachmentHeight = 0;
    bool m_attachmentNameDone = false;
    int m_attachmentDepth = -1; // depth of the group the attachment character belongs to
    // The package's files by name, made on the first attachment: a package may hold many.
    QHash<QString, const QByteArray*> m_attachmentsByName;
    bool m_attachmentsIndexed = false;

    // The few character formats of a document, made once each.
    struct CachedFormat {
        CharState state;
        QTextCharFormat format;
    };
    std::vector<CachedFormat> m_formats;
    ParagraphState m_blockFormatState;
    QTextBlockFormat m_blockFormat;
    bool m_hasBlockFormat = false;
    // The formats the current block was made with.
    ParagraphState m_paragraphOfBlock;
    CharState m_charsOfBlock;
    bool m_blockFormatsKnown = false;
};

std::unique_ptr<QTextDocument> Parser::run()
{
    if (!QByteArrayView(m_position, m_end - m_position).startsWith("{\\rtf"))
        return nullptr;
    m_document = std::make_unique<RichTextDocument>();
    m_document->setUndoRedoEnabled(false);
    m_cursor = QTextCursor(m_document.get());
    // One edit block: the cursor then skips its layout work after every insertion.
    m_cursor.beginEditBlock();
    m_groups.reserve(16);
    m_groups.emplace_back(); // the state outside the root group

    bool closed = false;
    while (m_position < m_end && !closed) {
        const char c = *m_position;
        switch (c) {
        case '{':
            ++m_position;
            flushBytes();
            if (!openGroup())
                return nullptr;
            break;
        case '}':
            ++m_position;
            flushBytes();
            closeGroup();
            break;
        case '\\':
            ++m_position;
            controlSequence();
            break;
        case '\r':
        case '\n':
            ++m_position;
            break;
        default:
            plainText();
            break;
        }
        // Whatever follows the root group is not part of the document.
        closed = m_groups.size() == 1;
    }
    if (!closed)
        return nullptr;

    flushRun();
    m_cursor.setBlockFormat(blockFormat(m_rootGroup.paragraph));
    m_cursor.setBlockCharFormat(charFormat(m_rootGroup.chars));
    m_cursor.endEditBlock();
    m_document->setUndoRedoEnabled(true);
    return std::move(m_document);
}

bool Parser::openGroup()
{
    if (int(m_groups.size()) > maximumDepth)
        return false;
    m_groups.push_back(m_groups.back());
    m_ignorableDestination = false;
    m_skipCharacters = 0;
    return true;
}

void Parser::closeGroup()
{
    const Destination destination = group().destination;
    if (destination == Destination::fontTable && !m_fontName.isEmpty())
        finishFontEntry();
    if (m_groups.size() == 2)
        m_rootGroup = m_groups.back(); // the state the last paragraph ends in
    if (m_groups.size() > 1)
        m_groups.pop_back();
    m_ignorableDestination = false;
    m_skipCharacters = 0;
    if (destination == Destination::attachment && group().destination != Destination::attachment) {
        // The attachment's character follows its group, inside the enclosing one.
        m_attachmentDepth = int(m_groups.size());
    } else if (m_attachmentDepth > int(m_groups.size())) {
        m_attachmentDepth = -1;
    }
}

// Skips the rest of the current group, including its groups, and closes it.
bool Parser::skipGroup()
{
    int depth = 1;
    while (m_position < m_end) {
        const char c = *m_position++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                closeGroup();
                return true;
            }
        } else if (c == '\\' && m_position < m_end) {
            if (!isLetter(*m_position)) {
                ++m_position;
                continue;
            }
            const char* start = m_position;
            while (m_position < m_end && isLetter(*m_position))
                ++m_position;
            const bool isBin = std::string_view(start, m_position - start) == "bin";
            qint64 value = 0;
            while (m_position < m_end && isDigit(*m_position)) {
                value = std::min<qint64>(value * 10 + (*m_position - '0'), INT_MAX);
                ++m_position;
            }
            if (m_position < m_end && *m_position == ' ')
                ++m_position;
            if (isBin)
                m_position += std::min<qint64>(value, m_end - m_position);
        }
    }
    m_position = m_end;
    return false;
}

void Parser::controlSequence()
{
    if (m_position >= m_end)
        return;
    const char first = *m_position;
    if (!isLetter(first)) {
        ++m_position;
        controlSymbol(first);
        return;
    }
    const char* start = m_position;
    while (m_position < m_end && isLetter(*m_position))
        ++m_position;
    const std::string_view name(start, std::min<qsizetype>(m_position - start, 32));
    bool negative = false;
    if (m_position + 1 < m_end && *m_position == '-' && isDigit(m_position[1])) {
        negative = true;
        ++m_position;
    }
    bool hasParameter = false;
    qint64 value = 0;
    while (m_position < m_end && isDigit(*m_position)) {
        hasParameter = true;
        value = std::min<qint64>(value * 10 + (*m_position - '0'), INT_MAX);
        ++m_position;
    }
    if (m_position < m_end && *m_position == ' ')
        ++m_position;
    const int parameter = int(negative ? -value : value);

    if (m_skipCharacters > 0 && name != "bin") {
        --m_skipCharacters;
        return;
    }
    flushBytes();
    controlWord(name, hasParameter, parameter);
}

void Parser::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        int high = m_position < m_end ? hexDigitValue(m_position[0]) : -1;
        int low = m_position + 1 < m_end ? hexDigitValue(m_position[1]) : -1;
        if (high < 0 || low < 0)
            return;
        m_position += 2;
        if (m_skipCharacters > 0) {
            --m_skipCharacters;
            return;
        }
        byte(uchar(high * 16 + low));
        return;
    }
    if (m_skipCharacters > 0) {
        --m_skipCharacters;
        return;
    }
    flushBytes();
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        character(char32_t(symbol));
        break;
    case '~':
        character(0x00A0);
        break;
    case '-':
        character(0x00AD);
        break;
    case '_':
        character(0x2011);
        break;
    case '*':
        m_ignorableDestination = true;
        break;
    case '\n':
    case '\r':
        if (group().destination == Destination::text)
            endParagraph();
        break;
    default:
        break;
    }
}

void Parser::controlWord(std::string_view name, bool hasParameter, int parameter)
{
    const auto& table = keywords();
    const auto found = table.find(name);
    if (found == table.end()) {
        if (m_ignorableDestination) {
            m_ignorableDestination = false;
            skipGroup();
        } else if (group().destination == Destination::attachment) {
            m_attachmentNameDone = true;
        }
        return;
    }
    m_ignorableDestination = false;
    const bool on = !hasParameter || parameter != 0;
    Group& g = group();
    CharState& chars = g.chars;
    ParagraphState& paragraph = g.paragraph;
    if (g.destination == Destination::attachment)
        m_attachmentNameDone = true;

    switch (found->second.word) {
    case Word::ansicpg:
        if (parameter > 0)
            m_documentCodePage = parameter;
        break;
    case Word::ansi:
        m_documentCodePage = 1252;
        break;
    case Word::mac:
        m_documentCodePage = 10000;
        break;
    case Word::pc:
        m_documentCodePage = 437;
        break;
    case Word::pca:
        m_documentCodePage = 850;
        break;
    case Word::deff:
        m_defaultFont = parameter;
        break;
    case Word::fonttbl:
        g.destination = Destination::fontTable;
        m_fontIndex = -1;
        m_fontName.clear();
        break;
    case Word::colortbl:
        g.destination = Destination::colorTable;
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        break;
    case Word::expandedcolortbl:
        g.destination = Destination::expandedColorTable;
        m_expandedColors.clear();
        m_colorModel = ColorModel::none;
        m_components.clear();
        break;
    case Word::skippedDestination:
        skipGroup();
        break;
    case Word::attachment:
        flushRun();
        g.destination = Destination::attachment;
        m_attachmentName.clear();
        m_attachmentWidth = m_attachmentHeight = 0;
        m_attachmentNameDone = false;
        m_attachmentDepth = -1;
        break;
    case Word::fcharset:
        if (g.destination == Destination::fontTable)
            m_fontCharset = parameter;
        break;
    case Word::red:
        m_red = std::clamp(parameter, 0, 255);
        break;
    case Word::green:
        m_green = std::clamp(parameter, 0, 255);
        break;
    case Word::blue:
        m_blue = std::clamp(parameter, 0, 255);
        break;
    case Word::cssrgb:
    case Word::csgenericrgb:
        m_colorModel = ColorModel::rgb;
        m_components.clear();
        break;
    case Word::csgray:
        m_colorModel = ColorModel::gray;
        m_components.clear();
        break;
    case Word::cname:
        m_colorModel = ColorModel::named;
        break;
    case Word::c:
        if (g.destination == Destination::expandedColorTable && m_components.size() < 8)
            m_components.append(std::clamp(parameter, 0, 100000));
        break;
    case Word::width:
        if (g.destination == Destination::attachment)
            m_attachmentWidth = std::max(parameter, 0);
        break;
    case Word::height:
        if (g.destination == Destination::attachment)
            m_attachmentHeight = std::max(parameter, 0);
        break;
    case Word::f:
        if (g.destination == Destination::fontTable) {
            if (!m_fontName.isEmpty())
                finishFontEntry();
            m_fontIndex = parameter;
            m_fontCharset = 0;
        } else {
            // The platform names faces ("Helvetica-Bold"): a face brings its traits along,
            // \b0 and \i0 after it take them away again.
            chars.font = parameter;
            const auto font = m_fonts.constFind(parameter);
            if (font != m_fonts.constEnd()) {
                chars.bold = chars.bold || font->face.bold;
                chars.italic = chars.italic || font->face.italic;
            }
        }
        break;
    case Word::fs:
        chars.halfPoints = hasParameter ? std::clamp(parameter, 0, 100000) : 24;
        chars.milliPoints = 0;
        break;
    case Word::fsmilli:
        chars.milliPoints = std::clamp(parameter, 0, 50000000);
        break;
    case Word::b:
        chars.bold = on;
        break;
    case Word::i:
        chars.italic = on;
        break;
    case Word::ul:
    case Word::ulOn:
        chars.underline = on;
        break;
    case Word::ulnone:
        chars.underline = false;
        break;
    case Word::strike:
    case Word::striked:
        chars.strike = on;
        break;
    case Word::cf:
        chars.foreground = parameter;
        break;
    case Word::cb:
        chars.background = parameter;
        break;
    case Word::plain:
        chars = CharState();
        chars.font = m_defaultFont;
        break;
    case Word::pard:
        paragraph = ParagraphState();
        break;
    case Word::par:
    case Word::row:
        if (g.destination == Destination::text)
            endParagraph();
        break;
    case Word::line:
        character(0x2028);
        break;
    case Word::tab:
    case Word::cell:
        character(u'\t');
        break;
    case Word::ql:
        paragraph.alignment = Alignment::left;
        break;
    case Word::qc:
        paragraph.alignment = Alignment::center;
        break;
    case Word::qr:
        paragraph.alignment = Alignment::right;
        break;
    case Word::qj:
        paragraph.alignment = Alignment::justified;
        break;
    case Word::qnatural:
        paragraph.alignment = Alignment::natural;
        break;
    case Word::sa:
        paragraph.spaceAfter = std::clamp(parameter, 0, 1000000);
        break;
    case Word::sb:
        paragraph.spaceBefore = std::clamp(parameter, 0, 1000000);
        break;
    case Word::sl:
        paragraph.lineHeight = std::clamp(parameter, -1000000, 1000000);
        break;
    case Word::slmult:
        paragraph.lineMultiple = on;
        break;
    case Word::slleading:
        paragraph.leading = std::clamp(parameter, 0, 1000000);
        break;
    case Word::li:
        paragraph.leftIndent = std::clamp(parameter, -1000000, 1000000);
        break;
    case Word::fi:
        paragraph.firstIndent = std::clamp(parameter, -1000000, 1000000);
        break;
    case Word::ri:
        paragraph.rightIndent = std::clamp(parameter, -1000000, 1000000);
        break;
    case Word::u: {
        // A signed 16-bit value in RTF; larger values are taken as code points.
        qint64 value = parameter;
        if (value < 0)
            value += 65536;
        if (value >= 0 && value <= 0x10FFFF)
            character(char32_t(value));
        m_skipCharacters = g.unicodeSkip;
        break;
    }
    case Word::uc:
        g.unicodeSkip = std::clamp(parameter, 0, 16);
        break;
    case Word::bin:
        // Binary data has no place in the text: skip it.
        m_position += std::min<qint64>(std::max(parameter, 0), m_end - m_position);
        break;
    case Word::special:
        character(found->second.character);
        break;
    }
}

// A run of plain bytes: 7-bit text goes straight into the destination, 8-bit bytes are
// decoded in the code page.
void Parser::plainText()
{
    const char* start = m_position;
    while (m_position < m_end) {
        const char c = *m_position;
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || uchar(c) >= 0x80
            || (uchar(c) < 0x20 && c != '\t'))
            break;
        ++m_position;
    }
    if (m_position == start) {
        const uchar c = uchar(*m_position++);
        if (c >= 0x80) {
            if (m_skipCharacters > 0)
                --m_skipCharacters;
            else
                byte(c);
        }
        return;
    }
    if (m_skipCharacters > 0) {
        const qsizetype dropped = std::min<qsizetype>(m_skipCharacters, m_position - start);
        m_skipCharacters -= int(dropped);
        start += dropped;
        if (start == m_position)
            return;
    }
    flushBytes();
    const Destination destination = group().destination;
    if (destination == Destination::text) {
        if (m_attachmentDepth == int(m_groups.size())) {
            insertAttachment();
            ++start;
            if (start == m_position)
                return;
        }
        if (m_run.isEmpty() || !(m_runState == group().chars)) {
            flushRun();
            m_runState = group().chars;
        }
        m_run.append(QLatin1StringView(start, m_position - start));
        return;
    }
    if (destination == Destination::colorTable || destination == Destination::expandedColorTable) {
        for (const char* c = start; c < m_position; ++c) {
            if (*c == ';')
                finishColorEntry();
        }
        return;
    }
    appendToDestination(QString::fromLatin1(start, m_position - start));
}

void Parser::byte(uchar value)
{
    if (group().destination == Destination::text && m_attachmentDepth == int(m_groups.size())) {
        // The attachment character: 0xAC whatever the code page.
        flushBytes();
        insertAttachment();
        return;
    }
    const int page = codePage();
    if (!m_bytes.isEmpty() && page != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = page;
    if (m_bytes.size() < 1 << 20)
        m_bytes.append(char(value));
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString text;
    if (isTableCodePage(m_bytesCodePage)) {
        text = RtfReader::decodeCodePage(m_bytes, m_bytesCodePage);
    } else {
        // Multi-byte code pages need the bytes together; one converter per document and page.
        auto it = m_decoders.find(m_bytesCodePage);
        if (it == m_decoders.end())
            it = m_decoders.emplace(m_bytesCodePage, QStringDecoder(systemNameOf(m_bytesCodePage))).first;
        if (it->second.isValid()) {
            text = it->second.decode(m_bytes);
            it->second.resetState();
        } else {
            text = RtfReader::decodeCodePage(m_bytes, defaultCodePage);
        }
    }
    m_bytes.clear();
    appendToDestination(text);
}

void Parser::character(char32_t value)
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

bool isSpecialInText(QChar c)
{
    return (c.unicode() < 0x20 && c != u'\t') || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

// Body text of any source (\'xx, \u, 8-bit bytes): line ends become paragraphs; control
// characters and object characters without an attachment have no place in the text.
void Parser::appendToText(QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSpecialInText(text[i]))
            continue;
        if (i > start) {
            if (m_run.isEmpty() || !(m_runState == group().chars)) {
                flushRun();
                m_runState = group().chars;
            }
            if (m_run.size() < (1 << 28))
                m_run.append(text.mid(start, i - start));
        }
        if (i < text.size() && (text[i] == u'\n' || text[i] == u'\r' || text[i] == QChar::ParagraphSeparator))
            endParagraph();
        start = i + 1;
    }
}

void Parser::appendToDestination(QStringView text)
{
    switch (group().destination) {
    case Destination::text:
        if (m_attachmentDepth == int(m_groups.size())) {
            insertAttachment();
            text = text.mid(1);
            if (text.isEmpty())
                return;
        }
        appendToText(text);
        break;
    case Destination::fontTable:
        for (QChar c : text) {
            if (c == u';')
                finishFontEntry();
            else if (m_fontName.size() < 256)
                m_fontName.append(c);
        }
        break;
    case Destination::attachment:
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

void Parser::flushRun()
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

void Parser::endParagraph()
{
    flushRun();
    const ParagraphState& paragraph = group().paragraph;
    const CharState& chars = group().chars;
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

void Parser::finishFontEntry()
{
    QString name = m_fontName.trimmed();
    m_fontName.clear();
    if (m_fontIndex < 0 || name.isEmpty() || m_fonts.size() > 10000)
        return;
    m_formats.clear();
    Font font;
    font.face = RtfReader::faceOf(name);
    font.codePage = codePageOfCharset(m_fontCharset, m_documentCodePage);
    m_fonts.insert(m_fontIndex, font);
}

void Parser::finishColorEntry()
{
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

QColor Parser::colorAt(int index) const
{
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

void Parser::insertAttachment()
{
    m_attachmentDepth = -1;
    flushRun();
    QString name = m_attachmentName;
    if (name.endsWith(u' '))
        name.chop(1);
    const QByteArray* data = attachmentData(name);
    if (!data)
        return; // named in the text but missing from the package: nothing to show
    RichTextFormat::Picture picture;
    picture.data = *data;
    picture.fileName = name;
    picture.typeIdentifier = typeIdentifierOf(*data, name);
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
const QByteArray* Parser::attachmentData(const QString& name)
{
    if (!m_package)
        return nullptr;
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

QTextCharFormat Parser::charFormat(const CharState& state)
{
    for (const CachedFormat& cached : m_formats) {
        if (cached.state == state)
            return cached.format;
    }
    QTextCharFormat format;
    const auto font = m_fonts.constFind(state.font);
    if (font != m_fonts.constEnd() && !font->face.family.isEmpty())
        RichTextFormat::setFontFamily(format, font->face.family);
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

QTextBlockFormat Parser::blockFormat(const ParagraphState& state)
{
    if (m_hasBlockFormat && state == m_blockFormatState)
        return m_blockFormat;
    QTextBlockFormat format;
    RichTextFormat::setAlignment(format, state.alignment);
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

int Parser::codePage()
{
    const auto font = m_fonts.constFind(group().chars.font);
    if (group().destination == Destination::text && font != m_fonts.constEnd())
        return font->codePage;
    if (group().destination == Destination::fontTable)
        return codePageOfCharset(m_fontCharset, m_documentCodePage);
    return m_documentCodePage;
}

} // namespace

std::unique_ptr<QTextDocument> RtfReader::read(const QByteArray& rtf, const FlatRtfd* package)
{
    Parser parser(rtf, package);
    return parser.run();
}

RtfReader::Face RtfReader::faceOf(const QString& fontName)
{
    Face face;
    if (fontName.contains(u' ')) {
        face.family = fontName;
        return face;
    }
    const qsizetype dash = fontName.indexOf(u'-');
    QString base = dash > 0 ? fontName.left(dash) : fontName;
    QString style = dash > 0 ? fontName.mid(dash + 1) : QString();
    for (QLatin1StringView suffix : {QLatin1StringView("PSMT"), QLatin1StringView("MT")}) {
        if (base.size() > suffix.size() + 2 && base.endsWith(suffix)) {
            base.chop(suffix.size());
            break;
        }
    }
    if (style.endsWith(QLatin1StringView("MT")))
        style.chop(2);
    face.family = knownFamilies().value(base, base);
    if (!style.isEmpty()) {
        const bool semibold = containsWord(style, QLatin1StringView("semibold"))
            || containsWord(style, QLatin1StringView("demibold")) || containsWord(style, QLatin1StringView("demi"));
        face.bold = !semibold
            && (containsWord(style, QLatin1StringView("bold")) || containsWord(style, QLatin1StringView("black"))
                || containsWord(style, QLatin1StringView("heavy")));
        face.italic = containsWord(style, QLatin1StringView("italic")) || containsWord(style, QLatin1StringView("oblique"))
            || style.endsWith(QLatin1StringView("It"));
    }
    return face;
}

QString RtfReader::decodeCodePage(const QByteArray& bytes, int codePage)
{
    if (isTableCodePage(codePage)) {
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            text[i] = QChar(decodeSingleByte(uchar(bytes[i]), codePage));
        return text;
    }
    QStringDecoder decoder(systemNameOf(codePage));
    if (!decoder.isValid())
        return decodeCodePage(bytes, defaultCodePage);
    return decoder.decode(bytes);
}
