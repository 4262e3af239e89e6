#pragma once

#include "app/ObjectID.h"
#include "app/SortDescriptor.h"
#include "library/LibraryTypes.h"
#include "library/PoemSearchIndex.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace UserDefaults {
class WriteCheck;
}

class ManagedObjectContext;
class MediumDateFormatter;
class Poem;

// The library window without its widgets: the list state (scope, category filter, search text
// and mode, sort order, selection, status line), the fetches behind the list and the actions
// on poems. Its state is rebuilt as a whole by reloadRows() after every change of a choice and
// after every operation that changes poems, and every change is announced by stateChanged();
// the columns redraw from it and never touch the store to draw. A poem of the list that changes
// without a reload (its typed text written, say) has its card redrawn in place by
// rowsChanged(). Main thread only.
class LibraryController : public QObject {
    Q_OBJECT

public:
    explicit LibraryController(ManagedObjectContext& context, QObject* parent = nullptr);
    ~LibraryController() override;

    // --- State -------------------------------------------------------------------------
    ManagedObjectContext& context() const { return m_context; }
    // The rows of the last reload; each is made when first read.
    const PoemRowList& rows() const { return m_rows; }
    const QList<CategoryFilter>& categoryFilters() const { return m_categoryFilters; }
    const QString& searchText() const { return m_searchText; }
    const std::optional<QString>& selectedCategory() const { return m_selectedCategory; }
    const std::optional<ObjectID>& selectedPoemObjectID() const { return m_selectedPoemObjectID; }
    int activePoemCount() const { return m_activePoemCount; }
    int missingTextCount() const { return m_missingTextCount; }
    int publishedCount() const { return m_publishedCount; }
    int podcastCount() const { return m_podcastCount; }
    int scopedActivePoemCount() const { return m_scopedActivePoemCount; }
    int scopedMissingTextCount() const { return m_scopedMissingTextCount; }
    int scopedPublishedCount() const { return m_scopedPublishedCount; }
    int scopedPodcastCount() const { return m_scopedPodcastCount; }
    int trashCount() const { return m_trashCount; }
    bool isWriterModeActive() const { return m_isWriterModeActive; }
    SearchMode searchMode() const { return m_searchMode; }
    SidebarScope sidebarScope() const { return m_sidebarScope; }
    PoemSortMode sortMode() const { return m_sortMode; }
    bool isScanningFolder() const { return m_isScanningFolder; }
    // The tool tiles are all disabled while a folder scan runs.
    bool toolsEnabled() const { return !m_isScanningFolder; }
    const std::optional<QString>& scanStatus() const { return m_scanStatus; }
    // Grows by one with every status line written: a result that arrives late can tell
    // whether a newer one has been shown since it began.
    quint64 scanStatusRevision() const { return m_scanStatusRevision; }
    bool hasPendingTextImportUndo() const { return m_hasPendingTextImportUndo; }
    bool hasImportReport() const { return m_hasImportReport; }
    const std::optional<QString>& lastBackupURL() const { return m_lastBackupURL; }
    // Grows by one with every reload that replaced the rows.
    quint64 rowsRevision() const { return m_rowsRevision; }

    // --- Choices, as the window's controls make them ----------------------------------
    // Every change of the search text clears the selection and reloads.
    void setSearchText(const QString& text);
    // Stores the choice, clears the selection and reloads (only when it changes).
    void setSearchMode(SearchMode mode);
    void setSortMode(PoemSortMode mode);
    // A scope or category click: clears the selection and reloads, also for the chosen one.
    void selectScope(SidebarScope scope);
    void selectCategory(const std::optional<QString>& category);
    // A click on a list card.
    void selectPoem(const ObjectID& objectID);
    // The detail pane's "Liste": nothing selected.
    void clearSelection();
    // Replaces the whole status line (nothing: the line is hidden).
    void setScanStatus(const std::optional<QString>& status);
    // A folder scan starts or ends (the tools are disabled meanwhile).
    void setScanningFolder(bool scanning);
    // The archive file last written, which the status section offers to show.
    void setLastBackupURL(const std::optional<QString>& path);
    // Announced through writerModeChanged() before the state is redrawn.
    void setWriterModeActive(bool active);
    // Whether a new poem opens in writer mode (the detail pane has one).
    void setOpensNewPoemsInWriterMode(bool opens) { m_opensNewPoemsInWriterMode = opens; }
    // The import review has opened (true) or closed (false); closing re-reads the import-undo
    // record and the import report, reloads and refreshes the trash count.
    void setShowImportReview(bool shown);

    // --- The list -----------------------------------------------------------------------
    void reloadRows();
    void refreshTrashCount();
    // Every poem not in the trash (or every poem), newest change first. Throws quill::Error
    // when the store cannot be read: an unreadable archive is never an empty one.
    QList<Poem*> fetchAllPoems(bool includeDeleted) const;
    static QString poemExcerpt(const std::optional<QString>& text);
    static QString poemStatusText(const Poem& poem);
    static QString poemStatusText(bool isPublished, bool inPodcast);
    QString listIdentity() const;
    bool showsResultSummary() const;
    QString resultSummaryText() const;
    static QString displayCategoryName(const QString& name);
    // Plain string equality of category names: the same characters, canonically equivalent
    // forms counting as equal; case and diacritics count, nothing is trimmed.
    static bool sameCategoryName(const QString& a, const QString& b);

    static QList<SortDescriptor> sortDescriptors(PoemSortMode mode);
    // The in-memory re-sort of the current sort order (category and missing-text orders).
    QList<Poem*> sortedPoems(const QList<Poem*>& poems);
    // The search text the detail pane marks in the poem text: the trimmed search text in the
    // modes "Text" and "Alles", else nothing.
    QString textHighlightQuery() const;

    // --- Poem actions -----------------------------------------------------------------
    void addPoem();
    void duplicatePoem(Poem& poem);
    void moveToTrash(Poem& poem);
    // Saves the view context; a failure shows "Speichern fehlgeschlagen: %@" in the status
    // line and leaves the changes pending, saved again until stored; the message goes then.
    // True when the save succeeded.
    bool save();
    // The list card's context menu: loads the row's poem, then duplicates or trashes it; a
    // poem that cannot be loaded gives "Gedicht konnte nicht geladen werden.".
    void duplicateRowPoem(const ObjectID& objectID);
    void trashRowPoem(const ObjectID& objectID);
    // After a restore replaced poems: nothing selected, the list reloaded.
    void restoreDidFinish();

    // --- Start-up -----------------------------------------------------------------------
    // The first load when the window comes on screen: rows, import flags, trash count. While
    // the chosen order is still being prepared on worker threads, the rows come newest change
    // first and are reloaded in the chosen order as soon as it is ready.
    void loadInitialState();
    // Whether the rows show the newest-change order in place of the chosen one until it is
    // ready (only after loadInitialState()).
    bool showsProvisionalOrder() const { return m_showsProvisionalOrder; }
    // Re-reads whether a non-empty import-undo record and a readable import report exist.
    void refreshImportUndoFlag();
    void refreshImportReportFlag();

signals:
    // The state changed; the columns redraw from it.
    void stateChanged();
    // The poems of these rows (places in rows(), ascending) changed since the rows were made:
    // the list redraws their cards, the rows staying as they are.
    void rowsChanged(const QList<int>& rows);
    // Writer mode was switched on or off (the window lays itself out for it).
    void writerModeChanged(bool active);
    // A text import of the shown poem ended with the status it showed.
    void textImportEnded(const QString& status);

private:
    void persistSearchMode();
    void persistSortMode();
    void reportWrite(const UserDefaults::WriteCheck& check);
    void refreshViews() { emit stateChanged(); }
    void showChangedRows();
    Poem* loadRowPoem(const ObjectID& objectID);
    void finishProvisionalOrder();
    void writeScanStatus(const std::optional<QString>& status);

    ManagedObjectContext& m_context;
    std::unique_ptr<PoemSearchIndex> m_index;
    std::unique_ptr<MediumDateFormatter> m_dateFormatter;
    quint64 m_rowsRevision = 0;
    bool m_allowsProvisionalOrder = false;
    bool m_showsProvisionalOrder = false;

    PoemRowList m_rows;
    QList<CategoryFilter> m_categoryFilters;
    // What the filters were made from: the poems' category counts and the stored list after
    // the filters wrote it.
    std::vector<PoemSearchIndex::CategoryCount> m_filterCounts;
    QStringList m_filterStoredList;
    bool m_filtersKnown = false;
    QString m_searchText;
    std::optional<QString> m_selectedCategory;
    std::optional<ObjectID> m_selectedPoemObjectID;
    int m_activePoemCount = 0;
    int m_missingTextCount = 0;
    int m_publishedCount = 0;
    int m_podcastCount = 0;
    int m_scopedActivePoemCount = 0;
    int m_scopedMissingTextCount = 0;
    int m_scopedPublishedCount = 0;
    int m_scopedPodcastCount = 0;
    int m_trashCount = 0;
    bool m_isWriterModeActive = false;
    bool m_opensNewPoemsInWriterMode = false;
    SearchMode m_searchMode = SearchMode::title;
    SidebarScope m_sidebarScope = SidebarScope::archive;
    PoemSortMode m_sortMode = PoemSortMode::updated;
    bool m_isScanningFolder = false;
    std::optional<QString> m_scanStatus;
    quint64 m_scanStatusRevision = 0;
    // The status line's revision that shows a failed save, while it waits to be written.
    std::optional<quint64> m_saveFailureRevision;
    bool m_hasPendingTextImportUndo = false;
    bool m_hasImportReport = false;
    std::optional<QString> m_lastBackupURL;
};
