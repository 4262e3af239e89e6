/*
 * Tests the window's backup actions: the save and open panels, manual backups, reader-package
 * export, and restoring a backup through its preview sheet after a safety backup written off the
 * main thread. Each test builds a Window from the support header, which bundles the actions with a
 * status list, a last-backup URL and a count of finished restores. Tests drive the actions by
 * direct calls or by mouse and key clicks on the sheet. init resets the backup state and keeps the
 * scripted panels whose answer decides what a panel returns, and cleanup clears the shared panel
 * service. A BusyWorkerPool keeps the safety backup waiting for a free thread, so a test can act
 * while a restore is pending.
 */
#include "BackupActionsSupport.h"
#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemStore.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupRestoreView.h"
#include "backup_export/QuillReaderPackageCodec.h"
#include "platform/ApplicationFolder.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "support/BusyWorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace BackupActionsSupport;
using BackupExporter::Preview;

// Qt Test runs the private slots in declaration order, each between init and cleanup; a slot with
// a _data partner runs once for every row added there.
class BackupActionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultNames();
    void panelsCancelOrRememberTheFolder_data();
    void panelsCancelOrRememberTheFolder();
    void manualBackup();
    void restoreThroughTheSheet_data();
    void restoreThroughTheSheet();
    void archiveChangedBehindTheSheetIsShownAgain_data();
    void archiveChangedBehindTheSheetIsShownAgain();
    void closingTheSheetDuringItsSafetyBackupRestoresNothing_data();
    void closingTheSheetDuringItsSafetyBackupRestoresNothing();
    void unreadableBackupOpensNoSheet_data();
    void unreadableBackupOpensNoSheet();
    void failedSafetyBackupRestoresNothing();
    void readerPackage();
    void failedRestoreSaveLeavesNothingPending();

private:
    // Set afresh by init for every test function; its answer is what the next panel returns,
    // nullopt standing for a cancel, and it records each panel's title, file name, folder and
    // kind.
    ScriptedPanels* m_panels = nullptr;
    // One temporary folder for the whole test object, removed with it; rows reuse file names in
    // it, so a later row meets the files of an earlier one.
    QTemporaryDir m_dir;
};

void BackupActionsTest::init()
{
    // Keeps the scripted panels returned by the reset so each test can set their answer and read
    // back what the panels were opened with.
    m_panels = resetBackupState();
}

void BackupActionsTest::cleanup()
{
    // Unsets the shared panel service so this test's scripted panels are not used after it.
    PanelService::setShared(nullptr);
}

void BackupActionsTest::defaultNames()
{
    // At 9:03:59 the file names keep hours and minutes only, so the seconds drop and "0903" is
    // expected; the day string keeps the date alone.
    const QDateTime moment(QDate(2024, 5, 7), QTime(9, 3, 59), Qt::LocalTime);
    QCOMPARE(BackupActions::defaultBackupFileName(moment), QStringLiteral("quillStead-Backup-2024-05-07-0903.json"));
    QCOMPARE(BackupActions::defaultReaderPackageFileName(moment),
             QStringLiteral("quillStead-Reader-2024-05-07-0903.quillsteadreader"));
    QCOMPARE(BackupActions::automaticBackupDayString(moment), QStringLiteral("2024-05-07"));
}

void BackupActionsTest::panelsCancelOrRememberTheFolder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("status");
    // Each row names the action, whether the panel is cancelled, and the start of the single
    // status expected; the "bad file" row gets text that is no backup, so its status is matched
    // only up to the reason.
    QTest::newRow("backup cancelled") << "backup" << true << "Backup abgebrochen.";
    QTest::newRow("backup chosen") << "backup" << false << "Sicherung erstellt: 1 Gedichte gespeichert. Datei: datei";
    QTest::newRow("restore cancelled") << "restore" << true << "Backup-Wiederherstellung abgebrochen.";
    QTest::newRow("restore of a bad file") << "restore" << false << "Backup konnte nicht gelesen werden: ";
    QTest::newRow("reader package cancelled") << "reader" << true << "Reader-Paket abgebrochen.";
    QTest::newRow("reader package chosen") << "reader" << false << "Reader-Paket erstellt: 1 Gedichte gespeichert. Datei: datei";
}

void BackupActionsTest::panelsCancelOrRememberTheFolder()
{
    QFETCH(QString, action);
    QFETCH(bool, cancel);
    QFETCH(QString, status);
    Window window;
    window.add(QStringLiteral("Eins"));
    const QString backupFolder = m_dir.filePath(QStringLiteral("backups"));
    const QString otherFolder = m_dir.filePath(QStringLiteral("anderswo"));
    QDir().mkpath(backupFolder);
    QDir().mkpath(otherFolder);
    // The backup folder is remembered beforehand, so each panel must open there, while the chosen
    // file lies in the other folder, which must be remembered afterwards.
    AppPreferences::saveFolder(backupFolder, AppPreferences::FolderKind::backup);
    const QString chosen = otherFolder + QStringLiteral("/datei");
    // Only the restore reads the chosen file, so only it needs contents on disk; these are not a
    // backup and make the read fail.
    if (action == u"restore")
        writeFile(chosen, "kein Backup");
    // nullopt makes the scripted panel report a cancel; otherwise it answers with the chosen path.
    m_panels->answer = cancel ? std::nullopt : std::optional<QString>(chosen);

    // The folder kind each action should remember: the reader package uses the export folder, the
    // other two the backup folder.
    AppPreferences::FolderKind remembered = AppPreferences::FolderKind::backup;
    if (action == u"backup") {
        window.actions.openBackupSavePanel();
        QCOMPARE(m_panels->savePanels.last().title, QStringLiteral("quillStead-Backup speichern"));
        QVERIFY(m_panels->savePanels.last().fileName.startsWith(QStringLiteral("quillStead-Backup-")));
        QCOMPARE(m_panels->savePanels.last().directory, backupFolder);
    } else if (action == u"restore") {
        window.actions.openBackupRestorePanel();
        QCOMPARE(m_panels->openPanels.last().title, QStringLiteral("quillStead-Backup auswählen"));
        QVERIFY(!m_panels->openPanels.last().chooseDirectories);
        QCOMPARE(m_panels->openPanels.last().directory, backupFolder);
    } else {
        window.actions.openReaderPackageSavePanel();
        QCOMPARE(m_panels->savePanels.last().title, QStringLiteral("quillStead Reader-Paket speichern"));
        QVERIFY(m_panels->savePanels.last().fileName.endsWith(QStringLiteral(".quillsteadreader")));
        // No export folder remembered yet: the backup folder.
        QCOMPARE(m_panels->savePanels.last().directory, backupFolder);
        remembered = AppPreferences::FolderKind::exportFolder;
    }
    // The completion acts on the next turn of the main thread.
    QVERIFY(window.statuses.isEmpty());
    // QTRY_COMPARE spins the event loop until the one status arrives or the timeout passes.
    QTRY_COMPARE(window.statuses.size(), 1);
    // Matched by prefix because a read error adds details; QVERIFY2 prints the whole status on
    // failure.
    QVERIFY2(window.status().startsWith(status), qPrintable(window.status()));
    // The chosen file's folder is remembered, even when the action then fails.
    QCOMPARE(AppPreferences::resolvedFolder(remembered),
             cancel ? (remembered == AppPreferences::FolderKind::backup ? std::optional<QString>(backupFolder) : std::nullopt)
                    : std::optional<QString>(otherFolder));
    // On a cancel the export folder stays unset (nullopt) while the backup folder keeps its
    // earlier value; after a chosen reader package, the next reader panel opens in the other
    // folder it remembered.
    if (action == u"reader" && !cancel) {
        window.actions.openReaderPackageSavePanel();
        QCOMPARE(m_panels->savePanels.last().directory, otherFolder);
    }
}

void BackupActionsTest::manualBackup()
{
    Window window;
    const QString path = m_dir.filePath(QStringLiteral("manuell.json"));
    // An empty archive still gets its backup.
    window.actions.exportBackup(path);
    // The status names only the file name, while lastBackupURL gets the full path.
    QCOMPARE(window.status(), QStringLiteral("Sicherung erstellt: 0 Gedichte gespeichert. Datei: manuell.json"));
    QCOMPARE(window.lastBackupURL, path);

    window.add(QStringLiteral("Eins"));
    // The second add passes true; both poems still land in the backup, while the reader-package
    // test below shows such a poem left out.
    window.add(QStringLiteral("Zwei"), true);
    window.actions.exportBackup(path);
    QCOMPARE(window.status(), QStringLiteral("Sicherung erstellt: 2 Gedichte gespeichert. Datei: manuell.json"));
    QCOMPARE(BackupCodec::readFile(path).poems.size(), 2);

    // Writing into a folder that does not exist fails; the prefix is 40 characters, so a length
    // above 45 requires a reason of at least six characters, and lastBackupURL is cleared to
    // nullopt.
    window.actions.exportBackup(m_dir.filePath(QStringLiteral("fehlt/manuell.json")));
    QVERIFY(window.status().startsWith(QStringLiteral("Sicherung konnte nicht erstellt werden: ")));
    QVERIFY(window.status().size() > 45);
    QCOMPARE(window.lastBackupURL, std::nullopt);
}

void BackupActionsTest::restoreThroughTheSheet_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title");
    // restoreMissingButton only adds the poem the archive lacks, so the kept title stays "Eins";
    // primaryButton also applies the backup's changed title.
    QTest::newRow("missing only")
        << "restoreMissingButton"
        << "Wiederherstellung abgeschlossen: 1 neu ergänzt, 0 aktualisiert. Sicherheitskopie: pre-restore-"
        << "Eins";
    QTest::newRow("missing and update")
        << "primaryButton"
        << "Wiederherstellung abgeschlossen: 1 neu ergänzt, 1 aktualisiert. Sicherheitskopie: pre-restore-"
        << "Eins, neu";
}

void BackupActionsTest::restoreThroughTheSheet()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QString, title);
    Window window;
    Poem* kept = window.add(QStringLiteral("Eins"));
    const QString path = m_dir.filePath(QStringLiteral("sicherung.json"));
    // The file holds the kept poem changed and one poem more, as the single create and single
    // update checked below show.
    writeChangedAndAddedBackup(path, *kept);

    // Reading and comparing happen at once and post no status; the sheet opens holding the
    // preview.
    window.actions.previewBackupRestore(path);
    QVERIFY(window.statuses.isEmpty());
    QVERIFY(window.actions.restorePreview());
    QPointer<BackupRestoreView> sheet = window.actions.restoreSheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->preview().createCount, 1);
    QCOMPARE(sheet->preview().updateCount, 1);
    // The waiting label stays hidden until a restore button is clicked.
    QVERIFY(!sheet->waitingLabel()->isVisible());

    // The safety backup is written off the window's thread; the sheet says so meanwhile, its
    // restore buttons are off, and a second choice does nothing.
    QTest::mouseClick(sheet->findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(window.actions.isRestoring());
    QVERIFY(sheet->isWaiting() && sheet->waitingLabel()->isVisible());
    QCOMPARE(sheet->waitingLabel()->text(), QStringLiteral("Sicherheitsbackup wird erstellt…"));
    QVERIFY(!sheet->primaryButton()->isEnabled() && !sheet->restoreMissingButton()->isEnabled());
    QVERIFY(sheet->closeButton()->isEnabled() && sheet->cancelButton()->isEnabled());
    QVERIFY(window.statuses.isEmpty());
    // A direct second restore while one runs must change nothing; the single status and the one
    // finished restore below show that only one ran.
    window.actions.restoreBackup(*window.actions.restorePreview(), BackupExporter::RestoreMode::missingAndUpdate);
    // The restore ends once the worker has written the safety backup and the main thread has
    // applied the backup.
    QTRY_VERIFY(!window.actions.isRestoring());
    QCOMPARE(window.statuses.size(), 1);
    QVERIFY2(window.status().startsWith(status), qPrintable(window.status()));
    // Exactly one pre-restore file is written, and the status ends with its name.
    QCOMPARE(safetyBackups(QStringLiteral("pre-restore")).size(), 1);
    QVERIFY(window.status().endsWith(safetyBackups(QStringLiteral("pre-restore")).first()));
    // The safety backup holds the archive as it was before.
    const BackupExporter::Backup safety =
        BackupCodec::readFile(safetyFolder() + u'/' + safetyBackups(QStringLiteral("pre-restore")).first());
    QCOMPARE(safety.poems.size(), 1);
    QCOMPARE(safety.poems[0].title, QStringLiteral("Eins"));

    // finishedRestores counts calls of the restoreDidFinish hook; preview and sheet are dropped
    // after a restore.
    QCOMPARE(window.finishedRestores, 1);
    QVERIFY(!window.actions.restorePreview());
    QVERIFY(!window.actions.restoreSheet());
    QVERIFY(!sheet || !sheet->isVisible());
    QCOMPARE(window.poems(true).size(), 2);
    QCOMPARE(kept->title(), title);
    // The restored changes are saved, not left pending in the context.
    QVERIFY(!window.context().hasChanges());
    // lastBackupURL keeps the value the support window starts with: a restore does not set it,
    // though it writes a safety backup.
    QCOMPARE(window.lastBackupURL, QStringLiteral("unchanged"));

    // Cancelling closes the sheet and changes nothing.
    window.actions.previewBackupRestore(path);
    // Cancelled right after opening, before any restore was asked for.
    QTest::mouseClick(window.actions.restoreSheet()->cancelButton(), Qt::LeftButton);
    QVERIFY(!window.actions.restorePreview() && !window.actions.restoreSheet());
    // Still the one status from before: cancelling an idle sheet posts none, unlike leaving a
    // waiting sheet below.
    QCOMPARE(window.statuses.size(), 1);
}

void BackupActionsTest::archiveChangedBehindTheSheetIsShownAgain_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("duringTheSafetyBackup");
    // "equal" writes the archive as it is, so the first preview has nothing to do;
    // duringTheSafetyBackup decides whether the save comes before the click or while the held pool
    // keeps the safety backup waiting.
    QTest::newRow("nothing to do, Sicherheitskopie erstellen") << "equal"
                                                               << "primaryButton" << false;
    QTest::newRow("nothing to do, saved while its safety backup is written") << "equal"
                                                                             << "primaryButton" << true;
    QTest::newRow("Nur fehlende ergänzen") << "changed and added"
                                           << "restoreMissingButton" << false;
    QTest::newRow("Nur fehlende ergänzen, saved while its safety backup is written") << "changed and added"
                                                                                     << "restoreMissingButton" << true;
    QTest::newRow("Ergänzen und aktualisieren") << "changed and added"
                                                << "primaryButton" << false;
    QTest::newRow("Ergänzen und aktualisieren, saved while its safety backup is written") << "changed and added"
                                                                                          << "primaryButton" << true;
}

// The sheet was opened, then an import into a poem ended behind it (a save): a click on any
// of its buttons restores nothing of the old picture. The comparison is made again, shown with
// the reason, and only the poet's next click restores, exactly what the sheet then shows.
void BackupActionsTest::archiveChangedBehindTheSheetIsShownAgain()
{
    QFETCH(QString, backup);
    QFETCH(QString, button);
    QFETCH(bool, duringTheSafetyBackup);
    Window window;
    Poem* kept = window.add(QStringLiteral("Eins"));
    // The text is saved before the backup is written, so an equal backup holds this text and, once
    // the import changes it, offers it back as an update.
    kept->setText(QStringLiteral("287 alte Zeichen"));
    window.context().save();
    const QString path = m_dir.filePath(QStringLiteral("sicherung.json"));
    if (backup == u"equal")
        BackupExporter::writeBackup(window.poems(true), path);
    else
        writeChangedAndAddedBackup(path, *kept);
    window.actions.previewBackupRestore(path);
    QPointer<BackupRestoreView> sheet = window.actions.restoreSheet();
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(!sheet->noticeLabel()->isVisible());
    if (backup == u"equal") {
        // With nothing to create or update, the primary button only offers a safety copy.
        QCOMPARE(sheet->preview().createCount + sheet->preview().updateCount, 0);
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Sicherheitskopie erstellen"));
    }

    // Changes the text and updatedAt and saves, as an ending import would; afterwards the archive
    // no longer matches what the sheet was built from.
    const auto importEnds = [&] {
        kept->setText(QStringLiteral("8 M importierte Zeichen"));
        kept->setUpdatedAt(utc("2024-03-01T00:00:00"));
        window.context().save();
    };
    if (duringTheSafetyBackup) {
        // While busy exists the safety backup cannot start, so the save lands between the click
        // and the restore.
        auto busy = std::make_unique<BusyWorkerPool>();
        QTest::mouseClick(sheet->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(window.actions.isRestoring());
        importEnds();
        // Releasing the pool lets the safety backup run; the restore then finds the archive
        // changed and restores nothing.
        busy.reset();
        QTRY_VERIFY(!window.actions.isRestoring());
        // One more turn of the event loop delivers what the finished work posted, so the rebuilt
        // sheet is in place before the checks.
        QCoreApplication::processEvents();
    } else {
        importEnds();
        QTest::mouseClick(sheet->findChild<QPushButton*>(button), Qt::LeftButton);
        // Clicked after the save, the change is noticed before any safety backup starts.
        QVERIFY(!window.actions.isRestoring());
    }

    // Nothing restored: the newer work stays, and the sheet shows the archive as it is now.
    QCOMPARE(window.finishedRestores, 0);
    QVERIFY2(window.statuses.isEmpty(), qPrintable(window.statuses.join(u" | ")));
    QCOMPARE(window.poems(true).size(), 1);
    QCOMPARE(kept->text(), QStringLiteral("8 M importierte Zeichen"));
    QVERIFY(!window.context().hasChanges());
    // The sheet is fetched again rather than taken from sheet, and must be idle with the notice
    // shown.
    QPointer<BackupRestoreView> again = window.actions.restoreSheet();
    QVERIFY(again && again->isVisible() && !again->isWaiting());
    QVERIFY(again->noticeLabel()->isVisible());
    QCOMPARE(again->noticeLabel()->text(),
             QStringLiteral("Das Archiv hat sich geändert, seit diese Vorschau erstellt wurde. Sie ist neu erstellt: bitte "
                            "prüfe sie und wähle noch einmal."));
    const Preview shown = again->preview();
    // Equal backup: after the import its text differs, so 0 creates and 1 update; changed backup:
    // 1 and 1. Either way the primary button now offers an update.
    QCOMPARE(shown.createCount, backup == u"equal" ? 0 : 1);
    QCOMPARE(shown.updateCount, 1);
    QCOMPARE(again->primaryButton()->text(), QStringLiteral("Ergänzen und aktualisieren"));

    // The poet chooses again: what the sheet shows at the click is what is done.
    QTest::mouseClick(again->findChild<QPushButton*>(button), Qt::LeftButton);
    // This time the click restores, creating what the sheet showed and updating only with
    // primaryButton.
    QTRY_COMPARE(window.finishedRestores, 1);
    const bool updates = button == u"primaryButton";
    QVERIFY2(
        window.status().startsWith(
            QStringLiteral("Wiederherstellung abgeschlossen: %1 neu ergänzt, %2 aktualisiert. Sicherheitskopie: pre-restore-")
                .arg(shown.createCount)
                .arg(updates ? shown.updateCount : 0)),
        qPrintable(window.status()));
    QCOMPARE(window.poems(true).size(), 1 + shown.createCount);
    // primaryButton brings back the backup's "287 alte Zeichen"; restoreMissingButton leaves the
    // imported text.
    QCOMPARE(kept->text(), updates ? QStringLiteral("287 alte Zeichen") : QStringLiteral("8 M importierte Zeichen"));
    // The safety backup the status names holds the newer work.
    const BackupExporter::Backup safety =
        BackupCodec::readFile(safetyFolder() + u'/' + window.status().section(QStringLiteral("Sicherheitskopie: "), 1));
    // section(…, 1) takes what follows the label in the status, the safety file's name; that file
    // was written after the import, so it holds the imported text.
    QCOMPARE(safety.poems.size(), 1);
    QCOMPARE(safety.poems[0].text, QStringLiteral("8 M importierte Zeichen"));
}

void BackupActionsTest::closingTheSheetDuringItsSafetyBackupRestoresNothing_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("then");
    // Three ways of leaving, each alone, then with a reopened sheet, then with a reopened sheet
    // chosen while the first safety backup still waits: nine rows, named through addRow's format.
    for (const char* leave : {"window close", "Escape", "Abbrechen"}) {
        QTest::addRow("%s", leave) << leave << "";
        QTest::addRow("%s, opened again", leave) << leave << "opened again";
        QTest::addRow("%s, opened again and chosen while the backup is written", leave) << leave << "chosen";
    }
}

// The poet leaves the waiting sheet while the safety backup is written: the restore is taken
// back and the status line says so, the archive stays as it was, and a sheet opened again
// restores when it is asked to, also while the first backup is still being written.
void BackupActionsTest::closingTheSheetDuringItsSafetyBackupRestoresNothing()
{
    QFETCH(QString, leave);
    QFETCH(QString, then);
    Window window;
    // A status seeded beforehand, so the check that leaving adds exactly one status expects two in
    // all.
    window.statuses << QStringLiteral(
        "Wiederherstellung abgeschlossen: 0 neu ergänzt, 0 aktualisiert. Sicherheitskopie: alt.json");
    Poem* kept = window.add(QStringLiteral("Eins"));
    const QString path = m_dir.filePath(QStringLiteral("sicherung.json"));
    writeChangedAndAddedBackup(path, *kept);
    window.actions.previewBackupRestore(path);
    QPointer<BackupRestoreView> sheet = window.actions.restoreSheet();
    QVERIFY(sheet && sheet->isVisible());
    // The sheet has to be the active window so that the Escape key below reaches a focused widget
    // inside it.
    sheet->activateWindow();
    QTRY_VERIFY(sheet->isActiveWindow());

    // Holds the safety backup back, so the sheet is still waiting when it is left.
    auto busy = std::make_unique<BusyWorkerPool>();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    QVERIFY(window.actions.isRestoring() && sheet->isWaiting());
    if (leave == u"window close") {
        QCloseEvent close; // as the window manager's close button sends it
        QCoreApplication::sendEvent(sheet->windowHandle(), &close);
    } else if (leave == u"Escape") {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && sheet->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Escape);
    } else {
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    }
    // Leaving drops sheet and preview at once, without waiting for the safety backup.
    QVERIFY(!window.actions.restoreSheet() && !window.actions.restorePreview());
    QCOMPARE(window.status(), QStringLiteral("Backup-Wiederherstellung abgebrochen."));
    QCOMPARE(window.statuses.size(), 2);
    // Rows with a "then" open the same file again while the first safety backup is still held.
    if (!then.isEmpty())
        window.actions.previewBackupRestore(path);
    QPointer<BackupRestoreView> again = window.actions.restoreSheet();
    if (then == u"chosen") {
        // The second sheet's choice is made while the first restore's safety backup is still
        // pending; isWaiting shows it was taken.
        QTest::mouseClick(again->primaryButton(), Qt::LeftButton);
        QVERIFY(again->isWaiting());
    }
    // Releasing lets the held work run; the abandoned first restore must restore nothing.
    busy.reset();
    QTRY_VERIFY(!window.actions.isRestoring());
    QCoreApplication::processEvents();

    // Without a second choice nothing was restored and no status was added; for "opened again" the
    // second sheet still waits for its own click.
    if (then != u"chosen") {
        QCOMPARE(window.finishedRestores, 0);
        QCOMPARE(window.statuses.size(), 2);
        QCOMPARE(window.poems(true).size(), 1);
        QCOMPARE(kept->title(), QStringLiteral("Eins"));
        QVERIFY(!window.context().hasChanges());
        if (then.isEmpty())
            return;
        // The sheet opened again waits for its own answer, and restores with it.
        QVERIFY(again && again->isVisible() && !again->isWaiting());
        QTest::mouseClick(again->primaryButton(), Qt::LeftButton);
    }
    // One restore, from the second sheet, with the backup's counts: one created and one updated.
    QTRY_COMPARE(window.finishedRestores, 1);
    QVERIFY2(window.status().startsWith(QStringLiteral("Wiederherstellung abgeschlossen: 1 neu ergänzt, 1 aktualisiert.")),
             qPrintable(window.status()));
    QVERIFY(!window.actions.restoreSheet());
    QCOMPARE(window.poems(true).size(), 2);
    QCOMPARE(kept->title(), QStringLiteral("Eins, neu"));
}

void BackupActionsTest::unreadableBackupOpensNoSheet_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A well-formed backup whose exportedAt is not a date.
    const QByteArray badDate(R"({"app":"quillStead","exportedAt":"gestern","poemCount":0,"poems":[],"schemaVersion":3})");
    const QByteArray badPoemDate(R"({"app":"quillStead","exportedAt":"2024-05-17T14:03:22Z","poemCount":1,)"
                                 R"("poems":[{"createdAt":"gestern"}],"schemaVersion":3})");
    // Each reason is matched as a substring of the status, after the language's prefix.
    QTest::newRow("not JSON") << "german" << QByteArray("<html>") << "Ungültiges JSON";
    QTest::newRow("bad date") << "german" << badDate << "„exportedAt“ ist kein Datum";
    QTest::newRow("bad poem date")
        << "german" << badPoemDate
        << "„createdAt“ in Gedicht 1 ist kein Datum der Form 2024-05-17T14:03:22Z: „gestern“ (Zeile 1, Spalte 102).";
    // Empty bytes mean no file is written; the file was removed first, so the reason is a missing
    // file.
    QTest::newRow("missing file") << "german" << QByteArray() << "Die Datei „kaputt.json“ wurde nicht gefunden.";
    // The reasons follow the interface language.
    QTest::newRow("not JSON, English") << "english" << QByteArray("<html>")
                                       << "Invalid JSON: A value should stand here (line 1, column 1).";
    QTest::newRow("bad date, English") << "english" << badDate << "“exportedAt” is not a date";
    QTest::newRow("bad poem date, English")
        << "english" << badPoemDate
        << "“createdAt” in poem 1 is not a date of the form 2024-05-17T14:03:22Z: “gestern” (line 1, column 102).";
    QTest::newRow("missing file, English") << "english" << QByteArray() << "The file “kaputt.json” was not found.";
}

void BackupActionsTest::unreadableBackupOpensNoSheet()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The interface language is set before the window is built and chooses both the prefix and the
    // reason.
    UserDefaults::setValue(QStringLiteral("appLanguage"), language);
    Window window;
    window.add(QStringLiteral("Eins"));
    const QString path = m_dir.filePath(QStringLiteral("kaputt.json"));
    // Removed first because all rows share this file name in the one temporary folder.
    QFile::remove(path);
    if (!bytes.isEmpty())
        writeFile(path, bytes);
    window.actions.previewBackupRestore(path);
    const QString prefix = language == u"english" ? QStringLiteral("Backup could not be read: ")
                                                  : QStringLiteral("Backup konnte nicht gelesen werden: ");
    QVERIFY2(window.status().startsWith(prefix), qPrintable(window.status()));
    QVERIFY2(window.status().contains(reason), qPrintable(window.status()));
    // A failed read leaves no preview and no sheet, and touches neither the archive nor
    // lastBackupURL.
    QVERIFY(!window.actions.restorePreview() && !window.actions.restoreSheet());
    QCOMPARE(window.lastBackupURL, QStringLiteral("unchanged"));
    QCOMPARE(window.poems(true).size(), 1);
    QVERIFY(!window.context().hasChanges());
}

void BackupActionsTest::failedSafetyBackupRestoresNothing()
{
    Window window;
    window.add(QStringLiteral("Eins"));
    const QString path = m_dir.filePath(QStringLiteral("neu.json"));
    // A backup with one poem the archive lacks, so the restore would create it.
    BackupExporter::Backup backup;
    backup.exportedAt = utc("2024-06-01T00:00:00");
    BackupExporter::PoemBackup added;
    added.id = QUuid::createUuid();
    added.title = QStringLiteral("Neu");
    backup.poems = {added};
    writeFile(path, BackupCodec::encode(backup));
    window.actions.previewBackupRestore(path);

    // A file where the safety-backup folder should be.
    QDir().mkpath(ApplicationFolder::path());
    // With a plain file in the folder's place, the safety backup cannot be written.
    writeFile(safetyFolder(), "im Weg");
    QTest::mouseClick(window.actions.restoreSheet()->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.actions.isRestoring());
    // After the failure the same sheet is idle again with its primary button enabled, so the poet
    // can try again.
    QVERIFY(!window.actions.restoreSheet()->isWaiting() && window.actions.restoreSheet()->primaryButton()->isEnabled());
    QVERIFY2(window.status().startsWith(
                 QStringLiteral("Wiederherstellung abgebrochen: Die Sicherheitskopie oder das Einspielen ist fehlgeschlagen (")),
             qPrintable(window.status()));
    QVERIFY(window.actions.restoreSheet() && window.actions.restoreSheet()->isVisible());
    QVERIFY(window.actions.restorePreview());
    // Nothing restored: no finished restore, still one poem, nothing pending.
    QCOMPARE(window.finishedRestores, 0);
    QCOMPARE(window.poems(true).size(), 1);
    QVERIFY(!window.context().hasChanges());
}

void BackupActionsTest::readerPackage()
{
    Window window;
    // A category set on a poem and the categories stored in the preferences both feed the
    // package's category list.
    window.add(QStringLiteral("Eins"))->setCategory(QStringLiteral("Herbst"));
    window.add(QStringLiteral("Weg"), true);
    window.context().save();
    // The two stored names differ only in spaces and case, yet the expected list holds a single
    // "Natur" after "Herbst".
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral(" Natur "), QStringLiteral("natur")});
    const QString path = m_dir.filePath(QStringLiteral("paket.quillsteadreader"));
    window.actions.exportReaderPackage(path);
    // The poem added with true is left out: one poem in the package, not two.
    QCOMPARE(window.status(), QStringLiteral("Reader-Paket erstellt: 1 Gedichte gespeichert. Datei: paket.quillsteadreader"));
    QCOMPARE(window.lastBackupURL, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QuillReaderPackage package = QuillReaderPackageCodec::decode(file.readAll());
    QCOMPARE(package.poems.size(), 1);
    QCOMPARE(package.categories, (QStringList{"Herbst", "Natur"}));

    // A missing folder fails the export and clears lastBackupURL, as with manual backups.
    window.actions.exportReaderPackage(m_dir.filePath(QStringLiteral("fehlt/paket.quillsteadreader")));
    QVERIFY(window.status().startsWith(QStringLiteral("Reader-Paket konnte nicht erstellt werden: ")));
    QCOMPARE(window.lastBackupURL, std::nullopt);
}

void BackupActionsTest::failedRestoreSaveLeavesNothingPending()
{
    Window window;
    Poem* kept = window.add(QStringLiteral("Eins"));
    const QString path = m_dir.filePath(QStringLiteral("sicherung.json"));
    writeChangedAndAddedBackup(path, *kept);

    // Runs on the store's own connection, so the temporary trigger below applies to the store's
    // saves.
    QSqlQuery sql(QSqlDatabase::database(window.context().store().connectionName()));
    // The temporary trigger aborts every insert into Poem, so the restore's save of the added poem
    // fails with the trigger's message.
    QVERIFY(sql.exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));
    window.actions.previewBackupRestore(path);
    QTest::mouseClick(window.actions.restoreSheet()->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.actions.isRestoring());
    // The abort message reaches the status, and the sheet stays open.
    QVERIFY2(window.status().contains(QStringLiteral("Datenträger voll")), qPrintable(window.status()));
    QVERIFY(window.actions.restoreSheet() && window.actions.restoreSheet()->isVisible());
    QCOMPARE(window.finishedRestores, 0);

    // Nothing of the restore waits in the context, before and after the sheet is cancelled.
    QVERIFY(!window.context().hasChanges());
    QCOMPARE(kept->title(), QStringLiteral("Eins"));
    QCOMPARE(window.poems(true).size(), 1);
    // Cancelling must not leave the failed restore's changes in the context either.
    QTest::mouseClick(window.actions.restoreSheet()->cancelButton(), Qt::LeftButton);
    QVERIFY(!window.actions.restoreSheet());
    QVERIFY(!window.context().hasChanges());

    // The next, unrelated save writes nothing of it.
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    // Adding a poem saves again; any changes the failed restore left pending would be written with
    // it.
    window.add(QStringLiteral("Neues Gedicht"));
    QVERIFY(sql.exec(QStringLiteral("SELECT title FROM Poem ORDER BY title")));
    QStringList stored;
    while (sql.next())
        stored << sql.value(0).toString();
    // Only the two poems added here are stored, so neither the backup's new poem nor its changed
    // title was written.
    QCOMPARE(stored, (QStringList{QStringLiteral("Eins"), QStringLiteral("Neues Gedicht")}));
}

// QTEST_MAIN builds a QApplication, which the widgets shown in these tests need, and runs every
// slot.
QTEST_MAIN(BackupActionsTest)
#include "tst_BackupActions.moc"
