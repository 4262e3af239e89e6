#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Labels and text colours set the same way in every window.
namespace StyledLabel {

// Sets the colour of a widget's text in each role a label, field or button draws it with
// (WindowText, Text, ButtonText), for every colour group.
void setTextColor(QWidget* widget, const QColor& color);

// A label in the given font and colour. Texts a person typed (titles, categories, file names)
// are shown with Qt::PlainText, so that they are never read as markup.
QLabel* make(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr,
             Qt::TextFormat format = Qt::AutoText, const char* objectName = nullptr);

} // namespace StyledLabel
