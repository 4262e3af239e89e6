#pragma once

#include <QColor>

// The fixed colour palette: the dark library look and the light paper look.
namespace AppTheme {

QColor accent();
QColor gold();
QColor libraryBlack();
QColor libraryPanel();
QColor libraryColumn();
QColor libraryCard();
QColor libraryCardSelected();
QColor libraryBorder();
QColor libraryText();
QColor libraryMutedText();
QColor border();    // accent at opacity 0.22
QColor brandLine(); // accent at opacity 0.78
QColor paper();
QColor paperBackdrop();
QColor paperText();

// The colour with its alpha set to `alpha`, or multiplied by `opacity`.
QColor withAlpha(QColor color, qreal alpha);
QColor withOpacity(QColor color, qreal opacity);

// The same numbers for the text system and the PDF writer.
QColor accentNSColor();
QColor paperTextNSColor();

} // namespace AppTheme
