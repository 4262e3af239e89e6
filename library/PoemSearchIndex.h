#pragma once

#include "library/ContentView.h"

#include <QByteArray>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

class MediumDateFormatter;

// What the library list needs of each poem, derived once and kept until the poem changes:
// the folded search keys, the facts the counts and filters test, the collation keys of the
// orders and the texts of its row. A keystroke then filters and orders these entries in
// memory without touching a poem's text again.
class PoemSearchIndex {
public:
    struct Entry {
        Poem* poem = nullptr;
        bool dirty = true;

        // Search keys (SearchFolding); empty for an absent attribute.
        QByteArray foldedTitle;
        QByteArray foldedTitleNormalized;
        QByteArray foldedText;
        QByteArray foldedCategory;

        bool hasText = false;
        bool isPublished = false;
        bool inPodcast = false;
        QString categoryKey;           // the category trimmed, "" when absent
        QString comparableCategoryKey; // its composed form, for plain string equality

        // Order keys.
        std::optional<qint64> updatedAt;
        std::optional<qint64> date;
        std::optional<QCollatorSortKey> storedCategory;        // the category as stored
        std::optional<QCollatorSortKey> storedTitleNormalized; // the title key as stored
        std::optional<QCollatorSortKey> categoryKeyOrder;
        std::optional<QCollatorSortKey> titleSortKeyOrder;

        // Row texts.
        QString rowTitle;
        QString excerpt; // empty: the poem has no text and shows the placeholder
        std::optional<QDateTime> dateValue;
        QString dateText;
        QString dateTextPattern; // the formatter pattern dateText was made with
        ObjectID objectID;
        QString objectURI;
    };

    // The list choices that decide which entries a reload shows.
    struct Filter {
        ContentView::SearchMode searchMode = ContentView::SearchMode::title;
        QByteArray foldedQuery;           // empty: no search
        QByteArray foldedNormalizedQuery; // the folded title key of the query
        std::optional<QString> comparableCategory;
        ContentView::SidebarScope scope = ContentView::SidebarScope::archive;
    };

    PoemSearchIndex();
    ~PoemSearchIndex();
    PoemSearchIndex(const PoemSearchIndex&) = delete;
    PoemSearchIndex& operator=(const PoemSearchIndex&) = delete;

    // The entries of the poems in the given order, brought up to date.
    QList<Entry*> entries(const QList<Poem*>& poems);
    // The row date text of an entry by the formatter (cached per formatter pattern).
    static const QString& dateText(Entry& entry, const MediumDateFormatter& formatter, const QString& unknownDate);

    static Filter makeFilter(const QString& searchText, ContentView::SearchMode mode,
                             const std::optional<QString>& category, ContentView::SidebarScope scope);
    static bool matches(const Entry& entry, const Filter& filter);

    // The entries that pass the filter, in the order of the sort mode: the store's order of
    // the mode's sort descriptors followed by its in-memory re-sort. The input must be in the
    // store's newest-change-first order, which breaks the remaining ties.
    static QList<Entry*> filterAndOrder(const QList<Entry*>& newestFirst, const Filter& filter,
                                        ContentView::PoemSortMode mode);
    // Only the in-memory re-sort of a mode (category and missing-text orders), stable.
    static void reSort(QList<Entry*>& entries, ContentView::PoemSortMode mode);

    // Comparable form of a text for the plain string equality of category names.
    static QString comparable(const QString& text);
    // The title sort key: the stored title key, else the title, else "".
    static QString titleSortKey(const Poem& poem);

private:
    void update(Entry& entry);
    void watch(Poem* poem, Entry* entry);

    QCollator m_collator;
    std::unordered_map<const Poem*, std::unique_ptr<Entry>> m_entries;
    QObject m_receiver; // owns the connections to the poems' change signals
};
