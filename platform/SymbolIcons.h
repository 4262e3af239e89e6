#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The one table from the symbol names the windows use ("trash", "books.vertical", …) to the
// icon theme's names. Nothing else knows icon names. Symbols missing from the theme fall back
// to a bundled neutral icon.
namespace SymbolIcons {

// The theme icon name a symbol maps to; empty for a symbol the table does not know.
QString themeName(const QString& symbolName);

// The symbol as an icon (theme colours).
QIcon icon(const QString& symbolName);

// The symbol drawn in one colour at the given size (device-independent pixels), for the dark
// and light surfaces of the windows.
QPixmap pixmap(const QString& symbolName, int size, const QColor& color);
QIcon tintedIcon(const QString& symbolName, const QColor& color, int size = 16);

// Every symbol name of the table.
QStringList knownSymbols();

} // namespace SymbolIcons
