#pragma once

class QWidget;

// A control built once with its texts looked up (a header bar, a toolbar, a find bar) takes
// the texts of a new language in place: a fresh one of the same kind is built beside it, and
// the shown one takes over its texts, widget by widget, found by object name and class and,
// among equals, by the order they were made in. Only texts move: titles, tooltips, accessible
// names, placeholders, menu titles and items, and texts kept in properties. What the person
// typed, the caret, the keyboard focus, checked states and symbols stay as they are.
namespace RetranslatedTexts {

void takeFrom(const QWidget& fresh, QWidget& shown);

} // namespace RetranslatedTexts
