#pragma once

// The choices and the row type the library list is made of, shared by its controller, its
// search index, its model and its columns.

#include "app/L10n.h"
#include "app/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

// The list's sort order; the raw value (German label) is what the settings store.
enum class PoemSortMode { updated, title, category, date, missingText };
// Which fields the search text is matched against.
enum class SearchMode { title, text, category, all };
// Which part of the archive the list shows.
enum class SidebarScope { archive, missingText, published, podcast };

// Helpers common to the three choices.
namespace LibraryChoice {

QString rawValue(PoemSortMode mode);
QString rawValue(SearchMode mode);
QString rawValue(SidebarScope scope);

// Every value of a choice, in the order the pickers show them.
template <typename Choice>
QList<Choice> allCases();
template <>
QList<PoemSortMode> allCases<PoemSortMode>();
template <>
QList<SearchMode> allCases<SearchMode>();
template <>
QList<SidebarScope> allCases<SidebarScope>();

// Exact, case-sensitive match of a raw value; any other string gives nothing.
template <typename Choice>
std::optional<Choice> fromRawValue(const QString& raw)
{
    for (const Choice choice : allCases<Choice>()) {
        if (rawValue(choice) == raw)
            return choice;
    }
    return std::nullopt;
}

// The raw value as shown: looked up.
template <typename Choice>
QString title(Choice choice)
{
    return L10n::localized(rawValue(choice));
}

} // namespace LibraryChoice

// One row of the poem list, a value snapshot of a poem.
struct PoemRow {
    QString id; // the object ID's URI
    ObjectID objectID;
    QString title;    // line feeds as blanks, trimmed
    QString dateText; // the date, or "unbekannt"
    QString category; // trimmed
    QString excerpt;
    QString statusText;
    bool hasText = false;
    bool isPublished = false;
    bool inPodcast = false;

    friend bool operator==(const PoemRow&, const PoemRow&) = default;
};

// A category of the sidebar with its number of poems; the empty name stands for the poems
// without category.
struct CategoryFilter {
    QString name;
    int count = 0;

    QString displayName() const;
    friend bool operator==(const CategoryFilter&, const CategoryFilter&) = default;
};
