#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupRestoreView.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemEditSession.h"
#include "editor/RecordingPanels.h"
#include "editor/TextImportFixture.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportUndoStore.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "support/BusyWorkerPool.h"
#include "support/RawConnection.h"
#include "support/RichTextTesting.h"
#include "support/TestFiles.h"
#include "support/UndoRecordOnDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>

// Qt Test runs every private slot as one test case, and calls init before each of them; a slot
// ending in _data supplies the rows for the slot of the same name.
class tst_PoemTextImportAction : public QObject {
    Q_OBJECT

private slots:
    void init();
    void importsADocxAfterConfirmation();
    void pdfClearsTheRichText();
    void blankTextNeedsNoConfirmation();
    void declinedConfirmationKeepsThePoem();
    void cancelledPanelDoesNothing();
    void badFilesLeaveThePoem_data();
    void badFilesLeaveThePoem();
    void failedSaveTakesTheImportBack();
    void failedSaveKeepsANewPoem();
    void failedSaveKeepsASpentRecordSpent();
    void poemWithoutIdGetsNoUndo();
    void brokenWorkersLeaveThePoem_data();
    void brokenWorkersLeaveThePoem();
    void aFileStillBeingReadIsNotCut();
    void textGoesOnlyToThePoemStillShown();
    void typingDuringTheReadChangesNothing();
    void textChangedDuringTheReadIsAskedForAgain_data();
    void textChangedDuringTheReadIsAskedForAgain();
    void readCanBeCancelled_data();
    void readCanBeCancelled();
    void otherPoemOrClosedPaneCancelsTheRead_data();
    void otherPoemOrClosedPaneCancelsTheRead();
    void importEndingWhileARestoreWaitsIsInItsSafetyBackup();
    void restoreChosenDuringAReadWaitsForIt_data();
    void restoreChosenDuringAReadWaitsForIt();
    void killedBeforeTheSaveGivesTheEarlierRecordBack();
    void paneTakenDownDuringTheSecondQuestion();
};

// Gives every test the same starting state, since the preferences, the undo record file and the
// worker program setting all persist from one test to the next.
void tst_PoemTextImportAction::init()
{
    ExtractionWorkerPool::setWorkerProgram(realWorker);
    // With a fixed clock, the updatedAt that an import sets can be compared exactly against
    // quill::Clock::nowUtc().
    quill::Clock::setFixed(QDateTime(QDate(2026, 11, 1), QTime(10, 0), Qt::UTC));
    // Clears the remembered import folder, so that a test can tell whether this import stored its
    // file's folder or left the preference unset.
    AppPreferences::resetFolder(AppPreferences::FolderKind::documentImport);
    // Stands for the record of an earlier import. A test that expects no change compares against
    // exactly this two-item list, while a successful import replaces it with a one-item record for
    // its own poem.
    ImportUndoStore::save({earlierItem, earlierItem});
}

void tst_PoemTextImportAction::importsADocxAfterConfirmation()
{
    Fixture f;
    // No answer is passed here, and the one alert that follows is the replace question shown for
    // the poem's non-blank text.
    f.importThroughHeader(f.file(QStringLiteral("formatiert.docx"), QStringLiteral("Herbst.docx")));

    QCOMPARE(f.panels.openPanels.size(), 1);
    QCOMPARE(f.panels.openPanels[0].title, QStringLiteral("Text für Gedicht importieren"));
    QCOMPARE(f.panels.openPanels[0].message, QStringLiteral("Wähle die DOCX- oder PDF-Datei für „Herbst“."));
    QCOMPARE(f.panels.alerts.size(), 1);
    QCOMPARE(f.panels.alerts[0].message, QStringLiteral("Vorhandenen Gedichttext ersetzen?"));
    QCOMPARE(f.panels.alerts[0].buttons, (QStringList{QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen")}));
    QCOMPARE(f.panels.alerts[0].style, PanelService::AlertStyle::warning);

    const QString done = QStringLiteral("Text importiert aus Herbst.docx. Rückgängig ist im Hauptfenster verfügbar.");
    QCOMPARE(f.status(), done);
    QCOMPARE(f.pane->importStatusLabel()->text(), done);
    // The undo offer comes before the status text, the list reload after it.
    QCOMPARE(f.calls, (QStringList{QStringLiteral("undo:"), QStringLiteral("list:") + done}));
    QVERIFY(!f.pane->isEditing());
    QVERIFY(f.pane->reader()->toPlainText().startsWith(QStringLiteral("Normal fett kursiv beides")));

    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Normal fett kursiv beides")));
    QVERIFY(f.poem->richTextData());
    const auto rich = PoemRichText::decode(*f.poem->richTextData());
    QVERIFY(rich);
    // The decoded rich text must give the same plain text that was stored, so the two fields
    // cannot drift apart.
    QCOMPARE(rich->toPlainText(), *f.poem->text());
    QCOMPARE(f.poem->updatedAt(), quill::Clock::nowUtc());
    // No pending changes remain: the import saved what it wrote.
    QVERIFY(!f.context.hasChanges());

    // The record holds this one poem only, with what it had before.
    const QList<ImportUndoItem> record = ImportUndoStore::load();
    QCOMPARE(record.size(), 1);
    QCOMPARE(record[0], (ImportUndoItem{f.id, QStringLiteral("Herbst"), QStringLiteral("Alter Text"), f.oldRich}));
    // The folder of the chosen file is remembered as its canonical path, which is compared the
    // same way.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::documentImport), QDir(f.dir.path()).canonicalPath());
}

void tst_PoemTextImportAction::pdfClearsTheRichText()
{
    Fixture f;
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.pdf"), QStringLiteral("Mond.pdf")));
    QCOMPARE(f.status(), QStringLiteral("Text importiert aus Mond.pdf. Rückgängig ist im Hauptfenster verfügbar."));
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond\n")));
    // A PDF import gives plain text only, so the poem's earlier rich text is removed rather than
    // left beside text it no longer matches.
    QVERIFY(!f.poem->richTextData());
    // The undo record still keeps the rich text that was there before, so an undo can bring the
    // formatting back.
    QCOMPARE(ImportUndoStore::load().value(0).previousRichTextData, f.oldRich);
    // The saved row agrees: no rich text left in the store.
    RawConnection raw(f.storePath);
    // The query returns "1" for a NULL column, and the single row shows that the store itself
    // holds no rich text either.
    QCOMPARE(raw.rows(QStringLiteral("SELECT richTextData IS NULL FROM Poem")), QStringList{QStringLiteral("1")});
}

void tst_PoemTextImportAction::blankTextNeedsNoConfirmation()
{
    Fixture f;
    // Text made only of whitespace counts as blank, so no confirmation is asked before replacing
    // it.
    f.poem->setText(QStringLiteral(" \n\t\n"));
    f.poem->setRichTextData(std::nullopt);
    f.context.save();
    // std::nullopt queues no alert answer; the test would still pass only if no alert is shown at
    // all.
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")), std::nullopt);
    QVERIFY(f.panels.alerts.isEmpty());
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond")));
    // The blank text is kept as it was; the absent rich text stays absent in the record.
    QCOMPARE(ImportUndoStore::load(),
             (QList<ImportUndoItem>{{f.id, QStringLiteral("Herbst"), QStringLiteral(" \n\t\n"), std::nullopt}}));
}

void tst_PoemTextImportAction::declinedConfirmationKeepsThePoem()
{
    Fixture f;
    // 1 is the index of "Abbrechen" in the alert buttons checked in importsADocxAfterConfirmation.
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")), 1);
    QCOMPARE(f.status(), QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert."));
    // The calls gathered so far are cleared before expectUnchanged checks the state.
    f.calls.clear();
    f.expectUnchanged();
    // Declining leaves the earlier two-item record in place, while the chosen folder is remembered
    // all the same.
    QCOMPARE(ImportUndoStore::load().size(), 2);
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::documentImport), QDir(f.dir.path()).canonicalPath());
}

void tst_PoemTextImportAction::cancelledPanelDoesNothing()
{
    Fixture f;
    // No path is queued on the panel stub, so the open panel ends without a file.
    f.pane->headerBar()->importTextButton()->click();
    QCOMPARE(f.panels.openPanels.size(), 1);
    QVERIFY(!f.pane->importStatus());
    // With no file chosen, no folder is remembered and no status is shown.
    QVERIFY(!AppPreferences::resolvedFolder(AppPreferences::FolderKind::documentImport));
    f.expectUnchanged();
}

void tst_PoemTextImportAction::badFilesLeaveThePoem_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    const QString failed = QStringLiteral("Textimport fehlgeschlagen: ");
    // Each row gives the fixture file to copy, the name it gets when copied, and the full status
    // expected.
    QTest::newRow("empty DOCX") << "leer.docx"
                                << "leer.docx" << failed + "Kein Text extrahiert (leer).";
    QTest::newRow("damaged DOCX") << "kaputtes_xml.docx"
                                  << "kaputt.docx" << failed + "Extraktion fehlgeschlagen: Das DOCX-Dokument ist beschädigt.";
    QTest::newRow("damaged PDF") << "kaputt.pdf"
                                 << "kaputt.pdf" << failed + "Extraktion fehlgeschlagen: PDF konnte nicht geöffnet werden.";
    QTest::newRow("locked PDF") << "passwort.pdf"
                                << "passwort.pdf" << failed + "Extraktion fehlgeschlagen: PDF konnte nicht geöffnet werden.";
    // The content is a valid DOCX; only the .odt name differs, so the format is decided by the
    // file extension.
    QTest::newRow("other format") << "kurzes_gedicht.docx"
                                  << "Gedicht.odt" << failed + "Nicht unterstütztes Dateiformat: odt";
}

void tst_PoemTextImportAction::badFilesLeaveThePoem()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QString, status);
    Fixture f;
    f.importThroughHeader(f.file(fixture, name));
    QCOMPARE(f.status(), status);
    f.expectUnchanged();
    // A failed read leaves the earlier record exactly as it was.
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
}

void tst_PoemTextImportAction::failedSaveTakesTheImportBack()
{
    Fixture f;
    {
        RawConnection raw(f.storePath);
        // The trigger makes every update of a Poem row fail, so the import's save fails with the
        // trigger's message.
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")));
    // The status is checked with startsWith and contains, because its full text includes the
    // database error around the trigger's message.
    QVERIFY2(f.status().startsWith(QStringLiteral("Textimport fehlgeschlagen: ")), qPrintable(f.status()));
    QVERIFY2(f.status().contains(QStringLiteral("verweigert")), qPrintable(f.status()));
    // Nothing pending that a later save would write, and the earlier record is back.
    f.expectUnchanged();
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));

    // Another edit saves without carrying the import along.
    {
        RawConnection raw(f.storePath);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // Saving an unrelated edit would also write any import change still pending in the context;
    // the raw row proves that none was left.
    f.pane->session()->setTitle(QStringLiteral("Herbst II"));
    RawConnection raw(f.storePath);
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem")), QStringList{QStringLiteral("Alter Text")});
}

void tst_PoemTextImportAction::failedSaveKeepsANewPoem()
{
    // A poem not yet saved keeps its own values when the import's save fails.
    Fixture f;
    // The poem is inserted but never saved, so the import's save would be its first insert, and
    // the INSERT trigger below refuses it.
    Poem* fresh = f.context.insertNewPoem();
    fresh->setId(QUuid::createUuid());
    fresh->setTitle(QStringLiteral("Neu"));
    fresh->setText(QStringLiteral("Entwurf"));
    f.pane->showPoem(fresh, false);
    {
        RawConnection raw(f.storePath);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")));
    QVERIFY2(f.status().startsWith(QStringLiteral("Textimport fehlgeschlagen: ")), qPrintable(f.status()));
    QCOMPARE(fresh->title(), QStringLiteral("Neu"));
    QCOMPARE(fresh->text(), QStringLiteral("Entwurf"));
    QVERIFY(!fresh->richTextData());
    // After the failed save the poem must still be among the inserted objects, so that a later
    // save can still create it.
    QVERIFY(f.context.insertedObjects().contains(fresh));
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
}

void tst_PoemTextImportAction::failedSaveKeepsASpentRecordSpent()
{
    // The earlier record was undone but could not be removed: a failed import must not bring
    // it back to be offered (and applied) again.
    ImportUndoStore::markSpent();
    // The exact bytes are kept so the test can prove that the failed import rewrote nothing in the
    // file.
    const QByteArray spentBytes = TestFiles::read(ImportUndoStore::fileURL());
    Fixture f;
    {
        RawConnection raw(f.storePath);
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")));
    QVERIFY2(f.status().startsWith(QStringLiteral("Textimport fehlgeschlagen: ")), qPrintable(f.status()));
    f.expectUnchanged();
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), spentBytes);
    // A spent record loads as empty, so nothing is offered to undo.
    QVERIFY(ImportUndoStore::load().isEmpty());
}

void tst_PoemTextImportAction::poemWithoutIdGetsNoUndo()
{
    // false gives a fixture whose poem has no id; with no id to refer to, no undo record can name
    // the poem.
    Fixture f(false);
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.pdf"), QStringLiteral("Mond.pdf")));
    // Without an undo record, the status leaves out the sentence about undo.
    QCOMPARE(f.status(), QStringLiteral("Text importiert aus Mond.pdf."));
    // Only the list reload is called; there is no undo: entry.
    QCOMPARE(f.calls, QStringList{QStringLiteral("list:") + f.status()});
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond")));
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
}

void tst_PoemTextImportAction::brokenWorkersLeaveThePoem_data()
{
    // What a file that hangs or crashes the document readers does to its worker.
    QTest::addColumn<QByteArray>("worker");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("hangs");
    const QString failed = QStringLiteral("Textimport fehlgeschlagen: ");
    // exec replaces the shell with sleep, so the process that hangs is the same one that noted
    // itself.
    QTest::newRow("hangs") << QByteArray("exec sleep 600") << failed + "Timeout nach 8s" << true;
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$")
                             << failed + "Extraktion fehlgeschlagen: Der Leseprozess wurde unerwartet beendet." << false;
    // The answer's frame announces more than comes: the text never arrived whole.
    QTest::newRow("cut off") << QByteArray("printf 'QSXF\\000\\001\\000\\000{\"text\":\"Halb'; exit 0")
                             << failed + "Extraktion fehlgeschlagen: Der Leseprozess wurde unerwartet beendet." << false;
    // The worker prints something that is not a frame and then sleeps. The invalid-answer status
    // shows that the bad output ends the read, rather than the 8 s time-out.
    QTest::newRow("garbled") << QByteArray("echo 'kein Rahmen'; exec sleep 600")
                             << failed + "Extraktion fehlgeschlagen: Der Leseprozess hat eine ungültige Antwort geschickt."
                             << false;
}

void tst_PoemTextImportAction::brokenWorkersLeaveThePoem()
{
    QFETCH(QByteArray, worker);
    QFETCH(QString, status);
    QFETCH(bool, hangs);
    const QTemporaryDir bin;
    ExtractionWorkerPool::setWorkerProgram(standInWorker(bin, worker));
    Fixture f;
    // The path and the answer 0 ("Ersetzen") are queued by hand, because the test must watch the
    // read while it runs rather than wait for it to end.
    f.panels.paths << f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("Herbst.docx"));
    f.panels.buttons << 0;

    // The window goes on while the file is read: its timers tick.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 50 ms timer counts how often the event loop turns during the read.
    ticker.start(50);
    f.pane->headerBar()->importTextButton()->click();
    // The click returns before any status exists, so the read does not block the click.
    QVERIFY(!f.pane->importStatus());
    QVERIFY(QTest::qWaitFor([&f] { return f.pane->importStatus().has_value(); }, 20000));
    QCOMPARE(f.status(), status);
    if (hangs)
        QVERIFY2(ticks >= 100, qPrintable(QString::number(ticks)));
    f.expectUnchanged();
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));

    // No worker is left behind.
    const QList<QByteArray> pids = TestFiles::read(bin.filePath(QStringLiteral("pids"))).trimmed().split('\n');
    QCOMPARE(pids.size(), 1);
    // The ended worker must really be gone, not just left behind.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids[0]), 30000);

    // The next file, read by a sound worker, comes in.
    ExtractionWorkerPool::setWorkerProgram(realWorker);
    // Clears the failure status and enters editing again, so that the next status compared belongs
    // to the new import.
    f.pane->setImportStatus(std::nullopt);
    f.pane->setEditing(true);
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("Herbst.docx")));
    QCOMPARE(f.status(), QStringLiteral("Text importiert aus Herbst.docx. Rückgängig ist im Hauptfenster verfügbar."));
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond")));
}

void tst_PoemTextImportAction::aFileStillBeingReadIsNotCut()
{
    // A long file: the worker reports a page read every second, for longer than the DOCX
    // time-out of 8 seconds, and then answers "Neu".
    const QTemporaryDir bin;
    // The worker goes past the DOCX time-out only by reporting progress; a time-out counting from
    // the start of the read would cut it off.
    ExtractionWorkerPool::setWorkerProgram(
        standInWorker(bin,
                      "for i in 1 2 3 4 5 6 7 8 9 10; do printf 'QSXF\\000\\000\\000\\001P'; sleep 1; done\n"
                      "printf 'QSXF\\000\\000\\000\\011T\\000\\000\\000\\003Neu\\000'; exec sleep 600"));
    Fixture f;
    QElapsedTimer clock;
    clock.start();
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("Herbst.docx")));
    QCOMPARE(f.status(), QStringLiteral("Text importiert aus Herbst.docx. Rückgängig ist im Hauptfenster verfügbar."));
    // More than 9000 ms passed, so the read outlived the 8 s time-out that would otherwise have
    // ended it.
    QVERIFY2(clock.elapsed() > 9000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.poem->text(), QStringLiteral("Neu"));
    RawConnection raw(f.storePath);
    // The raw row shows that the text "Neu" from the final frame was saved.
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem")), QStringList{QStringLiteral("Neu")});
}

void tst_PoemTextImportAction::textGoesOnlyToThePoemStillShown()
{
    // A slow file: the worker starts a second later than usual.
    const QTemporaryDir bin;
    // exec keeps the wrapper's process, so the pid it notes belongs to the real worker that does
    // the reading.
    ExtractionWorkerPool::setWorkerProgram(standInWorker(bin, "sleep 1\nexec '" + realWorker.toUtf8() + "'"));
    Fixture f;
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Winter"));
    other->setText(QStringLiteral("Schnee"));
    f.context.save();

    // The pane moves on to another poem while the file is read: neither poem gets its text.
    Poem* shown = f.poem;
    QStringList statuses;
    // The write callback builds its session on whichever poem `shown` points to when the write
    // happens, so it would hit the other poem if the action failed to check.
    const auto write = [&shown](const QString& text, const std::optional<QByteArray>& richText) {
        PoemEditSession session(shown, shown->managedObjectContext(), &quill::Clock::nowUtc);
        return session.replaceText(text, richText);
    };
    PoemTextImportAction action(
        {nullptr, [&shown] { return shown; }, [&statuses](const QString& s) { statuses << s; }, {}, {}, {}, {}, {}, write});
    action.importText(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")));
    QVERIFY(action.isReading());
    // The shown poem changes while the delayed worker is still starting.
    shown = other;
    QVERIFY(QTest::qWaitFor([&action] { return !action.isReading(); }, 20000));
    // No status at all is reported for the read that was abandoned.
    QVERIFY(statuses.isEmpty());
    f.expectUnchanged();
    QCOMPARE(other->text(), QStringLiteral("Schnee"));
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));

    // A second import ends the first: only the later file's text comes in.
    shown = f.poem;
    action.importText(f.file(QStringLiteral("kurzes_gedicht.pdf"), QStringLiteral("b.pdf")));
    // This starts right after the PDF import, so the first read is replaced before it can finish.
    action.importText(f.file(QStringLiteral("formatiert.docx"), QStringLiteral("c.docx")));
    QVERIFY(QTest::qWaitFor([&action] { return !action.isReading(); }, 20000));
    // Only one status arrives, and it is c.docx's; the replaced PDF read reports nothing.
    QCOMPARE(statuses, QStringList{QStringLiteral("Text importiert aus c.docx. Rückgängig ist im Hauptfenster verfügbar.")});
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Normal fett kursiv beides")));
    QVERIFY(f.poem->richTextData());
    // Each worker ended: the last two files' workers, and the first's unless it was ended
    // before it could note itself.
    const QList<QByteArray> pids = TestFiles::read(bin.filePath(QStringLiteral("pids"))).trimmed().split('\n');
    // At least the last two workers noted themselves; the first may have been ended before it
    // wrote its pid.
    QVERIFY(pids.size() >= 2);
    for (const QByteArray& pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 30000);
}

void tst_PoemTextImportAction::typingDuringTheReadChangesNothing()
{
    // SlowRead starts an import whose read lasts long enough for the pane to be examined while it
    // runs.
    SlowRead slow;
    Fixture& f = slow.f;
    slow.start();
    // The pane says what it reads, and the text takes no keys meanwhile.
    QVERIFY(f.pane->importAction().isReading());
    QVERIFY(f.pane->incomingTextRow()->isVisible());
    QCOMPARE(f.pane->incomingTextLabel()->text(), QStringLiteral("Lese Text aus „Herbst.docx“…"));
    QVERIFY(f.pane->importCancelButton()->isVisible());
    f.pane->editor()->setFocus();
    QTest::keyClick(f.pane->editor(), Qt::Key_End, Qt::ControlModifier);
    // "ä" is sent as a key event carrying text, with Key_unknown, so that a non-ASCII character is
    // tried as well.
    QTest::sendKeyEvent(QTest::Click, f.pane->editor(), Qt::Key_unknown, QStringLiteral("ä"), Qt::NoModifier);
    QTest::keyClicks(f.pane->editor(), QStringLiteral("rger getippt"));
    QTest::keyClick(f.pane->editor(), Qt::Key_Return);
    // Neither the stored text nor the editor took the keys typed during the read.
    QCOMPARE(f.poem->text(), QStringLiteral("Alter Text"));
    QVERIFY(!f.pane->editor()->toPlainText().contains(QStringLiteral("rger getippt")));
    QVERIFY(!f.context.hasChanges());

    QVERIFY(QTest::qWaitFor([&f] { return f.pane->importStatus().has_value(); }, 30000));
    QCOMPARE(f.status(), QStringLiteral("Text importiert aus Herbst.docx. Rückgängig ist im Hauptfenster verfügbar."));
    // One question, before the read: the text was what the poet agreed to replace.
    QCOMPARE(f.panels.alerts.size(), 1);
    QVERIFY(!f.pane->incomingTextRow()->isVisible());
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond")));
    // The undo record keeps the text from before the import, which is what the poet agreed to
    // replace.
    QCOMPARE(ImportUndoStore::load().value(0).previousText, QStringLiteral("Alter Text"));

    // Editing again, the text takes keys again, and keeps the look it was imported in.
    const QStringList imported = describeRichText(*PoemRichText::decode(f.poem->richTextData().value()));
    f.pane->setEditing(true);
    QTest::keyClick(f.pane->editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(f.pane->editor(), QStringLiteral("Neu "));
    // Pending writes from the editor are finished before the poem's text is read.
    f.poem->finishTextWrites();
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Neu Herbstmond")));
    // The first two entries are left out of the comparison; the rest must match the imported
    // formatting.
    QCOMPARE(describeRichText(*PoemRichText::decode(f.poem->richTextData().value())).mid(2), imported.mid(2));
}

void tst_PoemTextImportAction::textChangedDuringTheReadIsAskedForAgain_data()
{
    QTest::addColumn<int>("answer");
    // Answer 1 is "Abbrechen" to the second question, answer 0 is "Ersetzen".
    QTest::newRow("keeps the new text") << 1;
    QTest::newRow("replaces it") << 0;
}

void tst_PoemTextImportAction::textChangedDuringTheReadIsAskedForAgain()
{
    // The text changes during the read by another way than the keyboard (another window).
    QFETCH(int, answer);
    SlowRead slow;
    Fixture& f = slow.f;
    slow.start();
    QVERIFY(f.pane->importAction().isReading());
    f.poem->setText(QStringLiteral("Anderswo geschrieben"));
    // The change is saved outside the pane, the way another window would save it.
    f.context.save();
    // This answer is queued for the second question, which is asked after the read because the
    // text changed.
    f.panels.buttons << answer;

    QVERIFY(QTest::qWaitFor([&f] { return f.pane->importStatus().has_value(); }, 30000));
    QCOMPARE(f.panels.alerts.size(), 2);
    QCOMPARE(f.panels.alerts[1].message, QStringLiteral("Vorhandenen Gedichttext ersetzen?"));
    if (answer == 1) {
        QCOMPARE(f.status(), QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert."));
        QCOMPARE(f.poem->text(), QStringLiteral("Anderswo geschrieben"));
        QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
    } else {
        QVERIFY(f.poem->text()->startsWith(QStringLiteral("Herbstmond")));
        // When the text is replaced, the undo record keeps the text written elsewhere, not "Alter
        // Text".
        QCOMPARE(ImportUndoStore::load().value(0).previousText, QStringLiteral("Anderswo geschrieben"));
    }
    QVERIFY(!f.pane->importAction().isReading());
}

void tst_PoemTextImportAction::readCanBeCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << QStringLiteral("click");
    // By keys alone: Tab reaches the button and Space presses it, or Escape from the text.
    QTest::newRow("Tab, Space") << QStringLiteral("tab");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

void tst_PoemTextImportAction::readCanBeCancelled()
{
    QFETCH(QString, how);
    SlowRead slow(30);
    Fixture& f = slow.f;
    slow.start();
    // Waiting until the worker started makes sure that cancelling has a real process to end.
    QVERIFY(QTest::qWaitFor([&slow] { return slow.workerStarted(); }, 10000));
    QToolButton* cancel = f.pane->importCancelButton();
    if (how == QLatin1String("click")) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == QLatin1String("tab")) {
        // The cancel button must take tab focus, or keyboard users could not reach it.
        QVERIFY(cancel->focusPolicy() & Qt::TabFocus);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Space);
    } else {
        f.pane->editor()->setFocus();
        QTest::keyClick(f.pane->editor(), Qt::Key_Escape);
    }
    // Cancelling sets the status at once; the test does not wait for it.
    QCOMPARE(f.status(), QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert."));
    QVERIFY(!f.pane->importAction().isReading());
    QVERIFY(!f.pane->incomingTextRow()->isVisible());
    for (const QByteArray& pid : slow.workers())
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 30000);
    QCOMPARE(f.poem->text(), QStringLiteral("Alter Text"));
    // Cancelling leaves the pane in editing, and the typing that follows must reach the text.
    QVERIFY(f.pane->isEditing());
    QTest::keyClick(f.pane->editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(f.pane->editor(), QStringLiteral("Ja "));
    f.poem->finishTextWrites();
    QCOMPARE(f.poem->text(), QStringLiteral("Ja Alter Text"));
}

void tst_PoemTextImportAction::otherPoemOrClosedPaneCancelsTheRead_data()
{
    QTest::addColumn<bool>("switchPoem");
    QTest::newRow("another poem") << true;
    QTest::newRow("pane closed") << false;
}

void tst_PoemTextImportAction::otherPoemOrClosedPaneCancelsTheRead()
{
    QFETCH(bool, switchPoem);
    SlowRead slow(30);
    Fixture& f = slow.f;
    Poem* other = f.context.insertNewPoem();
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Winter"));
    other->setText(QStringLiteral("Schnee"));
    f.context.save();
    slow.start();
    QVERIFY(QTest::qWaitFor([&slow] { return slow.workerStarted(); }, 10000));

    if (switchPoem) {
        f.pane->showPoem(other, false);
        // The status stays in the pane, and no status goes to the window.
        QCOMPARE(f.status(), QStringLiteral("Textimport abgebrochen: anderes Gedicht gewählt"));
        QVERIFY(f.pane->importStatusLabel()->isVisible());
        QVERIFY(!f.pane->incomingTextRow()->isVisible());
        QVERIFY(slow.windowStatus.isEmpty());
        // Back at the poem, it says what became of its import; the other one then no more.
        f.pane->showPoem(f.poem, false);
        QCOMPARE(f.status(), QStringLiteral("Textimport abgebrochen: anderes Gedicht gewählt"));
        QVERIFY(f.pane->importStatusLabel()->isVisible());
        f.pane->showPoem(other, false);
        // Once its status has been shown when returning to the poem, it is not shown again.
        QCOMPARE(f.pane->importStatus(), std::nullopt);
        f.pane->showPoem(f.poem, false);
        QCOMPARE(f.pane->importStatus(), std::nullopt);
    } else {
        f.pane->hide();
        // With the pane closed, the status goes to the window instead.
        QCOMPARE(slow.windowStatus, QStringList{QStringLiteral("Textimport abgebrochen: Gedicht geschlossen")});
    }
    QVERIFY(!f.pane->importAction().isReading());
    // The worker is ended, and no text lands anywhere.
    for (const QByteArray& pid : slow.workers())
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 30000);
    // Gives a late answer from the worker time to arrive before the test checks that it wrote
    // nothing.
    QTest::qWait(200);
    QCOMPARE(f.poem->text(), QStringLiteral("Alter Text"));
    QCOMPARE(other->text(), QStringLiteral("Schnee"));
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
}

// The poet starts a text import, then a restore that updates the same poem: the import ends
// while the restore's safety backup is written. The restore waits for the poet to confirm the
// new comparison, then overwrites the poem, and the imported text is in the safety backup it
// names.
void tst_PoemTextImportAction::importEndingWhileARestoreWaitsIsInItsSafetyBackup()
{
    Fixture f;
    QStringList statuses;
    QWidget window;
    BackupActions actions(&window, f.context,
                          {.fetchAllPoems = [&f](bool) { return f.context.fetch(Poem::fetchRequest()); },
                           .setScanStatus = [&statuses](const QString& status) { statuses << status; },
                           .setLastBackupURL = [](const std::optional<QString>&) {},
                           .restoreDidFinish = [] {}});
    // The backup holds the same poem with other text and an older updatedAt, so the restore
    // preview counts it as one update.
    BackupExporter::PoemBackup fromBackup = BackupExporter::PoemBackup::from(*f.poem);
    fromBackup.text = QStringLiteral("Text aus dem Backup");
    fromBackup.richTextData = std::nullopt;
    fromBackup.updatedAt = QDateTime(QDate(2025, 5, 5), QTime(5, 5), Qt::UTC);
    BackupExporter::Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.exportedAt = *fromBackup.updatedAt;
    backup.poems = {fromBackup};
    backup.poemCount = 1;
    const QString backupPath = f.dir.filePath(QStringLiteral("sicherung.json"));
    AtomicFile::write(backupPath, BackupCodec::encode(backup));

    f.panels.paths << f.file(QStringLiteral("formatiert.docx"), QStringLiteral("Herbst.docx"));
    f.panels.buttons << 0;
    f.pane->headerBar()->importTextButton()->click();
    // The import has to be reading before the restore is chosen.
    QTRY_VERIFY(f.pane->importAction().isReading());
    actions.previewBackupRestore(backupPath);
    QCOMPARE(actions.restorePreview()->updateCount, 1);
    // The busy pool stays alive across the restore click and until the import's status has
    // arrived, and is dropped only then.
    auto busy = std::make_unique<BusyWorkerPool>();
    actions.restoreSheet()->primaryButton()->click();
    QVERIFY(actions.isRestoring());
    QVERIFY(QTest::qWaitFor([&f] { return f.pane->importStatus().has_value(); }, 30000));
    // The import ended and wrote its text before the restore went ahead.
    QVERIFY2(f.poem->text()->startsWith(QStringLiteral("Normal fett kursiv beides")), qPrintable(f.status()));
    busy.reset();
    QTRY_VERIFY(!actions.isRestoring());

    // The choice was made on the archive before the import: nothing is restored, and the
    // sheet shows the comparison again until the poet confirms it.
    QVERIFY(f.poem->text()->startsWith(QStringLiteral("Normal fett kursiv beides")));
    QVERIFY(statuses.isEmpty());
    QVERIFY(actions.restoreSheet() && actions.restoreSheet()->noticeLabel()->isVisible());
    QCOMPARE(actions.restorePreview()->updateCount, 1);
    // A second confirmation is needed, because the comparison that was confirmed first was made
    // before the import changed the poem.
    actions.restoreSheet()->primaryButton()->click();
    QTRY_VERIFY(!actions.restorePreview());

    QCOMPARE(f.poem->text(), QStringLiteral("Text aus dem Backup"));
    QVERIFY2(statuses.size() == 1
                 && statuses[0].startsWith(QStringLiteral("Wiederherstellung abgeschlossen: 0 neu ergänzt, 1 aktualisiert.")),
             qPrintable(statuses.join(u" | ")));
    // Takes the safety backup's file name from the status, after "Sicherheitskopie: ".
    const QString safetyName = statuses[0].section(QStringLiteral("Sicherheitskopie: "), 1);
    const BackupExporter::Backup safety = BackupCodec::readFile(BackupExporter::automaticBackupDirectory() + u'/' + safetyName);
    QCOMPARE(safety.poems.size(), 1);
    // The safety backup holds the imported text, the state the restore overwrote.
    QVERIFY2(safety.poems[0].text.value_or(QString()).startsWith(QStringLiteral("Normal fett kursiv beides")),
             qPrintable(safety.poems[0].text.value_or(QString())));
}

void tst_PoemTextImportAction::restoreChosenDuringAReadWaitsForIt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("importStatus");
    QTest::newRow("the import ends") << "kurzes_gedicht.docx"
                                     << "Text importiert aus Herbst.docx. Rückgängig ist im Hauptfenster verfügbar.";
    QTest::newRow("the import fails") << "leer.docx"
                                      << "Textimport fehlgeschlagen: Kein Text extrahiert (leer).";
}

// The poet said "Ersetzen", and while the file is read chooses a restore that adds a poem:
// the restore waits for the import (the sheet says so), shows the archive again when the
// import changed it, and its status tells what became of the import after its own.
void tst_PoemTextImportAction::restoreChosenDuringAReadWaitsForIt()
{
    QFETCH(QString, fixture);
    QFETCH(QString, importStatus);
    SlowRead slow(3);
    Fixture& f = slow.f;
    QStringList statuses;
    BackupActions actions(f.pane.get(), f.context,
                          {.fetchAllPoems = [&f](bool) { return f.context.fetch(Poem::fetchRequest()); },
                           .setScanStatus = [&statuses](const QString& status) { statuses << status; },
                           .setLastBackupURL = [](const std::optional<QString>&) {},
                           .restoreDidFinish = [] {},
                           .textImportReading = [&f] { return f.pane->textImportReading(); }});
    // Passes each import status on to the backup actions, so the restore status can report it.
    slow.importEnded = [&actions](const QString& status) { actions.textImportEnded(status); };
    BackupExporter::PoemBackup added = BackupExporter::PoemBackup::from(*f.poem);
    // A new id makes the backup's poem one to add, which the preview counts as one create.
    added.id = QUuid::createUuid();
    added.title = QStringLiteral("Neu im Backup");
    BackupExporter::Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.exportedAt = QDateTime(QDate(2025, 5, 5), QTime(5, 5), Qt::UTC);
    backup.poems = {added};
    backup.poemCount = 1;
    const QString backupPath = f.dir.filePath(QStringLiteral("sicherung.json"));
    AtomicFile::write(backupPath, BackupCodec::encode(backup));

    f.panels.paths << f.file(fixture, QStringLiteral("Herbst.docx"));
    f.panels.buttons << 0;
    f.pane->headerBar()->importTextButton()->click();
    QVERIFY(f.pane->importAction().isReading());
    actions.previewBackupRestore(backupPath);
    QPointer<BackupRestoreView> sheet = actions.restoreSheet();
    QCOMPARE(sheet->preview().createCount, 1);
    // Restoring only the missing poems still has to wait for the running import.
    QTest::mouseClick(sheet->restoreMissingButton(), Qt::LeftButton);
    QVERIFY(sheet->isWaiting());
    QCOMPARE(sheet->waitingLabel()->text(), QStringLiteral("Wartet auf den Textimport…"));
    QCOMPARE(sheet->noticeLabel()->text(),
             QStringLiteral("Der Textimport aus „Herbst.docx“ läuft noch. Die Wiederherstellung beginnt, wenn er endet."));
    QVERIFY(sheet->noticeLabel()->isVisible());
    QVERIFY(!actions.isRestoring());
    QVERIFY(f.pane->importAction().isReading());

    QVERIFY(QTest::qWaitFor([&f] { return !f.pane->importAction().isReading(); }, 30000));
    QCOMPARE(f.status(), importStatus);
    const bool imported = f.poem->text() != QStringLiteral("Alter Text");
    // Only the readable fixture changes the poem; leer.docx fails and leaves "Alter Text".
    QCOMPARE(imported, fixture == u"kurzes_gedicht.docx");
    if (imported) {
        // The import changed the archive: it is shown again before anything is restored.
        QVERIFY(statuses.isEmpty());
        QVERIFY(!actions.isRestoring());
        QPointer<BackupRestoreView> again = actions.restoreSheet();
        QVERIFY(again && !again->isWaiting() && again->noticeLabel()->isVisible());
        // The second preview still shows one poem to create.
        QCOMPARE(again->preview().createCount, 1);
        QTest::mouseClick(again->restoreMissingButton(), Qt::LeftButton);
    }
    QTRY_VERIFY(!actions.restorePreview());
    QCOMPARE(statuses.size(), 1);
    QVERIFY2(statuses[0].startsWith(QStringLiteral(
                 "Wiederherstellung abgeschlossen: 1 neu ergänzt, 0 aktualisiert. Sicherheitskopie: pre-restore-")),
             qPrintable(statuses[0]));
    // The restore status ends with the safety backup file name, followed by the import's status.
    QVERIFY2(statuses[0].endsWith(QStringLiteral(".json ") + importStatus), qPrintable(statuses[0]));
    // The imported text is in the archive, and in the safety backup the status names.
    RawConnection raw(f.storePath);
    // The imported text was saved to the store, and two poems exist after the restore.
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem WHERE title = 'Herbst'")), QStringList{*f.poem->text()});
    QCOMPARE(f.context.fetch(Poem::fetchRequest()).size(), 2);
}

// The program is killed after the import wrote its undo record, before the poem's save
// committed: a new start offers the earlier import's record again, and the poem is as it was.
void tst_PoemTextImportAction::killedBeforeTheSaveGivesTheEarlierRecordBack()
{
    Fixture f;
    std::optional<UndoRecordOnDisk> beforeSave;
    // When willSave fires, the undo record files are taken as they stand: already written, before
    // the commit.
    QObject::connect(&f.context, &ManagedObjectContext::willSave, f.pane.get(),
                     [&beforeSave] { beforeSave = UndoRecordOnDisk::take(); });
    {
        RawConnection raw(f.storePath);
        // The trigger makes the commit fail, which leaves the store as a kill before the commit
        // would.
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'abgestürzt'); END"));
    }
    f.importThroughHeader(f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("a.docx")));
    QVERIFY(beforeSave);
    {
        RawConnection raw(f.storePath);
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // Puts the taken record files back, so the disk looks as it would after a kill at that moment.
    beforeSave->putBack();
    // This import's record stands until the start settles it.
    QCOMPARE(ImportUndoStore::load().size(), 1);

    // The start (the store holds what it held before the import).
    QCOMPARE(RawConnection(f.storePath).rows(QStringLiteral("SELECT text FROM Poem")), QStringList{QStringLiteral("Alter Text")});
    // On a start, the store still holds "Alter Text", so the import never committed and its record
    // is replaced by the earlier one.
    ImportUndoStore::settleInterruptedImport(f.context);
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));

    // Killed once the save has committed: the start keeps this import's record.
    std::optional<UndoRecordOnDisk> afterSave;
    // This time the files are taken after the commit, so the record describes an import that
    // really happened.
    QObject::connect(&f.context, &ManagedObjectContext::didSave, f.pane.get(),
                     [&afterSave] { afterSave = UndoRecordOnDisk::take(); });
    f.panels.paths << f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("b.docx"));
    f.panels.buttons << 0;
    f.pane->headerBar()->importTextButton()->click();
    QVERIFY2(QTest::qWaitFor([&f] { return f.status().startsWith(QStringLiteral("Text importiert")); }, 30000),
             qPrintable(f.status()));
    const QList<ImportUndoItem> record = ImportUndoStore::load();
    QCOMPARE(record,
             (QList<ImportUndoItem>{ImportUndoItem{f.id, QStringLiteral("Herbst"), QStringLiteral("Alter Text"), f.oldRich}}));
    QVERIFY(afterSave);
    afterSave->putBack();
    ImportUndoStore::settleInterruptedImport(f.context);
    // The text was committed, so the start leaves this import's record in place.
    QCOMPARE(ImportUndoStore::load(), record);
    // Only the undo record file is among the taken files.
    QCOMPARE(UndoRecordOnDisk::take().files.keys(), QStringList{QStringLiteral("last_text_import_undo.json")});
}

// The pane goes while the question after the read is open: the answer writes nothing, and
// nothing of the gone pane is touched.
void tst_PoemTextImportAction::paneTakenDownDuringTheSecondQuestion()
{
    SlowRead slow;
    Fixture& f = slow.f;
    slow.start();
    QVERIFY(f.pane->importAction().isReading());
    f.poem->setText(QStringLiteral("Anderswo geschrieben"));
    f.context.save();
    f.panels.buttons << 0;
    // The pane is destroyed while the second question is open, before the answer 0 comes back.
    f.panels.duringAlert = [&f] { f.pane.reset(); };
    // The wait ends when the pane is gone.
    QVERIFY(QTest::qWaitFor([&f] { return !f.pane; }, 30000));
    QCOMPARE(f.panels.alerts.size(), 2);
    // Gives any late write a moment to happen before the test checks that the poem kept the other
    // window's text.
    QTest::qWait(100);
    QCOMPARE(f.poem->text(), QStringLiteral("Anderswo geschrieben"));
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(ImportUndoStore::load(), (QList<ImportUndoItem>{earlierItem, earlierItem}));
}

// QTEST_MAIN creates the application object and runs the test cases; the moc include below
// provides the generated code for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(tst_PoemTextImportAction)
#include "tst_PoemTextImportAction.moc"
