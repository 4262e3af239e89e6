#include "library/LibraryStyle.h"

#include "app/RobotoFont.h"

#include <QLabel>

namespace LibraryStyle {

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(RobotoFont::font(pixelSize, weight));
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace LibraryStyle
