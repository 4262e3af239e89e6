// The library window's backup, restore, reader-package and daily-backup actions, driven
// through the window: panels answered by a test service, the restore sheet clicked, the
// status line read.

#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupRestoreView.h"
#include "library/AnsweringPanelService.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "platform/ApplicationFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Clicks a tile of the tool panel, as a person starts the actions.
void clickTile(ContentView& window, const char* title)
{
    // A failed QVERIFY here returns only from this helper, not from the calling test. QtTest still
    // marks the test as failed, but the caller goes on with its next line.
    ToolTile* tile = window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    QVERIFY(tile && tile->isVisible() && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
}

// Returns bare file names, not full paths, from the "Safety Backups" subfolder whose names start
// with the given prefix and a dash. The list is empty when the folder does not exist yet.
QStringList safetyBackups(const QString& prefix)
{
    return QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups"))
        .entryList({prefix + QStringLiteral("-*.json")}, QDir::Files);
}

} // namespace

class ContentViewBackupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void dailyBackupWhenTheWindowAppears();
    void backupAndReaderPackageThroughPanels();
    void restoreThroughTheSheet();
};

// QtTest runs cleanup after every test function, so each test starts with no installed panel
// service and an empty application folder. Removing that folder removes every safety backup, which
// is what lets the later counts expect exactly one file.
void ContentViewBackupTest::cleanup()
{
    PanelService::setShared(nullptr);
    QDir(ApplicationFolder::path()).removeRecursively();
}

void ContentViewBackupTest::dailyBackupWhenTheWindowAppears()
{
    LibraryTestArchive archive;
    // One live poem and one in the trash. The daily backup's status below reports 2, so trashed
    // poems are counted in it.
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Im Papierkorb"), .deletedAt = LibraryTestArchive::day(2)});
    // The preference is set before the window is shown, because the backup is checked right after
    // shownWindow returns.
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);

    const auto window = archive.shownWindow();
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    // The status ends with the bare file name from the folder listing, not with its full path.
    QCOMPARE(statusLine(*window), QStringLiteral("Automatische Tagessicherung erstellt: 2 Gedichte gespeichert. Datei: ")
                                      + safetyBackups(QStringLiteral("daily")).first());
    // After a written backup, the reveal button is shown so the new file can be found.
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    // A second window on the same day writes nothing and says nothing.
    const auto again = archive.shownWindow();
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(statusLine(*again), QString());
}

void ContentViewBackupTest::backupAndReaderPackageThroughPanels()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Weg"), .deletedAt = LibraryTestArchive::day(2)});
    const auto window = archive.shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir dir;

    // The panels are answered in the order they are asked. The first save panel is cancelled
    // (nullopt), the second writes archiv.json and the third writes the reader package.
    panels.paths = {std::nullopt, dir.filePath(QStringLiteral("archiv.json")), dir.filePath(QStringLiteral("leser.quillsteadreader"))};
    clickTile(*window, "Sicherung");
    // QTRY_COMPARE polls until the status matches or the timeout passes, so the status may appear
    // after the click has returned.
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Backup abgebrochen."));
    // A cancelled backup writes no file, so there is nothing to reveal yet.
    QVERIFY(!window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Sicherung");
    // Two poems are saved, the trashed "Weg" included, whereas the reader package below counts
    // only the one live poem.
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Sicherung erstellt: 2 Gedichte gespeichert. Datei: archiv.json"));
    QCOMPARE(window->controller().lastBackupURL(), dir.filePath(QStringLiteral("archiv.json")));
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Reader-Paket");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Reader-Paket erstellt: 1 Gedichte gespeichert. Datei: leser.quillsteadreader"));
    // Every panel shown is recorded, the cancelled one too, which is why the backup title appears
    // twice.
    QCOMPARE(panels.panelTitles, (QStringList{"quillStead-Backup speichern", "quillStead-Backup speichern",
                                              "quillStead Reader-Paket speichern"}));
}

void ContentViewBackupTest::restoreThroughTheSheet()
{
    LibraryTestArchive archive;
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winter")});
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("alt.json"));
    {
        // A backup with one poem more than the archive.
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        // The extra poem starts as a copy of Winter. A fresh UUID and a new title make it a poem
        // the archive lacks, so the restore reports 1 new and 0 updated.
        BackupExporter::PoemBackup extra = BackupExporter::PoemBackup::from(*winter);
        extra.id = QUuid::createUuid();
        extra.title = QStringLiteral("Frühling");
        extra.titleNormalized = QStringLiteral("fruehling");
        backup.poems = {BackupExporter::PoemBackup::from(*winter), extra};
        // This count agrees with the two entries in poems.
        backup.poemCount = 2;
        QFile file(backupPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BackupCodec::encode(backup));
    }
    const QString brokenPath = dir.filePath(QStringLiteral("kaputt.json"));
    {
        QFile file(brokenPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds only the "app" key, and the expected reason names the missing exportedAt
        // key.
        file.write("{\"app\":\"quillStead\"}");
    }
    const auto window = archive.shownWindow();
    // Winter is selected first so the test can check, at the end, that a restore clears the
    // selection.
    window->controller().selectPoem(winter->objectID());
    AnsweringPanelService& panels = AnsweringPanelService::install();

    // An unreadable backup: the reason in the status line, no sheet.
    panels.paths = {brokenPath, backupPath};
    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("Backup konnte nicht gelesen werden: Der Schlüssel „exportedAt“ fehlt")));
    // A read failure ends the action with no restore sheet at all.
    QVERIFY(!window->findChild<BackupRestoreView*>());

    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(window->findChild<BackupRestoreView*>());
    BackupRestoreView* sheet = window->findChild<BackupRestoreView*>();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("fileName"))->toolTip(), QStringLiteral("alt.json"));
    // The preview is held while the sheet is open, and it is cleared once the restore is done.
    QVERIFY(window->backupActions().restorePreview());

    QTest::mouseClick(sheet->restoreMissingButton(), Qt::LeftButton);
    // The status is read without polling, so the restore must have finished within the click.
    // QVERIFY2 prints the actual status when the check fails.
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral(
                 "Wiederherstellung abgeschlossen: 1 neu ergänzt, 0 aktualisiert. Sicherheitskopie: pre-restore-")),
             qPrintable(statusLine(*window)));
    // A pre-restore safety backup is written as part of the restore.
    QCOMPARE(safetyBackups(QStringLiteral("pre-restore")).size(), 1);
    QVERIFY(!window->backupActions().restorePreview());
    // The sheet may stay alive until the event loop runs again, hence the polling here while the
    // preview check above is immediate.
    QTRY_VERIFY(!window->findChild<BackupRestoreView*>());
    QVERIFY(!window->controller().selectedPoemObjectID());
    QVERIFY(rowTitles(*window).contains(QStringLiteral("Frühling")));
}

QTEST_MAIN(ContentViewBackupTest)
#include "tst_ContentViewBackup.moc"
