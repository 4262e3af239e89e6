#pragma once

// The window side of the backup actions for their tests: scripted panels, an archive with its
// status line, and small backup files.

#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "platform/ApplicationFolder.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <optional>

namespace BackupActionsSupport {

// Answers every panel at once with the prepared path (nothing: cancelled) and keeps what
// it was asked to show.
class ScriptedPanels final : public PanelService {
public:
    std::optional<QString> answer;
    QList<OpenPanel> openPanels;
    QList<SavePanel> savePanels;

    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        openPanels.append(panel);
        completion(answer);
    }
    void runSavePanel(QWidget*, const SavePanel& panel, PathCompletion completion) override
    {
        savePanels.append(panel);
        completion(answer);
    }
    AlertResult runAlert(QWidget*, const Alert&) override { return {}; }
};

inline QDateTime utc(const char* iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

// The window side: an archive, the status line and the last file written.
struct Window {
    PersistenceController controller{true};
    QWidget widget;
    QStringList statuses;
    std::optional<QString> lastBackupURL = QStringLiteral("unchanged");
    int finishedRestores = 0;
    BackupActions actions{&widget, context(), hooks()};

    ManagedObjectContext& context() { return controller.container().viewContext(); }
    QList<Poem*> poems(bool includeDeleted)
    {
        FetchRequest request = Poem::fetchRequest();
        if (!includeDeleted)
            request.predicate = [](const Poem& p) { return !p.deletedAt(); };
        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
        return context().fetch(request);
    }
    BackupActions::Hooks hooks()
    {
        return {.fetchAllPoems = [this](bool includeDeleted) { return poems(includeDeleted); },
                .setScanStatus = [this](const QString& status) { statuses << status; },
                .setLastBackupURL = [this](const std::optional<QString>& path) { lastBackupURL = path; },
                .restoreDidFinish = [this] { ++finishedRestores; },
                .scanStatusRevision = [this] { return quint64(statuses.size()); }};
    }
    Poem* add(const QString& title, bool trashed = false)
    {
        Poem* p = context().insertNewPoem();
        p->setId(QUuid::createUuid());
        p->setTitle(title);
        p->setTitleNormalized(title.toLower());
        p->setUpdatedAt(utc("2024-01-01T00:00:00"));
        if (trashed)
            p->setDeletedAt(utc("2024-01-02T00:00:00"));
        context().save();
        return p;
    }
    QString status() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};

inline QString safetyFolder()
{
    return ApplicationFolder::path() + QStringLiteral("/Safety Backups");
}

inline QStringList safetyBackups(const QString& prefix)
{
    return QDir(safetyFolder()).entryList({prefix + QStringLiteral("-*.json")}, QDir::Files);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A backup at `path` of two poems: `kept` retitled "Eins, neu", and a new one, "Zwei".
inline void writeChangedAndAddedBackup(const QString& path, const Poem& kept)
{
    BackupExporter::PoemBackup changed = BackupExporter::PoemBackup::from(kept);
    changed.title = QStringLiteral("Eins, neu");
    BackupExporter::PoemBackup added = changed;
    added.id = QUuid::createUuid();
    added.title = QStringLiteral("Zwei");
    BackupExporter::Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.exportedAt = utc("2024-06-01T00:00:00");
    backup.poems = {changed, added};
    backup.poemCount = 2;
    writeFile(path, BackupCodec::encode(backup));
}

// Every test starts with scripted panels, an empty application folder and no remembered
// backup day, categories, language or folders.
inline ScriptedPanels* resetBackupState()
{
    auto panels = std::make_unique<ScriptedPanels>();
    ScriptedPanels* shared = panels.get();
    PanelService::setShared(std::move(panels));
    QDir(ApplicationFolder::path()).removeRecursively();
    for (const QString& key : {QStringLiteral("lastAutomaticBackupDay"), QStringLiteral("automaticDailyBackupEnabled"),
                               QStringLiteral("poemCategories"), QStringLiteral("appLanguage")})
        UserDefaults::remove(key);
    for (const AppPreferences::FolderKind kind : AppPreferences::allFolderKinds())
        AppPreferences::resetFolder(kind);
    return shared;
}

} // namespace BackupActionsSupport
