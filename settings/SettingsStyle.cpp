/*
 * Builds the fonts, colours, note labels and card layouts of the settings views from the
 * application's font and palette, read anew at each call. `roboto` falls back to `systemFont` when
 * the family is not in the font database. `secondaryText` is the window text colour at 55 %
 * opacity, and both note helpers use it.
 */
#include "settings/SettingsStyle.h"

#include "app/RobotoFont.h"
#include "widgets/StyledLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace SettingsStyle {

QFont roboto(qreal pixelSize, QFont::Weight weight)
{
    // The family list is queried on every call, so no result is cached between calls.
    if (!QFontDatabase::families().contains(QStringLiteral("Roboto")))
        return systemFont(pixelSize, weight);
    return RobotoFont::font(pixelSize, weight);
}

QFont systemFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Pixel sizes are whole numbers: for example, 12.5 rounds to 13.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QColor windowBackground()
{
    return QApplication::palette().color(QPalette::Window);
}

QColor cardBackground()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor secondaryText()
{
    QColor c = QApplication::palette().color(QPalette::WindowText);
    // Widgets styled earlier keep the colour they were given, because the palette is read only
    // when this is called.
    c.setAlphaF(0.55f);
    return c;
}

void makeNote(QLabel* label)
{
    label->setFont(roboto(12));
    label->setWordWrap(true);
    StyledLabel::setTextColor(label, secondaryText());
}

QLabel* noteLabel(const QString& text, QWidget* parent)
{
    QLabel* label = StyledLabel::make(text, roboto(12), secondaryText(), parent);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout* contentColumn(QWidget* content)
{
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

void fillBackground(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    // Without auto-fill, the Window colour set in the palette is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

} // namespace SettingsStyle
