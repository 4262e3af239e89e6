/*
 * Gives each library choice its ordered values and its German raw value, and names the empty
 * category. allCases fixes both the order the pickers show and the order fromRawValue searches.
 * rawValue gives the strings that settings store and that title passes to L10n.
 */
#include "library/LibraryTypes.h"

namespace LibraryChoice {

template <>
QList<PoemSortMode> allCases<PoemSortMode>()
{
    // Every value must appear here: fromRawValue searches only this list, so a value left out
    // could never be read back from settings.
    return {PoemSortMode::updated, PoemSortMode::title, PoemSortMode::category, PoemSortMode::date, PoemSortMode::missingText};
}

template <>
QList<SearchMode> allCases<SearchMode>()
{
    return {SearchMode::title, SearchMode::text, SearchMode::category, SearchMode::all};
}

template <>
QList<SidebarScope> allCases<SidebarScope>()
{
    return {SidebarScope::archive, SidebarScope::missingText, SidebarScope::published, SidebarScope::podcast};
}

QString rawValue(PoemSortMode mode)
{
    switch (mode) {
    case PoemSortMode::updated:
        return QStringLiteral("Zuletzt geändert");
    case PoemSortMode::title:
        return QStringLiteral("Titel");
    case PoemSortMode::category:
        return QStringLiteral("Kategorie");
    case PoemSortMode::date:
        return QStringLiteral("Datum");
    case PoemSortMode::missingText:
        return QStringLiteral("Ohne Text zuerst");
    }
    return QString();
}

// "Titel" and "Kategorie" recur from the sort modes; fromRawValue looks within one enum type, so
// the shared strings never collide.
QString rawValue(SearchMode mode)
{
    switch (mode) {
    case SearchMode::title:
        return QStringLiteral("Titel");
    case SearchMode::text:
        return QStringLiteral("Text");
    case SearchMode::category:
        return QStringLiteral("Kategorie");
    case SearchMode::all:
        return QStringLiteral("Alles");
    }
    return QString();
}

QString rawValue(SidebarScope scope)
{
    switch (scope) {
    case SidebarScope::archive:
        return QStringLiteral("Archiv");
    case SidebarScope::missingText:
        return QStringLiteral("Ohne Text");
    case SidebarScope::published:
        return QStringLiteral("Veröffentlicht");
    case SidebarScope::podcast:
        return QStringLiteral("Podcast");
    }
    return QString();
}

} // namespace LibraryChoice

QString CategoryFilter::displayName() const
{
    // An empty name is the bucket of poems without category and gets a looked-up label; any other
    // name shows as stored.
    return name.isEmpty() ? L10n::localized(QStringLiteral("Ohne Kategorie")) : name;
}
