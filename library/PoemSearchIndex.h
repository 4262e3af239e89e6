#pragma once

#include "library/LibraryTypes.h"

#include <QByteArray>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class MediumDateFormatter;
class Poem;

// What the library list needs of each poem, derived once and kept until the poem changes:
// the folded search keys, the facts the counts and filters test, the collation order of its
// sorted strings and its row. From the poems of the archive it keeps a snapshot (newest change
// first) whose search keys lie in one contiguous block per field, so that a keystroke filters
// and orders 20,000 poems without touching a poem or a stored string again. The snapshot is
// rebuilt only when a poem changed or the archive's poems differ.
class PoemSearchIndex {
public:
    // A string of the sort orders with its place in the localised standard order.
    struct OrderKey {
        QString text;
        QCollatorSortKey key;
        quint32 rank = 0; // equal strings (by the comparison) share a rank
    };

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
        QString categoryKey;    // the category trimmed, "" when absent
        quint32 categoryId = 0; // the same id for category keys that are equal as plain strings

        std::optional<qint64> updatedAt;
        std::optional<qint64> date;
        const OrderKey* storedCategory = nullptr;        // the category as stored; null when absent
        const OrderKey* storedTitleNormalized = nullptr; // the title key as stored; null when absent
        const OrderKey* categoryKeyOrder = nullptr;
        const OrderKey* titleSortKeyOrder = nullptr;

        // The row texts that do not depend on the interface language.
        QString rowTitle;
        QString excerpt; // empty: the poem has no text and shows the placeholder
        std::optional<QDateTime> dateValue;
        // The finished row, valid for rowStamp.
        PoemRow row;
        quint64 rowStamp = 0;
    };

    // The list choices that decide which entries a reload shows.
    struct Filter {
        SearchMode searchMode = SearchMode::title;
        QByteArray foldedQuery;           // empty: no search
        QByteArray foldedNormalizedQuery; // the folded title key of the query
        std::optional<QString> comparableCategory;
        SidebarScope scope = SidebarScope::archive;
    };

    struct Counts {
        int active = 0;
        int missingText = 0;
        int published = 0;
        int podcast = 0;
    };

    // One category key with its number of poems, in the order first met (newest first).
    struct CategoryCount {
        QString name;
        int count = 0;
    };

    // The texts of a row that depend on the interface language and the date format.
    struct RowTexts {
        QString unknownDate;
        QString noText;
        QString statusTexts[4]; // index: published * 2 + podcast
        const MediumDateFormatter* dateFormatter = nullptr;
    };

    PoemSearchIndex();
    ~PoemSearchIndex();
    PoemSearchIndex(const PoemSearchIndex&) = delete;
    PoemSearchIndex& operator=(const PoemSearchIndex&) = delete;

    // Takes the archive's poems (in the store's order) as the current snapshot.
    void update(const QList<Poem*>& poems);
    // The snapshot's entries, newest change first.
    const QList<Entry*>& newestFirst() const { return m_newestFirst; }
    const Counts& archiveCounts() const { return m_archiveCounts; }
    const std::vector<CategoryCount>& categoryCounts() const { return m_categoryCounts; }
    // The four counts among the snapshot's poems of one category key.
    Counts countsIn(const QString& comparableCategory) const;

    // The entries that pass the filter, in the order of the sort mode: the store's order of the
    // mode's sort descriptors followed by its in-memory re-sort, remaining ties newest change
    // first.
    QList<Entry*> filterAndOrder(const Filter& filter, PoemSortMode mode);

    // Entries of any poems (brought up to date), and the in-memory re-sort of a mode
    // (category and missing-text orders, stable) on them.
    QList<Entry*> entries(const QList<Poem*>& poems);
    void reSort(QList<Entry*>& entries, PoemSortMode mode);

    // The texts rows are made with from now on.
    void setRowTexts(const RowTexts& texts);
    // The entry's row (cached until the poem, its object ID or the row texts change).
    const PoemRow& row(Entry& entry);

    static Filter makeFilter(const QString& searchText, SearchMode mode,
                             const std::optional<QString>& category, SidebarScope scope);

    // Comparable form of a text for the plain string equality of category names.
    static QString comparable(const QString& text);
    // The title sort key: the stored title key, else the title, else "".
    static QString titleSortKey(const Poem& poem);

private:
    // One search field of every snapshot entry, back to back, each followed by a zero byte.
    struct SearchBlock {
        QByteArray bytes;
        std::vector<qsizetype> starts; // entry i: bytes[starts[i] .. starts[i + 1] - 1)
        void build(const QList<Entry*>& entries, QByteArray Entry::*field);
        // Sets hits[i] for every entry whose field contains the needle.
        void search(const QByteArray& needle, std::vector<char>& hits) const;
    };

    Entry& entryFor(Poem* poem);
    void refresh(Entry& entry);
    const OrderKey* orderKey(const QString& text);
    quint32 categoryIdFor(const QString& comparableKey);
    void ensureRanks();
    void rebuildSnapshot(const QList<Poem*>& poems);

    QCollator m_collator;
    std::unordered_map<const Poem*, std::unique_ptr<Entry>> m_entries;
    quint64 m_generation = 1; // grows with every change of any entry

    // Sort strings, interned; sorted by collation once ranks are needed.
    QHash<QString, OrderKey*> m_orderKeys;
    std::vector<std::unique_ptr<OrderKey>> m_orderKeyStore;
    std::vector<OrderKey*> m_sortedOrderKeys;
    std::vector<OrderKey*> m_newOrderKeys;

    QHash<QString, quint32> m_categoryIds;

    // The snapshot.
    struct Facts {
        quint32 categoryId;
        quint8 flags;
    };
    QList<Poem*> m_snapshotPoems;
    std::vector<Facts> m_facts;
    std::vector<Counts> m_countsById;
    quint64 m_snapshotGeneration = 0;
    QList<Entry*> m_newestFirst;
    Counts m_archiveCounts;
    std::vector<CategoryCount> m_categoryCounts;
    SearchBlock m_titles;
    SearchBlock m_titleKeys;
    SearchBlock m_texts;
    SearchBlock m_categories;

    // Row texts in use and their stamp.
    RowTexts m_rowTexts;
    QStringList m_rowTextsKey;
    quint64 m_rowStamp = 0;

    QObject m_receiver; // owns the connections to the poems' change signals
};
