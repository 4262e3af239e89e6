#pragma once

#include "backup_export/BackupExporter.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BackupRestoreView;
class ManagedObjectContext;
class Poem;
class QWidget;

// The library window's archive-wide file actions: the manual backup, the restore (compare,
// restore sheet, "pre-restore" safety backup, restore), the reader package and the daily
// safety backup. It decides which poems are handed over, which panels are shown, which folder
// is remembered and what the status line says; the window supplies its poems and state
// through the hooks. Main thread only; no action shows an alert.
class BackupActions {
public:
    struct Hooks {
        // Every poem (includeDeleted) or every poem outside the trash, newest change first.
        // Throws quill::Error when the archive cannot be read; the action then stops with
        // that error in the status line.
        std::function<QList<Poem*>(bool includeDeleted)> fetchAllPoems;
        // Replaces the whole status line.
        std::function<void(const QString& status)> setScanStatus;
        std::function<void(const std::optional<QString>& path)> setLastBackupURL;
        // After a successful restore: clear the selection and reload the rows.
        std::function<void()> restoreDidFinish;
        // How many status lines the window has written so far (none given: the daily backup
        // always reports).
        std::function<quint64()> scanStatusRevision = {};
        // The name of the file a text import is reading for the shown poem; empty when none
        // is read (none given: never). A restore chosen meanwhile waits for its end
        // (textImportEnded()).
        std::function<QString()> textImportReading = {};
    };

    BackupActions(QWidget* window, ManagedObjectContext& context, Hooks hooks);
    ~BackupActions();
    BackupActions(const BackupActions&) = delete;
    BackupActions& operator=(const BackupActions&) = delete;

    // The tool panel's actions: a panel, then the action with the chosen file. Cancelling
    // writes the panel's cancel text; a chosen file's folder is remembered first.
    void openBackupSavePanel();
    void openBackupRestorePanel();
    void openReaderPackageSavePanel();

    static QString defaultBackupFileName(const QDateTime& localTime = quill::Clock::nowLocal());
    static QString defaultReaderPackageFileName(const QDateTime& localTime = quill::Clock::nowLocal());
    // Today as "yyyy-MM-dd": the day the daily backup remembers.
    static QString automaticBackupDayString(const QDateTime& localTime = quill::Clock::nowLocal());

    void exportBackup(const QString& path);
    // Compares the backup with the archive and, when it can be read, opens the restore sheet.
    void previewBackupRestore(const QString& path);
    // The restore sheet's choice: a "pre-restore" safety backup of every poem, written off the
    // window's thread while the sheet waits (it says so, its restore buttons off), then the
    // restore. The backup holds the archive as it is when the restore runs: what was saved
    // meanwhile (an import ending) is written again first. On success the sheet closes; on
    // failure it stays open and nothing is rolled back. Closing the sheet meanwhile (Escape
    // too) takes the restore back and says so in the status line; a restore chosen on a sheet
    // opened again while that backup is still written waits for it and then runs. A second
    // choice on the waiting sheet is ignored.
    // What the poet confirmed is what is done: when the archive changed since the sheet's
    // preview was made (a save, an import ending behind the sheet), before the choice or while
    // its safety backup was written, nothing is restored: the preview is made again from the
    // same file and shown, and the sheet says why, so the poet chooses again. A choice made
    // while a text import reads its file waits for that import to end (the sheet says so);
    // the import's outcome is then told after the restore's own status.
    void restoreBackup(BackupExporter::Preview preview, BackupExporter::RestoreMode mode);
    // A text import of the shown poem has ended (imported, failed or cancelled) with the
    // status it showed: a restore waiting for it goes on, and the status is told after the
    // status of the restore that follows while the sheet is open.
    void textImportEnded(const QString& status);
    // Whether a restore's safety backup is being written.
    bool isRestoring() const;
    void exportReaderPackage(const QString& path);
    // At most once per calendar day while daily backups are on and a poem exists. Every poem
    // of the context, trash included, is taken as it is now (BackupExporter::Snapshot of the
    // context: only what is not saved yet is taken on this thread, the saved poems are read on
    // the worker through a read-only connection that sees the store as it is now); the file is
    // written on the worker, and the day, the last file and the status line follow on the main
    // thread once it is written (through the application, while this object lives). A failure
    // to open the store for reading is reported at once. When another status was written
    // meanwhile (a manual backup, an import), that status and its file stay: the daily result
    // only stores its day. A whole daily file of today in the safety-backup folder counts as
    // today's backup: its day is stored and nothing is written.
    void runDailyAutomaticBackupIfNeeded();
    // Whether a daily backup is being written.
    bool isDailyBackupRunning() const;
    // Waits until a daily backup being written is done, stores its day when the file was
    // written and reports it. The destructor (a quit) waits and stores the day the same way,
    // but reports nothing. No other job of the worker pool is waited for at a quit.
    void waitForDailyBackup();

    // Set while the restore sheet is shown; setting it presents the sheet for the preview,
    // clearing it closes the sheet.
    const std::optional<BackupExporter::Preview>& restorePreview() const { return m_restorePreview; }
    void setRestorePreview(std::optional<BackupExporter::Preview> preview);
    BackupRestoreView* restoreSheet() const;

private:
    void setStatus(const QString& status) { m_hooks.setScanStatus(status); }
    void restoreAfterSafetyBackup(const BackupExporter::Preview& preview, BackupExporter::RestoreMode mode,
                                  const BackupExporter::SafetyBackupOutcome& safetyBackup);
    // The chosen restore's safety backup, written once nothing holds it back.
    void writeRestoreSafetyBackup();
    // The sheet's file compared again with the archive as it is now, shown with the reason.
    void remakePreview(const QString& path);
    // What an open poem's pane still holds of its text (a change going in parts, the keys typed
    // meanwhile) goes in and is written: the preview, the safety backup and the restore take
    // the poems as typed.
    void finishTextEditing();
    using DailyOutcome = BackupExporter::SafetyBackupOutcome;
    struct DailyBackup;
    // Stores the day of a daily backup written, reports it (or its failure) when `report`
    // says so, and ends the job.
    void finishDailyBackup(const DailyOutcome& outcome, bool report);

    QPointer<QWidget> m_window;
    ManagedObjectContext& m_context;
    Hooks m_hooks;
    std::optional<BackupExporter::Preview> m_restorePreview;
    QPointer<BackupRestoreView> m_sheet;
    std::unique_ptr<DailyBackup> m_dailyBackup; // while one is written or not yet reported
    bool m_restoring = false;                   // a "pre-restore" safety backup is being written
    // The restore chosen on the sheet shown, waiting for that backup; closing the sheet takes
    // it back.
    struct ChosenRestore {
        BackupExporter::Preview preview;
        BackupExporter::RestoreMode mode;
        quint64 archiveRevision = 0; // the archive the preview was made of
        bool waitsForTextImport = false;
    };
    std::optional<ChosenRestore> m_chosenRestore;
    // Counts the changes of any poem of the context; the sheet's preview was made at
    // m_previewRevision.
    quint64 m_archiveRevision = 0;
    quint64 m_previewRevision = 0;
    // The outcome of a text import that ended while the sheet was shown.
    std::optional<QString> m_textImportOutcome;
    // Answers from the worker pool (the restore's safety backup) reach this object only while
    // it lives.
    QObject m_receiver;
};
