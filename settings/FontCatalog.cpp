/*
 * Gives the editor's font choices: the families sorted stably by localised comparison, with Roboto
 * added at the front when missing.
 */
#include "settings/FontCatalog.h"

#include "platform/LocalizedCompare.h"

#include <QFontDatabase>

#include <algorithm>

namespace FontCatalog {

QStringList fontNames(QStringList families)
{
    std::stable_sort(families.begin(), families.end(),
                     [](const QString& a, const QString& b) { return LocalizedCompare::localizedStandardCompare(a, b) < 0; });
    // The check is an exact, case-sensitive match.
    if (!families.contains(QStringLiteral("Roboto")))
        families.prepend(QStringLiteral("Roboto"));
    return families;
}

QStringList availableFontNames()
{
    return fontNames(QFontDatabase::families());
}

} // namespace FontCatalog
