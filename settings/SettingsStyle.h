#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// Fonts and colours shared by the settings and info windows. One point of the layout is one
// device-independent pixel; fonts are set as pixel sizes.
namespace SettingsStyle {

// "Roboto" at the pixel size and weight; the system font at the same size and weight when
// the family is not installed.
QFont roboto(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The window background ("QuillBG"), card fill ("QuillCard") and section-title colour
// ("QuillTextWarm"): we ship no named colours, so the system's own colours stand in.
QColor windowBackground();
QColor cardBackground();
QColor secondaryText();

// A label in note style: "Roboto" 12, regular, secondary colour, wrapping.
QLabel* noteLabel(const QString& text, QWidget* parent = nullptr);
void makeNote(QLabel* label);

// The column of a card's content, set on `content`: no margins, its parts 12 points apart.
QVBoxLayout* contentColumn(QWidget* content);

// Paints the widget's background with the colour (autoFillBackground + palette).
void fillBackground(QWidget* widget, const QColor& color);

} // namespace SettingsStyle
