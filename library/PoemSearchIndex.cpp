#include "library/PoemSearchIndex.h"

#include "app/Poem.h"
#include "app/TitleKey.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/SearchFolding.h"
#include "platform/LocalizedCompare.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Descending, absent values last (the store's descending order).
bool newer(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return a && !b;
    return *a > *b;
}

// An order key as one number: absent first (ascending), then by rank.
quint64 presentRank(const PoemSearchIndex::OrderKey* key)
{
    return key ? (quint64(1) << 32) | key->rank : 0;
}

// A poem's place in one order: compared field by field, the position last (stable).
struct SortRecord {
    quint64 a = 0;
    quint64 b = 0;
    quint64 c = 0;
    quint32 position = 0;

    bool operator<(const SortRecord& o) const
    {
        if (a != o.a)
            return a < o.a;
        if (b != o.b)
            return b < o.b;
        if (c != o.c)
            return c < o.c;
        return position < o.position;
    }
};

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

// Newest date first, absent dates last.
quint64 dateOrder(const PoemSearchIndex::Entry& e)
{
    if (!e.date)
        return ~quint64(0);
    return ~(quint64(*e.date) ^ (quint64(1) << 63));
}

constexpr quint8 kHasText = 1;
constexpr quint8 kPublished = 2;
constexpr quint8 kPodcast = 4;

// The part of a sort string its collation key is made from.
QString sortPrefix(const QString& text)
{
    qsizetype length = PoemSearchIndex::sortPrefixLength;
    if (text.size() <= length)
        return text;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

// --- Search blocks --------------------------------------------------------------------

void PoemSearchIndex::SearchBlock::build(const QList<Entry*>& entries, QByteArray Entry::*field)
{
    qsizetype total = 0;
    for (const Entry* e : entries)
        total += (e->*field).size() + 1;
    // The fields may still be views into the old block: it lives until they point here.
    QByteArray next(total, Qt::Uninitialized);
    starts.resize(size_t(entries.size()) + 1);
    char* out = next.data();
    qsizetype offset = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray& value = entries[i]->*field;
        starts[size_t(i)] = offset;
        std::memcpy(out + offset, value.constData(), size_t(value.size()));
        offset += value.size();
        out[offset++] = '\0';
    }
    starts.back() = offset;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qsizetype from = starts[size_t(i)];
        entries[i]->*field = QByteArray::fromRawData(out + from, starts[size_t(i) + 1] - 1 - from);
    }
    bytes = std::move(next);
}

void PoemSearchIndex::SearchBlock::search(const QByteArray& needle, std::vector<char>& hits) const
{
    if (needle.isEmpty() || starts.size() < 2)
        return;
    const size_t entries = starts.size() - 1;
    constexpr qsizetype kPartBytes = 4 * 1024 * 1024;
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    const size_t parts = size_t(std::clamp<qsizetype>(bytes.size() / kPartBytes, 1, threads));
    // Parts end at entry boundaries; each sets the hits of its own entries only.
    std::vector<std::future<void>> jobs;
    size_t first = 0;
    for (size_t p = 0; p < parts; ++p) {
        size_t last = entries;
        if (p + 1 < parts) {
            const qsizetype target = bytes.size() * qsizetype(p + 1) / qsizetype(parts);
            last = std::max(first, size_t(std::upper_bound(starts.begin(), starts.end() - 1, target) - starts.begin()));
            last = std::min(last, entries);
            jobs.push_back(std::async(std::launch::async, [this, &needle, &hits, first, last] {
                searchRange(needle, first, last, hits);
            }));
        } else {
            searchRange(needle, first, last, hits);
        }
        first = last;
    }
    for (auto& job : jobs)
        job.get();
}

void PoemSearchIndex::SearchBlock::searchRange(const QByteArray& needle, size_t first, size_t last,
                                               std::vector<char>& hits) const
{
    if (first >= last)
        return;
    const char* base = bytes.constData();
    const qsizetype size = starts[last];
    const qsizetype length = needle.size();
    qsizetype from = starts[first];
    auto entry = starts.begin() + qsizetype(first);
    const auto stop = starts.begin() + qsizetype(last) + 1;
    while (from < size) {
        const void* found = memmem(base + from, size_t(size - from), needle.constData(), size_t(length));
        if (!found)
            break;
        const qsizetype offset = static_cast<const char*>(found) - base;
        entry = std::upper_bound(entry, stop, offset) - 1;
        const qsizetype end = *(entry + 1) - 1; // the entry's zero byte
        if (offset + length > end) {
            from = offset + 1; // ran across the separator: no match of this entry
            continue;
        }
        hits[size_t(entry - starts.begin())] = 1;
        from = end + 1;
    }
}

// --- Entries --------------------------------------------------------------------------

PoemSearchIndex::PoemSearchIndex()
    : m_collator(LocalizedCompare::localizedStandardCollator())
{
}

PoemSearchIndex::~PoemSearchIndex() = default;

PoemSearchIndex::Entry& PoemSearchIndex::entryFor(Poem* poem)
{
    auto it = m_entries.find(poem);
    if (it != m_entries.end())
        return *it->second;
    auto owned = std::make_unique<Entry>();
    Entry* entry = owned.get();
    entry->poem = poem;
    QObject::connect(poem, &Poem::changed, &m_receiver, [this, entry] {
        entry->dirty = true;
        ++m_generation;
    });
    QObject::connect(poem, &QObject::destroyed, &m_receiver, [this, poem] {
        // Row lists made before may still name the entry: it outlives the poem a while.
        if (auto it = m_entries.find(poem); it != m_entries.end()) {
            it->second->poem = nullptr;
            m_dying.push_back(std::move(it->second));
            m_entries.erase(it);
        }
        m_snapshotPoems.clear(); // never compare against a list naming a destroyed poem
        ++m_generation;
    });
    ++m_generation;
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
    const QString text = v.text.value_or(QString());

    entry.foldedTitle = SearchFolding::fold(title);
    entry.foldedTitleNormalized = SearchFolding::fold(v.titleNormalized.value_or(QString()));
    entry.foldedText = SearchFolding::fold(text);
    entry.foldedCategory = SearchFolding::fold(v.category.value_or(QString()));
    entry.keysInBlocks = false;

    entry.hasText = !isBlank(text);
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
    ++m_ranksGeneration;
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
    if (m_snapshotGeneration == m_generation && poems == m_snapshotPoems)
        return;
    rebuildSnapshot(poems);
}

void PoemSearchIndex::rebuildSnapshot(const QList<Poem*>& poems)
{
    // Entries that died before the last rebuild are named by no row list any more.
    m_dead = std::move(m_dying);
    m_dying.clear();
    ++m_snapshotCount;
    QList<Entry*> list = entries(poems);
    for (Entry* entry : list)
        entry->snapshot = m_snapshotCount;
    // Entries leaving the snapshot keep their keys as copies of their own.
    for (auto& [poem, owned] : m_entries) {
        Entry& e = *owned;
        if (e.keysInBlocks && e.snapshot != m_snapshotCount) {
            for (QByteArray Entry::*field : {&Entry::foldedTitle, &Entry::foldedTitleNormalized, &Entry::foldedText,
                                             &Entry::foldedCategory})
                e.*field = QByteArray((e.*field).constData(), (e.*field).size());
            e.keysInBlocks = false;
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return newer(a->updatedAt, b->updatedAt); });
    m_newestFirst = list;
    m_snapshotPoems = poems;

    m_archiveCounts = Counts();
    m_categoryCounts.clear();
    m_countsById.assign(m_categoryIds.size(), Counts());
    std::vector<int> firstSeen(m_categoryIds.size(), -1);
    m_facts.resize(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry& e = *list[i];
        m_facts[size_t(i)] = {e.categoryId, quint8((e.hasText ? kHasText : 0) | (e.isPublished ? kPublished : 0)
                                                   | (e.inPodcast ? kPodcast : 0))};
        for (Counts* counts : {&m_archiveCounts, &m_countsById[e.categoryId]}) {
            ++counts->active;
            counts->missingText += e.hasText ? 0 : 1;
            counts->published += e.isPublished ? 1 : 0;
            counts->podcast += e.inPodcast ? 1 : 0;
        }
        int& seen = firstSeen[e.categoryId];
        if (seen < 0) {
            seen = int(m_categoryCounts.size());
            m_categoryCounts.push_back({e.categoryKey, 0});
        }
        ++m_categoryCounts[size_t(seen)].count;
    }
    m_titles.build(list, &Entry::foldedTitle);
    m_titleKeys.build(list, &Entry::foldedTitleNormalized);
    m_texts.build(list, &Entry::foldedText);
    m_categories.build(list, &Entry::foldedCategory);
    for (Entry* entry : list)
        entry->keysInBlocks = true;
    m_snapshotGeneration = m_generation;
    prepareOrderKeys();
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
    const size_t n = size_t(m_newestFirst.size());
    std::optional<quint32> categoryId;
    if (filter.comparableCategory) {
        const auto it = m_categoryIds.constFind(*filter.comparableCategory);
        if (it == m_categoryIds.constEnd())
            return {};
        categoryId = *it;
    }
    quint8 requiredFlag = 0;
    bool withoutText = false;
    switch (filter.scope) {
    case SidebarScope::archive:
        break;
    case SidebarScope::missingText:
        withoutText = true;
        break;
    case SidebarScope::published:
        requiredFlag = kPublished;
        break;
    case SidebarScope::podcast:
        requiredFlag = kPodcast;
        break;
    }

    std::vector<char> hits;
    const bool searching = !filter.foldedQuery.isEmpty();
    if (searching) {
        hits.assign(n, 0);
        const bool inTitle = filter.searchMode == SearchMode::title
            || filter.searchMode == SearchMode::all;
        if (inTitle) {
            m_titles.search(filter.foldedQuery, hits);
            m_titleKeys.search(filter.foldedNormalizedQuery, hits);
        }
        if (filter.searchMode == SearchMode::text || filter.searchMode == SearchMode::all)
            m_texts.search(filter.foldedQuery, hits);
        if (filter.searchMode == SearchMode::category || filter.searchMode == SearchMode::all)
            m_categories.search(filter.foldedQuery, hits);
    }

    const auto passes = [&](quint32 i) {
        const Facts& facts = m_facts[i];
        if (categoryId && facts.categoryId != *categoryId)
            return false;
        if (withoutText ? (facts.flags & kHasText) : (requiredFlag && !(facts.flags & requiredFlag)))
            return false;
        return !searching || hits[i];
    };
    // Filtering the whole snapshot's order keeps it: no sort per keystroke.
    QList<Entry*> result;
    if (mode == PoemSortMode::updated) {
        for (quint32 i = 0; i < quint32(n); ++i) {
            if (passes(i))
                result.append(m_newestFirst[i]);
        }
        return result;
    }
    for (const quint32 p : snapshotOrder(mode)) {
        if (passes(p))
            result.append(m_newestFirst[p]);
    }
    return result;
}

const std::vector<quint32>& PoemSearchIndex::snapshotOrder(PoemSortMode mode)
{
    ensureRanks();
    CachedOrder& cached = m_orders[int(mode)];
    const size_t n = size_t(m_newestFirst.size());
    if (cached.snapshot == m_snapshotCount && cached.ranks == m_ranksGeneration && cached.positions.size() == n)
        return cached.positions;
    std::vector<SortRecord> records(n);
    for (size_t k = 0; k < n; ++k) {
        const Entry& e = *m_newestFirst[qsizetype(k)];
        SortRecord& r = records[k];
        r.position = quint32(k);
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
            r.a = dateOrder(e);
            break;
        case PoemSortMode::missingText:
            r.a = missingTextOrder(e);
            break;
        case PoemSortMode::updated:
            break;
        }
    }
    std::sort(records.begin(), records.end());
    cached.positions.resize(n);
    for (size_t k = 0; k < n; ++k)
        cached.positions[k] = records[k].position;
    cached.snapshot = m_snapshotCount;
    cached.ranks = m_ranksGeneration;
    return cached.positions;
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
        r.position = quint32(i);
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
        list[qsizetype(k)] = before[records[k].position];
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
