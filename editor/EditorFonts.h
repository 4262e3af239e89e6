#pragma once

#include <QFont>

// The fonts of the poem editor. Window texts are "Roboto" at pixel sizes (one point on screen is
// one device-independent pixel); the text itself is set in the editor font in real points,
// since the stored rich text keeps point sizes.
namespace EditorFonts {

// The family named by the editor font setting at `points`, regular weight; the system font of
// that size when no such family exists.
QFont editorFont(qreal points);
QFont roboto(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace EditorFonts
