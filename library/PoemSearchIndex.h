#pragma once

#include "library/FoldedTextBlock.h"
#include "library/LibraryTypes.h"

#include <QByteArray>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QFuture>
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
// sorted strings and its row. The poems of the archive form a snapshot: each has a slot, and
// the search keys of all slots lie back to back in one block per field, so that a keystroke
// filters and orders 100,000 poems without touching a poem or a stored string again. A poem
// that changes, arrives or leaves updates only its own slot and its place in the orders; the
// blocks are built anew only when many slots have gone stale. The first blocks are folded on
// worker threads while the first list shows; a search waits for them.
class PoemSearchIndex {
public:
    // A string of the sort orders with its place in the localised standard order. The collation
    // key is made when an order first needs it (in the background after a reload, see
    // prepareOrderKeys()), from at most the first sortPrefixLength characters: strings that
    // agree that far share a rank and keep the newest-change order among themselves.
    struct OrderKey {
        QString text;
        std::optional<QCollatorSortKey> key;
        quint32 rank = 0; // equal strings (by the comparison) share a rank
    };
    static constexpr qsizetype sortPrefixLength = 1024;
    static constexpr quint32 noSlot = ~quint32(0);

    struct Entry {
        Poem* poem = nullptr;
        bool dirty = true;       // the values below are out of date
        bool changed = false;    // listed as changed since the last update()
        bool rowChanged = false; // listed as changed since the last update() or takeChangedRows()
        quint32 slot = noSlot;   // the entry's slot while it is in the snapshot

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

        // The row texts that do not depend on the interface language (the excerpt is made
        // with the row, when the row is first asked for).
        QString rowTitle;
        std::optional<QDateTime> dateValue;
        // The finished row, valid for rowStamp; made for the rows shown only.
        std::unique_ptr<PoemRow> row;
        quint64 rowStamp = 0;
        // The height the list measured the entry's card at, for a width and the row texts of
        // cardStamp (0: not measured since the poem last changed).
        int cardWidth = 0;
        int cardHeight = 0;
        quint64 cardStamp = 0;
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
        friend bool operator==(const CategoryCount&, const CategoryCount&) = default;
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

    // Takes the archive's poems as the current snapshot. They come in the store's order, in
    // which a poem keeps its place relative to the others from one call to the next (new
    // poems anywhere); ties of the newest-change order follow it.
    void update(const QList<Poem*>& poems);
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
    // The entry's row (cached until the poem, its object ID or the row texts change). The row
    // of a poem destroyed since stays as it was last made.
    const PoemRow& row(Entry& entry);
    // The places in `rows` of the entries whose poems changed since the last update() or call,
    // in ascending order, each entry there brought up to date: its row and card height are made
    // anew when next asked for. The snapshot (counts, orders, search) takes the change at the
    // next update().
    QList<int> takeChangedRows(const QList<Entry*>& rows);
    // The object ID of an entry's poem without making its row.
    static ObjectID objectID(const Entry& entry);
    // What the list measures a card's height from, without making the row: the row's title,
    // and its excerpt when the row is made (or needs no poem text), else the poem text the
    // excerpt will be made from (`excerptMade` false). Texts are shared, not copied.
    struct CardMeasure {
        QString title;
        QString excerpt;
        bool excerptMade = true;
    };
    CardMeasure cardMeasure(const Entry& entry) const;
    // The card height the list measured for the entry at that width with the row texts in
    // use, or 0; and the keeping of a measured height.
    int cardHeight(const Entry& entry, int width) const
    {
        return entry.cardWidth == width && entry.cardStamp == m_rowStamp ? entry.cardHeight : 0;
    }
    void keepCardHeight(Entry& entry, int width, int height) const
    {
        entry.cardWidth = width;
        entry.cardHeight = height;
        entry.cardStamp = m_rowStamp;
    }

    // Starts making the collation keys of the sort strings met since the last call on worker
    // threads; the next order that needs them takes them over (or waits for them).
    void prepareOrderKeys();
    // Whether filterAndOrder() can give the mode's order without waiting for worker threads.
    bool orderIsReady(PoemSortMode mode) const;

    static Filter makeFilter(const QString& searchText, SearchMode mode, const std::optional<QString>& category,
                             SidebarScope scope);

    // Comparable form of a text for the plain string equality of category names.
    static QString comparable(const QString& text);
    // The title sort key: the stored title key, else the title, else "".
    static QString titleSortKey(const Poem& poem);

private:
    // A slot's facts, tested by the filters and the counts.
    struct Facts {
        quint32 categoryId = 0;
        quint8 flags = 0; // live, has text, published, podcast
    };
    // A slot's place in one order, compared field by field, the newest-change order last.
    struct SortRecord {
        quint64 a = 0;
        quint64 b = 0;
        quint64 c = 0;
        quint64 updated = 0;
        quint64 sequence = 0;
        bool operator<(const SortRecord& o) const;
    };

    Entry& entryFor(Poem* poem);
    void watch(QObject* context);
    void markChanged(Poem* poem);
    void refresh(Entry& entry);
    // The two halves of refresh(): what the entry derives from its poem alone (safe on any
    // thread while the poem is not changed), and its interned keys and category id.
    static void derive(Entry& entry);
    void intern(Entry& entry);
    // Makes the entries of the poems that have none, many at once on worker threads.
    void makeEntries(const QList<Poem*>& poems);
    const OrderKey* orderKey(const QString& text);
    quint32 categoryIdFor(const QString& comparableKey);
    void ensureRanks();
    void takeOrderKeys();
    // The slots of the snapshot in the whole order of a sort mode, made once and then kept up
    // to date slot by slot.
    const std::vector<quint32>& snapshotOrder(PoemSortMode mode);
    SortRecord sortRecord(quint32 slot, PoemSortMode mode) const;
    void rebuildSnapshot(const QList<Poem*>& poems, QList<Entry*> entries);
    // Updates the snapshot slot by slot; false when a rebuild is the better way.
    bool updateSlots(const QList<Poem*>& poems);
    // The steps of updateSlots(): what arrived (with its place in the store's order) and the
    // new list of entries, what changed, the stale slots out of the orders, the arrived ones in.
    struct SlotChanges {
        QList<Entry*> list;
        std::vector<std::pair<Entry*, quint64>> arrived;
        bool membershipChanged = false;
        bool renumber = false;
    };
    bool findMembershipChanges(const QList<Poem*>& poems, SlotChanges& changes);
    void moveChangedEntries(SlotChanges& changes);
    void dropStaleSlotsFromOrders();
    std::vector<quint32> addArrivedSlots(const SlotChanges& changes);
    void insertIntoOrders(const std::vector<quint32>& added);
    quint32 addSlot(Entry& entry, quint64 sequence);
    void removeSlot(Entry& entry);
    void recount();
    // The search blocks, once the workers folding them are done.
    FoldedTextBlocks& blocks();
    void waitForBlocks();

    QCollator m_collator;
    std::unordered_map<const Poem*, std::unique_ptr<Entry>> m_entries;
    std::vector<Entry*> m_changed;     // entries changed since the last update()
    std::vector<Entry*> m_rowsChanged; // those not yet handed out by takeChangedRows()
    QList<QObject*> m_watched;         // the contexts whose poems have entries

    // Sort strings, interned; sorted by collation once ranks are needed.
    QHash<QString, OrderKey*> m_orderKeys;
    std::vector<std::unique_ptr<OrderKey>> m_orderKeyStore;
    std::vector<OrderKey*> m_sortedOrderKeys;
    std::vector<OrderKey*> m_newOrderKeys;
    // Keys being made on worker threads, with the keys they are for.
    std::vector<OrderKey*> m_pendingOrderKeys;
    std::vector<QFuture<std::vector<QCollatorSortKey>>> m_pendingJobs;

    QHash<QString, quint32> m_categoryIds;

    // The snapshot: its poems and their entries in the store's order, and per slot the entry
    // (null for a slot gone stale), the facts, the newest-change order and the store order.
    QList<Poem*> m_snapshotPoems;
    QList<Entry*> m_snapshotEntries;
    std::vector<Entry*> m_slots;
    std::vector<Facts> m_facts;
    std::vector<quint64> m_updated;  // the update times as ascending numbers
    std::vector<quint64> m_sequence; // places in the store's order, with room between them
    size_t m_staleSlots = 0;
    std::vector<quint32> m_newestFirst; // live slots
    std::vector<Counts> m_countsById;
    Counts m_archiveCounts;
    std::vector<CategoryCount> m_categoryCounts;
    FoldedTextBlocks m_blocks;
    QFuture<FoldedTextBlocks> m_pendingBlocks; // titles, title keys and categories
    QFuture<FoldedTextBlock> m_pendingTexts;
    // Whole-snapshot orders by sort mode (empty: not made yet).
    std::vector<quint32> m_orders[5];
    bool m_ordersValid[5] = {};
    // Entries of poems destroyed: kept until no row list made before can still name them.
    std::vector<std::unique_ptr<Entry>> m_dying;
    std::vector<std::unique_ptr<Entry>> m_dead;

    // Row texts in use and their stamp.
    RowTexts m_rowTexts;
    QStringList m_rowTextsKey;
    quint64 m_rowStamp = 0;

    QObject m_receiver; // owns the connections to the contexts' signals
};

// The rows of a list reload as the list and the window read them: the entries in their order,
// each row made when first asked for (and then kept with the entry). Cheap to copy.
class PoemRowList {
public:
    PoemRowList() = default;
    PoemRowList(PoemSearchIndex* index, QList<PoemSearchIndex::Entry*> entries)
        : m_index(index)
        , m_entries(std::move(entries))
    {
    }

    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const PoemRow& at(qsizetype i) const { return m_index->row(*m_entries.at(i)); }
    const PoemRow& operator[](qsizetype i) const { return at(i); }
    PoemRow value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : PoemRow(); }
    ObjectID objectIDAt(qsizetype i) const { return PoemSearchIndex::objectID(*m_entries.at(i)); }
    PoemSearchIndex::CardMeasure cardMeasureAt(qsizetype i) const { return m_index->cardMeasure(*m_entries.at(i)); }
    int cardHeightAt(qsizetype i, int width) const { return m_index->cardHeight(*m_entries.at(i), width); }
    void keepCardHeightAt(qsizetype i, int width, int height) const { m_index->keepCardHeight(*m_entries.at(i), width, height); }
    const QList<PoemSearchIndex::Entry*>& entries() const { return m_entries; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PoemRow;
        using difference_type = qsizetype;
        using pointer = const PoemRow*;
        using reference = const PoemRow&;
        const_iterator(const PoemRowList* list, qsizetype i)
            : m_list(list)
            , m_i(i)
        {
        }
        reference operator*() const { return m_list->at(m_i); }
        pointer operator->() const { return &m_list->at(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const PoemRowList* m_list;
        qsizetype m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    PoemSearchIndex* m_index = nullptr;
    QList<PoemSearchIndex::Entry*> m_entries;
};
