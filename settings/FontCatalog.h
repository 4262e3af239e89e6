#pragma once

#include <QStringList>

// The font families the settings window offers for the editor.
namespace FontCatalog {

// The installed families, sorted by the localised standard comparison (stable), with
// "Roboto" put first when no family of exactly that name is installed. Computed on every call.
QStringList availableFontNames();

// The same rule on a given list of families.
QStringList fontNames(QStringList families);

} // namespace FontCatalog
