#pragma once

#include "widgets/StyledLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Small helpers for the library window's texts: a label in "Roboto" at a pixel size, weight
// and colour, and the text colour of any widget (StyledLabel's).
namespace LibraryStyle {

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
using StyledLabel::setTextColor;

} // namespace LibraryStyle
