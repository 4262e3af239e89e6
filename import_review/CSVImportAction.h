#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ManagedObjectContext;

namespace BackupExporter {
struct SafetyBackupOutcome;
}

// The library window's CSV import: writes a "pre-csv-import" safety backup of every poem as it
// is now, off the window's thread, and imports nothing when that fails; otherwise, once the
// file is on disk, imports the file, reports in the status line and has the list reloaded.
// While the backup is written, and then while the file is read in, the status line says so;
// a second import meanwhile is ignored. The window supplies its status line and list through
// hooks, as for the folder scan. Main thread only.
class CSVImportAction : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Replaces the whole status line.
        std::function<void(const QString& status)> setScanStatus;
        std::function<void()> reloadRows;
    };

    CSVImportAction(ManagedObjectContext& context, Hooks hooks, QObject* parent = nullptr);

    void importCSV(const QString& path);
    // The import waits for its safety backup: the window takes no input meanwhile. It has
    // changed when the status line is next set.
    bool isImporting() const { return m_isImporting; }

private:
    void importAfterSafetyBackup(const QString& path, const BackupExporter::SafetyBackupOutcome& outcome);

    ManagedObjectContext& m_context;
    Hooks m_hooks;
    bool m_isImporting = false;
};
