// What each control word and control symbol does to the parser's state: one handler per
// keyword, found through a table.
#include "platform/RtfParser.h"

#include <algorithm>

namespace RtfParsing {

namespace {

using Word = ControlWord;

// A toggle word is on when it has no parameter or a nonzero one: \b turns the property on, \b0
// turns it off, \b1 turns it on.
bool isOn(const Word& w)
{
    return !w.hasParameter || w.parameter != 0;
}

} // namespace

// Built once on first call. Each entry pairs a handler with an optional character, and controlWord
// passes that character to the handler through ControlWord.
const std::unordered_map<std::string_view, RtfParser::Keyword>& RtfParser::keywords()
{
    static const std::unordered_map<std::string_view, Keyword> table = [] {
        // Document and code pages.
        const Handler ansicpg = [](RtfParser& p, const Word& w) {
            // A zero or negative parameter leaves the current document page in place.
            if (w.parameter > 0)
                p.m_documentCodePage = w.parameter;
        };
        const Handler ansi = [](RtfParser& p, const Word&) { p.m_documentCodePage = 1252; };
        const Handler mac = [](RtfParser& p, const Word&) { p.m_documentCodePage = 10000; };
        const Handler pc = [](RtfParser& p, const Word&) { p.m_documentCodePage = 437; };
        const Handler pca = [](RtfParser& p, const Word&) { p.m_documentCodePage = 850; };
        // Stores the raw parameter. \plain later uses it as the font of the reset character state.
        const Handler deff = [](RtfParser& p, const Word& w) { p.m_defaultFont = w.parameter; };

        // Destinations.
        const Handler fonttbl = [](RtfParser& p, const Word&) {
            // Opening the font table drops any half-read entry. An index of -1 means no \f has
            // been seen yet, so finishFontEntry ignores names that come before the first \f.
            p.group().destination = Destination::fontTable;
            p.m_fontIndex = -1;
            p.m_fontName.clear();
        };
        const Handler colortbl = [](RtfParser& p, const Word&) {
            // -1 marks a channel not yet given. finishColorEntry turns an entry with all three
            // channels at -1 into an invalid QColor, which charFormat then leaves unset.
            p.group().destination = Destination::colorTable;
            p.m_colors.clear();
            p.m_red = p.m_green = p.m_blue = -1;
        };
        const Handler expandedcolortbl = [](RtfParser& p, const Word&) {
            p.group().destination = Destination::expandedColorTable;
            p.m_expandedColors.clear();
            p.m_colorModel = ColorModel::none;
            p.m_components.clear();
        };
        // Everything up to the matching brace is dropped through the tokenizer, and closeGroup
        // then runs as it would for a normal '}'.
        const Handler skippedDestination = [](RtfParser& p, const Word&) { p.skipGroup(); };
        const Handler attachment = [](RtfParser& p, const Word&) {
            // Text collected before the attachment is flushed first, so it lands ahead of the
            // picture. The name collects from the group's text until the first control word. The
            // depth stays -1 until the group closes.
            p.flushRun();
            p.group().destination = Destination::attachment;
            p.m_attachmentName.clear();
            p.m_attachmentWidth = p.m_attachmentHeight = 0;
            p.m_attachmentNameDone = false;
            p.m_attachmentDepth = -1;
        };

        // Font and colour tables, attachment sizes.
        const Handler fcharset = [](RtfParser& p, const Word& w) {
            // \fcharset only counts inside the font table; anywhere else it is ignored.
            if (p.group().destination == Destination::fontTable)
                p.m_fontCharset = w.parameter;
        };
        // Channels are clamped to 0..255. A channel never given stays -1, and finishColorEntry
        // turns it into 0 if any other channel of the entry was set.
        const Handler red = [](RtfParser& p, const Word& w) { p.m_red = std::clamp(w.parameter, 0, 255); };
        const Handler green = [](RtfParser& p, const Word& w) { p.m_green = std::clamp(w.parameter, 0, 255); };
        const Handler blue = [](RtfParser& p, const Word& w) { p.m_blue = std::clamp(w.parameter, 0, 255); };
        const Handler rgbModel = [](RtfParser& p, const Word&) {
            p.m_colorModel = ColorModel::rgb;
            p.m_components.clear();
        };
        const Handler grayModel = [](RtfParser& p, const Word&) {
            p.m_colorModel = ColorModel::gray;
            p.m_components.clear();
        };
        const Handler namedColor = [](RtfParser& p, const Word&) { p.m_colorModel = ColorModel::named; };
        // Components only count inside the expanded table, at most 8 per entry. Each is clamped to
        // 0..100000, the range that finishColorEntry scales to 0..255.
        const Handler component = [](RtfParser& p, const Word& w) {
            if (p.group().destination == Destination::expandedColorTable && p.m_components.size() < 8)
                p.m_components.append(std::clamp(w.parameter, 0, 100000));
        };
        // Sizes apply only inside the attachment group. Negative values become 0, which makes
        // insertAttachment fall back to the picture's natural size.
        const Handler width = [](RtfParser& p, const Word& w) {
            if (p.group().destination == Destination::attachment)
                p.m_attachmentWidth = std::max(w.parameter, 0);
        };
        const Handler height = [](RtfParser& p, const Word& w) {
            if (p.group().destination == Destination::attachment)
                p.m_attachmentHeight = std::max(w.parameter, 0);
        };

        // Character formats.
        const Handler font = [](RtfParser& p, const Word& w) {
            // Inside the font table, \f starts a new entry. The previous entry is finished if it
            // has a name. The charset resets to 0, so an entry without \fcharset follows the
            // document's page.
            Group& g = p.group();
            if (g.destination == Destination::fontTable) {
                if (!p.m_fontName.isEmpty())
                    p.finishFontEntry();
                p.m_fontIndex = w.parameter;
                p.m_fontCharset = 0;
                return;
            }
            // The platform names faces ("Helvetica-Bold"): a face brings its traits along,
            // \b0 and \i0 after it take them away again.
            g.chars.font = w.parameter;
            // Traits only add: if bold is already on, a face that is not bold leaves it on.
            const auto found = p.m_fonts.constFind(w.parameter);
            if (found != p.m_fonts.constEnd()) {
                g.chars.bold = g.chars.bold || found->face.bold;
                g.chars.italic = g.chars.italic || found->face.italic;
            }
        };
        const Handler fs = [](RtfParser& p, const Word& w) {
            CharState& chars = p.group().chars;
            // \fs without a parameter means 24 half-points (12 pt). Setting half-points clears
            // milliPoints, which charFormat would otherwise prefer, so a later \fs overrides an
            // earlier \fsmilli.
            chars.halfPoints = w.hasParameter ? std::clamp(w.parameter, 0, 100000) : 24;
            chars.milliPoints = 0;
        };
        const Handler fsmilli = [](RtfParser& p, const Word& w) {
            // Thousandths of a point: \fsmilli12500 becomes 12.5 pt in charFormat.
            p.group().chars.milliPoints = std::clamp(w.parameter, 0, 50000000);
        };
        const Handler bold = [](RtfParser& p, const Word& w) { p.group().chars.bold = isOn(w); };
        const Handler italic = [](RtfParser& p, const Word& w) { p.group().chars.italic = isOn(w); };
        const Handler underline = [](RtfParser& p, const Word& w) { p.group().chars.underline = isOn(w); };
        const Handler ulnone = [](RtfParser& p, const Word&) { p.group().chars.underline = false; };
        const Handler strike = [](RtfParser& p, const Word& w) { p.group().chars.strike = isOn(w); };
        // Colour indexes are kept raw. colorAt resolves them when the format is built, and a
        // negative or out-of-range index gives no colour.
        const Handler cf = [](RtfParser& p, const Word& w) { p.group().chars.foreground = w.parameter; };
        const Handler cb = [](RtfParser& p, const Word& w) { p.group().chars.background = w.parameter; };
        const Handler plain = [](RtfParser& p, const Word&) {
            CharState& chars = p.group().chars;
            // \plain resets every character property but keeps the default font from \deff.
            chars = CharState();
            chars.font = p.m_defaultFont;
        };

        // Paragraphs.
        const Handler pard = [](RtfParser& p, const Word&) { p.group().paragraph = ParagraphState(); };
        const Handler par = [](RtfParser& p, const Word&) {
            // \par and \row only break paragraphs in body text. In a table or attachment
            // destination they do nothing.
            if (p.group().destination == Destination::text)
                p.endParagraph();
        };
        // The break goes in as U+2028, so it stays inside the paragraph: appendToText does not
        // treat it as special.
        const Handler line = [](RtfParser& p, const Word&) { p.character(0x2028); };
        const Handler tab = [](RtfParser& p, const Word&) { p.character(u'\t'); };
        const Handler ql = [](RtfParser& p, const Word&) { p.group().paragraph.alignment = Alignment::left; };
        const Handler qc = [](RtfParser& p, const Word&) { p.group().paragraph.alignment = Alignment::center; };
        const Handler qr = [](RtfParser& p, const Word&) { p.group().paragraph.alignment = Alignment::right; };
        const Handler qj = [](RtfParser& p, const Word&) { p.group().paragraph.alignment = Alignment::justified; };
        const Handler qnatural = [](RtfParser& p, const Word&) { p.group().paragraph.alignment = Alignment::natural; };
        const Handler sa = [](RtfParser& p, const Word& w) {
            p.group().paragraph.spaceAfter = std::clamp(w.parameter, 0, 1000000);
        };
        const Handler sb = [](RtfParser& p, const Word& w) {
            p.group().paragraph.spaceBefore = std::clamp(w.parameter, 0, 1000000);
        };
        const Handler sl = [](RtfParser& p, const Word& w) {
            // Kept signed. blockFormat only uses it when \slmult is on and the value is positive,
            // dividing it by 240, so \sl360\slmult1 gives 1.5 lines.
            p.group().paragraph.lineHeight = std::clamp(w.parameter, -1000000, 1000000);
        };
        const Handler slmult = [](RtfParser& p, const Word& w) { p.group().paragraph.lineMultiple = isOn(w); };
        const Handler slleading = [](RtfParser& p, const Word& w) {
            p.group().paragraph.leading = std::clamp(w.parameter, 0, 1000000);
        };
        const Handler li = [](RtfParser& p, const Word& w) {
            p.group().paragraph.leftIndent = std::clamp(w.parameter, -1000000, 1000000);
        };
        const Handler fi = [](RtfParser& p, const Word& w) {
            p.group().paragraph.firstIndent = std::clamp(w.parameter, -1000000, 1000000);
        };
        const Handler ri = [](RtfParser& p, const Word& w) {
            p.group().paragraph.rightIndent = std::clamp(w.parameter, -1000000, 1000000);
        };

        // Characters.
        const Handler u = [](RtfParser& p, const Word& w) {
            // A signed 16-bit value in RTF; larger values are taken as code points.
            qint64 value = w.parameter;
            if (value < 0)
                value += 65536;
            if (value >= 0 && value <= 0x10FFFF)
                p.character(char32_t(value));
            p.m_skipCharacters = p.group().unicodeSkip;
        };
        // Clamped to 0..16. Because it is group state, it reverts when the group closes.
        const Handler uc = [](RtfParser& p, const Word& w) { p.group().unicodeSkip = std::clamp(w.parameter, 0, 16); };
        // Binary data has no place in the text: skip it.
        const Handler bin = [](RtfParser& p, const Word& w) { p.m_tokens.skipBinary(w.parameter); };
        const Handler special = [](RtfParser& p, const Word& w) { p.character(w.character); };

        // Several words share a handler: \row acts as \par, \cell as \tab, \highlight and \chcbpat
        // as \cb, \qd as \qj, and \striked as \strike.
        std::unordered_map<std::string_view, Keyword> t{
            {"ansicpg", {ansicpg}},
            {"ansi", {ansi}},
            {"mac", {mac}},
            {"pc", {pc}},
            {"pca", {pca}},
            {"deff", {deff}},
            {"fonttbl", {fonttbl}},
            {"colortbl", {colortbl}},
            {"expandedcolortbl", {expandedcolortbl}},
            {"NeXTGraphic", {attachment}},
            {"fcharset", {fcharset}},
            {"red", {red}},
            {"green", {green}},
            {"blue", {blue}},
            {"cssrgb", {rgbModel}},
            {"csgenericrgb", {rgbModel}},
            {"csgray", {grayModel}},
            {"cname", {namedColor}},
            {"c", {component}},
            {"width", {width}},
            {"height", {height}},
            {"f", {font}},
            {"fs", {fs}},
            {"fsmilli", {fsmilli}},
            {"b", {bold}},
            {"i", {italic}},
            {"ul", {underline}},
            {"ulnone", {ulnone}},
            {"strike", {strike}},
            {"striked", {strike}},
            {"cf", {cf}},
            {"cb", {cb}},
            {"highlight", {cb}},
            {"chcbpat", {cb}},
            {"plain", {plain}},
            {"pard", {pard}},
            {"par", {par}},
            {"row", {par}},
            {"line", {line}},
            {"tab", {tab}},
            {"cell", {tab}},
            {"ql", {ql}},
            {"qc", {qc}},
            {"qr", {qr}},
            {"qj", {qj}},
            {"qd", {qj}},
            {"qnatural", {qnatural}},
            {"sa", {sa}},
            {"sb", {sb}},
            {"sl", {sl}},
            {"slmult", {slmult}},
            {"slleading", {slleading}},
            {"li", {li}},
            {"fi", {fi}},
            {"ri", {ri}},
            {"u", {u}},
            {"uc", {uc}},
            {"bin", {bin}},
            {"emdash", {special, 0x2014}},
            {"endash", {special, 0x2013}},
            {"lquote", {special, 0x2018}},
            {"rquote", {special, 0x2019}},
            {"ldblquote", {special, 0x201C}},
            {"rdblquote", {special, 0x201D}},
            {"bullet", {special, 0x2022}},
            {"emspace", {special, 0x2003}},
            {"enspace", {special, 0x2002}},
            {"qmspace", {special, 0x2005}},
            {"zwj", {special, 0x200D}},
            {"zwnj", {special, 0x200C}},
            {"ltrmark", {special, 0x200E}},
            {"rtlmark", {special, 0x200F}},
        };
        for (const char* kind : {"uld", "uldb", "uldash", "uldashd", "uldashdd", "ulhwave", "ulldash", "ulth", "ulthd",
                                 "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(kind, Keyword{underline});
        // Destinations whose text is not part of the body.
        for (const char* skipped : {"stylesheet",
                                    "info",
                                    "pict",
                                    "object",
                                    "header",
                                    "headerl",
                                    "headerr",
                                    "headerf",
                                    "footer",
                                    "footerl",
                                    "footerr",
                                    "footerf",
                                    "footnote",
                                    "fldinst",
                                    "listtable",
                                    "listoverridetable",
                                    "revtbl",
                                    "rsidtbl",
                                    "xmlnstbl",
                                    "themedata",
                                    "colorschememapping",
                                    "latentstyles",
                                    "datastore",
                                    "pgdsctbl",
                                    "private",
                                    "nonshppict",
                                    "shp",
                                    "comment",
                                    "doccomm",
                                    "author",
                                    "operator",
                                    "title",
                                    "subject",
                                    "keywords",
                                    "txe",
                                    "xe",
                                    "tc",
                                    "atnid",
                                    "atnauthor",
                                    "annotation",
                                    "bkmkstart",
                                    "bkmkend",
                                    "generator",
                                    "filetbl",
                                    "mmathPr"})
            t.emplace(skipped, Keyword{skippedDestination});
        return t;
    }();
    return table;
}

// While fallback characters are pending, each control word counts as one character and is dropped.
// \bin is exempt, so its binary payload is still skipped by the tokenizer.
void RtfParser::controlWord(const RtfTokenizer::Token& token)
{
    // Fallback characters after \u are dropped whole, control words included.
    if (m_skipCharacters > 0 && token.word != "bin") {
        --m_skipCharacters;
        return;
    }
    // Pending code-page bytes are decoded before any state change, so a font switch cannot change
    // the page of bytes already collected.
    flushBytes();
    const auto& table = keywords();
    const auto found = table.find(token.word);
    if (found == table.end()) {
        // An unknown word right after \* makes its whole group skipped. An unknown word without \*
        // is ignored, and its group's text is kept.
        if (m_ignorableDestination) {
            m_ignorableDestination = false;
            skipGroup();
        } else if (group().destination == Destination::attachment) {
            // Any control word ends the attachment name, whether the word is known or not.
            m_attachmentNameDone = true;
        }
        return;
    }
    // A known word after \* clears the flag, so its group is parsed normally.
    m_ignorableDestination = false;
    if (group().destination == Destination::attachment)
        m_attachmentNameDone = true;
    found->second.handle(*this, ControlWord{token.word, token.hasParameter, token.parameter, found->second.character});
}

void RtfParser::hexByte(uchar value)
{
    // A \'xx byte counts as one fallback character. Otherwise it joins the pending byte buffer for
    // code-page decoding.
    if (m_skipCharacters > 0) {
        --m_skipCharacters;
        return;
    }
    byte(value);
}

void RtfParser::controlSymbol(char symbol)
{
    if (m_skipCharacters > 0) {
        --m_skipCharacters;
        return;
    }
    // \\, \{ and \} insert themselves, and \~, \- and \_ become a no-break space, a soft hyphen
    // and a non-breaking hyphen. \* marks the next control word as a possibly ignorable
    // destination. A backslash before a line end breaks the paragraph in body text. Unknown
    // symbols are dropped.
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

} // namespace RtfParsing
