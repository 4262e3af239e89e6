/*
 * Runs the library window's CSV import behind a safety backup. importCSV marks the action busy and
 * has BackupExporter write the backup in the background. Its callback passes the outcome to
 * importAfterSafetyBackup. That method either reports a failed backup, or imports the file, puts
 * the counts into the status line and reloads the list, all through the window's hooks.
 */
#include "import_review/CSVImportAction.h"

#include "app/L10n.h"
#include "backup_export/BackupExporter.h"
#include "import/CSVImporter.h"

#include <QFileInfo>
#include <QTimer>

CSVImportAction::CSVImportAction(ManagedObjectContext& context, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_hooks(std::move(hooks))
{
}

void CSVImportAction::importCSV(const QString& path)
{
    // A call while the flag is set is dropped without touching the status line.
    if (m_isImporting)
        return;
    // Every poem as it is now, written off the window's thread; the import follows once the
    // file is on disk.
    m_isImporting = true;
    m_hooks.setScanStatus(L10n::localized(QStringLiteral("Sicherheitsbackup wird erstellt…")));
    BackupExporter::writeAutomaticSafetyBackupInBackground(
        m_context, QStringLiteral("pre-csv-import"), this, [this, path](const BackupExporter::SafetyBackupOutcome& outcome) {
            // A failed backup clears the flag at once and goes straight on, so the status line
            // names the cause and no import runs.
            if (outcome.failure) {
                m_isImporting = false;
                importAfterSafetyBackup(path, outcome);
                return;
            }
            // The import itself runs on the window's thread: the status line says so, and the
            // window shows it before the import begins.
            m_hooks.setScanStatus(L10n::localized(QStringLiteral("CSV wird importiert…")));
            // The flag is cleared just before the import, which then runs within this one call, so
            // no second import can slip in between.
            QTimer::singleShot(0, this, [this, path, outcome] {
                m_isImporting = false;
                importAfterSafetyBackup(path, outcome);
            });
        });
}

void CSVImportAction::importAfterSafetyBackup(const QString& path, const BackupExporter::SafetyBackupOutcome& outcome)
{
    if (outcome.failure) {
        m_hooks.setScanStatus(L10n::localizedFormat(
            QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (%@)"), *outcome.failure));
        return;
    }
    const BackupExporter::SafetyBackup& backup = *outcome.written;
    const CSVImporter::Result result = CSVImporter::importGedichte(path, m_context);
    if (result.error) {
        m_hooks.setScanStatus(L10n::localizedFormat(QStringLiteral("CSV Fehler: %@ | %@"), *result.error, result.diagnostics));
    } else {
        m_hooks.setScanStatus(
            L10n::localizedFormat(QStringLiteral("CSV Import: %d neu, %d aktualisiert, %d übersprungen. Zeilen: %d, Spalten: %d, "
                                                 "Trennzeichen: %@. Sicherheitsbackup: %@. %@"),
                                  result.inserted, result.updated, result.skipped, result.rows, result.maxColumns,
                                  result.delimiter, QFileInfo(backup.url).fileName(), result.diagnostics));
    }
    // The list is reloaded whether the import failed or succeeded, but not after a failed backup.
    m_hooks.reloadRows();
}
