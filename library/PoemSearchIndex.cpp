#include "library/PoemSearchIndex.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/ShownText.h"
#include "app/TitleKey.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/SearchFolding.h"
#include "platform/LocalizedCompare.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILL_SEARCH_SIMD 1
#endif

namespace {

bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// An order key as one number: absent first (ascending), then by rank.
quint64 presentRank(const PoemSearchIndex::OrderKey* key)
{
    return key ? (quint64(1) << 32) | key->rank : 0;
}

// Poems without category last, then by category key, then by title sort key.
quint64 categoryOrder(const PoemSearchIndex::Entry& e)
{
    return (quint64(e.categoryKey.isEmpty() ? 1 : 0) << 32) | e.categoryKeyOrder->rank;
}

// Poems without text first, then by title sort key.
quint64 missingTextOrder(const PoemSearchIndex::Entry& e)
{
    return (quint64(e.hasText ? 1 : 0) << 32) | e.titleSortKeyOrder->rank;
}

// A time, newest first and absent last, as an ascending number.
quint64 newestFirstOrder(const std::optional<qint64>& time)
{
    if (!time)
        return ~quint64(0);
    return ~(quint64(*time) ^ (quint64(1) << 63));
}

constexpr quint8 kLive = 1;
constexpr quint8 kHasText = 2;
constexpr quint8 kPublished = 4;
constexpr quint8 kPodcast = 8;

// Slot states of a filter: passed over, to be searched, found.
constexpr char kSkipped = 0;
constexpr char kCandidate = 1;
constexpr char kHit = 2;

// Folding the first blocks waits on worker threads above this many characters.
constexpr qsizetype kBackgroundFoldCharacters = 1 << 20;

// The part of a sort string its collation key is made from.
QString sortPrefix(const QString& text)
{
    return ShownText::prefix(text, PoemSearchIndex::sortPrefixLength);
}

// The first occurrence of the needle (at least two bytes) in [from, end), or null. Candidates
// are the places where the needle's first and last bytes both match, tested 16 or 32 places
// at a time; no table is made per call, so calling it again after each hit costs nothing.
#ifdef QUILL_SEARCH_SIMD
const char* findSse2(const char* from, const char* end, const char* needle, size_t length)
{
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    const char* p = from;
    for (; p + length - 1 + 16 <= end; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle + 1, length - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
    // The last few places one by one.
    for (; p + length <= end; ++p) {
        if (*p == needle[0] && std::memcmp(p + 1, needle + 1, length - 1) == 0)
            return p;
    }
    return nullptr;
}

__attribute__((target("avx2"))) const char* findAvx2(const char* from, const char* end, const char* needle,
                                                     size_t length)
{
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[length - 1]);
    const char* p = from;
    for (; p + length - 1 + 32 <= end; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length - 1));
        unsigned mask =
            unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle + 1, length - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
    return findSse2(p, end, needle, length);
}
#endif

using Finder = const char* (*)(const char*, const char*, const char*, size_t);

const char* findPortable(const char* from, const char* end, const char* needle, size_t length)
{
    return static_cast<const char*>(memmem(from, size_t(end - from), needle, length));
}

Finder finderFor(size_t length)
{
#ifdef QUILL_SEARCH_SIMD
    if (length >= 2) {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2 ? findAvx2 : findSse2;
    }
#endif
    Q_UNUSED(length);
    return findPortable;
}

} // namespace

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

// --- Search blocks --------------------------------------------------------------------

void PoemSearchIndex::SearchBlock::clear()
{
    bytes.clear();
    starts.assign(1, 0);
}

void PoemSearchIndex::SearchBlock::append(QStringView text)
{
    SearchFolding::appendFolded(bytes, text);
    bytes.append('\0');
    starts.push_back(bytes.size());
}

void PoemSearchIndex::SearchBlock::search(const QByteArray& needle, std::vector<char>& states) const
{
    if (needle.isEmpty() || starts.size() < 2)
        return;
    const size_t slotCount = starts.size() - 1;
    // Only the candidates' bytes are read: they decide how many parts are worth a thread.
    qsizetype candidateBytes = 0;
    for (size_t i = 0; i < slotCount; ++i) {
        if (states[i] == kCandidate)
            candidateBytes += starts[i + 1] - starts[i];
    }
    constexpr qsizetype kPartBytes = 4 * 1024 * 1024;
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // lives as long as the program: searches run on its threads
        p->setMaxThreadCount(3);
        p->setExpiryTimeout(-1);
        return p;
    }();
    const size_t parts = size_t(std::clamp<qsizetype>(candidateBytes / kPartBytes, 1, pool->maxThreadCount() + 1));
    if (parts == 1) {
        searchRange(needle, 0, slotCount, states);
        return;
    }
    // Parts of about equal candidate bytes end at slot boundaries; each sets the states of
    // its own slots only.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t first = 0;
    qsizetype sum = 0;
    for (size_t i = 0; i < slotCount && ranges.size() + 1 < parts; ++i) {
        if (states[i] == kCandidate)
            sum += starts[i + 1] - starts[i];
        if (sum >= candidateBytes * qsizetype(ranges.size() + 1) / qsizetype(parts)) {
            ranges.emplace_back(first, i + 1);
            first = i + 1;
        }
    }
    QList<QFuture<void>> jobs;
    for (const auto& [from, to] : ranges) {
        jobs.append(QtConcurrent::run(pool, [this, &needle, &states, from = from, to = to] {
            searchRange(needle, from, to, states);
        }));
    }
    searchRange(needle, first, slotCount, states);
    for (QFuture<void>& job : jobs)
        job.waitForFinished();
}

void PoemSearchIndex::SearchBlock::searchRange(const QByteArray& needle, size_t first, size_t last,
                                               std::vector<char>& states) const
{
    const char* base = bytes.constData();
    const qsizetype length = needle.size();
    const Finder find = finderFor(size_t(length));
    const auto nextCandidate = [&](size_t from) {
        while (from < last && states[from] != kCandidate)
            ++from;
        return from;
    };
    size_t slot = nextCandidate(first);
    while (slot < last) {
        // The next run of candidate slots is searched in one go, while the start of the run
        // after it is fetched into the cache.
        size_t runEnd = slot + 1;
        while (runEnd < last && states[runEnd] == kCandidate)
            ++runEnd;
        const size_t nextRun = nextCandidate(runEnd);
        if (nextRun < last) {
            for (qsizetype at = starts[nextRun]; at < std::min(starts[nextRun + 1], starts[nextRun] + 512); at += 64)
                __builtin_prefetch(base + at);
        }
        qsizetype from = starts[slot];
        const qsizetype size = starts[runEnd];
        auto entry = starts.begin() + qsizetype(slot);
        const auto stop = starts.begin() + qsizetype(runEnd) + 1;
        while (from < size) {
            const char* found = find(base + from, base + size, needle.constData(), size_t(length));
            if (!found)
                break;
            const qsizetype offset = found - base;
            entry = std::upper_bound(entry, stop, offset) - 1;
            const qsizetype end = *(entry + 1) - 1; // the slot's zero byte
            if (offset + length > end) {
                from = offset + 1; // ran across the separator: no match of this slot
                continue;
            }
            states[size_t(entry - starts.begin())] = kHit;
            from = end + 1;
        }
        slot = nextRun;
    }
}

// --- Entries --------------------------------------------------------------------------

PoemSearchIndex::PoemSearchIndex()
    : m_collator(LocalizedCompare::localizedStandardCollator())
{
}

PoemSearchIndex::~PoemSearchIndex()
{
    if (m_pendingBlocks.valid())
        m_pendingBlocks.wait();
}

void PoemSearchIndex::watch(QObject* context)
{
    if (!context || m_watched.contains(context))
        return;
    m_watched.append(context);
    if (auto* managed = qobject_cast<ManagedObjectContext*>(context)) {
        QObject::connect(managed, &ManagedObjectContext::objectChanged, &m_receiver,
                         [this](Poem* poem) { markChanged(poem); });
    }
    QObject::connect(context, &QObject::destroyed, &m_receiver, [this, context] {
        // The context's poems go with it (they are its children, still alive here). Row lists
        // made before may still name their entries: those outlive the poems a while.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->first->parent() == context) {
                it->second->poem = nullptr;
                m_dying.push_back(std::move(it->second));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        m_changed.clear();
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
    if (it == m_entries.end())
        return;
    Entry& entry = *it->second;
    entry.dirty = true;
    if (!entry.changed) {
        entry.changed = true;
        m_changed.push_back(&entry);
    }
}

PoemSearchIndex::Entry& PoemSearchIndex::entryFor(Poem* poem)
{
    auto it = m_entries.find(poem);
    if (it != m_entries.end())
        return *it->second;
    watch(poem->parent());
    auto owned = std::make_unique<Entry>();
    owned->poem = poem;
    return *m_entries.emplace(poem, std::move(owned)).first->second;
}

const PoemSearchIndex::OrderKey* PoemSearchIndex::orderKey(const QString& text)
{
    if (OrderKey* known = m_orderKeys.value(text))
        return known;
    auto key = std::make_unique<OrderKey>(OrderKey{text, std::nullopt, 0});
    OrderKey* raw = key.get();
    m_orderKeyStore.push_back(std::move(key));
    m_orderKeys.insert(text, raw);
    m_newOrderKeys.push_back(raw);
    return raw;
}

quint32 PoemSearchIndex::categoryIdFor(const QString& comparableKey)
{
    const auto it = m_categoryIds.constFind(comparableKey);
    if (it != m_categoryIds.constEnd())
        return *it;
    const quint32 id = quint32(m_categoryIds.size());
    m_categoryIds.insert(comparableKey, id);
    return id;
}

void PoemSearchIndex::refresh(Entry& entry)
{
    const PoemValues& v = entry.poem->values();
    const QString title = v.title.value_or(QString());

    entry.hasText = !isBlank(v.text.value_or(QString()));
    entry.isPublished = v.isPublished;
    entry.inPodcast = v.inPodcast;
    entry.categoryKey = v.category.value_or(QString()).trimmed();
    entry.categoryId = categoryIdFor(comparable(entry.categoryKey));

    entry.updatedAt = v.updatedAt ? std::optional<qint64>(v.updatedAt->toMSecsSinceEpoch()) : std::nullopt;
    entry.date = v.date ? std::optional<qint64>(v.date->toMSecsSinceEpoch()) : std::nullopt;
    entry.storedCategory = v.category ? orderKey(*v.category) : nullptr;
    entry.storedTitleNormalized = v.titleNormalized ? orderKey(*v.titleNormalized) : nullptr;
    entry.categoryKeyOrder = orderKey(entry.categoryKey);
    entry.titleSortKeyOrder = orderKey(titleSortKey(*entry.poem));

    QString rowTitle = title;
    rowTitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
    entry.rowTitle = rowTitle.trimmed();
    entry.dateValue = v.date;
    entry.rowStamp = 0;
    entry.dirty = false;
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
        for (size_t i = from; i < std::min(missing.size(), from + chunk); ++i)
            texts.append(sortPrefix(missing[i]->text));
        m_pendingJobs.push_back(std::async(std::launch::async, [texts = std::move(texts)] {
            const QCollator collator = LocalizedCompare::localizedStandardCollator();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(size_t(texts.size()));
            for (const QString& text : texts)
                keys.push_back(collator.sortKey(text));
            return keys;
        }));
    }
    m_pendingOrderKeys = std::move(missing);
}

bool PoemSearchIndex::orderIsReady(PoemSortMode mode) const
{
    if (mode == PoemSortMode::updated || m_ordersValid[int(mode)])
        return true;
    return std::all_of(m_pendingJobs.cbegin(), m_pendingJobs.cend(), [](const auto& job) {
        return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void PoemSearchIndex::takeOrderKeys()
{
    size_t next = 0;
    for (auto& job : m_pendingJobs) {
        for (QCollatorSortKey& key : job.get())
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
        if (!key->key)
            key->key = m_collator.sortKey(sortPrefix(key->text));
    }
    const auto before = [](const OrderKey* a, const OrderKey* b) { return a->key->compare(*b->key) < 0; };
    if (m_newOrderKeys.size() > 64 || m_sortedOrderKeys.empty()) {
        m_sortedOrderKeys.insert(m_sortedOrderKeys.end(), m_newOrderKeys.begin(), m_newOrderKeys.end());
        std::sort(m_sortedOrderKeys.begin(), m_sortedOrderKeys.end(), before);
    } else {
        for (OrderKey* key : m_newOrderKeys)
            m_sortedOrderKeys.insert(std::upper_bound(m_sortedOrderKeys.begin(), m_sortedOrderKeys.end(), key, before),
                                     key);
    }
    m_newOrderKeys.clear();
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
    if (m_changed.empty() && poems == m_snapshotPoems)
        return;
    if (!m_slots.empty() && updateSlots(poems))
        return;
    rebuildSnapshot(poems, entries(poems));
}

void PoemSearchIndex::rebuildSnapshot(const QList<Poem*>& poems, QList<Entry*> list)
{
    // Entries that died before the last rebuild are named by no row list any more.
    m_dead = std::move(m_dying);
    m_dying.clear();
    if (m_pendingBlocks.valid())
        m_pendingBlocks.wait();
    for (Entry* entry : m_changed)
        entry->changed = false;
    m_changed.clear();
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
        m_facts[i] = {e.categoryId, quint8(kLive | (e.hasText ? kHasText : 0) | (e.isPublished ? kPublished : 0)
                                           | (e.inPodcast ? kPodcast : 0))};
        m_updated[i] = newestFirstOrder(e.updatedAt);
        m_sequence[i] = quint64(i) << 32;
    }
    m_snapshotPoems = poems;
    m_snapshotEntries = std::move(list);
    m_newestFirst.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_newestFirst[i] = quint32(i);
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
        sources->push_back({v.title.value_or(QString()), v.titleNormalized.value_or(QString()),
                            v.text.value_or(QString()), v.category.value_or(QString())});
        characters += sources->back().title.size() + sources->back().text.size();
    }
    const auto fold = [](const std::vector<Source>& from, QString Source::*field) {
        SearchBlock block;
        qsizetype size = 0;
        for (const Source& source : from)
            size += (source.*field).size() + 1;
        block.bytes.reserve(size + size / 16);
        block.starts.reserve(from.size() + 1);
        for (const Source& source : from)
            block.append(source.*field);
        return block;
    };
    const auto foldAll = [sources, fold] {
        Blocks blocks;
        auto texts = std::async(std::launch::async, [&] { return fold(*sources, &Source::text); });
        blocks.titles = fold(*sources, &Source::title);
        blocks.titleKeys = fold(*sources, &Source::titleNormalized);
        blocks.categories = fold(*sources, &Source::category);
        blocks.texts = texts.get();
        return blocks;
    };
    m_blocks = Blocks();
    if (characters > kBackgroundFoldCharacters) {
        m_pendingBlocks = std::async(std::launch::async, foldAll);
    } else {
        Blocks blocks;
        blocks.titles = fold(*sources, &Source::title);
        blocks.titleKeys = fold(*sources, &Source::titleNormalized);
        blocks.texts = fold(*sources, &Source::text);
        blocks.categories = fold(*sources, &Source::category);
        m_blocks = std::move(blocks);
    }
    prepareOrderKeys();
}

PoemSearchIndex::Blocks& PoemSearchIndex::blocks()
{
    if (m_pendingBlocks.valid())
        m_blocks = m_pendingBlocks.get();
    return m_blocks;
}

bool PoemSearchIndex::updateSlots(const QList<Poem*>& poems)
{
    // Which poems left and which arrived: both lists are in the store's order, so one walk
    // over them finds the differences, looking up only the poems that differ. Arriving
    // entries come with their place in the store's order.
    std::vector<std::pair<Entry*, quint64>> arrived;
    bool membershipChanged = false;
    bool renumber = false;
    QList<Entry*> list;
    if (poems == m_snapshotPoems) {
        list = m_snapshotEntries;
    } else {
        membershipChanged = true;
        list.reserve(poems.size());
        std::vector<qsizetype> joined; // positions in list
        qsizetype i = 0;
        qsizetype j = 0;
        const qsizetype oldSize = m_snapshotPoems.size();
        while (j < poems.size() || i < oldSize) {
            if (i < oldSize && j < poems.size() && m_snapshotPoems[i] == poems[j]) {
                list.append(m_snapshotEntries[i]);
                ++i;
                ++j;
                continue;
            }
            if (j < poems.size()) {
                Entry& entry = entryFor(poems[j]);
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
            if (joined.size() + m_staleSlots > m_slots.size() / 8 + 64)
                return false;
        }
        // Each run of arriving entries is spread between the places of its neighbours; the
        // places are renumbered when there is no room between them.
        for (size_t r = 0; r < joined.size();) {
            size_t runEnd = r + 1;
            while (runEnd < joined.size() && joined[runEnd] == joined[runEnd - 1] + 1)
                ++runEnd;
            const qsizetype first = joined[r];
            const qsizetype after = joined[runEnd - 1] + 1;
            const quint64 before = first > 0 ? m_sequence[list[first - 1]->slot] : 0;
            const quint64 next = after < list.size() ? m_sequence[list[after]->slot] : before + (quint64(1) << 33);
            const quint64 step = (next - before) / quint64(runEnd - r + 1);
            renumber = renumber || step == 0;
            for (size_t k = r; k < runEnd; ++k)
                arrived.emplace_back(list[joined[k]], before + step * quint64(k - r + 1));
            r = runEnd;
        }
    }
    // Changed poems still in the list move to new slots.
    for (Entry* entry : m_changed) {
        entry->changed = false;
        if (entry->slot != noSlot) {
            arrived.emplace_back(entry, m_sequence[entry->slot]);
            removeSlot(*entry);
        }
    }
    m_changed.clear();
    if (arrived.size() + m_staleSlots > m_slots.size() / 8 + 64)
        return false;

    // Stale slots leave the orders they were in.
    const auto stale = [this](quint32 slot) { return !(m_facts[slot].flags & kLive); };
    std::erase_if(m_newestFirst, stale);
    for (int mode = 0; mode < 5; ++mode) {
        if (m_ordersValid[mode])
            std::erase_if(m_orders[mode], stale);
    }

    std::vector<quint32> added;
    for (const auto& [entry, sequence] : arrived) {
        if (entry->dirty)
            refresh(*entry);
        added.push_back(addSlot(*entry, sequence));
    }
    if (renumber) {
        for (qsizetype k = 0; k < list.size(); ++k)
            m_sequence[list[k]->slot] = quint64(k) << 32;
    }
    if (membershipChanged) {
        m_snapshotPoems = poems;
        m_snapshotEntries = std::move(list);
    }

    // The new slots take their places in the orders.
    bool anyOrder = false;
    for (bool valid : m_ordersValid)
        anyOrder = anyOrder || valid;
    if (anyOrder)
        ensureRanks();
    const auto byUpdate = [this](quint32 a, quint32 b) {
        return m_updated[a] != m_updated[b] ? m_updated[a] < m_updated[b] : m_sequence[a] < m_sequence[b];
    };
    for (const quint32 slot : added) {
        m_newestFirst.insert(std::upper_bound(m_newestFirst.begin(), m_newestFirst.end(), slot, byUpdate), slot);
        for (int mode = 0; mode < 5; ++mode) {
            if (!m_ordersValid[mode])
                continue;
            std::vector<quint32>& order = m_orders[mode];
            const SortRecord record = sortRecord(slot, PoemSortMode(mode));
            order.insert(std::upper_bound(order.begin(), order.end(), record,
                                          [&](const SortRecord& r, quint32 s) {
                                              return r < sortRecord(s, PoemSortMode(mode));
                                          }),
                         slot);
        }
    }
    recount();
    prepareOrderKeys();
    return true;
}

quint32 PoemSearchIndex::addSlot(Entry& entry, quint64 sequence)
{
    Blocks& b = blocks();
    const PoemValues& v = entry.poem->values();
    b.titles.append(v.title.value_or(QString()));
    b.titleKeys.append(v.titleNormalized.value_or(QString()));
    b.texts.append(v.text.value_or(QString()));
    b.categories.append(v.category.value_or(QString()));
    const quint32 slot = quint32(m_slots.size());
    entry.slot = slot;
    m_slots.push_back(&entry);
    m_facts.push_back({entry.categoryId, quint8(kLive | (entry.hasText ? kHasText : 0)
                                                | (entry.isPublished ? kPublished : 0)
                                                | (entry.inPodcast ? kPodcast : 0))});
    m_updated.push_back(newestFirstOrder(entry.updatedAt));
    m_sequence.push_back(sequence);
    return slot;
}

void PoemSearchIndex::removeSlot(Entry& entry)
{
    m_facts[entry.slot].flags = 0;
    m_slots[entry.slot] = nullptr;
    entry.slot = noSlot;
    ++m_staleSlots;
}

void PoemSearchIndex::recount()
{
    m_archiveCounts = Counts();
    m_categoryCounts.clear();
    m_countsById.assign(m_categoryIds.size(), Counts());
    std::vector<int> firstSeen(m_categoryIds.size(), -1);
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
        if (it == m_categoryIds.constEnd())
            return {};
        categoryId = *it;
    }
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
    std::vector<char> states(n, kSkipped);
    for (size_t i = 0; i < n; ++i) {
        const Facts facts = m_facts[i];
        if ((facts.flags & mask) == required && (!categoryId || facts.categoryId == *categoryId))
            states[i] = kCandidate;
    }
    char shown = kCandidate;
    if (!filter.foldedQuery.isEmpty()) {
        shown = kHit;
        Blocks& b = blocks();
        const bool inTitle = filter.searchMode == SearchMode::title || filter.searchMode == SearchMode::all;
        // The small fields first: what they find, the texts need not be searched for.
        if (filter.searchMode == SearchMode::category || filter.searchMode == SearchMode::all)
            b.categories.search(filter.foldedQuery, states);
        if (inTitle) {
            b.titles.search(filter.foldedQuery, states);
            b.titleKeys.search(filter.foldedNormalizedQuery, states);
        }
        if (filter.searchMode == SearchMode::text || filter.searchMode == SearchMode::all)
            b.texts.search(filter.foldedQuery, states);
    }

    // Filtering the whole snapshot's order keeps it: no sort per keystroke.
    const std::vector<quint32>& order = mode == PoemSortMode::updated ? m_newestFirst : snapshotOrder(mode);
    QList<Entry*> result;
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
        r.a = presentRank(e.storedTitleNormalized);
        break;
    case PoemSortMode::category:
        // The re-sort, then the store's order by category and title key.
        r.a = categoryOrder(e);
        r.b = (quint64(e.titleSortKeyOrder->rank) << 33) | presentRank(e.storedCategory);
        r.c = presentRank(e.storedTitleNormalized);
        break;
    case PoemSortMode::date:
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
    if (m_ordersValid[m])
        return m_orders[m];
    ensureRanks();
    std::vector<std::pair<SortRecord, quint32>> records;
    records.reserve(m_newestFirst.size());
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
    if (mode != PoemSortMode::category && mode != PoemSortMode::missingText)
        return;
    ensureRanks();
    std::vector<SortRecord> records(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry& e = *list[i];
        SortRecord& r = records[size_t(i)];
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

// --- Rows -----------------------------------------------------------------------------

void PoemSearchIndex::setRowTexts(const RowTexts& texts)
{
    const QStringList key{texts.unknownDate,    texts.noText,         texts.statusTexts[0], texts.statusTexts[1],
                          texts.statusTexts[2], texts.statusTexts[3], texts.dateFormatter->pattern()};
    if (key != m_rowTextsKey) {
        m_rowTextsKey = key;
        ++m_rowStamp;
    }
    m_rowTexts = texts;
}

ObjectID PoemSearchIndex::objectID(const Entry& entry)
{
    return entry.poem ? entry.poem->objectID() : entry.row.objectID;
}

PoemSearchIndex::CardMeasure PoemSearchIndex::cardMeasure(const Entry& entry) const
{
    if (!entry.poem || entry.rowStamp == m_rowStamp)
        return {entry.row.title, entry.row.excerpt, true};
    if (!entry.hasText)
        return {entry.rowTitle, m_rowTexts.noText, true};
    return {entry.rowTitle, entry.poem->values().text.value_or(QString()), false};
}

const PoemRow& PoemSearchIndex::row(Entry& entry)
{
    PoemRow& row = entry.row;
    if (!entry.poem)
        return row;
    const ObjectID objectID = entry.poem->objectID();
    if (row.id.isEmpty() || !(row.objectID == objectID)) {
        row.objectID = objectID;
        row.id = objectID.uriRepresentation();
    }
    if (entry.rowStamp != m_rowStamp) {
        row.title = entry.rowTitle;
        row.dateText = entry.dateValue ? m_rowTexts.dateFormatter->string(*entry.dateValue) : m_rowTexts.unknownDate;
        row.category = entry.categoryKey;
        const QString excerpt =
            entry.hasText ? PoemExcerpt::make(entry.poem->values().text.value_or(QString())) : QString();
        row.excerpt = excerpt.isEmpty() ? m_rowTexts.noText : excerpt;
        row.statusText = m_rowTexts.statusTexts[(entry.isPublished ? 2 : 0) + (entry.inPodcast ? 1 : 0)];
        row.hasText = entry.hasText;
        row.isPublished = entry.isPublished;
        row.inPodcast = entry.inPodcast;
        entry.rowStamp = m_rowStamp;
    }
    return row;
}

// --- Helpers --------------------------------------------------------------------------

PoemSearchIndex::Filter PoemSearchIndex::makeFilter(const QString& searchText, SearchMode mode,
                                                    const std::optional<QString>& category,
                                                    SidebarScope scope)
{
    Filter filter;
    filter.searchMode = mode;
    const QString query = searchText.trimmed();
    if (!query.isEmpty()) {
        filter.foldedQuery = SearchFolding::fold(query);
        filter.foldedNormalizedQuery = SearchFolding::fold(normalizeTitle(query));
    }
    if (category)
        filter.comparableCategory = comparable(*category);
    filter.scope = scope;
    return filter;
}

QString PoemSearchIndex::comparable(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

QString PoemSearchIndex::titleSortKey(const Poem& poem)
{
    if (const std::optional<QString> key = poem.titleNormalized())
        return *key;
    return poem.title().value_or(QString());
}
