#pragma once

#include <QString>

class QLineEdit;

// What a window shows of a stored text that may be of any length. A broken import can leave a
// title, category or excerpt of many megabytes; laying that out with the font engine would
// freeze the window for minutes. Widgets measure and show a bounded part; the stored value is
// never cut.
namespace ShownText {

// The most code units a card or label measures and draws.
constexpr qsizetype shownLength = 1024;

// The longest title a line edit edits as it is (a line edit's own default limit): longer ones
// are shown bounded and read-only, so that no edit can cut what the field does not show.
constexpr qsizetype editableLength = 32767;

// At most the first `length` code units (never half a surrogate pair); shares the text when
// it is short enough.
QString prefix(const QString& text, qsizetype length = shownLength);

// The text for a label: the text itself, or its bounded prefix followed by "…".
QString bounded(const QString& text);

// Puts a title into a line edit: editable as it is up to `editableLength`, otherwise its bounded
// prefix, read-only, with a tooltip that says why. Leaves the field alone when it already shows
// that text (setText would move the caret while the user types). A field without the focus
// shows its text from the start, also once the focus has left it.
void showInField(QLineEdit* field, const QString& title);

} // namespace ShownText
