#pragma once

// The RTF reader's parser, shared by its two sources: RtfParser.cpp (groups, text, formats,
// pictures) and RtfControlWords.cpp (what each control word does). Not for use elsewhere:
// RtfReader is the interface.

#include "platform/RichTextFormat.h"
#include "platform/RtfCodePages.h"
#include "platform/RtfReader.h"
#include "platform/RtfTokenizer.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class FlatRtfd;

namespace RtfParsing {

using RichTextFormat::Alignment;

// Real documents nest a handful of groups; anything far deeper is broken or hostile.
constexpr int maximumDepth = 256;

enum class Destination : quint8 { text, fontTable, colorTable, expandedColorTable, attachment };

struct CharState {
    int font = -1;
    int halfPoints = 0;  // \fs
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
    int lineHeight = 0;        // \sl
    bool lineMultiple = false; // \slmult1: \sl is 240ths of the line height
    int leading = 0;           // \slleading, twips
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
    int codePage = RtfCodePages::defaultCodePage;
};

struct ExpandedColor {
    QColor color; // invalid: use the plain table's entry
    // A named system colour (\cname textColor): the text keeps the default colour of wherever
    // it is shown, so it has no explicit colour here, whatever the plain table says.
    bool named = false;
};

// The word the tokenizer met, with what the keyword table knows of it.
struct ControlWord {
    std::string_view name;
    bool hasParameter = false;
    int parameter = 0;
    char16_t character = 0; // the character a symbol word stands for (\emdash …)
};

// Reads one RTF text into a document: the tokens drive a stack of groups whose state
// (character and paragraph formats, destination) the control words change; body text is
// gathered in runs of one format and inserted run by run.
class RtfParser {
public:
    RtfParser(const QByteArray& rtf, const FlatRtfd* package)
        : m_tokens(QByteArrayView(rtf))
        , m_rtf(rtf)
        , m_package(package)
    {
    }

    std::unique_ptr<QTextDocument> run();

private:
    // What a control word does; the table maps each keyword we know to one.
    using Handler = void (*)(RtfParser& parser, const ControlWord& word);
    struct Keyword {
        Handler handle;
        char16_t character = 0;
    };
    static const std::unordered_map<std::string_view, Keyword>& keywords();

    Group& group() { return m_groups.back(); }

    bool openGroup();
    void closeGroup();
    bool skipGroup();
    void controlWord(const RtfTokenizer::Token& token);
    void controlSymbol(char symbol);
    void hexByte(uchar value);
    void plainText(QByteArrayView text);
    void highByte(uchar value);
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

    RtfTokenizer m_tokens;
    QByteArrayView m_rtf;
    const FlatRtfd* m_package;
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
    std::vector<Group> m_groups;
    Group m_rootGroup;
    bool m_ignorableDestination = false; // after \*
    int m_skipCharacters = 0;            // fallback characters after \u still to drop
    int m_documentCodePage = RtfCodePages::defaultCodePage;
    int m_defaultFont = -1;

    // Bytes of \'xx and raw 8-bit text, decoded together in their code page.
    QByteArray m_bytes;
    int m_bytesCodePage = RtfCodePages::defaultCodePage;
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

} // namespace RtfParsing
