#pragma once

#include "app/L10n.h"
#include "app/ObjectID.h"
#include "app/SortDescriptor.h"
#include "backup_export/BackupExporter.h"
#include "editor/PoemDetailPane.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class BackupActions;
class ManagedObjectContext;
class Poem;
class PoemSearchIndex;
class MediumDateFormatter;
class LibrarySidebar;
class LibraryListColumn;
class WindowFrameOverlay;
class DetailColumn;
class TrashView;
class QAction;
class QToolBar;
class QVariantAnimation;
struct ImportReport;
class StatisticsReport;
class DuplicateCheckReport;

// The library window: lists, searches, sorts and filters the archive, creates, duplicates
// and trashes poems, and shows the outcome of its actions in one status line. Its state is
// rebuilt as a whole by reloadRows() after every change of a choice and after every
// operation that changes poems; drawing never touches the store.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    // The list's sort order; the raw value (German label) is what the settings store.
    enum class PoemSortMode { updated, title, category, date, missingText };
    // Which fields the search text is matched against.
    enum class SearchMode { title, text, category, all };
    // Which part of the archive the list shows.
    enum class SidebarScope { archive, missingText, published, podcast };

    template <typename Choice>
    static QList<Choice> allCases();
    static QString rawValue(PoemSortMode mode);
    static QString rawValue(SearchMode mode);
    static QString rawValue(SidebarScope scope);
    // Exact, case-sensitive match of a raw value; any other string gives nothing.
    template <typename Choice>
    static std::optional<Choice> fromRawValue(const QString& raw)
    {
        for (const Choice choice : allCases<Choice>()) {
            if (rawValue(choice) == raw)
                return choice;
        }
        return std::nullopt;
    }
    // The raw value as shown: looked up.
    template <typename Choice>
    static QString title(Choice choice);

    // One row of the poem list, a value snapshot of a poem.
    struct PoemRow {
        QString id;        // the object ID's URI
        ObjectID objectID;
        QString title;     // line feeds as blanks, trimmed
        QString dateText;  // the date, or "unbekannt"
        QString category;  // trimmed
        QString excerpt;
        QString statusText;
        bool hasText = false;
        bool isPublished = false;
        bool inPodcast = false;

        friend bool operator==(const PoemRow&, const PoemRow&) = default;
    };

    // A category of the sidebar with its number of poems; the empty name stands for the
    // poems without category.
    struct CategoryFilter {
        QString name;
        int count = 0;

        QString displayName() const;
        friend bool operator==(const CategoryFilter&, const CategoryFilter&) = default;
    };

    explicit ContentView(ManagedObjectContext& context, QWidget* parent = nullptr);
    ~ContentView() override;

    // --- State -------------------------------------------------------------------------
    ManagedObjectContext& context() const { return m_context; }
    const QList<PoemRow>& rows() const { return m_rows; }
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
    bool isImageImport() const { return m_isImageImport; }
    const std::optional<QString>& scanStatus() const { return m_scanStatus; }
    bool showImportReview() const { return m_showImportReview; }
    const QByteArray& importFolderBookmark() const { return m_importFolderBookmark; }
    int scannedFilesCount() const { return m_scannedFilesCount; }
    bool hasPendingTextImportUndo() const { return m_hasPendingTextImportUndo; }
    bool hasImportReport() const { return m_hasImportReport; }
    bool showTrash() const { return m_showTrash; }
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
    void setScanStatus(const std::optional<QString>& status);
    // A folder scan starts or ends (the tools are disabled meanwhile).
    void setScanningFolder(bool scanning);
    // The archive file last written, which the status section offers to show.
    void setLastBackupURL(const std::optional<QString>& path);
    void setWriterModeActive(bool active);
    // The import review opens (true) or closes (false); closing re-reads the import-undo
    // record and the import report, reloads and refreshes the trash count.
    void setShowImportReview(bool shown);

    // --- The list -----------------------------------------------------------------------
    void reloadRows();
    void refreshTrashCount();
    // Every poem not in the trash (or every poem), newest change first; empty on failure.
    QList<Poem*> fetchAllPoems(bool includeDeleted) const;
    static bool hasUsableText(const Poem& poem);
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

    // Category filters of the given poems (those not in the trash); merges their categories
    // into the stored list "poemCategories".
    QList<CategoryFilter> makeCategoryFilters(const QList<Poem*>& poems);
    static QList<SortDescriptor> sortDescriptors(PoemSortMode mode);
    // The in-memory re-sort of the current sort order (category and missing-text orders).
    QList<Poem*> sortedPoems(const QList<Poem*>& poems);

    // --- Poem actions -----------------------------------------------------------------
    void addPoem();
    void duplicatePoem(Poem& poem);
    void moveToTrash(Poem& poem);
    // Saves the view context; a failure shows "Speichern fehlgeschlagen: %@" in the status
    // line and leaves the changes pending. True when the save succeeded.
    bool save();
    // The list card's context menu: loads the row's poem, then duplicates or trashes it; a
    // poem that cannot be loaded gives "Gedicht konnte nicht geladen werden.".
    void duplicateRowPoem(const ObjectID& objectID);
    void trashRowPoem(const ObjectID& objectID);

    // --- Detail column ------------------------------------------------------------------
    // How the detail column makes the pane of the selected poem, and whether that pane has a
    // writer mode (a new poem then opens in it). The plain read-only pane has none.
    void setDetailPaneFactory(PoemDetailPane::Factory factory, bool supportsWriterMode);
    bool detailPaneSupportsWriterMode() const { return m_detailPaneSupportsWriterMode; }
    // The search text the pane marks in the poem text: the trimmed search text in the modes
    // "Text" and "Alles", else nothing.
    QString textHighlightQuery() const;

    // --- Tools ----------------------------------------------------------------------------
    // The tool panel's actions (backup, reader package and restore: below). The folder scans,
    // the import report, undo of the last import, duplicate check and statistics are not
    // connected to their operations yet: their tiles do nothing for now.
    //
    // CSV import: the panel, then importCSV() with the chosen file (the folder that holds it
    // is remembered). importCSV() writes a "pre-csv-import" safety backup of every poem first
    // and imports nothing when that fails; otherwise it imports, reports in the status line
    // and reloads the list.
    void openCSVPanel();
    void importCSV(const QString& path);
    void openFolderScanPanel(bool imagesOnly);
    void openImportReport();
    void undoLastTextImport();
    void runDuplicateCheck();
    void showStatistics();
    // Opens (true) or closes the trash window.
    void setShowTrash(bool shown);
    TrashView* trashView() const;

    // --- Start-up -----------------------------------------------------------------------
    // Runs once when the window first comes on screen.
    void runStartupSequence();
    // Re-reads whether a non-empty import-undo record and a readable import report exist.
    void refreshImportUndoFlag();
    void refreshImportReportFlag();
    void runDailyAutomaticBackupIfNeeded();

    // --- Backup, restore and reader package ---------------------------------------------
    // The tool panel's actions: a panel, then the action with the chosen file.
    void openBackupSavePanel();
    void openBackupRestorePanel();
    void openReaderPackageSavePanel();
    static QString defaultBackupFileName();
    static QString defaultReaderPackageFileName();
    static QString automaticBackupDayString();
    void exportBackup(const QString& path);
    // Compares the backup with the archive and opens the restore sheet for it.
    void previewBackupRestore(const QString& path);
    // The restore sheet's choice; on success the sheet closes and the selection is cleared.
    void restoreBackup(const BackupExporter::Preview& preview, BackupExporter::RestoreMode mode);
    void exportReaderPackage(const QString& path);
    // Set while the restore sheet is shown.
    const std::optional<BackupExporter::Preview>& restorePreview() const;
    BackupActions& backupActions() const { return *m_backupActions; }

    // Layout of the shell in the current mode (the target of a running animation).
    static constexpr int sidebarWidth = 176;
    static constexpr int listColumnMinimumWidth = 290;
    static constexpr int listColumnIdealWidth = 340;
    static constexpr int listColumnMaximumWidth = 390;
    static constexpr int detailColumnMinimumWidth = 420;
    static constexpr int writerDetailColumnMinimumWidth = 760;

    QToolBar* mainToolBar() const { return m_toolBar; }
    LibrarySidebar* sidebar() const { return m_sidebar; }
    LibraryListColumn* listColumn() const { return m_listColumn; }
    DetailColumn* detailColumn() const { return m_detailColumn; }

signals:
    // The state changed; the columns redraw from it.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void buildShell();
    void applyWriterModeLayout(bool animated);
    void persistSearchMode();
    void persistSortMode();
    void refreshViews();

    Poem* loadRowPoem(const ObjectID& objectID);

    ManagedObjectContext& m_context;
    std::unique_ptr<PoemSearchIndex> m_index;
    std::unique_ptr<MediumDateFormatter> m_dateFormatter;
    quint64 m_rowsRevision = 0;

    QList<PoemRow> m_rows;
    QList<CategoryFilter> m_categoryFilters;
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
    SearchMode m_searchMode = SearchMode::title;
    SidebarScope m_sidebarScope = SidebarScope::archive;
    PoemSortMode m_sortMode = PoemSortMode::updated;
    bool m_isScanningFolder = false;
    bool m_isImageImport = false;
    std::optional<QString> m_scanStatus;
    bool m_showImportReview = false;
    QByteArray m_importFolderBookmark;
    int m_scannedFilesCount = 0;
    bool m_hasPendingTextImportUndo = false;
    bool m_hasImportReport = false;
    // Sheets whose content other parts of the program build: shown while set.
    std::shared_ptr<const ImportReport> m_importReport;
    std::shared_ptr<const DuplicateCheckReport> m_duplicateCheckReport;
    std::shared_ptr<const StatisticsReport> m_statisticsReport;
    bool m_showTrash = false;
    std::optional<QString> m_lastBackupURL;
    std::unique_ptr<BackupActions> m_backupActions;

    bool m_detailPaneSupportsWriterMode = false;
    bool m_appeared = false;

    QToolBar* m_toolBar = nullptr;
    QAction* m_newPoemAction = nullptr;
    QWidget* m_brandAction = nullptr;
    LibrarySidebar* m_sidebar = nullptr;
    LibraryListColumn* m_listColumn = nullptr;
    DetailColumn* m_detailColumn = nullptr;
    QPointer<TrashView> m_trashView;
    WindowFrameOverlay* m_frameOverlay = nullptr;
    QVariantAnimation* m_writerModeAnimation = nullptr;
};

template <>
QList<ContentView::PoemSortMode> ContentView::allCases<ContentView::PoemSortMode>();
template <>
QList<ContentView::SearchMode> ContentView::allCases<ContentView::SearchMode>();
template <>
QList<ContentView::SidebarScope> ContentView::allCases<ContentView::SidebarScope>();

template <typename Choice>
QString ContentView::title(Choice choice)
{
    return L10n::localized(rawValue(choice));
}
