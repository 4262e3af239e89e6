#pragma once

#include "import/ImportProposal.h"
#include "import/ImportReport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ImageImportRun;
class TextImportRun;
class ImportReportView;
class ImportReviewState;
class ImportReviewView;
class ManagedObjectContext;
class Poem;
class QWidget;

// The library window's import actions: the folder scans for texts and pictures (in the
// background, with their status texts), the import review they open, the picture import run,
// the import report window and the undo of the last import. The window supplies its poems and
// state through narrow hooks; nothing here knows the window. Main thread only; no action
// shows an alert.
class ImportReviewActions : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Every poem (includeDeleted) or every poem outside the trash, newest change first.
        std::function<QList<Poem*>(bool includeDeleted)> fetchAllPoems;
        // Replaces the whole status line.
        std::function<void(const QString& status)> setScanStatus;
        // A folder scan starts (true) or ends (false); the tools are disabled meanwhile.
        std::function<void(bool scanning)> setScanningFolder;
        // The import review has opened (true) or closed (false), each told once; on closing the
        // window re-reads the undo record and the report, reloads and refreshes the trash count.
        std::function<void(bool shown)> setShowImportReview;
        // Re-read whether a non-empty undo record and a readable report are stored.
        std::function<void()> refreshImportUndoFlag;
        std::function<void()> refreshImportReportFlag;
        std::function<void()> reloadRows;
    };

    ImportReviewActions(QWidget* window, ManagedObjectContext& context, Hooks hooks, QObject* parent = nullptr);
    ~ImportReviewActions() override;

    // The tool panel's scan tiles: the folder panel, then the scan of the chosen folder.
    void openFolderScanPanel(bool imagesOnly);
    // Collects the folder's files, maps and matches them in the background and opens the
    // review with the proposals.
    void startFolderScan(const QString& folder, bool imagesOnly);
    bool isScanningFolder() const { return m_isScanningFolder; }
    bool isImageImport() const { return m_isImageImport; }
    const QList<ImportProposal>& proposals() const { return m_proposals; }
    int scannedFilesCount() const { return m_scannedFilesCount; }

    // The relative path of a collected file: the path below the folder's canonical path, or
    // the file name when it lies elsewhere.
    static QString relativePath(const QString& canonicalFolder, const QString& filePath);

    // The review sheet while it is shown.
    ImportReviewView* reviewSheet() const;
    // The picture import of the review's start button.
    void runImageImport(ImportReviewState& review);
    bool isImporting() const { return !m_imageRun.isNull() || !m_textRun.isNull(); }

    // The report tile: opens the report window for the stored report.
    void openImportReport();
    const std::optional<ImportReport>& importReport() const { return m_importReport; }
    ImportReportView* reportSheet() const;
    void closeImportReport();

    // The undo tile: writes the previous texts of the last import back into the poems.
    void undoLastTextImport();

signals:
    // The scan's work has ended (the review may be open); for tests and benchmarks.
    void folderScanFinished();

private:
    template <typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then);

    // The steps of a folder scan after startFolderScan, in their order.
    struct FolderScan;
    struct Collected;
    struct Mapped;
    struct Matched;
    void folderBookmarked(FolderScan scan, std::optional<QByteArray> bookmark);
    void takeSnapshot(FolderScan scan);
    void collectFiles(FolderScan scan);
    void filesCollected(FolderScan scan, Collected collected);
    void filesMapped(FolderScan scan, Mapped mapped);
    void proposalsMatched(FolderScan scan, Matched matched);
    void setStatus(const QString& status) { m_hooks.setScanStatus(status); }
    void scanFailed(const QString& description);
    void presentReview();

    QPointer<QWidget> m_window;
    ManagedObjectContext& m_context;
    Hooks m_hooks;

    bool m_isScanningFolder = false;
    bool m_isImageImport = false;
    QList<ImportProposal> m_proposals;
    QByteArray m_importFolderBookmark;
    int m_scannedFilesCount = 0;

    QPointer<ImportReviewView> m_review;
    QPointer<QWidget> m_scanOpener;
    QPointer<ImageImportRun> m_imageRun;
    QPointer<TextImportRun> m_textRun;
    std::optional<ImportReport> m_importReport;
    QPointer<ImportReportView> m_reportSheet;
};
