#pragma once

#include <QString>
#include <QStringView>

// Pasted HTML made ready for Qt's HTML reader, so that the text read is the text the source
// showed. Qt's reader shows what a page hides (`display: none`, the `hidden` attribute), drops
// a list item of blanks, the blanks at the start of a paragraph, joins the blanks a browser
// shows each of (a figure space, an ideographic space) into one space and, once read, cannot
// tell a blank that ends the copied words (a browser's "liebe " out of "ich liebe dich") from
// the whitespace after the page's last paragraph. So, before reading:
// - elements the page hides are left out, up to where the page ends them: at their end tag, or
//   where HTML ends them without one (a list item at the next item, a paragraph at the next
//   block, a cell at the next cell or row, any element at the end of one around it);
// - blanks other than HTML's own spaces, tabs and line breaks are kept as written;
// - the copied piece (between a browser's StartFragment and EndFragment comments, else the
//   body, else the whole) is enclosed in two marks, and a list item of blanks gets a mark;
//   each mark is a character that stands in a paragraph of its own where the copied piece
//   begins or ends with a paragraph, and in the line where it begins or ends with words;
// - noncharacters (U+FDD0 to U+FDEF, which Qt takes for frame boundaries) are left out, so no
//   source can forge a mark or a paragraph.
// No other character of the HTML is touched: tags, comments and attribute values are read
// as such, never searched for words.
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

} // namespace PastedHtml
