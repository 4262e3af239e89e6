#include "editor/EditorFonts.h"

#include "app/AppPreferences.h"

#include <QFontDatabase>

namespace EditorFonts {

QFont editorFont(qreal points)
{
    const QString family = AppPreferences::editorFontName();
    QFont font = QFontDatabase::families().contains(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QFont roboto(qreal pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(qRound(pixelSize));
    if (qAbs(pixelSize - qRound(pixelSize)) > 0.01)
        font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace EditorFonts
