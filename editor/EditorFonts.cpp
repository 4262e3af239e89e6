/*
 * Builds the poem text's font from the family saved in the preferences and hands window fonts over
 * to RobotoFont, so both font kinds come from one place.
 */
#include "editor/EditorFonts.h"

#include "app/AppPreferences.h"
#include "app/RobotoFont.h"

#include <QFontDatabase>

namespace EditorFonts {

QFont editorFont(qreal points)
{
    const QString family = AppPreferences::editorFontName();
    // A family missing from the font database, such as an uninstalled or misspelled name, falls
    // back rather than letting Qt substitute silently.
    QFont font =
        QFontDatabase::families().contains(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QFont roboto(qreal pixelSize, QFont::Weight weight)
{
    return RobotoFont::font(pixelSize, weight);
}

} // namespace EditorFonts
