#include "backup_export/BackupActions.h"

#include "app/AppPreferences.h"
#include "app/BackgroundTask.h"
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

#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QWidget>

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

// What became of a daily backup: written, failed, or nothing to write (no poem).
struct BackupActions::DailyOutcome {
    std::optional<BackupExporter::SafetyBackup> written;
    std::optional<QString> failure;
};

// The daily backup being written: the day it is for and the writing.
struct BackupActions::DailyBackup {
    QString day;
    std::optional<quint64> statusRevision; // the window's status line when it began
    QFuture<DailyOutcome> writing;
    // The answer is told only while this lives: it goes with the job.
    QObject receiver;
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
    // Nobody is told any more: the answer goes through the application and finds the job's
    // receiver gone.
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
    // Every poem, trash included, as it is now; the saved ones are listed on the worker, so
    // the window's thread takes only what is not saved yet.
    std::unique_ptr<BackupExporter::Snapshot> snapshot;
    if (const std::optional<QString> failure =
            failureOf([&] { snapshot = std::make_unique<BackupExporter::Snapshot>(m_context); })) {
        // The day is not stored: the next appearance of the window tries again.
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Automatische Tagessicherung fehlgeschlagen: %@"), *failure));
        return;
    }
    auto daily = std::make_unique<DailyBackup>();
    daily->day = today;
    if (m_hooks.scanStatusRevision)
        daily->statusRevision = m_hooks.scanStatusRevision();
    const QDateTime stamp = quill::Clock::nowLocal();
    QObject* receiver = &daily->receiver;
    m_dailyBackup = std::move(daily);
    m_dailyBackup->writing = quill::runInBackground(
        receiver,
        [snapshot = std::move(snapshot), stamp]() mutable {
            DailyOutcome outcome;
            outcome.failure = failureOf([&] {
                snapshot->listSavedPoems();
                if (snapshot->size() > 0)
                    outcome.written = BackupExporter::writeAutomaticSafetyBackup(*snapshot, QStringLiteral("daily"), stamp);
            });
            snapshot.reset(); // its read of the store ends with the writing
            return outcome;
        },
        [this](const DailyOutcome& outcome) { finishDailyBackup(outcome); });
}

bool BackupActions::isDailyBackupRunning() const
{
    return m_dailyBackup && !m_dailyBackup->writing.isFinished();
}

void BackupActions::waitForDailyBackup()
{
    if (!m_dailyBackup)
        return;
    // Reported here; the answer still on its way then finds the job gone.
    QFuture<DailyOutcome> writing = m_dailyBackup->writing;
    writing.waitForFinished();
    finishDailyBackup(writing.result());
}

void BackupActions::finishDailyBackup(const DailyOutcome& outcome)
{
    if (!m_dailyBackup)
        return;
    const std::unique_ptr<DailyBackup> daily = std::move(m_dailyBackup);
    // A result shown since the backup began is newer than this one and keeps the line.
    const bool overtaken = daily->statusRevision && m_hooks.scanStatusRevision
        && m_hooks.scanStatusRevision() != *daily->statusRevision;
    if (outcome.failure) {
        if (overtaken)
            return; // the day is not stored: the next appearance of the window tries again
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Automatische Tagessicherung fehlgeschlagen: %@"), *outcome.failure));
        return;
    }
    if (!outcome.written)
        return; // no poem: no file, no status text, and the day is not stored
    UserDefaults::setValue(lastAutomaticBackupDayKey, daily->day);
    if (!overtaken) {
        m_hooks.setLastBackupURL(outcome.written->url);
        setStatus(L10n::localizedCountFormat(QStringLiteral("Automatische Tagessicherung erstellt: %d Gedichte gespeichert. Datei: %@"),
                                             outcome.written->count, fileName(outcome.written->url)));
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
