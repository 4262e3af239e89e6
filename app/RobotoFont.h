#pragma once

#include <QFont>

// The windows' texts are set in "Roboto" at fixed sizes, one point being one
// device-independent pixel. Fractional sizes (12.5, 10.5 …) are kept exactly.
namespace RobotoFont {

QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The system font at the given pixel size, for symbols set as text.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace RobotoFont
