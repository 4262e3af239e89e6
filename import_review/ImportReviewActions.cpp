#include "import_review/ImportReviewActions.h"

#include "app/AppPreferences.h"
#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "import/DocumentBatchImporter.h"
#include "import/FolderScanner.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImageImportRun.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewState.h"
#include "import_review/ImportReviewView.h"
#include "import_review/TextImportRun.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/PanelService.h"
#include "widgets/FolderPanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QWidget>

using FolderKind = AppPreferences::FolderKind;
using DocumentBatchImporter::PoemEntry;
using DocumentBatchImporter::ScannedFile;

namespace {

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

std::optional<QByteArray> folderBookmark(const QString& folder)
{
    const bool accessing = Bookmark::startAccessingSecurityScopedResource(folder);
    std::optional<QByteArray> bookmark = Bookmark::create(folder);
    if (accessing)
        Bookmark::stopAccessingSecurityScopedResource(folder);
    return bookmark;
}

} // namespace

// One folder scan on its way from the chosen folder to the review: what its later steps need
// of the earlier ones.
struct ImportReviewActions::FolderScan {
    QString folder;
    bool imagesOnly = false;
    QByteArray bookmark;
    QList<PoemEntry> snapshot;
    double scanSeconds = 0;
    double mapSeconds = 0;
};

// What the background steps of a folder scan hand on, with the time each took.
struct ImportReviewActions::Collected {
    QStringList files;
    double seconds = 0;
};

struct ImportReviewActions::Mapped {
    QList<ScannedFile> files;
    double seconds = 0;
};

struct ImportReviewActions::Matched {
    QList<ImportProposal> proposals;
    double seconds = 0;
};

ImportReviewActions::ImportReviewActions(QWidget* window, ManagedObjectContext& context, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_context(context)
    , m_hooks(std::move(hooks))
{
}

ImportReviewActions::~ImportReviewActions()
{
    if (m_review)
        delete m_review.data();
    if (m_reportSheet)
        delete m_reportSheet.data();
}

ImportReviewView* ImportReviewActions::reviewSheet() const
{
    return m_review.data();
}

ImportReportView* ImportReviewActions::reportSheet() const
{
    return m_reportSheet.data();
}

template <typename Result>
void ImportReviewActions::inBackground(std::function<Result()> work, std::function<void(Result)> then)
{
    quill::runInBackground(this, std::move(work), std::move(then));
}

// ---- Folder scans ----

void ImportReviewActions::openFolderScanPanel(bool imagesOnly)
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(imagesOnly ? QStringLiteral("Ordner für Bildimport auswählen")
                                             : QStringLiteral("Ordner für Textimport auswählen"));
    panel.directory = FolderPanels::startFolder({FolderKind::documentImport});
    panel.chooseDirectories = true;
    // The control that starts the scan (a tile, as a rule) gets the keyboard back when the
    // review closes; meanwhile the scan may have moved the window's focus elsewhere.
    m_scanOpener = m_window ? m_window->focusWidget() : nullptr;
    QPointer<ImportReviewActions> guard(this);
    PanelService::shared().runOpenPanel(m_window, panel, [guard, imagesOnly](std::optional<QString> path) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, imagesOnly, path] {
                if (!guard)
                    return;
                if (!path || path->isEmpty()) {
                    guard->setStatus(L10n::localized(QStringLiteral("Ordner-Auswahl abgebrochen.")));
                    return;
                }
                // The chosen folder itself is remembered, whatever the scan's outcome.
                AppPreferences::saveFolder(*path, FolderKind::documentImport);
                guard->m_isImageImport = imagesOnly;
                guard->startFolderScan(*path, imagesOnly);
            },
            Qt::QueuedConnection);
    });
}

QString ImportReviewActions::relativePath(const QString& canonicalFolder, const QString& filePath)
{
    const QString file = QDir::cleanPath(filePath);
    const QString fileName = QFileInfo(file).fileName();
    if (canonicalFolder.isEmpty() || !file.startsWith(canonicalFolder))
        return fileName;
    QString relative = file.mid(canonicalFolder.size());
    if (!canonicalFolder.endsWith(QLatin1Char('/')) && !relative.startsWith(QLatin1Char('/')))
        return fileName; // a sibling whose name merely begins like the folder's
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    while (relative.endsWith(QLatin1Char('/')))
        relative.chop(1);
    return relative.isEmpty() ? fileName : relative;
}

// The scan runs as a chain of steps, each handing its result to the next: the folder's
// bookmark, the poems' snapshot, the files, their relative paths, the proposals, the review.
// The slow ones run off the window's thread.
void ImportReviewActions::startFolderScan(const QString& folder, bool imagesOnly)
{
    if (m_isScanningFolder)
        return;
    m_isImageImport = imagesOnly;
    m_isScanningFolder = true;
    m_hooks.setScanningFolder(true);
    setStatus(L10n::localized(QStringLiteral("Ordner wird gescannt…")));
    m_proposals.clear();
    m_scannedFilesCount = 0;

    FolderScan scan;
    scan.folder = folder;
    scan.imagesOnly = imagesOnly;
    inBackground<std::optional<QByteArray>>([folder] { return folderBookmark(folder); },
                                            [this, scan = std::move(scan)](std::optional<QByteArray> bookmark) mutable {
                                                folderBookmarked(std::move(scan), std::move(bookmark));
                                            });
}

void ImportReviewActions::folderBookmarked(FolderScan scan, std::optional<QByteArray> bookmark)
{
    if (!bookmark) {
        scanFailed(L10n::localizedFormat(QStringLiteral("Der Ordner „%@“ ist nicht erreichbar."), scan.folder));
        return;
    }
    scan.bookmark = std::move(*bookmark);
    takeSnapshot(std::move(scan));
}

// The poems outside the trash that have an id, with their titles.
void ImportReviewActions::takeSnapshot(FolderScan scan)
{
    setStatus(L10n::localized(QStringLiteral("Snapshot der Gedichte…")));
    for (const Poem* poem : m_hooks.fetchAllPoems(false)) {
        if (poem->deletedAt())
            continue;
        if (const std::optional<QUuid> id = poem->id())
            scan.snapshot.append(PoemEntry{*id, poem->title().value_or(QString())});
    }
    collectFiles(std::move(scan));
}

void ImportReviewActions::collectFiles(FolderScan scan)
{
    setStatus(L10n::localized(QStringLiteral("Dateien sammeln…")));
    const QSet<QString> extensions = scan.imagesOnly
        ? QSet<QString>{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}
        : QSet<QString>{QStringLiteral("pdf"), QStringLiteral("docx")};
    const QString folder = scan.folder;
    inBackground<Collected>(
        [folder, extensions] {
            QElapsedTimer timer;
            timer.start();
            Collected collected{FolderScanner::collectFiles(folder, extensions), 0};
            collected.seconds = secondsSince(timer);
            return collected;
        },
        [this, scan = std::move(scan)](Collected collected) mutable { filesCollected(std::move(scan), std::move(collected)); });
}

// The relative paths, from the folder's canonical path: a folder reached through a symbolic
// link maps like the folder itself.
void ImportReviewActions::filesCollected(FolderScan scan, Collected collected)
{
    m_scannedFilesCount = int(collected.files.size());
    scan.scanSeconds = collected.seconds;
    setStatus(L10n::localizedFormat(QStringLiteral("Dateien: %d | Scan-Time: %.2fs | Mapping…"), m_scannedFilesCount,
                                    scan.scanSeconds));
    const QString folder = scan.folder;
    inBackground<Mapped>(
        [folder, files = std::move(collected.files)] {
            QElapsedTimer timer;
            timer.start();
            const QString canonical = QFileInfo(folder).canonicalFilePath();
            Mapped mapped;
            mapped.files.reserve(files.size());
            for (const QString& file : files)
                mapped.files.append(ScannedFile{QFileInfo(file).fileName(), relativePath(canonical, file)});
            mapped.seconds = secondsSince(timer);
            return mapped;
        },
        [this, scan = std::move(scan)](Mapped mapped) mutable { filesMapped(std::move(scan), std::move(mapped)); });
}

void ImportReviewActions::filesMapped(FolderScan scan, Mapped mapped)
{
    scan.mapSeconds = mapped.seconds;
    setStatus(L10n::localizedFormat(QStringLiteral("Dateien: %d | Scan: %.2fs | Map: %.2fs | Matching…"), m_scannedFilesCount,
                                    scan.scanSeconds, scan.mapSeconds));
    const QList<PoemEntry> snapshot = scan.snapshot;
    const bool imagesOnly = scan.imagesOnly;
    inBackground<Matched>(
        [files = std::move(mapped.files), snapshot, imagesOnly] {
            QElapsedTimer timer;
            timer.start();
            Matched matched;
            matched.proposals = imagesOnly ? DocumentBatchImporter::buildImageProposals(files, snapshot)
                                           : DocumentBatchImporter::buildProposals(files, snapshot, 5);
            matched.seconds = secondsSince(timer);
            return matched;
        },
        [this, scan = std::move(scan)](Matched matched) mutable { proposalsMatched(std::move(scan), std::move(matched)); });
}

void ImportReviewActions::proposalsMatched(FolderScan scan, Matched matched)
{
    m_importFolderBookmark = std::move(scan.bookmark);
    m_proposals = std::move(matched.proposals);
    m_isScanningFolder = false;
    m_hooks.setScanningFolder(false);
    setStatus(L10n::localizedFormat(QStringLiteral("Scan: %d | Proposals: %d | Scan %.2fs | Map %.2fs | Match %.2fs"),
                                    m_scannedFilesCount, int(m_proposals.size()), scan.scanSeconds, scan.mapSeconds,
                                    matched.seconds));
    presentReview();
    emit folderScanFinished();
}

void ImportReviewActions::scanFailed(const QString& description)
{
    m_isScanningFolder = false;
    m_hooks.setScanningFolder(false);
    setStatus(L10n::localizedFormat(QStringLiteral("Ordner-Bookmark fehlgeschlagen: %@"), description));
    emit folderScanFinished();
}

void ImportReviewActions::presentReview()
{
    if (m_review)
        delete m_review.data();
    ImportReviewView::Hooks hooks{
        // The text import of the review's start button: one run at a time, beside the sheet.
        .runImport =
            [this](ImportReviewState& review) {
                if (!isImporting())
                    m_textRun = TextImportRun::runImport(review, this);
            },
        .runImageImport = [this](ImportReviewState& review) { runImageImport(review); },
    };
    m_review = new ImportReviewView(m_hooks.fetchAllPoems(false), m_proposals, m_importFolderBookmark, m_scannedFilesCount,
                                    int(m_proposals.size()), m_isImageImport, m_context, std::move(hooks), m_window);
    m_review->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_review, &QDialog::finished, this, [this] {
        m_hooks.setShowImportReview(false);
        if (m_scanOpener && m_scanOpener->isVisible() && m_scanOpener->isEnabled())
            m_scanOpener->setFocus(Qt::OtherFocusReason);
    });
    m_hooks.setShowImportReview(true);
    m_review->open();
}

// ---- Picture import ----

void ImportReviewActions::runImageImport(ImportReviewState& review)
{
    if (isImporting())
        return; // one run at a time
    QList<ImportProposal> selected = ImageImportRun::selectedProposals(review.proposals());
    if (selected.isEmpty()) {
        review.setStatusText(L10n::localized(QStringLiteral("Nichts zu importieren.")));
        return;
    }
    review.setImporting(true);
    review.setStatusText(std::nullopt);
    // The run lives beside the review, not in it; its signals reach the review only while it exists.
    auto* run = new ImageImportRun(m_context, review.poems(), std::move(selected), review.folderBookmark(), this);
    m_imageRun = run;
    connect(run, &ImageImportRun::progressChanged, &review, &ImportReviewState::setProgressText);
    connect(run, &ImageImportRun::finished, &review, &ImportReviewState::finishRun);
    run->start();
}

// ---- Report ----

void ImportReviewActions::openImportReport()
{
    std::optional<ImportReport> report;
    try {
        if (!QFileInfo::exists(ImportReportStore::fileURL())) {
            closeImportReport();
            return;
        }
        report = ImportReportStore::load();
    } catch (const quill::Error& error) {
        setStatus(L10n::localizedFormat(QStringLiteral("Importbericht konnte nicht geöffnet werden: %@"), error.description()));
        m_hooks.refreshImportReportFlag();
        return;
    }
    if (!report) {
        closeImportReport();
        return;
    }
    closeImportReport();
    m_importReport = std::move(report);
    m_reportSheet = new ImportReportView(*m_importReport, m_window);
    m_reportSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_reportSheet, &QDialog::finished, this, [this] { m_importReport.reset(); });
    m_reportSheet->open();
}

void ImportReviewActions::closeImportReport()
{
    m_importReport.reset();
    if (m_reportSheet) {
        m_reportSheet->hide();
        m_reportSheet->deleteLater();
        m_reportSheet = nullptr;
    }
}

// ---- Undo ----

void ImportReviewActions::undoLastTextImport()
{
    auto fail = [this](const QString& description) {
        setStatus(L10n::localizedFormat(QStringLiteral("Rückgängig fehlgeschlagen: %@"), description));
        m_hooks.refreshImportUndoFlag();
    };

    QList<ImportUndoItem> record;
    try {
        record = ImportUndoStore::load();
    } catch (const quill::Error& error) {
        // Reported once and moved aside (kept for inspection), so it blocks nothing later.
        QString description = error.description();
        try {
            description += QLatin1Char(' ')
                + L10n::localizedFormat(QStringLiteral("Die beschädigte Rückgängig-Datei wurde beiseitegelegt: %@"),
                                        ImportUndoStore::moveAside());
        } catch (const quill::Error&) {
        }
        fail(description);
        return;
    }
    if (record.isEmpty()) {
        m_hooks.refreshImportUndoFlag();
        setStatus(L10n::localized(QStringLiteral("Kein Import zum Rückgängigmachen vorhanden.")));
        return;
    }

    // Every poem with an id, the trash included: a poem moved to the trash since the import
    // gets its previous text back too. A poem outside the trash wins over one in it; among
    // equals the later one in fetch order.
    QHash<QUuid, Poem*> poemById;
    for (Poem* poem : m_hooks.fetchAllPoems(true)) {
        const std::optional<QUuid> id = poem->id();
        if (!id)
            continue;
        Poem* existing = poemById.value(*id);
        if (existing && !existing->deletedAt() && poem->deletedAt())
            continue;
        poemById.insert(*id, poem);
    }

    // The earliest item of a poem holds its text from before the whole sequence of imports.
    // A poem that holds those values already is left as it is and not counted: its import
    // was never saved (the program ended after the record was written, before the batch).
    ManagedObjectContext::ChangeScope undo(m_context);
    QSet<QUuid> seen;
    int restored = 0;
    try {
        for (const ImportUndoItem& item : std::as_const(record)) {
            Poem* poem = poemById.value(item.id);
            if (!poem || seen.contains(item.id))
                continue;
            seen.insert(item.id);
            poem->finishTextWrites();
            if (poem->text() == item.previousText && poem->richTextData() == item.previousRichTextData)
                continue;
            poem->setText(item.previousText);
            poem->setRichTextData(item.previousRichTextData);
            poem->setUpdatedAt(quill::Clock::nowUtc());
            ++restored;
        }
        // Spent from the moment the texts are back: a program ended between the save and the
        // removal below must not offer the record again over later edits. Marked before the
        // save, confirmed once it committed; a program ended in between finds it settled at
        // its next start.
        ImportUndoStore::markSpent();
        undo.save();
    } catch (const quill::Error& error) {
        // Nothing of the failed undo stays pending; the record stays for another try.
        undo.takeBack();
        ImportUndoStore::unmarkSpent();
        fail(error.description());
        return;
    }
    ImportUndoStore::confirmSpent();

    QString status =
        L10n::localizedCountFormat(QStringLiteral("Letzter Import rückgängig gemacht: %d Gedichte wiederhergestellt."), restored);
    try {
        ImportUndoStore::clear();
    } catch (const quill::Error& error) {
        // The texts are back, and the record is marked spent: it is never applied again.
        status += QLatin1Char(' ')
            + L10n::localizedFormat(
                      QStringLiteral("Die Rückgängig-Datei konnte nicht gelöscht werden und wird nicht mehr angeboten (%@)."),
                      error.description());
    }
    m_hooks.refreshImportUndoFlag();
    setStatus(status);
    m_hooks.reloadRows();
}
