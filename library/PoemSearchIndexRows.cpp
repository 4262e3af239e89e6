// The rows of the list made from the index's entries, and the index's helpers for the list's
// choices (the filter, comparable category names, the title sort key).
#include "library/PoemSearchIndex.h"

#include "app/Poem.h"
#include "app/TitleKey.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/SearchFolding.h"

#include <algorithm>

// --- Rows -----------------------------------------------------------------------------

void PoemSearchIndex::setRowTexts(const RowTexts& texts)
{
    const QStringList key{texts.unknownDate,    texts.noText,         texts.statusTexts[0],          texts.statusTexts[1],
                          texts.statusTexts[2], texts.statusTexts[3], texts.dateFormatter->pattern()};
    if (key != m_rowTextsKey) {
        m_rowTextsKey = key;
        ++m_rowStamp;
    }
    m_rowTexts = texts;
}

ObjectID PoemSearchIndex::objectID(const Entry& entry)
{
    if (entry.poem)
        return entry.poem->objectID();
    return entry.row ? entry.row->objectID : ObjectID();
}

PoemSearchIndex::CardMeasure PoemSearchIndex::cardMeasure(const Entry& entry) const
{
    if (!entry.poem || entry.rowStamp == m_rowStamp)
        return entry.row ? CardMeasure{entry.row->title, entry.row->excerpt, true} : CardMeasure{};
    if (!entry.hasText)
        return {entry.rowTitle, m_rowTexts.noText, true};
    return {entry.rowTitle, entry.poem->values().text.value_or(QString()), false};
}

QList<int> PoemSearchIndex::takeChangedRows(const QList<Entry*>& rows)
{
    QList<int> places;
    if (m_rowsChanged.empty())
        return places;
    // A few changed poems (a text typed) are looked for one by one; many in one pass.
    if (m_rowsChanged.size() <= 16) {
        for (Entry* entry : m_rowsChanged) {
            if (const qsizetype place = rows.indexOf(entry); place >= 0)
                places.append(int(place));
        }
        std::sort(places.begin(), places.end());
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->rowChanged)
                places.append(int(i));
        }
    }
    for (Entry* entry : m_rowsChanged)
        entry->rowChanged = false;
    m_rowsChanged.clear();
    for (const int place : std::as_const(places)) {
        if (rows[place]->dirty)
            refresh(*rows[place]);
    }
    return places;
}

const PoemRow& PoemSearchIndex::row(Entry& entry)
{
    if (!entry.poem) {
        static const PoemRow none;
        return entry.row ? *entry.row : none;
    }
    if (!entry.row)
        entry.row = std::make_unique<PoemRow>();
    PoemRow& row = *entry.row;
    const ObjectID objectID = entry.poem->objectID();
    if (row.id.isEmpty() || !(row.objectID == objectID)) {
        row.objectID = objectID;
        row.id = objectID.uriRepresentation();
    }
    if (entry.rowStamp != m_rowStamp) {
        row.title = entry.rowTitle;
        row.dateText = entry.dateValue ? m_rowTexts.dateFormatter->string(*entry.dateValue) : m_rowTexts.unknownDate;
        row.category = entry.categoryKey;
        const QString excerpt = entry.hasText ? PoemExcerpt::make(entry.poem->values().text.value_or(QString())) : QString();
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
                                                    const std::optional<QString>& category, SidebarScope scope)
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
