/*
 * Holds the library list's state: search text and mode, sort mode, sidebar scope, category,
 * selection, status line and writer mode. reloadRows turns that state into rows through
 * PoemSearchIndex. The setters for choices clear the selection and reload, while the selection and
 * status setters only call refreshViews. Search and sort modes are read from and written to
 * UserDefaults, and a failed write shows in the status line. Poem actions change the context,
 * save, reload and set a status.
 */
#include "library/LibraryController.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/TitleKey.h"
#include "app/UnwrittenChanges.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/PoemSearchIndex.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/UserDefaults.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const QString kSearchModeKey = QStringLiteral("searchMode");
const QString kSortModeKey = QStringLiteral("sortMode");

using Entry = PoemSearchIndex::Entry;

// Adds the categories of the poems not in the trash (their category keys with counts) that the
// stored category list lacks to it, and writes the list back normalised.
void storeCategoriesOf(const std::vector<PoemSearchIndex::CategoryCount>& counts)
{
    QStringList merged = AppPreferences::poemCategories();
    for (const PoemSearchIndex::CategoryCount& c : counts) {
        // The empty name, for poems without a category, is never stored.
        if (!c.name.isEmpty())
            merged.append(c.name);
    }
    AppPreferences::setPoemCategories(merged);
}

// The category filters of the poems not in the trash, and one with no poems for each category
// of the stored list that none of them bears.
QList<CategoryFilter> categoryFiltersOf(const std::vector<PoemSearchIndex::CategoryCount>& counts, const QStringList& stored)
{
    QList<CategoryFilter> filters;
    // Names are matched by their comparable key, so a stored name that maps to the same key as a
    // present one adds no second filter; duplicates within the stored list are dropped the same
    // way.
    QSet<QString> present;
    for (const PoemSearchIndex::CategoryCount& c : counts) {
        filters.append({c.name, c.count});
        present.insert(PoemSearchIndex::comparable(c.name));
    }

    for (const QString& name : stored) {
        if (!present.contains(PoemSearchIndex::comparable(name))) {
            present.insert(PoemSearchIndex::comparable(name));
            filters.append({name, 0});
        }
    }

    // The order of the sidebar: poems first, then the most poems, then by name (the collator's
    // keys made once per name); the poems without category last.
    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    // One sort key per filter, indexed by the filter's original position, so the sort over
    // positions can read both filter and key.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(filters.size()));
    for (const CategoryFilter& filter : std::as_const(filters))
        keys.push_back(collator.sortKey(filter.displayName()));
    std::vector<qsizetype> order(size_t(filters.size()));
    std::iota(order.begin(), order.end(), 0);
    // For example, Natur(0), Liebe(5), ""(7), Herbst(5) sort as Herbst(5), Liebe(5), Natur(0),
    // then ""(7). The empty name goes last whatever its count, and equal counts follow the
    // collator.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const CategoryFilter& a = filters[x];
        const CategoryFilter& b = filters[y];
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        if (a.count != b.count)
            return a.count > b.count;
        return keys[size_t(x)].compare(keys[size_t(y)]) < 0;
    });
    QList<CategoryFilter> sorted;
    sorted.reserve(filters.size());
    for (const qsizetype i : order)
        sorted.append(filters[i]);
    return sorted;
}

} // namespace

LibraryController::LibraryController(ManagedObjectContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_index(std::make_unique<PoemSearchIndex>())
    , m_dateFormatter(std::make_unique<MediumDateFormatter>())
{
    // The choices the last window left behind.
    if (const std::optional<QString> stored = UserDefaults::string(kSearchModeKey);
        stored && LibraryChoice::fromRawValue<SearchMode>(*stored)) {
        m_searchMode = *LibraryChoice::fromRawValue<SearchMode>(*stored);
    } else {
        m_searchMode = AppPreferences::searchTitleOnly() ? SearchMode::title : SearchMode::all;
    }
    // A missing or unknown sort value gives the newest-change order.
    m_sortMode = LibraryChoice::fromRawValue<PoemSortMode>(UserDefaults::string(kSortModeKey).value_or(QString()))
                     .value_or(PoemSortMode::updated);
    // Once per turn of the event loop with changes, after them: a text written in the
    // background is in the poem by then.
    connect(&m_context, &ManagedObjectContext::objectsDidChange, this, &LibraryController::showChangedRows);
    // A failed save's message goes once what failed is written.
    connect(&m_context.unwrittenChanges(), &UnwrittenChanges::allWritten, this, [this] {
        // Equal revisions mean no other status has been written since the failure, so only the
        // failure message itself is cleared. If a failure at revision 7 is followed by a
        // duplicate's status at 8, the status stays.
        if (m_saveFailureRevision && *m_saveFailureRevision == m_scanStatusRevision)
            setScanStatus(std::nullopt);
        m_saveFailureRevision.reset();
    });
}

LibraryController::~LibraryController() = default;

// --- Categories -------------------------------------------------------------------------

QString LibraryController::displayCategoryName(const QString& name)
{
    // A filter with count 0 is built only to reuse its display name.
    return CategoryFilter{name, 0}.displayName();
}

bool LibraryController::sameCategoryName(const QString& a, const QString& b)
{
    // Exact equality is tried before computing the two comparable keys.
    return a == b || PoemSearchIndex::comparable(a) == PoemSearchIndex::comparable(b);
}

// --- Choices --------------------------------------------------------------------------

void LibraryController::setSearchText(const QString& text)
{
    // Unlike the modes, there is no early return: every call clears the selection and reloads,
    // even with the same text.
    m_searchText = text;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void LibraryController::setSearchMode(SearchMode mode)
{
    // The same mode returns early, so nothing is written, the selection is kept and the rows are
    // not reloaded.
    if (mode == m_searchMode)
        return;
    m_searchMode = mode;
    persistSearchMode();
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void LibraryController::setSortMode(PoemSortMode mode)
{
    if (mode == m_sortMode)
        return;
    m_sortMode = mode;
    persistSortMode();
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void LibraryController::persistSearchMode()
{
    // The check is made before the writes and asked after them in reportWrite.
    const UserDefaults::WriteCheck check;
    UserDefaults::setValue(kSearchModeKey, LibraryChoice::rawValue(m_searchMode));
    AppPreferences::setSearchTitleOnly(m_searchMode == SearchMode::title);
    reportWrite(check);
}

void LibraryController::persistSortMode()
{
    const UserDefaults::WriteCheck check;
    UserDefaults::setValue(kSortModeKey, LibraryChoice::rawValue(m_sortMode));
    reportWrite(check);
}

// A choice the settings could not keep holds until the program ends; the status line says so
// (the rows are reloaded right after, which shows it).
void LibraryController::reportWrite(const UserDefaults::WriteCheck& check)
{
    if (check.failed())
        writeScanStatus(L10n::localized(UserDefaults::writeFailureText()));
}

void LibraryController::selectScope(SidebarScope scope)
{
    m_sidebarScope = scope;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void LibraryController::selectCategory(const std::optional<QString>& category)
{
    m_selectedCategory = category;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void LibraryController::selectPoem(const ObjectID& objectID)
{
    // Selecting the poem already selected costs no refresh.
    if (m_selectedPoemObjectID == objectID)
        return;
    m_selectedPoemObjectID = objectID;
    refreshViews();
}

void LibraryController::clearSelection()
{
    m_selectedPoemObjectID.reset();
    refreshViews();
}

void LibraryController::setScanStatus(const std::optional<QString>& status)
{
    writeScanStatus(status);
    refreshViews();
}

void LibraryController::writeScanStatus(const std::optional<QString>& status)
{
    m_scanStatus = status;
    // The revision lets save() and the allWritten handler tell whether a failure message is still
    // the one shown.
    ++m_scanStatusRevision;
}

void LibraryController::setScanningFolder(bool scanning)
{
    m_isScanningFolder = scanning;
    refreshViews();
}

void LibraryController::setLastBackupURL(const std::optional<QString>& path)
{
    m_lastBackupURL = path;
    refreshViews();
}

void LibraryController::setWriterModeActive(bool active)
{
    if (active == m_isWriterModeActive)
        return;
    m_isWriterModeActive = active;
    emit writerModeChanged(active);
    refreshViews();
}

void LibraryController::setShowImportReview(bool shown)
{
    // Closing the review re-reads everything an import may have changed: the undo record, the
    // report, the rows and the trash count. Each flag refresh calls refreshViews as well. Opening
    // only refreshes.
    if (!shown) {
        refreshImportUndoFlag();
        refreshImportReportFlag();
        reloadRows();
        refreshTrashCount();
    }
    refreshViews();
}

// --- The list -------------------------------------------------------------------------

void LibraryController::reloadRows()
{
    // The archive and the trash count in one pass, and none while nothing changed.
    const ManagedObjectContext::ArchiveView& archiveView = m_context.archiveView();
    // The trash count comes from the same archive view as the poems, so both match.
    m_trashCount = archiveView.trashCount;
    const QList<Poem*> active = archiveView.archive;

    m_index->update(active);
    const PoemSearchIndex::Counts& archive = m_index->archiveCounts();
    m_activePoemCount = archive.active;
    m_missingTextCount = archive.missingText;
    m_publishedCount = archive.published;
    m_podcastCount = archive.podcast;

    // The stored list takes the poems' categories it lacks, and the filters are made again, only
    // when the poems' categories or the stored list changed since: a title typed letter by
    // letter leaves both as they were.
    const std::vector<PoemSearchIndex::CategoryCount>& categoryCounts = m_index->categoryCounts();
    // The filters are rebuilt on the first reload, or when the category counts or the stored list
    // differ from those last used. A title edit that changes no category skips this step.
    if (!m_filtersKnown || categoryCounts != m_filterCounts || AppPreferences::storedPoemCategories() != m_filterStoredList) {
        storeCategoriesOf(categoryCounts);
        m_categoryFilters = categoryFiltersOf(categoryCounts, AppPreferences::poemCategories());
        m_filterCounts = categoryCounts;
        m_filterStoredList = AppPreferences::storedPoemCategories();
        m_filtersKnown = true;
    }
    // A selected category that no filter matches any more is dropped, and the list falls back to
    // all categories.
    if (m_selectedCategory) {
        const bool stillThere = std::any_of(m_categoryFilters.cbegin(), m_categoryFilters.cend(), [&](const CategoryFilter& f) {
            return sameCategoryName(f.name, *m_selectedCategory);
        });
        if (!stillThere)
            m_selectedCategory.reset();
    }

    const PoemSearchIndex::Filter filter =
        PoemSearchIndex::makeFilter(m_searchText, m_searchMode, m_selectedCategory, m_sidebarScope);
    // With a category chosen, the sidebar's scoped counts cover only that category's key;
    // otherwise they equal the archive's.
    const PoemSearchIndex::Counts scoped = filter.comparableCategory ? m_index->countsIn(*filter.comparableCategory) : archive;
    m_scopedActivePoemCount = scoped.active;
    m_scopedMissingTextCount = scoped.missingText;
    m_scopedPublishedCount = scoped.published;
    m_scopedPodcastCount = scoped.podcast;

    // At start the newest-change order may stand in for one still being prepared.
    PoemSortMode order = m_sortMode;
    // Only the reload right after loadInitialState may substitute the order. For example, with
    // title order not ready, the rows show by newest change, provisional is true, and a 20 ms
    // timer is started to retry.
    if (m_allowsProvisionalOrder && !m_index->orderIsReady(m_sortMode))
        order = PoemSortMode::updated;
    m_allowsProvisionalOrder = false;
    const bool provisional = order != m_sortMode;
    // The timer starts only as the provisional state begins, so no second one is queued beside a
    // pending one.
    if (provisional && !m_showsProvisionalOrder)
        QTimer::singleShot(20, this, &LibraryController::finishProvisionalOrder);
    m_showsProvisionalOrder = provisional;
    const QList<Entry*> shown = m_index->filterAndOrder(filter, order);

    PoemSearchIndex::RowTexts texts;
    texts.unknownDate = L10n::localized(QStringLiteral("unbekannt"));
    texts.noText = L10n::localized(QStringLiteral("Noch kein Gedichttext hinterlegt."));
    // The four texts are ordered by (published, podcast) as two bits: draft, podcast, published,
    // both.
    texts.statusTexts[0] = poemStatusText(false, false);
    texts.statusTexts[1] = poemStatusText(false, true);
    texts.statusTexts[2] = poemStatusText(true, false);
    texts.statusTexts[3] = poemStatusText(true, true);
    texts.dateFormatter = m_dateFormatter.get();
    m_index->setRowTexts(texts);
    m_rows = PoemRowList(m_index.get(), shown);
    // The revision rises on every reload, whether or not the rows differ.
    ++m_rowsRevision;
    refreshViews();
}

void LibraryController::showChangedRows()
{
    // Only rows of the current list whose poems changed are reported, and nothing is emitted when
    // none did.
    const QList<int> changed = m_index->takeChangedRows(m_rows.entries());
    if (!changed.isEmpty())
        emit rowsChanged(changed);
}

void LibraryController::refreshTrashCount()
{
    m_trashCount = m_context.archiveView().trashCount;
}

QList<Poem*> LibraryController::fetchAllPoems(bool includeDeleted) const
{
    FetchRequest request = Poem::fetchRequest();
    // Without includeDeleted the archive predicate drops trashed poems; the newest change comes
    // first either way.
    if (!includeDeleted)
        request.predicate = PoemPredicates::inArchive();
    request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
    return m_context.fetch(request);
}

QString LibraryController::poemExcerpt(const std::optional<QString>& text)
{
    const QString excerpt = PoemExcerpt::make(text.value_or(QString()));
    // An empty excerpt gets the same wording as the rows' noText.
    return excerpt.isEmpty() ? L10n::localized(QStringLiteral("Noch kein Gedichttext hinterlegt.")) : excerpt;
}

QString LibraryController::poemStatusText(const Poem& poem)
{
    return poemStatusText(poem.isPublished(), poem.inPodcast());
}

QString LibraryController::poemStatusText(bool isPublished, bool inPodcast)
{
    if (isPublished && inPodcast)
        return L10n::localized(QStringLiteral("Veröffentlicht")) + QStringLiteral(" · ")
            + L10n::localized(QStringLiteral("Podcast"));
    if (isPublished)
        return L10n::localized(QStringLiteral("Veröffentlicht"));
    if (inPodcast)
        return QStringLiteral("Podcast");
    return L10n::localized(QStringLiteral("Entwurf"));
}

QString LibraryController::listIdentity() const
{
    // The choices are joined with '|', no category gives "*", and the search text is lowercased,
    // so "Herbst" and "herbst" give the same identity.
    return LibraryChoice::rawValue(m_searchMode) + QLatin1Char('|') + LibraryChoice::rawValue(m_sidebarScope) + QLatin1Char('|')
        + m_selectedCategory.value_or(QStringLiteral("*")) + QLatin1Char('|') + m_searchText.toLower() + QLatin1Char('|')
        + LibraryChoice::rawValue(m_sortMode);
}

bool LibraryController::showsResultSummary() const
{
    // A summary is shown when any search, scope or category narrows the list.
    return !m_searchText.trimmed().isEmpty() || m_sidebarScope != SidebarScope::archive || m_selectedCategory.has_value();
}

QString LibraryController::resultSummaryText() const
{
    const int n = int(m_rows.size());
    const bool one = n == 1;
    const auto pick = [one](const char* plural, const char* singular) {
        return L10n::localized(QString::fromUtf8(one ? singular : plural));
    };
    if (!m_searchText.trimmed().isEmpty()) {
        // For example, 1 hit among 5 archive poems picks the singular key, chooses its form by the
        // count 5 and fills in 1 and 5. With no archive poems, the plain "found" form is used.
        if (m_activePoemCount > 0) {
            // German takes the noun's number from the hits ("1 von 5 Gedicht"), English from the
            // whole ("1 of 5 poems", "0 of 1 poem").
            const char* key = one ? "%d von %d Gedicht gefunden" : "%d von %d Gedichte gefunden";
            return L10n::format(L10n::localizedCount(QString::fromUtf8(key), m_activePoemCount), n, m_activePoemCount);
        }
        return L10n::format(pick("%d Gedichte gefunden", "%d Gedicht gefunden"), n);
    }
    if (m_selectedCategory)
        return L10n::format(pick("%d Gedichte in %@", "%d Gedicht in %@"), n, displayCategoryName(*m_selectedCategory));
    switch (m_sidebarScope) {
    case SidebarScope::missingText:
        return L10n::format(pick("%d Gedichte ohne Text", "%d Gedicht ohne Text"), n);
    case SidebarScope::published:
        return L10n::format(pick("%d veröffentlichte Gedichte", "%d veröffentlichte Gedicht"), n);
    case SidebarScope::podcast:
        return L10n::format(pick("%d Podcast-Gedichte", "%d Podcast-Gedicht"), n);
    // The whole archive without search or category has no summary, as showsResultSummary also
    // says.
    case SidebarScope::archive:
        break;
    }
    return QString();
}

QList<SortDescriptor> LibraryController::sortDescriptors(PoemSortMode mode)
{
    switch (mode) {
    case PoemSortMode::updated:
    // The missing-text mode sorts like newest change.
    case PoemSortMode::missingText:
        return {SortDescriptor(QStringLiteral("updatedAt"), false)};
    case PoemSortMode::title:
        return {SortDescriptor(QStringLiteral("titleNormalized"), true)};
    case PoemSortMode::category:
        return {SortDescriptor(QStringLiteral("category"), true), SortDescriptor(QStringLiteral("titleNormalized"), true)};
    case PoemSortMode::date:
        return {SortDescriptor(QStringLiteral("date"), false)};
    }
    return {};
}

QList<Poem*> LibraryController::sortedPoems(const QList<Poem*>& poems)
{
    // The index's own order for the current mode is used here, not sortDescriptors.
    QList<Entry*> entries = m_index->entries(poems);
    m_index->reSort(entries, m_sortMode);
    QList<Poem*> result;
    result.reserve(entries.size());
    for (const Entry* entry : entries)
        result.append(entry->poem);
    return result;
}

// --- Poem actions ---------------------------------------------------------------------

bool LibraryController::save()
{
    try {
        m_context.save();
        return true;
    } catch (const quill::Error& error) {
        // The failure message is shown at once, and its revision is kept so the allWritten handler
        // can clear it once everything is written.
        setScanStatus(L10n::localizedFormat(QStringLiteral("Speichern fehlgeschlagen: %@"), error.description()));
        m_saveFailureRevision = m_scanStatusRevision;
        return false;
    }
}

void LibraryController::addPoem()
{
    // Date, creation and change times share one instant, and the title starts empty. A failed save
    // still selects the new poem.
    const QDateTime now = quill::Clock::nowUtc();
    Poem* poem = m_context.insertNewPoem();
    poem->setId(QUuid::createUuid());
    poem->setTitle(QString());
    poem->setTitleNormalized(QString());
    poem->setDate(now);
    poem->setCreatedAt(now);
    poem->setUpdatedAt(now);
    poem->setDeletedAt(std::nullopt);
    poem->setIsPublished(false);
    poem->setInPodcast(false);
    save();
    m_selectedPoemObjectID = poem->objectID();
    // The flag is set directly, without the refresh of setWriterModeActive, because reloadRows
    // refreshes right after.
    if (m_opensNewPoemsInWriterMode && !m_isWriterModeActive) {
        m_isWriterModeActive = true;
        emit writerModeChanged(true);
    }
    reloadRows();
}

void LibraryController::duplicatePoem(Poem& source)
{
    // The text as typed is the one copied.
    source.finishTextWrites();
    std::optional<QByteArray> richText;
    // If the rich text cannot be read, the error goes to the status line and no copy is inserted.
    try {
        richText = source.richTextData();
    } catch (const quill::Error& error) {
        setScanStatus(error.description());
        return;
    }
    const QDateTime now = quill::Clock::nowUtc();
    // For example, "Herbst" becomes "Herbst Kopie", and an untitled poem takes the localized
    // "Gedicht" as its base.
    QString base = source.title().value_or(QString()).trimmed();
    if (base.isEmpty())
        base = L10n::localized(QStringLiteral("Gedicht"));
    const QString title = L10n::localizedFormat(QStringLiteral("%@ Kopie"), base);

    Poem* copy = m_context.insertNewPoem();
    copy->setId(QUuid::createUuid());
    // The copy carries no external ID of its own.
    copy->setExternalId(std::nullopt);
    copy->setTitle(title);
    copy->setTitleNormalized(normalizeTitle(title));
    copy->setCategory(source.category());
    copy->setDate(source.date());
    copy->setText(source.text());
    copy->setRichTextData(richText);
    copy->setIsPublished(source.isPublished());
    copy->setInPodcast(source.inPodcast());
    copy->setCreatedAt(now);
    copy->setUpdatedAt(now);
    copy->setDeletedAt(std::nullopt);
    const bool saved = save();
    // The rows are reloaded before the copy is selected, and the success status is written only
    // after a save that worked; the single refreshViews then shows both.
    reloadRows();
    m_selectedPoemObjectID = copy->objectID();
    if (saved)
        writeScanStatus(L10n::localizedFormat(QStringLiteral("Gedicht dupliziert: %@"), title));
    refreshViews();
}

void LibraryController::moveToTrash(Poem& poem)
{
    const QDateTime now = quill::Clock::nowUtc();
    // Setting deletedAt is what moves the poem out of the archive and into the trash.
    poem.setDeletedAt(now);
    poem.setUpdatedAt(now);
    const bool saved = save();
    m_selectedPoemObjectID.reset();
    reloadRows();
    refreshTrashCount();
    if (saved) {
        // A poem with no title is named "(ohne Titel)" in the message.
        const std::optional<QString> title = poem.title();
        writeScanStatus(L10n::localizedFormat(QStringLiteral("Gedicht in den Papierkorb verschoben: %@"),
                                              title ? *title : L10n::localized(QStringLiteral("(ohne Titel)"))));
    }
    refreshViews();
}

Poem* LibraryController::loadRowPoem(const ObjectID& objectID)
{
    try {
        // On failure the status says so and callers get null, so the row actions do nothing.
        return m_context.existingObject(objectID);
    } catch (const quill::Error&) {
        setScanStatus(L10n::localized(QStringLiteral("Gedicht konnte nicht geladen werden.")));
        return nullptr;
    }
}

void LibraryController::duplicateRowPoem(const ObjectID& objectID)
{
    if (Poem* poem = loadRowPoem(objectID))
        duplicatePoem(*poem);
}

void LibraryController::trashRowPoem(const ObjectID& objectID)
{
    if (Poem* poem = loadRowPoem(objectID))
        moveToTrash(*poem);
}

// --- Start-up -------------------------------------------------------------------------

void LibraryController::loadInitialState()
{
    // Allows the provisional order for the first reload only; reloadRows resets the flag.
    m_allowsProvisionalOrder = true;
    reloadRows();
    // Copies of the undo record that a program ended mid-write left behind, the record of an
    // import ended before its first save, and the mark of an undo ended before its save.
    ImportUndoStore::removeLeftovers();
    ImportUndoStore::settleInterruptedImport(m_context);
    ImportUndoStore::settleInterruptedUndo(m_context);
    // The import flags are read only after the interrupted import and undo are settled.
    refreshImportUndoFlag();
    refreshImportReportFlag();
    refreshTrashCount();
    refreshViews();
}

void LibraryController::finishProvisionalOrder()
{
    if (!m_showsProvisionalOrder)
        return; // a reload since has shown the chosen order
    // The index is polled every 20 ms until the chosen order is ready; the reload then shows it,
    // since the flag no longer allows a substitute.
    if (!m_index->orderIsReady(m_sortMode)) {
        QTimer::singleShot(20, this, &LibraryController::finishProvisionalOrder);
        return;
    }
    reloadRows();
}

void LibraryController::refreshImportUndoFlag()
{
    m_hasPendingTextImportUndo = ImportUndoStore::hasRecord();
    refreshViews();
}

void LibraryController::refreshImportReportFlag()
{
    m_hasImportReport = ImportReportStore::hasReport();
    refreshViews();
}

QString LibraryController::textHighlightQuery() const
{
    const QString query = m_searchText.trimmed();
    if (query.isEmpty())
        return QString();
    // Only text and all modes highlight the query in the pane; a title-only search highlights
    // nothing.
    return m_searchMode == SearchMode::text || m_searchMode == SearchMode::all ? query : QString();
}

void LibraryController::restoreDidFinish()
{
    // After a restore the selection is dropped and the list is read again from the restored
    // archive.
    m_selectedPoemObjectID.reset();
    reloadRows();
}
