#include "backup_export/BackupActions.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "backup_export/BackupRestoreView.h"
#include "backup_export/QuillReaderPackageCodec.h"
#include "backup_export/QuillReaderPackageExporter.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/PanelService.h"
#include "platform/StartupTrace.h"
#include "platform/UserDefaults.h"
#include "widgets/FolderPanels.h"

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

} // namespace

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
    QObject::connect(&context, &ManagedObjectContext::objectChanged, &m_receiver, [this] { ++m_archiveRevision; });
}

BackupActions::~BackupActions()
{
    if (m_sheet)
        delete m_sheet.data();
    // A quit waits for a daily backup being written and stores its day when the file was
    // written, as waitForDailyBackup() does, but tells nobody: the window is going.
    if (m_dailyBackup) {
        QFuture<DailyOutcome> writing = m_dailyBackup->writing;
        writing.waitForFinished();
        finishDailyBackup(writing.result(), false);
    }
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
                                        FolderPanels::afterPanel(m_window, FolderKind::backup,
                                                                 QStringLiteral("Backup abgebrochen."), m_hooks.setScanStatus,
                                                                 [this](const QString& path) { exportBackup(path); }));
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
        FolderPanels::afterPanel(m_window, FolderKind::backup, QStringLiteral("Backup-Wiederherstellung abgebrochen."),
                                 m_hooks.setScanStatus, [this](const QString& path) { previewBackupRestore(path); }));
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
        FolderPanels::afterPanel(m_window, FolderKind::exportFolder, QStringLiteral("Reader-Paket abgebrochen."),
                                 m_hooks.setScanStatus, [this](const QString& path) { exportReaderPackage(path); }));
}

// ---- Actions ----

void BackupActions::exportBackup(const QString& path)
{
    int count = 0;
    // The poems as typed, the last key included: plain and rich text of one moment.
    m_context.finishBackgroundWrites();
    if (const std::optional<QString> failure =
            quill::failureOf([&] { count = BackupExporter::writeBackup(m_hooks.fetchAllPoems(true), path); })) {
        m_hooks.setLastBackupURL(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Sicherung konnte nicht erstellt werden: %@"), *failure));
        return;
    }
    m_hooks.setLastBackupURL(path);
    setStatus(L10n::localizedCountFormat(QStringLiteral("Sicherung erstellt: %d Gedichte gespeichert. Datei: %@"), count,
                                         fileName(path)));
}

void BackupActions::previewBackupRestore(const QString& path)
{
    finishTextEditing();
    std::optional<Preview> preview;
    if (const std::optional<QString> failure =
            quill::failureOf([&] { preview = BackupExporter::previewRestore(path, m_hooks.fetchAllPoems(true)); })) {
        setStatus(L10n::localizedFormat(QStringLiteral("Backup konnte nicht gelesen werden: %@"), *failure));
        return;
    }
    setRestorePreview(std::move(preview));
}

void BackupActions::restoreBackup(Preview preview, RestoreMode mode)
{
    if (m_chosenRestore)
        return; // the sheet waits already
    // A change that goes in now is one the preview was not made of: it is made anew.
    finishTextEditing();
    const bool fromSheet = m_restorePreview && m_restorePreview->id() == preview.id();
    const quint64 revision = fromSheet ? m_previewRevision : m_archiveRevision;
    // The sheet shows an archive that is no longer there: nothing is done on it.
    if (revision != m_archiveRevision) {
        remakePreview(preview.url);
        return;
    }
    const QString reading = m_hooks.textImportReading ? m_hooks.textImportReading() : QString();
    m_chosenRestore = ChosenRestore{std::move(preview), mode, revision, !reading.isEmpty()};
    if (!reading.isEmpty()) {
        // The import the poet agreed to ends first; its end is told, and what it changed is
        // shown before anything is restored.
        if (m_sheet) {
            m_sheet->setWaiting(true, L10n::localized(QStringLiteral("Wartet auf den Textimport…")));
            m_sheet->setNotice(L10n::localizedFormat(
                QStringLiteral("Der Textimport aus „%@“ läuft noch. Die Wiederherstellung beginnt, wenn er endet."), reading));
        }
        return;
    }
    if (m_sheet)
        m_sheet->setWaiting(true);
    writeRestoreSafetyBackup();
}

void BackupActions::writeRestoreSafetyBackup()
{
    // A backup still written for a restore taken back serves this one: it is written again
    // when anything changed since it began.
    if (m_restoring)
        return;
    // The restore follows on this thread once the file is on disk.
    m_restoring = true;
    BackupExporter::writeAutomaticSafetyBackupInBackground(
        m_context, QStringLiteral("pre-restore"), &m_receiver, [this](const BackupExporter::SafetyBackupOutcome& safety) {
            m_restoring = false;
            // Taken back when the sheet was closed meanwhile; a restore waiting for a text
            // import writes its own backup once the import has ended.
            if (!m_chosenRestore || m_chosenRestore->waitsForTextImport)
                return;
            const ChosenRestore chosen = *std::exchange(m_chosenRestore, std::nullopt);
            if (m_sheet)
                m_sheet->setWaiting(false);
            // Something changed while the backup was written: the choice was made on another
            // archive. The backup stays; the poet chooses again on the new preview.
            if (chosen.archiveRevision != m_archiveRevision) {
                remakePreview(chosen.preview.url);
                return;
            }
            restoreAfterSafetyBackup(chosen.preview, chosen.mode, safety);
        });
}

void BackupActions::textImportEnded(const QString& status)
{
    if (m_restorePreview && !status.isEmpty())
        m_textImportOutcome = status;
    if (!m_chosenRestore || !m_chosenRestore->waitsForTextImport)
        return;
    m_chosenRestore->waitsForTextImport = false;
    if (m_chosenRestore->archiveRevision != m_archiveRevision) {
        // The import changed the archive: its picture is shown before anything is restored.
        const QString path = m_chosenRestore->preview.url;
        m_chosenRestore.reset();
        if (m_sheet)
            m_sheet->setWaiting(false);
        remakePreview(path);
        return;
    }
    if (m_sheet) {
        m_sheet->setNotice(QString());
        m_sheet->setWaiting(true);
    }
    writeRestoreSafetyBackup();
}

void BackupActions::remakePreview(const QString& path)
{
    m_chosenRestore.reset();
    finishTextEditing();
    std::optional<Preview> preview;
    if (const std::optional<QString> failure =
            quill::failureOf([&] { preview = BackupExporter::previewRestore(path, m_hooks.fetchAllPoems(true)); })) {
        // The file cannot be compared any more: the sheet's old picture goes with it.
        setRestorePreview(std::nullopt);
        setStatus(L10n::localizedFormat(QStringLiteral("Backup konnte nicht gelesen werden: %@"), *failure));
        return;
    }
    // The outcome of an import that ended behind the sheet is still to be told.
    std::optional<QString> importOutcome = std::move(m_textImportOutcome);
    setRestorePreview(std::move(preview));
    m_textImportOutcome = std::move(importOutcome);
    if (m_sheet)
        m_sheet->setNotice(L10n::localized(
            QStringLiteral("Das Archiv hat sich geändert, seit diese Vorschau erstellt wurde. Sie ist neu erstellt: bitte "
                           "prüfe sie und wähle noch einmal.")));
}

void BackupActions::finishTextEditing()
{
    for (const Poem* poem : m_context.fetch(Poem::fetchRequest()))
        poem->finishTextWrites();
}

bool BackupActions::isRestoring() const
{
    return m_restoring;
}

void BackupActions::restoreAfterSafetyBackup(const Preview& preview, RestoreMode mode,
                                             const BackupExporter::SafetyBackupOutcome& safetyBackup)
{
    BackupExporter::RestoreResult result;
    const std::optional<QString> failure = safetyBackup.failure
        ? safetyBackup.failure
        : quill::failureOf([&] { result = BackupExporter::restore(preview.backup, m_context, mode); });
    const BackupExporter::SafetyBackup safety = safetyBackup.written.value_or(BackupExporter::SafetyBackup());
    if (failure) {
        // The sheet stays open with its preview; the restore has taken back its own changes,
        // so nothing of it waits for the next save, and the archive is the one it shows.
        m_previewRevision = m_archiveRevision;
        setStatus(L10n::localizedFormat(
            QStringLiteral("Wiederherstellung abgebrochen: Die Sicherheitskopie oder das Einspielen ist fehlgeschlagen (%@)"),
            *failure));
        return;
    }
    // The outcome of a text import that ended behind the sheet follows the restore's status:
    // the restore closes the poem and the line it was told in.
    const std::optional<QString> importOutcome = std::move(m_textImportOutcome);
    setRestorePreview(std::nullopt);
    m_hooks.restoreDidFinish();
    QString status = L10n::localizedFormat(
        QStringLiteral("Wiederherstellung abgeschlossen: %d neu ergänzt, %d aktualisiert. Sicherheitskopie: %@"), result.created,
        result.updated, fileName(safety.url));
    if (importOutcome)
        status += QLatin1Char(' ') + *importOutcome;
    setStatus(status);
}

void BackupActions::exportReaderPackage(const QString& path)
{
    qint64 count = 0;
    const QStringList categories = AppPreferences::poemCategories();
    // A text still being written goes in as written.
    m_context.finishBackgroundWrites();
    const std::optional<QString> failure = quill::failureOf([&] {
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
    setStatus(L10n::localizedCountFormat(QStringLiteral("Reader-Paket erstellt: %d Gedichte gespeichert. Datei: %@"), count,
                                         fileName(path)));
}

void BackupActions::runDailyAutomaticBackupIfNeeded()
{
    if (m_dailyBackup || !AppPreferences::automaticDailyBackupEnabled())
        return;
    const QDateTime stamp = quill::Clock::nowLocal();
    const QString today = automaticBackupDayString(stamp);
    if (UserDefaults::string(lastAutomaticBackupDayKey) == today)
        return;
    // A whole daily file of today is today's backup, also when the run that wrote it ended
    // before it could store the day (a kill right after the file was written).
    if (BackupExporter::hasSafetyBackupOfDay(QStringLiteral("daily"), stamp.date())) {
        UserDefaults::setValue(lastAutomaticBackupDayKey, today);
        return;
    }
    auto daily = std::make_unique<DailyBackup>();
    daily->day = today;
    if (m_hooks.scanStatusRevision)
        daily->statusRevision = m_hooks.scanStatusRevision();
    QObject* receiver = &daily->receiver;
    m_dailyBackup = std::move(daily);
    // Every poem, trash included, as it is now; no poem: no file.
    m_dailyBackup->writing = BackupExporter::writeAutomaticSafetyBackupInBackground(
        m_context, QStringLiteral("daily"), receiver, [this](const DailyOutcome& outcome) { finishDailyBackup(outcome, true); },
        BackupExporter::IfEmpty::skip, BackupExporter::Holds::askedFor);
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
    finishDailyBackup(writing.result(), true);
}

void BackupActions::finishDailyBackup(const DailyOutcome& outcome, bool report)
{
    if (!m_dailyBackup)
        return;
    const std::unique_ptr<DailyBackup> daily = std::move(m_dailyBackup);
    // A result shown since the backup began is newer than this one and keeps the line.
    const bool overtaken = !report
        || (daily->statusRevision && m_hooks.scanStatusRevision && m_hooks.scanStatusRevision() != *daily->statusRevision);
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
        setStatus(
            L10n::localizedCountFormat(QStringLiteral("Automatische Tagessicherung erstellt: %d Gedichte gespeichert. Datei: %@"),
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
    // The sheet closed while its restore waited for the safety backup: the poet took it back.
    if (m_chosenRestore) {
        m_chosenRestore.reset();
        setStatus(L10n::localized(QStringLiteral("Backup-Wiederherstellung abgebrochen.")));
    }
    m_restorePreview = std::move(preview);
    m_previewRevision = m_archiveRevision;
    m_textImportOutcome.reset();
    if (!m_restorePreview)
        return;
    m_sheet = new BackupRestoreView(
        *m_restorePreview, [this] { setRestorePreview(std::nullopt); },
        [this] { restoreBackup(*m_restorePreview, RestoreMode::missingOnly); },
        [this] { restoreBackup(*m_restorePreview, RestoreMode::missingAndUpdate); }, m_window);
    m_sheet->open();
}
