#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Pasted HTML made ready for Qt's HTML reader, so that the text read is the text the source
// showed. Qt's reader builds its own tree from the tags as written, shows what a page hides
// (`display: none`, the `hidden` attribute, a template), knows few of HTML's named characters,
// numbers every list from one, drops a list item of blanks and the blanks at the start of a
// paragraph, joins the blanks a browser shows each of (a figure space, an ideographic space)
// into one space and, once read, cannot tell a blank that ends the copied words (a browser's
// "liebe " out of "ich liebe dich") from the whitespace after the page's last paragraph. So
// the HTML is first read by an HTML5 parser into the tree a browser builds (the end tags HTML
// lets go unwritten, misnested formatting, templates, quirks mode, every character reference),
// and that tree is written out again, every element closed, with:
// - what the page never shows left out: the head (but its style sheets and `meta`), scripts,
//   templates, elements hidden by `hidden` or by `display: none` in their style attribute, and
//   what a browser's own style sheet hides (a closed `details` but its summary, a closed
//   dialog, `noscript`, `rp`, the fallbacks of frames, videos and canvases);
// - blanks other than HTML's own spaces, tabs and line breaks kept as written;
// - the copied piece (between a browser's StartFragment and EndFragment comments, else the
//   body) enclosed in two marks, and a list item of blanks given a mark; each mark is a
//   character that stands in a paragraph of its own where the copied piece begins or ends
//   with a paragraph, and in the line where it begins or ends with words;
// - each item of a numbered list given the number the page shows (see itemNumber);
// - noncharacters (U+FDD0 to U+FDEF, which Qt takes for frame boundaries) left out, so no
//   source can forge a mark or a paragraph.
namespace PastedHtml {

constexpr char16_t startMark = 0xFDD2;
constexpr char16_t endMark = 0xFDD3;
constexpr char16_t itemMark = 0xFDD4;

QString prepared(QStringView html);

// Whether `c` is one of the marks above.
inline bool isMark(QChar c)
{
    return c == QChar(startMark) || c == QChar(endMark) || c == QChar(itemMark);
}

// The number the page shows for an item of an ordered list (its list's `start` and
// `reversed`, its own `value`), from the user state of the paragraph Qt's reader made of the
// item; none for any other paragraph.
std::optional<int> itemNumber(int userState);

} // namespace PastedHtml
