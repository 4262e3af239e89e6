#include "library/PoemSearchIndex.h"

#include "app/AppPreferences.h"
#include "app/Poem.h"
#include "app/TitleKey.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/SearchFolding.h"

#include <algorithm>

namespace {

bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Absent values first, as a store orders them ascending.
int compareKeys(const std::optional<QCollatorSortKey>& a, const std::optional<QCollatorSortKey>& b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return a->compare(*b);
}

int compareKeys(const QCollatorSortKey* a, const QCollatorSortKey* b)
{
    return a->compare(*b);
}

// The category order of the list: poems without category last, then by category, then by
// title sort key.
int compareCategoryOrder(const PoemSearchIndex::Entry& a, const PoemSearchIndex::Entry& b)
{
    const bool aEmpty = a.categoryKey.isEmpty();
    const bool bEmpty = b.categoryKey.isEmpty();
    if (aEmpty != bEmpty)
        return aEmpty ? 1 : -1;
    if (const int c = compareKeys(&*a.categoryKeyOrder, &*b.categoryKeyOrder))
        return c;
    return compareKeys(&*a.titleSortKeyOrder, &*b.titleSortKeyOrder);
}

// Poems without text first, then by title sort key.
int compareMissingTextOrder(const PoemSearchIndex::Entry& a, const PoemSearchIndex::Entry& b)
{
    if (a.hasText != b.hasText)
        return a.hasText ? 1 : -1;
    return compareKeys(&*a.titleSortKeyOrder, &*b.titleSortKeyOrder);
}

// Descending, absent values last.
bool newerDate(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return a && !b;
    return *a > *b;
}

} // namespace

PoemSearchIndex::PoemSearchIndex()
    : m_collator(AppPreferences::localizedStandardCollator())
{
}

PoemSearchIndex::~PoemSearchIndex() = default;

QList<PoemSearchIndex::Entry*> PoemSearchIndex::entries(const QList<Poem*>& poems)
{
    QList<Entry*> result;
    result.reserve(poems.size());
    for (Poem* poem : poems) {
        auto it = m_entries.find(poem);
        if (it == m_entries.end()) {
            auto entry = std::make_unique<Entry>();
            entry->poem = poem;
            watch(poem, entry.get());
            it = m_entries.emplace(poem, std::move(entry)).first;
        }
        Entry& entry = *it->second;
        if (entry.dirty)
            update(entry);
        result.append(&entry);
    }
    return result;
}

void PoemSearchIndex::watch(Poem* poem, Entry* entry)
{
    QObject::connect(poem, &Poem::changed, &m_receiver, [entry] { entry->dirty = true; });
    QObject::connect(poem, &QObject::destroyed, &m_receiver, [this, poem] { m_entries.erase(poem); });
}

void PoemSearchIndex::update(Entry& entry)
{
    const PoemValues& v = entry.poem->values();
    const QString title = v.title.value_or(QString());
    const QString text = v.text.value_or(QString());

    entry.foldedTitle = SearchFolding::fold(title);
    entry.foldedTitleNormalized = SearchFolding::fold(v.titleNormalized.value_or(QString()));
    entry.foldedText = SearchFolding::fold(text);
    entry.foldedCategory = SearchFolding::fold(v.category.value_or(QString()));

    entry.hasText = !isBlank(text);
    entry.isPublished = v.isPublished;
    entry.inPodcast = v.inPodcast;
    entry.categoryKey = v.category.value_or(QString()).trimmed();
    entry.comparableCategoryKey = comparable(entry.categoryKey);

    entry.updatedAt = v.updatedAt ? std::optional<qint64>(v.updatedAt->toMSecsSinceEpoch()) : std::nullopt;
    entry.date = v.date ? std::optional<qint64>(v.date->toMSecsSinceEpoch()) : std::nullopt;
    entry.storedCategory = v.category ? std::optional(m_collator.sortKey(*v.category)) : std::nullopt;
    entry.storedTitleNormalized = v.titleNormalized ? std::optional(m_collator.sortKey(*v.titleNormalized))
                                                    : std::nullopt;
    entry.categoryKeyOrder = m_collator.sortKey(entry.categoryKey);
    entry.titleSortKeyOrder = m_collator.sortKey(titleSortKey(*entry.poem));

    QString rowTitle = title;
    rowTitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
    entry.rowTitle = rowTitle.trimmed();
    entry.excerpt = PoemExcerpt::make(text);
    if (entry.dateValue != v.date) {
        entry.dateValue = v.date;
        entry.dateTextPattern.clear();
    }
    entry.dirty = false;
}

const QString& PoemSearchIndex::dateText(Entry& entry, const MediumDateFormatter& formatter,
                                         const QString& unknownDate)
{
    if (!entry.dateValue)
        return unknownDate;
    if (entry.dateTextPattern != formatter.pattern()) {
        entry.dateText = formatter.string(*entry.dateValue);
        entry.dateTextPattern = formatter.pattern();
    }
    return entry.dateText;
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

PoemSearchIndex::Filter PoemSearchIndex::makeFilter(const QString& searchText, ContentView::SearchMode mode,
                                                    const std::optional<QString>& category,
                                                    ContentView::SidebarScope scope)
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

bool PoemSearchIndex::matches(const Entry& entry, const Filter& filter)
{
    if (filter.comparableCategory && entry.comparableCategoryKey != *filter.comparableCategory)
        return false;
    switch (filter.scope) {
    case ContentView::SidebarScope::archive:
        break;
    case ContentView::SidebarScope::missingText:
        if (entry.hasText)
            return false;
        break;
    case ContentView::SidebarScope::published:
        if (!entry.isPublished)
            return false;
        break;
    case ContentView::SidebarScope::podcast:
        if (!entry.inPodcast)
            return false;
        break;
    }
    if (filter.foldedQuery.isEmpty())
        return true;
    const auto inTitle = [&] {
        return SearchFolding::contains(entry.foldedTitle, filter.foldedQuery)
            || SearchFolding::contains(entry.foldedTitleNormalized, filter.foldedNormalizedQuery);
    };
    switch (filter.searchMode) {
    case ContentView::SearchMode::title:
        return inTitle();
    case ContentView::SearchMode::text:
        return SearchFolding::contains(entry.foldedText, filter.foldedQuery);
    case ContentView::SearchMode::category:
        return SearchFolding::contains(entry.foldedCategory, filter.foldedQuery);
    case ContentView::SearchMode::all:
        return inTitle() || SearchFolding::contains(entry.foldedText, filter.foldedQuery)
            || SearchFolding::contains(entry.foldedCategory, filter.foldedQuery);
    }
    return false;
}

QList<PoemSearchIndex::Entry*> PoemSearchIndex::filterAndOrder(const QList<Entry*>& newestFirst,
                                                               const Filter& filter,
                                                               ContentView::PoemSortMode mode)
{
    QList<Entry*> result;
    result.reserve(newestFirst.size());
    for (Entry* entry : newestFirst) {
        if (matches(*entry, filter))
            result.append(entry);
    }
    using Mode = ContentView::PoemSortMode;
    switch (mode) {
    case Mode::updated:
        break; // the input order
    case Mode::title:
        std::stable_sort(result.begin(), result.end(), [](const Entry* a, const Entry* b) {
            return compareKeys(a->storedTitleNormalized, b->storedTitleNormalized) < 0;
        });
        break;
    case Mode::category:
        // The re-sort over the store's order by category and title key, in one pass.
        std::stable_sort(result.begin(), result.end(), [](const Entry* a, const Entry* b) {
            if (const int c = compareCategoryOrder(*a, *b))
                return c < 0;
            if (const int c = compareKeys(a->storedCategory, b->storedCategory))
                return c < 0;
            return compareKeys(a->storedTitleNormalized, b->storedTitleNormalized) < 0;
        });
        break;
    case Mode::date:
        std::stable_sort(result.begin(), result.end(),
                         [](const Entry* a, const Entry* b) { return newerDate(a->date, b->date); });
        break;
    case Mode::missingText:
        reSort(result, mode);
        break;
    }
    return result;
}

void PoemSearchIndex::reSort(QList<Entry*>& entries, ContentView::PoemSortMode mode)
{
    if (mode == ContentView::PoemSortMode::category) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry* a, const Entry* b) { return compareCategoryOrder(*a, *b) < 0; });
    } else if (mode == ContentView::PoemSortMode::missingText) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry* a, const Entry* b) { return compareMissingTextOrder(*a, *b) < 0; });
    }
}
