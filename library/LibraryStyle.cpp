#include "library/LibraryStyle.h"

#include "app/RobotoFont.h"
#include "app/StyledLabel.h"

namespace LibraryStyle {

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    return StyledLabel::make(text, RobotoFont::font(pixelSize, weight), color, parent);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    StyledLabel::setTextColor(widget, color);
}

} // namespace LibraryStyle
