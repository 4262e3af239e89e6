#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Small helpers for the library window's texts: a label in "Roboto" at a pixel size, weight
// and colour, and the text colour of any widget.
namespace LibraryStyle {

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
void setTextColor(QWidget* widget, const QColor& color);

} // namespace LibraryStyle
