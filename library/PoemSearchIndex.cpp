/*
 * Keeps one Entry per poem with facts derived from its values, and a snapshot of the current poem
 * list as slots. The slots are parallel arrays of flag facts, newest-first keys and store-order
 * sequence numbers, plus folded text blocks for searching. update returns early when nothing
 * changed, patches the snapshot through updateSlots, or rebuilds it through rebuildSnapshot.
 * filterAndOrder then selects slots by flags, category and folded search, and walks a cached order
 * for the sort mode. Titles and categories are interned as OrderKeys whose collation keys are made
 * lazily, in part on worker threads, and ranked so orders compare integers.
 */
#include "library/PoemSearchIndex.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/LocalizedCompare.h"
#include "platform/WorkerPool.h"
#include "widgets/ShownText.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Whether two lists name the same poems in the same order. Sizes first: Qt 6.4 compares lists of
// pointers with memcmp, which must not be handed the null storage of a list never filled.
bool samePoems(const QList<Poem*>& a, const QList<Poem*>& b)
{
    return a.size() == b.size() && (a.isEmpty() || a == b);
}

bool isBlank(const QString& text)
{
    // An empty text counts as blank.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// An order key as one number: absent first (ascending), then by rank.
quint64 presentRank(const PoemSearchIndex::OrderKey* key)
{
    // Rank in the low 32 bits and bit 32 marking presence, so any present key sorts after an
    // absent one.
    return key ? (quint64(1) << 32) | key->rank : 0;
}

// Poems without category last, then by category key, then by title sort key.
quint64 categoryOrder(const PoemSearchIndex::Entry& e)
{
    // Bit 32 is set for an empty category, which puts those after every category rank.
    return (quint64(e.categoryKey.isEmpty() ? 1 : 0) << 32) | e.categoryKeyOrder->rank;
}

// Poems without text first, then by title sort key.
quint64 missingTextOrder(const PoemSearchIndex::Entry& e)
{
    // Bit 32 is set when the poem has text, so poems without text come first.
    return (quint64(e.hasText ? 1 : 0) << 32) | e.titleSortKeyOrder->rank;
}

// A time, newest first and absent last, as an ascending number.
quint64 newestFirstOrder(const std::optional<qint64>& time)
{
    if (!time)
        return ~quint64(0);
    // Flipping the sign bit makes signed times order as unsigned numbers; inverting then reverses
    // them, so newer times give smaller values, and an absent time (all ones) sorts last. Example:
    // time 0 maps to 2^63 − 1 and time 1000 to 2^63 − 1001, ahead of it.
    return ~(quint64(*time) ^ (quint64(1) << 63));
}

// Bits of Facts::flags; removeSlot clears kLive, and every filter requires it.
constexpr quint8 kLive = 1;
constexpr quint8 kHasText = 2;
constexpr quint8 kPublished = 4;
constexpr quint8 kPodcast = 8;

// New entries are made in parts on worker threads from this many on.
constexpr size_t kParallelEntries = 4096;

// Folding the first blocks waits on worker threads above this many characters.
constexpr qsizetype kBackgroundFoldCharacters = 1 << 20;

// The part of a sort string its collation key is made from.
QString sortPrefix(const QString& text)
{
    // Collation keys cover only this prefix, so strings that agree in it get the same rank.
    return ShownText::prefix(text, PoemSearchIndex::sortPrefixLength);
}

} // namespace

// Lexicographic on a, b, c, then update time, then store sequence.
bool PoemSearchIndex::SortRecord::operator<(const SortRecord& o) const
{
    if (a != o.a)
        return a < o.a;
    if (b != o.b)
        return b < o.b;
    if (c != o.c)
        return c < o.c;
    if (updated != o.updated)
        return updated < o.updated;
    return sequence < o.sequence;
}

// --- Entries --------------------------------------------------------------------------

PoemSearchIndex::PoemSearchIndex()
    : m_collator(LocalizedCompare::localizedStandardCollator())
{
}

PoemSearchIndex::~PoemSearchIndex()
{
    // Pending folding jobs are finished before the index goes.
    waitForBlocks();
}

void PoemSearchIndex::watch(QObject* context)
{
    // Each context is connected once.
    if (!context || m_watched.contains(context))
        return;
    m_watched.append(context);
    if (auto* managed = qobject_cast<ManagedObjectContext*>(context)) {
        // Only a ManagedObjectContext reports changed poems; other parents are watched for
        // destruction only.
        QObject::connect(managed, &ManagedObjectContext::objectChanged, &m_receiver, [this](Poem* poem) { markChanged(poem); });
    }
    QObject::connect(context, &QObject::destroyed, &m_receiver, [this, context] {
        // The context's poems go with it (they are its children, still alive here). Row lists
        // made before may still name their entries: those outlive the poems a while.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->first->parent() == context) {
                // The entry is kept without its poem: it moves into m_dead at the next rebuild and
                // is freed at the one after.
                it->second->poem = nullptr;
                m_dying.push_back(std::move(it->second));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        // The pending change lists may name erased entries, so they are dropped. With the snapshot
        // and every order cleared, update cannot take the incremental path and rebuilds.
        m_changed.clear();
        m_rowsChanged.clear();
        m_watched.removeOne(context);
        // Never compare against a list naming a destroyed poem; the next update rebuilds.
        m_snapshotPoems.clear();
        m_snapshotEntries.clear();
        m_slots.clear();
        m_facts.clear();
        m_updated.clear();
        m_sequence.clear();
        m_newestFirst.clear();
        for (bool& valid : m_ordersValid)
            valid = false;
    });
}

void PoemSearchIndex::markChanged(Poem* poem)
{
    const auto it = m_entries.find(poem);
    // A poem without an entry needs no marking.
    if (it == m_entries.end())
        return;
    Entry& entry = *it->second;
    // dirty makes the next refresh derive the entry again. changed queues it for the snapshot and
    // rowChanged queues it for the row lists; each flag keeps the entry from being queued twice.
    entry.dirty = true;
    if (!entry.changed) {
        entry.changed = true;
        m_changed.push_back(&entry);
    }
    if (!entry.rowChanged) {
        entry.rowChanged = true;
        m_rowsChanged.push_back(&entry);
    }
}

PoemSearchIndex::Entry& PoemSearchIndex::entryFor(Poem* poem)
{
    auto it = m_entries.find(poem);
    if (it != m_entries.end())
        return *it->second;
    // A poem's parent context is watched the first time one of its poems is met.
    watch(poem->parent());
    auto owned = std::make_unique<Entry>();
    owned->poem = poem;
    // Entries are held by unique_ptr, so an Entry's address stays the same as the map grows.
    return *m_entries.emplace(poem, std::move(owned)).first->second;
}

const PoemSearchIndex::OrderKey* PoemSearchIndex::orderKey(const QString& text)
{
    // Interned by exact text: equal texts share one OrderKey.
    if (OrderKey* known = m_orderKeys.value(text))
        return known;
    // The collation key stays empty until prepareOrderKeys or ensureRanks makes it, and the rank
    // is 0 until the key is ranked.
    auto key = std::make_unique<OrderKey>(OrderKey{text, std::nullopt, 0});
    OrderKey* raw = key.get();
    m_orderKeyStore.push_back(std::move(key));
    m_orderKeys.insert(text, raw);
    // Queued for the next ranking.
    m_newOrderKeys.push_back(raw);
    return raw;
}

quint32 PoemSearchIndex::categoryIdFor(const QString& comparableKey)
{
    const auto it = m_categoryIds.constFind(comparableKey);
    if (it != m_categoryIds.constEnd())
        return *it;
    // Ids are dense in order of first use, which lets recount size m_countsById by the map's size.
    const quint32 id = quint32(m_categoryIds.size());
    m_categoryIds.insert(comparableKey, id);
    return id;
}

void PoemSearchIndex::refresh(Entry& entry)
{
    // derive reads only the poem and writes only the entry; intern touches the shared tables.
    derive(entry);
    intern(entry);
}

void PoemSearchIndex::derive(Entry& entry)
{
    const PoemValues& v = entry.poem->values();
    entry.hasText = !isBlank(v.text.value_or(QString()));
    entry.isPublished = v.isPublished;
    entry.inPodcast = v.inPodcast;
    entry.categoryKey = v.category.value_or(QString()).trimmed();
    entry.updatedAt = v.updatedAt ? std::optional<qint64>(v.updatedAt->toMSecsSinceEpoch()) : std::nullopt;
    entry.date = v.date ? std::optional<qint64>(v.date->toMSecsSinceEpoch()) : std::nullopt;
    QString rowTitle = v.title.value_or(QString());
    // Line breaks in the title become blanks for the one-line row.
    rowTitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
    entry.rowTitle = rowTitle.trimmed();
    entry.dateValue = v.date;
    entry.rowStamp = 0;
    entry.cardWidth = 0;
}

void PoemSearchIndex::intern(Entry& entry)
{
    const PoemValues& v = entry.poem->values();
    entry.categoryId = categoryIdFor(comparable(entry.categoryKey));
    entry.storedCategory = v.category ? orderKey(*v.category) : nullptr;
    entry.storedTitleNormalized = v.titleNormalized ? orderKey(*v.titleNormalized) : nullptr;
    entry.categoryKeyOrder = orderKey(entry.categoryKey);
    entry.titleSortKeyOrder = orderKey(titleSortKey(*entry.poem));
    entry.dirty = false;
}

void PoemSearchIndex::makeEntries(const QList<Poem*>& poems)
{
    std::vector<Poem*> missing;
    for (Poem* poem : poems) {
        if (!m_entries.contains(poem))
            missing.push_back(poem);
    }
    // With fewer than 4096 missing, entries() makes them one at a time through entryFor.
    if (missing.size() < kParallelEntries)
        return; // made one by one as they are met
    // The entries' own facts are derived in parts on the worker pool (the poems are only read
    // meanwhile: this thread waits); the interned keys are shared, and are made here.
    const size_t parts = std::min<size_t>(4, missing.size() / (kParallelEntries / 4));
    const size_t chunk = (missing.size() + parts - 1) / parts;
    QList<QFuture<std::vector<std::unique_ptr<Entry>>>> jobs;
    for (size_t from = 0; from < missing.size(); from += chunk) {
        const size_t to = std::min(missing.size(), from + chunk);
        // missing is captured by reference; every job's result is taken below before this function
        // returns.
        jobs.append(QtConcurrent::run(quill::workerPool(), [&missing, from, to] {
            std::vector<std::unique_ptr<Entry>> made;
            made.reserve(to - from);
            for (size_t i = from; i < to; ++i) {
                auto entry = std::make_unique<Entry>();
                entry->poem = missing[i];
                derive(*entry);
                made.push_back(std::move(entry));
            }
            return made;
        }));
    }
    for (QFuture<std::vector<std::unique_ptr<Entry>>>& job : jobs) {
        // takeResult waits for the job; entries are interned and inserted here, on the calling
        // thread, in job order.
        for (std::unique_ptr<Entry>& entry : job.takeResult()) {
            watch(entry->poem->parent());
            intern(*entry);
            Poem* poem = entry->poem;
            m_entries.emplace(poem, std::move(entry));
        }
    }
}

void PoemSearchIndex::prepareOrderKeys()
{
    if (!m_pendingJobs.empty())
        return; // the keys still missing are made when needed
    std::vector<OrderKey*> missing;
    for (OrderKey* key : m_newOrderKeys) {
        if (!key->key)
            missing.push_back(key);
    }
    // Under 256 missing keys, they are made here with the shared collator.
    if (missing.size() < 256) {
        for (OrderKey* key : missing)
            key->key = m_collator.sortKey(sortPrefix(key->text));
        return;
    }
    // The collator is made afresh on each worker: a collator is not shared between threads.
    const size_t jobs = size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    const size_t chunk = (missing.size() + jobs - 1) / jobs;
    for (size_t from = 0; from < missing.size(); from += chunk) {
        QStringList texts;
        // The texts are copied into the job, so no OrderKey is read off this thread.
        for (size_t i = from; i < std::min(missing.size(), from + chunk); ++i)
            texts.append(sortPrefix(missing[i]->text));
        m_pendingJobs.push_back(QtConcurrent::run(quill::workerPool(), [texts = std::move(texts)] {
            const QCollator collator = LocalizedCompare::localizedStandardCollator();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(size_t(texts.size()));
            for (const QString& text : texts)
                keys.push_back(collator.sortKey(text));
            return keys;
        }));
    }
    // Kept in the order the jobs cover them; takeOrderKeys matches the results back by position.
    m_pendingOrderKeys = std::move(missing);
}

bool PoemSearchIndex::orderIsReady(PoemSortMode mode) const
{
    // The updated order needs no collation keys.
    if (mode == PoemSortMode::updated || m_ordersValid[int(mode)])
        return true;
    return std::all_of(m_pendingJobs.cbegin(), m_pendingJobs.cend(), [](const auto& job) { return job.isFinished(); });
}

void PoemSearchIndex::takeOrderKeys()
{
    size_t next = 0;
    for (auto& job : m_pendingJobs) {
        // The jobs were pushed over consecutive chunks, so a running index pairs each key with its
        // OrderKey; takeResult waits for any unfinished job.
        for (QCollatorSortKey& key : job.takeResult())
            m_pendingOrderKeys[next++]->key = std::move(key);
    }
    m_pendingJobs.clear();
    m_pendingOrderKeys.clear();
}

void PoemSearchIndex::ensureRanks()
{
    takeOrderKeys();
    if (m_newOrderKeys.empty())
        return;
    for (OrderKey* key : m_newOrderKeys) {
        // Keys still missing, such as those queued while jobs were running, are made here.
        if (!key->key)
            key->key = m_collator.sortKey(sortPrefix(key->text));
    }
    const auto before = [](const OrderKey* a, const OrderKey* b) { return a->key->compare(*b->key) < 0; };
    // More than 64 new keys, or the first ranking: all are appended and sorted; otherwise each new
    // key is inserted by binary search.
    if (m_newOrderKeys.size() > 64 || m_sortedOrderKeys.empty()) {
        m_sortedOrderKeys.insert(m_sortedOrderKeys.end(), m_newOrderKeys.begin(), m_newOrderKeys.end());
        std::sort(m_sortedOrderKeys.begin(), m_sortedOrderKeys.end(), before);
    } else {
        for (OrderKey* key : m_newOrderKeys)
            m_sortedOrderKeys.insert(std::upper_bound(m_sortedOrderKeys.begin(), m_sortedOrderKeys.end(), key, before), key);
    }
    m_newOrderKeys.clear();
    // Dense ranks: equal collation keys share a rank. Ranking again keeps the relative order of
    // earlier keys, so orders sorted by the old ranks stay sorted.
    quint32 rank = 0;
    for (size_t i = 0; i < m_sortedOrderKeys.size(); ++i) {
        if (i > 0 && m_sortedOrderKeys[i - 1]->key->compare(*m_sortedOrderKeys[i]->key) != 0)
            ++rank;
        m_sortedOrderKeys[i]->rank = rank;
    }
}

QList<PoemSearchIndex::Entry*> PoemSearchIndex::entries(const QList<Poem*>& poems)
{
    QList<Entry*> result;
    result.reserve(poems.size());
    if (m_entries.size() < size_t(poems.size()))
        m_entries.reserve(size_t(poems.size()));
    // Makes missing entries in bulk when there are many; each poem's entry is then fetched and
    // derived again if marked dirty.
    makeEntries(poems);
    for (Poem* poem : poems) {
        Entry& entry = entryFor(poem);
        if (entry.dirty)
            refresh(entry);
        result.append(&entry);
    }
    return result;
}

// --- Snapshot -------------------------------------------------------------------------

void PoemSearchIndex::update(const QList<Poem*>& poems)
{
    // The rows of the list made from this snapshot are all made anew.
    for (Entry* entry : m_rowsChanged)
        entry->rowChanged = false;
    m_rowsChanged.clear();
    // No changed poems and the same list: the snapshot stands.
    if (m_changed.empty() && samePoems(poems, m_snapshotPoems))
        return;
    // An existing snapshot is patched when the changes are few; otherwise it is rebuilt.
    if (!m_slots.empty() && updateSlots(poems))
        return;
    rebuildSnapshot(poems, entries(poems));
}

void PoemSearchIndex::rebuildSnapshot(const QList<Poem*>& poems, QList<Entry*> list)
{
    // Entries that died before the last rebuild are named by no row list any more.
    m_dead = std::move(m_dying);
    m_dying.clear();
    // A pending fold would otherwise overwrite m_blocks after it is replaced below.
    waitForBlocks();
    for (Entry* entry : m_changed)
        entry->changed = false;
    m_changed.clear();
    // Entries of the previous snapshot give up their slots; those in the new list get new ones
    // below.
    for (Entry* entry : m_slots) {
        if (entry)
            entry->slot = noSlot;
    }

    const size_t n = size_t(list.size());
    m_slots.assign(list.cbegin(), list.cend());
    m_facts.resize(n);
    m_updated.resize(n);
    m_sequence.resize(n);
    m_staleSlots = 0;
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *list[qsizetype(i)];
        e.slot = quint32(i);
        // Each slot starts live, with its category id and flags.
        m_facts[i] = {
            e.categoryId,
            quint8(kLive | (e.hasText ? kHasText : 0) | (e.isPublished ? kPublished : 0) | (e.inPodcast ? kPodcast : 0))};
        m_updated[i] = newestFirstOrder(e.updatedAt);
        // Sequences are spaced 2^32 apart, leaving room to place arrivals between neighbours
        // without renumbering.
        m_sequence[i] = quint64(i) << 32;
    }
    m_snapshotPoems = poems;
    m_snapshotEntries = std::move(list);
    m_newestFirst.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_newestFirst[i] = quint32(i);
    // Stable, so equal update times keep the store's order, as the sequence tie in
    // insertIntoOrders does.
    std::stable_sort(m_newestFirst.begin(), m_newestFirst.end(),
                     [this](quint32 a, quint32 b) { return m_updated[a] < m_updated[b]; });
    for (bool& valid : m_ordersValid)
        valid = false;
    recount();

    // The search keys: folded from the poems' strings (shared, not copied), on worker threads
    // when there are many, while the first list shows.
    struct Source {
        QString title, titleNormalized, text, category;
    };
    auto sources = std::make_shared<std::vector<Source>>();
    sources->reserve(n);
    qsizetype characters = 0;
    for (Entry* e : m_slots) {
        const PoemValues& v = e->poem->values();
        sources->push_back({v.title.value_or(QString()), v.titleNormalized.value_or(QString()), v.text.value_or(QString()),
                            v.category.value_or(QString())});
        // Only titles and texts count toward the background threshold.
        characters += sources->back().title.size() + sources->back().text.size();
    }
    const auto fold = [](const std::vector<Source>& from, QString Source::*field) {
        FoldedTextBlock block;
        qsizetype size = 0;
        for (const Source& source : from)
            size += (source.*field).size();
        block.reserve(qsizetype(from.size()), size);
        for (const Source& source : from)
            block.append(source.*field);
        return block;
    };
    const auto foldFields = [sources, fold] {
        FoldedTextBlocks blocks;
        blocks.titles = fold(*sources, &Source::title);
        blocks.titleKeys = fold(*sources, &Source::titleNormalized);
        blocks.categories = fold(*sources, &Source::category);
        return blocks;
    };
    const auto foldTexts = [sources, fold] { return fold(*sources, &Source::text); };
    // Emptied now; when folding runs in the background, waitForBlocks fills it when it is first
    // needed.
    m_blocks = FoldedTextBlocks();
    // Above 1,048,576 characters, both folds run on the worker pool as two jobs.
    if (characters > kBackgroundFoldCharacters) {
        m_pendingBlocks = QtConcurrent::run(quill::workerPool(), foldFields);
        m_pendingTexts = QtConcurrent::run(quill::workerPool(), foldTexts);
    } else {
        m_blocks = foldFields();
        m_blocks.texts = foldTexts();
    }
    // Starts making the collation keys of new order keys.
    prepareOrderKeys();
}

FoldedTextBlocks& PoemSearchIndex::blocks()
{
    // Every use of the blocks waits for pending folds first.
    waitForBlocks();
    return m_blocks;
}

void PoemSearchIndex::waitForBlocks()
{
    // isValid tells a pending job from none; resetting the future marks its result as taken.
    if (m_pendingBlocks.isValid()) {
        m_blocks = m_pendingBlocks.takeResult();
        m_pendingBlocks = {};
    }
    if (m_pendingTexts.isValid()) {
        m_blocks.texts = m_pendingTexts.takeResult();
        m_pendingTexts = {};
    }
}

bool PoemSearchIndex::updateSlots(const QList<Poem*>& poems)
{
    SlotChanges changes;
    // Same poems: only changed poems move.
    if (samePoems(poems, m_snapshotPoems)) {
        changes.list = m_snapshotEntries;
    } else {
        changes.membershipChanged = true;
        if (!findMembershipChanges(poems, changes))
            return false;
    }
    moveChangedEntries(changes);
    // Too many new or stale slots means a rebuild instead. Example: with 10,000 slots the limit is
    // 10,000/8 + 64 = 1314.
    if (changes.arrived.size() + m_staleSlots > m_slots.size() / 8 + 64)
        return false;

    // Stale slots leave the orders before arrivals are inserted by binary search.
    dropStaleSlotsFromOrders();
    const std::vector<quint32> added = addArrivedSlots(changes);
    // A changed membership makes the merged list the new snapshot list.
    if (changes.membershipChanged) {
        m_snapshotPoems = poems;
        m_snapshotEntries = std::move(changes.list);
    }
    // Orders that are not valid are built later from scratch and need no insertion.
    insertIntoOrders(added);
    recount();
    prepareOrderKeys();
    return true;
}

bool PoemSearchIndex::findMembershipChanges(const QList<Poem*>& poems, SlotChanges& changes)
{
    // Which poems left and which arrived: both lists are in the store's order, so one walk
    // over them finds the differences, looking up only the poems that differ.
    QList<Entry*>& list = changes.list;
    list.reserve(poems.size());
    std::vector<qsizetype> joined; // positions in list
    // i walks the old snapshot and j the new list.
    qsizetype i = 0;
    qsizetype j = 0;
    const qsizetype oldSize = m_snapshotPoems.size();
    while (j < poems.size() || i < oldSize) {
        // The same poem at both positions stays with its entry and slot.
        if (i < oldSize && j < poems.size() && m_snapshotPoems[i] == poems[j]) {
            list.append(m_snapshotEntries[i]);
            ++i;
            ++j;
            continue;
        }
        if (j < poems.size()) {
            Entry& entry = entryFor(poems[j]);
            // A new poem without a slot arrives. A new poem that has a slot lies further along in
            // the old list, so the old poem at i has left.
            if (entry.slot == noSlot) {
                joined.push_back(list.size());
                list.append(&entry);
                ++j;
                continue;
            }
        }
        if (i >= oldSize)
            return false; // a poem twice in the list: not the store's order
        // The old poem at i is not where the new list goes on: it left.
        if (m_snapshotEntries[i]->slot != noSlot)
            removeSlot(*m_snapshotEntries[i]);
        ++i;
        // Bails out early once the changes already exceed the rebuild limit.
        if (joined.size() + m_staleSlots > m_slots.size() / 8 + 64)
            return false;
    }
    // Each run of arriving entries is spread between the places of its neighbours in the
    // store's order; the places are renumbered when there is no room between them.
    for (size_t r = 0; r < joined.size();) {
        size_t runEnd = r + 1;
        // runEnd closes a run of consecutive positions in list.
        while (runEnd < joined.size() && joined[runEnd] == joined[runEnd - 1] + 1)
            ++runEnd;
        const qsizetype first = joined[r];
        const qsizetype after = joined[runEnd - 1] + 1;
        // The run's sequences divide the gap between the preceding entry's sequence (0 at the
        // start) and the following one's (before + 2^33 at the end) into run length + 1 steps.
        // Example: before 0, next 2^32, three arrivals: the step is 2^30, giving 2^30, 2^31 and
        // 3·2^30. A step of 0 forces renumbering.
        const quint64 before = first > 0 ? m_sequence[list[first - 1]->slot] : 0;
        const quint64 next = after < list.size() ? m_sequence[list[after]->slot] : before + (quint64(1) << 33);
        const quint64 step = (next - before) / quint64(runEnd - r + 1);
        changes.renumber = changes.renumber || step == 0;
        for (size_t k = r; k < runEnd; ++k)
            changes.arrived.emplace_back(list[joined[k]], before + step * quint64(k - r + 1));
        r = runEnd;
    }
    return true;
}

void PoemSearchIndex::moveChangedEntries(SlotChanges& changes)
{
    // Changed poems still in the list move to new slots, keeping their place in the store's order.
    for (Entry* entry : m_changed) {
        entry->changed = false;
        if (entry->slot != noSlot) {
            // The old sequence is kept so the re-added slot takes the same place in store order;
            // the old slot goes stale.
            changes.arrived.emplace_back(entry, m_sequence[entry->slot]);
            removeSlot(*entry);
        }
    }
    m_changed.clear();
}

void PoemSearchIndex::dropStaleSlotsFromOrders()
{
    // A stale slot has its flags zeroed, kLive included.
    const auto stale = [this](quint32 slot) { return !(m_facts[slot].flags & kLive); };
    std::erase_if(m_newestFirst, stale);
    // Orders that are not valid are rebuilt from m_newestFirst later and need no pruning.
    for (int mode = 0; mode < 5; ++mode) {
        if (m_ordersValid[mode])
            std::erase_if(m_orders[mode], stale);
    }
}

std::vector<quint32> PoemSearchIndex::addArrivedSlots(const SlotChanges& changes)
{
    std::vector<quint32> added;
    added.reserve(changes.arrived.size());
    for (const auto& [entry, sequence] : changes.arrived) {
        // Derived again before its facts and blocks are appended.
        if (entry->dirty)
            refresh(*entry);
        added.push_back(addSlot(*entry, sequence));
    }
    // Done after every arrival has a slot: the whole list is renumbered 2^32 apart in its order.
    if (changes.renumber) {
        for (qsizetype k = 0; k < changes.list.size(); ++k)
            m_sequence[changes.list[k]->slot] = quint64(k) << 32;
    }
    return added;
}

void PoemSearchIndex::insertIntoOrders(const std::vector<quint32>& added)
{
    // Ranks are needed only when some order compares them.
    if (std::any_of(std::begin(m_ordersValid), std::end(m_ordersValid), [](bool valid) { return valid; }))
        ensureRanks();
    const auto byUpdate = [this](quint32 a, quint32 b) {
        // Equal update times fall back on store order, matching the stable sort at rebuild.
        return m_updated[a] != m_updated[b] ? m_updated[a] < m_updated[b] : m_sequence[a] < m_sequence[b];
    };
    for (const quint32 slot : added) {
        // upper_bound places an arrival after any equal ones.
        m_newestFirst.insert(std::upper_bound(m_newestFirst.begin(), m_newestFirst.end(), slot, byUpdate), slot);
        for (int mode = 0; mode < 5; ++mode) {
            if (!m_ordersValid[mode])
                continue;
            std::vector<quint32>& order = m_orders[mode];
            const SortRecord record = sortRecord(slot, PoemSortMode(mode));
            order.insert(std::upper_bound(order.begin(), order.end(), record,
                                          [&](const SortRecord& r, quint32 s) { return r < sortRecord(s, PoemSortMode(mode)); }),
                         slot);
        }
    }
}

quint32 PoemSearchIndex::addSlot(Entry& entry, quint64 sequence)
{
    // Waits for pending folds, then appends this poem's strings, keeping the blocks in slot order.
    FoldedTextBlocks& b = blocks();
    const PoemValues& v = entry.poem->values();
    b.titles.append(v.title.value_or(QString()));
    b.titleKeys.append(v.titleNormalized.value_or(QString()));
    b.texts.append(v.text.value_or(QString()));
    b.categories.append(v.category.value_or(QString()));
    // Slots are only appended; stale ones are not reused until a rebuild.
    const quint32 slot = quint32(m_slots.size());
    entry.slot = slot;
    m_slots.push_back(&entry);
    m_facts.push_back({entry.categoryId,
                       quint8(kLive | (entry.hasText ? kHasText : 0) | (entry.isPublished ? kPublished : 0)
                              | (entry.inPodcast ? kPodcast : 0))});
    m_updated.push_back(newestFirstOrder(entry.updatedAt));
    m_sequence.push_back(sequence);
    return slot;
}

void PoemSearchIndex::removeSlot(Entry& entry)
{
    // The slot stays in the arrays but fails every filter.
    m_facts[entry.slot].flags = 0;
    m_slots[entry.slot] = nullptr;
    entry.slot = noSlot;
    ++m_staleSlots;
}

void PoemSearchIndex::recount()
{
    m_archiveCounts = Counts();
    m_categoryCounts.clear();
    // Sized by the ids known now, since ids are dense.
    m_countsById.assign(m_categoryIds.size(), Counts());
    std::vector<int> firstSeen(m_categoryIds.size(), -1);
    // Counted over m_newestFirst. Categories are listed in order of their most recently updated
    // poem, and each slot counts toward the archive and its own category.
    for (const quint32 slot : m_newestFirst) {
        const Facts facts = m_facts[slot];
        for (Counts* counts : {&m_archiveCounts, &m_countsById[facts.categoryId]}) {
            ++counts->active;
            counts->missingText += (facts.flags & kHasText) ? 0 : 1;
            counts->published += (facts.flags & kPublished) ? 1 : 0;
            counts->podcast += (facts.flags & kPodcast) ? 1 : 0;
        }
        int& seen = firstSeen[facts.categoryId];
        if (seen < 0) {
            seen = int(m_categoryCounts.size());
            m_categoryCounts.push_back({m_slots[slot]->categoryKey, 0});
        }
        ++m_categoryCounts[size_t(seen)].count;
    }
}

PoemSearchIndex::Counts PoemSearchIndex::countsIn(const QString& comparableCategory) const
{
    const auto it = m_categoryIds.constFind(comparableCategory);
    // An unknown category, or one interned after the last recount, counts nothing.
    if (it == m_categoryIds.constEnd() || *it >= m_countsById.size())
        return Counts();
    return m_countsById[*it];
}

QList<PoemSearchIndex::Entry*> PoemSearchIndex::filterAndOrder(const Filter& filter, PoemSortMode mode)
{
    const size_t n = m_slots.size();
    std::optional<quint32> categoryId;
    if (filter.comparableCategory) {
        const auto it = m_categoryIds.constFind(*filter.comparableCategory);
        // A category never seen matches no poem.
        if (it == m_categoryIds.constEnd())
            return {};
        categoryId = *it;
    }
    // A slot passes when its flags under mask equal required. missingText requires kHasText off,
    // while published and podcast require their bit on; kLive is always required.
    quint8 mask = kLive;
    quint8 required = kLive;
    switch (filter.scope) {
    case SidebarScope::archive:
        break;
    case SidebarScope::missingText:
        mask |= kHasText;
        break;
    case SidebarScope::published:
        mask |= kPublished;
        required |= kPublished;
        break;
    case SidebarScope::podcast:
        mask |= kPodcast;
        required |= kPodcast;
        break;
    }

    // Which slots the choices let through; a search then looks at those only.
    std::vector<char> states(n, FoldedTextBlock::skipped);
    for (size_t i = 0; i < n; ++i) {
        const Facts facts = m_facts[i];
        if ((facts.flags & mask) == required && (!categoryId || facts.categoryId == *categoryId))
            states[i] = FoldedTextBlock::candidate;
    }
    // Without a query every candidate is shown; with one, only slots a search marked as hits are
    // shown.
    char shown = FoldedTextBlock::candidate;
    if (!filter.foldedQuery.isEmpty()) {
        shown = FoldedTextBlock::hit;
        FoldedTextBlocks& b = blocks();
        const bool inTitle = filter.searchMode == SearchMode::title || filter.searchMode == SearchMode::all;
        // The small fields first: what they find, the texts need not be searched for.
        if (filter.searchMode == SearchMode::category || filter.searchMode == SearchMode::all)
            b.categories.search(filter.foldedQuery, states);
        if (inTitle) {
            b.titles.search(filter.foldedQuery, states);
            // Title keys are searched with the normalized query.
            b.titleKeys.search(filter.foldedNormalizedQuery, states);
        }
        if (filter.searchMode == SearchMode::text || filter.searchMode == SearchMode::all)
            b.texts.search(filter.foldedQuery, states);
    }

    // Filtering the whole snapshot's order keeps it: no sort per keystroke.
    const std::vector<quint32>& order = mode == PoemSortMode::updated ? m_newestFirst : snapshotOrder(mode);
    QList<Entry*> result;
    // The order decides the sequence of the result; the states only select.
    for (const quint32 slot : order) {
        if (states[slot] == shown)
            result.append(m_slots[slot]);
    }
    return result;
}

PoemSearchIndex::SortRecord PoemSearchIndex::sortRecord(quint32 slot, PoemSortMode mode) const
{
    const Entry& e = *m_slots[slot];
    SortRecord r;
    r.updated = m_updated[slot];
    r.sequence = m_sequence[slot];
    switch (mode) {
    case PoemSortMode::title:
        // Normalized title rank with absent titles first, then update time and sequence.
        r.a = presentRank(e.storedTitleNormalized);
        break;
    case PoemSortMode::category:
        // The re-sort, then the store's order by category and title key.
        r.a = categoryOrder(e);
        // Title sort rank from bit 33 up, the stored category's presentRank (at most 33 bits)
        // below it.
        r.b = (quint64(e.titleSortKeyOrder->rank) << 33) | presentRank(e.storedCategory);
        r.c = presentRank(e.storedTitleNormalized);
        break;
    case PoemSortMode::date:
        // Newest date first, undated poems last.
        r.a = newestFirstOrder(e.date);
        break;
    case PoemSortMode::missingText:
        r.a = missingTextOrder(e);
        break;
    case PoemSortMode::updated:
        break;
    }
    return r;
}

const std::vector<quint32>& PoemSearchIndex::snapshotOrder(PoemSortMode mode)
{
    const int m = int(mode);
    // Cached until a rebuild or a destroyed context clears it; updateSlots keeps valid orders
    // current.
    if (m_ordersValid[m])
        return m_orders[m];
    ensureRanks();
    std::vector<std::pair<SortRecord, quint32>> records;
    records.reserve(m_newestFirst.size());
    // Built from the slots in m_newestFirst.
    for (const quint32 slot : m_newestFirst)
        records.emplace_back(sortRecord(slot, mode), slot);
    std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<quint32>& order = m_orders[m];
    order.resize(records.size());
    for (size_t k = 0; k < records.size(); ++k)
        order[k] = records[k].second;
    m_ordersValid[m] = true;
    return order;
}

void PoemSearchIndex::reSort(QList<Entry*>& list, PoemSortMode mode)
{
    // Only these two modes are sorted again by key ranks.
    if (mode != PoemSortMode::category && mode != PoemSortMode::missingText)
        return;
    ensureRanks();
    std::vector<SortRecord> records(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry& e = *list[i];
        SortRecord& r = records[size_t(i)];
        // The original index breaks ties, so equal keys keep their input order, and it tells which
        // entry each record came from.
        r.sequence = quint32(i);
        if (mode == PoemSortMode::category) {
            r.a = categoryOrder(e);
            r.b = e.titleSortKeyOrder->rank;
        } else {
            r.a = missingTextOrder(e);
        }
    }
    std::sort(records.begin(), records.end());
    const QList<Entry*> before = list;
    for (size_t k = 0; k < records.size(); ++k)
        list[qsizetype(k)] = before[qsizetype(records[k].sequence)];
}
