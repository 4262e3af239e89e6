/*
 * Makes labels with a given font, text format and text colour. The colour is set on a copy of the
 * widget's palette, so its other roles keep their colours.
 */
#include "widgets/StyledLabel.h"

#include <QLabel>
#include <QPalette>

namespace StyledLabel {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QLabel* make(const QString& text, const QFont& font, const QColor& color, QWidget* parent, Qt::TextFormat format,
             const char* objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(format);
    label->setFont(font);
    setTextColor(label, color);
    // A null name leaves the label's object name unset.
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace StyledLabel
