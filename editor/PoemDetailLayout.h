#pragma once

#include "editor/DetailHeaderBar.h"

#include <QPalette>
#include <QString>

// Where the parts of the poem pane stand at a size: the header's form, the metadata panel's
// form, spacing and padding, the formatting toolbar, the notes' width and the reading view's
// least height, as pure functions of the pane's size and modes; and the two things of the
// look its parts share: the cards' corner radius and the colours of controls on the dark pane.
namespace PoemDetailLayout {

struct Sizes {
    DetailHeaderBar::Kind header = DetailHeaderBar::Kind::full;
    bool compactMeta = false;
    int spacing = 14;
    int maxWidth = 1180;
    int paddingX = 24;
    int paddingTop = 18;
    int paddingBottom = 18;
};
Sizes sizesFor(int width, int height, bool writerMode);

enum class Toolbar { none, minimal, compact, full };
Toolbar toolbarFor(double width, bool writerMode, bool toolsHidden);

// The writer's notes beside the text: a quarter of the pane, between 210 and 260.
double notesWidth(double width);
// The reading view is at least this high: a page in writer mode, else about the text's lines
// (its non-blank lines, as WritingStats counts them).
double readerMinHeight(bool writerMode, const QString& text);
double readerMinHeight(bool writerMode, int lines);

// The corner radius of the pane's cards.
inline constexpr double panelCornerRadius = 8;

// The palette of the controls that stand on the dark card or pane (fields, menus, toolbar
// buttons): the library's own colours instead of the bright boxes of the default palette.
QPalette libraryControlPalette(QPalette p);

} // namespace PoemDetailLayout
