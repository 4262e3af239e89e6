#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The look the report windows share: "Roboto" at point sizes shown as device-independent
// pixels, the paper surface and its dimmer text styles.
namespace ReportStyle {

QFont font(qreal size, QFont::Weight weight = QFont::Normal);
QColor secondary(); // the dimmer text
QColor tertiary();  // the dimmest text
QColor orange();

QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color, const char* objectName = nullptr);
// An icon of the symbol table in one colour; its name is kept in the property "symbolName".
QLabel* symbol(const QString& name, int size, const QColor& color);
// A bordered button with a symbol; Return presses nothing.
QPushButton* button(const QString& text, const QString& symbolName, const char* objectName);
// The light paper background of a sheet.
void usePaperBackground(QWidget* sheet);

} // namespace ReportStyle
