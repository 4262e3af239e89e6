/*
 * Factories for the report sheets' shared fonts, colours and widgets. symbol and button return new
 * widgets with no parent, which the caller places in a layout.
 */
#include "reports/ReportStyle.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"
#include "widgets/StyledLabel.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace ReportStyle {

QFont font(qreal size, QFont::Weight weight)
{
    return RobotoFont::font(size, weight);
}

QColor secondary()
{
    // Black at 128 of 255 alpha, about half, so it darkens whatever surface lies below; tertiary
    // uses 66, about a quarter.
    return QColor(0, 0, 0, 128);
}

QColor tertiary()
{
    return QColor(0, 0, 0, 66);
}

QColor orange()
{
    return QColor(255, 149, 0);
}

QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color, const char* objectName)
{
    // Titles and categories are shown as typed, never read as markup.
    return StyledLabel::make(text, font(size, weight), color, nullptr, Qt::PlainText, objectName);
}

QLabel* symbol(const QString& name, int size, const QColor& color)
{
    auto* l = new QLabel;
    l->setPixmap(SymbolIcons::pixmap(name, size, color));
    // The pixmap does not carry its name, so the name is kept beside it as a property.
    l->setProperty("symbolName", name);
    return l;
}

QPushButton* button(const QString& text, const QString& symbolName, const char* objectName)
{
    auto* b = new QPushButton(SymbolIcons::icon(symbolName), text);
    b->setObjectName(QLatin1String(objectName));
    b->setProperty("symbolName", symbolName);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void usePaperBackground(QWidget* sheet)
{
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, AppTheme::paper());
    palette.setColor(QPalette::WindowText, AppTheme::paperText());
    palette.setColor(QPalette::Base, AppTheme::paper());
    palette.setColor(QPalette::Text, AppTheme::paperText());
    sheet->setPalette(palette);
    // Without this, the Window colour set above is not painted behind the sheet.
    sheet->setAutoFillBackground(true);
}

} // namespace ReportStyle
