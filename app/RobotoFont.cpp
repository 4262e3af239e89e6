/*
 * Builds fonts at an exact pixel size, either Roboto by family name or the system's general font.
 * The weight is applied after the size.
 */
#include "app/RobotoFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

void setPixelSize(QFont& font, qreal pixelSize)
{
    // Sizes within 0.001 of a whole number go straight to setPixelSize; for example, 13.0004
    // becomes 13.
    if (std::abs(pixelSize - std::round(pixelSize)) < 0.001) {
        font.setPixelSize(int(std::round(pixelSize)));
        return;
    }
    // QFont takes whole pixel sizes only: go through points at the screen's logical DPI.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // For example, 12.5 px at 96 dpi gives 9.375 pt; with no primary screen, 96 dpi is assumed.
    font.setPointSizeF(pixelSize * 72.0 / dpi);
}

} // namespace

namespace RobotoFont {

QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont f(QStringLiteral("Roboto"));
    setPixelSize(f, pixelSize);
    f.setWeight(weight);
    return f;
}

QFont systemFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setPixelSize(f, pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace RobotoFont
