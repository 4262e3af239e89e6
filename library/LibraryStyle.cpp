/*
 * Makes a library label in Roboto at the given pixel size and weight, coloured by StyledLabel.
 */
#include "library/LibraryStyle.h"

#include "app/RobotoFont.h"

namespace LibraryStyle {

QLabel* label(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    return StyledLabel::make(text, RobotoFont::font(pixelSize, weight), color, parent);
}

} // namespace LibraryStyle
