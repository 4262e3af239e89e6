#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>

#include <functional>
#include <memory>

class QMimeData;

// Text pasted from other programs, turned into what a poem holds and shows the same once it is
// opened again. Only what the stored rich text keeps is taken: the font family and size, bold,
// italic, underline, strike-through and the colours a source chose for its words, a paragraph's
// alignment. Everything else a source carries for its own page is left: its default text
// colour and page background (neutral near-black or near-white), paragraph margins and
// indents, line heights, letter and word spacing, raised and lowered text, overlines, right-to-
// left direction, unwrapped lines. What is not set takes the typing attributes.
//
// Lines and stanzas: every line break (`<br>`, a line separator) and every paragraph (`<p>`,
// `<div>`, a list item, a table cell) becomes a paragraph of its own, one line of the poem; a
// paragraph that stood apart from the one before (the margins of a `<p>` or a heading) is
// parted from it by one empty paragraph, as the poet's own stanzas are.
//
// Characters: only those both stored forms hold are taken, so that the plain text is always the
// rich text's plain text: control characters (tab aside), stray object characters and the
// noncharacters U+FDD0 to U+FDEF are left out, an unpaired surrogate, U+FFFE and U+FFFF become
// U+FFFD. In plain text every character of the newline set (LF, CR, CR LF, VT, FF, NEL, line
// and paragraph separator) ends a line. HTML gives what the page showed (see PastedHtml): a
// blank, a no-break space or a preformatted blank is kept, above all one that the copied words
// end with; only whitespace HTML layout does not show is left out (blanks and a line break at
// a paragraph's end, paragraphs of blanks after the last one), and so is what the page hides.
// Pictures of the page come along where the page holds their bytes (a data URL); one it only
// names by its place (on a server, a file) is left out.
//
// The conversion needs no window and may run on any thread; each call uses its own documents.
namespace PastedText {

struct Source {
    QString html; // formatted text; empty for plain text
    QString text; // the plain text, used when there is no HTML
    bool isEmpty() const { return html.isEmpty() && text.isEmpty(); }
    // The characters to convert.
    qsizetype size() const { return html.isEmpty() ? text.size() : html.size(); }
};

// What a paste brings: the formatted text (this program's own rich text first, then HTML),
// else the plain text.
Source sourceOf(const QMimeData& data);

// Up to this many characters a paste is converted at once; a larger one is converted off the
// window's thread.
constexpr qsizetype immediateSize = 256 * 1024;
// A paste of more characters than this is not taken: converting it would hold too much memory.
constexpr qsizetype largestSize = 16 * 1024 * 1024;

// The pasted text as the poem holds it, read back from the stored form: exactly what the poem
// shows when it is opened again. nullptr when `cancelled` said so meanwhile.
std::unique_ptr<QTextDocument> convert(const Source& source, const QTextCharFormat& typing,
                                       const std::function<bool()>& cancelled = {});

// `text` with only the characters the stored forms hold: control characters but tab, object
// characters, paragraph separators and the noncharacters U+FDD0 to U+FDEF left out, unpaired
// surrogates, U+FFFE and U+FFFF as U+FFFD.
QString storableCharacters(QStringView text);

} // namespace PastedText
