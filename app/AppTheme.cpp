/*
 * Returns the fixed palette colours as new QColor values built from 8-bit RGB components. Helpers
 * derive translucent variants by changing only the alpha channel.
 */
#include "app/AppTheme.h"

namespace AppTheme {

QColor accent()
{
    return QColor(179, 144, 67);
}
QColor gold()
{
    return QColor(216, 182, 100);
}
QColor libraryBlack()
{
    return QColor(12, 11, 10);
}
QColor libraryPanel()
{
    return QColor(20, 18, 15);
}
QColor libraryColumn()
{
    return QColor(23, 21, 17);
}
QColor libraryCard()
{
    return QColor(30, 27, 23);
}
QColor libraryCardSelected()
{
    return QColor(42, 36, 26);
}
QColor libraryBorder()
{
    return QColor(59, 50, 35);
}
QColor libraryText()
{
    return QColor(245, 237, 223);
}
QColor libraryMutedText()
{
    return QColor(169, 158, 142);
}

// Uses the same RGB as accent(), so a change to accent() carries over here and to brandLine().
QColor border()
{
    QColor c = accent();
    c.setAlphaF(0.22f);
    return c;
}

QColor brandLine()
{
    QColor c = accent();
    c.setAlphaF(0.78f);
    return c;
}

QColor paper()
{
    return QColor(255, 255, 253);
}
QColor paperBackdrop()
{
    return QColor(226, 226, 223);
}
QColor paperText()
{
    return QColor(34, 31, 26);
}
// withAlpha replaces the alpha outright, while withOpacity scales the existing one: 0.5 applied to
// border()'s 0.22 gives 0.11.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor accentNSColor()
{
    return accent();
}
QColor paperTextNSColor()
{
    return paperText();
}

} // namespace AppTheme
