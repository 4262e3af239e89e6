#include "backup_export/BackupActions.h"

#include "app/AppPreferences.h"
#include "app/FolderPanels.h"
#include "app/L10n.h"
#include "backup_export/BackupRestoreView.h"
#include "backup_export/QuillReaderPackageCodec.h"
#include "backup_export/QuillReaderPackageExporter.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/PanelService.h"
#include "platform/StartupTrace.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

using BackupExporter::Preview;
using BackupExporter::RestoreMode;
using FolderKind = AppPreferences::FolderKind;

namespace {

const QString lastAutomaticBackupDayKey = QStringLiteral("lastAutomaticBackupDay");

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The description of whatever an action threw.
template <typename Action>
std::optional<QString> failureOf(Action&& action)
{
    try {
        action();
        return std::nullopt;
    } catch (const quill::Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

// The daily backup being written: its poems, the day it is for, and what became of it.
struct BackupActions::DailyBackup {
    QString day;
    std::optional<quint64> statusRevision; // the window's status line when it began
    std::unique_ptr<BackupExporter::Snapshot> snapshot;
    QFuture<void> writing;
    // Where the end of the writing is told on the main thread; it goes with the job.
    QObject receiver;
    BackupExporter::SafetyBackup written;
    std::optional<QString> failure;
};

BackupActions::BackupActions(QWidget* window, ManagedObjectContext& context, Hooks hooks)
    : m_window(window)
    , m_context(context)
    , m_hooks(std::move(hooks))
{
}

BackupActions::~BackupActions()
{
    if (m_sheet)
        delete m_sheet.data();
    // A daily backup being written is finished first: its file is never left half written.
    // Nobody is told any more: the job is no longer ours, and its receiver goes with it.
    if (const std::unique_ptr<DailyBackup> daily = std::move(m_dailyBackup))
        daily->writing.waitForFinished();
}

QString BackupActions::defaultBackupFileName(const QDateTime& localTime)
{
    return QStringLiteral("quillStead-Backup-") + QLocale().toString(localTime, QStringLiteral("yyyy-MM-dd-HHmm"))
        + QStringLiteral(".json");
}

QString BackupActions::defaultReaderPackageFileName(const QDateTime& localTime)
{
    return QStringLiteral("quillStead-Reader-") + QLocale().toString(localTime, QStringLiteral("yyyy-MM-dd-HHmm"))
        + QStringLiteral(".quillsteadreader");
}

QString BackupActions::automaticBackupDayString(const QDateTime& localTime)
{
    return QLocale().toString(localTime, QStringLiteral("yyyy-MM-dd"));
}

// ---- Panels ----

void BackupActions::openBackupSavePanel()
{
    PanelService::SavePanel panel;
    panel.title = L10n::localized(QStringLiteral("quillStead-Backup speichern"));
    panel.directory = FolderPanels::startFolder({FolderKind::backup});
    panel.fileName = defaultBackupFileName();
    panel.nameFilters = {QStringLiteral("JSON (*.json)")};
    panel.defaultSuffix = QStringLiteral("json");
    PanelService::shared().runSavePanel(m_window, panel,
                                        FolderPanels::afterPanel(m_window, FolderKind::backup, QStringLiteral("Backup abgebrochen."),
                                                   m_hooks.setScanStatus, [this](const QString& path) { exportBackup(path); }));
}

void BackupActions::openBackupRestorePanel()
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("quillStead-Backup auswählen"));
    panel.directory = FolderPanels::startFolder({FolderKind::backup});
    panel.nameFilters = {QStringLiteral("JSON (*.json)")};
    panel.chooseDirectories = false;
    PanelService::shared().runOpenPanel(
        m_window, panel,
        FolderPanels::afterPanel(m_window, FolderKind::backup, QStringLiteral("Backup-Wiederherstellung abgebrochen."), m_hooks.setScanStatus,
                   [this](const QString& path) { previewBackupRestore(path); }));
}

void BackupActions::openReaderPackageSavePanel()
{
    PanelService::SavePanel panel;
    panel.title = L10n::localized(QStringLiteral("quillStead Reader-Paket speichern"));
    panel.directory = FolderPanels::startFolder({FolderKind::exportFolder, FolderKind::backup});
    panel.fileName = defaultReaderPackageFileName();
    panel.nameFilters = {QStringLiteral("quillStead Reader (*.quillsteadreader)")};
    panel.defaultSuffix = QStringLiteral("quillsteadreader");
    PanelService::shared().runSavePanel(
        m_window, panel,
        FolderPanels::afterPanel(m_window, FolderKind::exportFolder, QStringLiteral("Reader-Paket abgebrochen."), m_hooks.setScanStatus,
                   [this](const QString& path) { exportReaderPackage(path); }));
}

// ---- Actions ----

void BackupActions::exportBackup(const QString& path)
{
    int count = 0;
    if (const std::optional<QString> failure =
            failureOf([&] { count = BackupExporter::writeBackup(m_hooks.fetchAllPoems(true), path); })) {
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Sicherung konnte nicht erstellt werden: %@"), *failure));
        return;
    }
    m_hooks.setLastBackupURL(path);
    setStatus(L10n::localizedCountFormat(QStringLiteral("Sicherung erstellt: %d Gedichte gespeichert. Datei: %@"), count, fileName(path)));
}

void BackupActions::previewBackupRestore(const QString& path)
{
    std::optional<Preview> preview;
    if (const std::optional<QString> failure =
            failureOf([&] { preview = BackupExporter::previewRestore(path, m_hooks.fetchAllPoems(true)); })) {
        setStatus(L10n::localizedFormat(QStringLiteral("Backup konnte nicht gelesen werden: %@"), *failure));
        return;
    }
    setRestorePreview(std::move(preview));
}

void BackupActions::restoreBackup(Preview preview, RestoreMode mode)
{
    BackupExporter::SafetyBackup safety;
    BackupExporter::RestoreResult result;
    const std::optional<QString> failure = failureOf([&] {
        safety = BackupExporter::writeAutomaticSafetyBackup(m_hooks.fetchAllPoems(true), QStringLiteral("pre-restore"));
        result = BackupExporter::restore(preview.backup, m_context, mode);
    });
    if (failure) {
        // The sheet stays open with its preview; the restore has taken back its own changes,
        // so nothing of it waits for the next save.
        setStatus(L10n::localizedFormat(
            QStringLiteral("Wiederherstellung abgebrochen: Die Sicherheitskopie oder das Einspielen ist fehlgeschlagen (%@)"), *failure));
        return;
    }
    setRestorePreview(std::nullopt);
    m_hooks.restoreDidFinish();
    setStatus(L10n::localizedFormat(QStringLiteral("Wiederherstellung abgeschlossen: %d neu ergänzt, %d aktualisiert. Sicherheitskopie: %@"),
                                    result.created, result.updated, fileName(safety.url)));
}

void BackupActions::exportReaderPackage(const QString& path)
{
    qint64 count = 0;
    const QStringList categories = AppPreferences::poemCategories();
    const std::optional<QString> failure = failureOf([&] {
        const QuillReaderPackage package = QuillReaderPackageExporter::makePackage(m_hooks.fetchAllPoems(false), categories);
        count = package.poemCount;
        AtomicFile::write(path, QuillReaderPackageCodec::encode(package));
    });
    if (failure) {
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Reader-Paket konnte nicht erstellt werden: %@"), *failure));
        return;
    }
    m_hooks.setLastBackupURL(path);
    setStatus(L10n::localizedCountFormat(QStringLiteral("Reader-Paket erstellt: %d Gedichte gespeichert. Datei: %@"), count, fileName(path)));
}

void BackupActions::runDailyAutomaticBackupIfNeeded()
{
    if (m_dailyBackup || !AppPreferences::automaticDailyBackupEnabled())
        return;
    const QString today = automaticBackupDayString();
    if (UserDefaults::string(lastAutomaticBackupDayKey) == today)
        return;
    auto daily = std::make_unique<DailyBackup>();
    daily->day = today;
    if (const std::optional<QString> failure = failureOf([&] {
            const QList<Poem*> poems = m_hooks.fetchAllPoems(true);
            if (!poems.isEmpty())
                daily->snapshot = std::make_unique<BackupExporter::Snapshot>(poems);
        })) {
        // The day is not stored: the next appearance of the window tries again.
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Automatische Tagessicherung fehlgeschlagen: %@"), *failure));
        return;
    }
    if (!daily->snapshot)
        return;
    if (m_hooks.scanStatusRevision)
        daily->statusRevision = m_hooks.scanStatusRevision();
    DailyBackup* job = daily.get();
    const QDateTime stamp = quill::Clock::nowLocal();
    job->writing = QtConcurrent::run(quill::workerPool(), [job, stamp] {
        job->failure = failureOf([&] {
            job->written = BackupExporter::writeAutomaticSafetyBackup(*job->snapshot, QStringLiteral("daily"), stamp);
        });
        job->snapshot.reset(); // its read of the store ends with the writing
    });
    // The end is told on the main thread; it comes at once (within then() or within a wait
    // that ran the writing itself) when the writing is over by then. Either way the job may go
    // before then() returns, so the future is held here.
    QFuture<void> writing = job->writing;
    m_dailyBackup = std::move(daily);
    writing.then(&job->receiver, [this, job] {
        if (m_dailyBackup.get() == job)
            finishDailyBackup();
    });
}

bool BackupActions::isDailyBackupRunning() const
{
    return m_dailyBackup && !m_dailyBackup->writing.isFinished();
}

void BackupActions::waitForDailyBackup()
{
    if (!m_dailyBackup)
        return;
    // The wait may run the writing on this thread and report it, which ends the job.
    QFuture<void> writing = m_dailyBackup->writing;
    writing.waitForFinished();
    finishDailyBackup();
}

void BackupActions::finishDailyBackup()
{
    if (!m_dailyBackup)
        return;
    const std::unique_ptr<DailyBackup> daily = std::move(m_dailyBackup);
    // A result shown since the backup began is newer than this one and keeps the line.
    const bool overtaken = daily->statusRevision && m_hooks.scanStatusRevision
        && m_hooks.scanStatusRevision() != *daily->statusRevision;
    if (daily->failure) {
        if (overtaken)
            return; // the day is not stored: the next appearance of the window tries again
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Automatische Tagessicherung fehlgeschlagen: %@"), *daily->failure));
        return;
    }
    UserDefaults::setValue(lastAutomaticBackupDayKey, daily->day);
    if (!overtaken) {
        m_hooks.setLastBackupURL(daily->written.url);
        setStatus(L10n::localizedCountFormat(QStringLiteral("Automatische Tagessicherung erstellt: %d Gedichte gespeichert. Datei: %@"),
                                             daily->written.count, fileName(daily->written.url)));
    }
    StartupTrace::mark("backup");
}

// ---- The restore sheet ----

BackupRestoreView* BackupActions::restoreSheet() const
{
    return m_sheet.data();
}

void BackupActions::setRestorePreview(std::optional<Preview> preview)
{
    if (m_sheet) {
        // Closed from inside its own button handlers, so deleted later.
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_restorePreview = std::move(preview);
    if (!m_restorePreview)
        return;
    m_sheet = new BackupRestoreView(
        *m_restorePreview, [this] { setRestorePreview(std::nullopt); },
        [this] { restoreBackup(*m_restorePreview, RestoreMode::missingOnly); },
        [this] { restoreBackup(*m_restorePreview, RestoreMode::missingAndUpdate); }, m_window);
    m_sheet->open();
}
