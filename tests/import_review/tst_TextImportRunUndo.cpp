// What the batch text import leaves to undo it: the status, the report and the cleared
// assignments, the undo record batch by batch (also when the program is killed), saves that
// fail and records that cannot be written.

#include "import_review/TextImportRunFixture.h"
#include "support/FileSizeLimit.h"

#include <QApplication>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Set when this test program is started again to run one import until it kills itself, as
// kill -9 would: the folder of the store, the files and the program's data; and the moment
// ("willSave" or "didSave" and the number of the save).
const char killedRunFolder[] = "QUILL_TEST_KILLED_RUN_FOLDER";
const char killedRunMoment[] = "QUILL_TEST_KILLED_RUN_MOMENT";
// 200 poems give four batches of 50 in the killed run.
constexpr int killedRunPoems = 200;

// Titles are padded to three digits, for example 7 gives "G007", so ORDER BY title follows the
// poems' numbers.
QString killedRunPoemTitle(int i)
{
    return QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Runs in the child process: it opens the prepared store, imports a new text for every poem and
// kills itself at the chosen save.
[[noreturn]] void runUntilKilled()
{
    const QString folder = qEnvironmentVariable(killedRunFolder);
    // Data and config folders are moved under the test folder, so the child writes its undo record
    // where the parent copies it from afterwards.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    // The arguments are static because QApplication keeps references to argc and argv for its
    // whole lifetime.
    static int argc = 1;
    static char name[] = "tst_TextImportRunUndo";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    PersistenceController controller(folder + QStringLiteral("/store.sqlite"));
    ManagedObjectContext& context = controller.container().viewContext();
    const QList<Poem*> poems = context.fetch(Poem::fetchRequest());

    QHash<QString, FakeFile> files;
    QList<ImportProposal> proposals;
    // Each poem gets a one-byte file named after its title, a fake text "neu <title>" and a
    // proposal scored 0.95 with that poem as its only candidate.
    for (Poem* poem : poems) {
        const QString title = poem->title().value_or(QString());
        const QString file = title + QStringLiteral(".docx");
        TestFiles::write(folder + QStringLiteral("/files/") + file, "x");
        files.insert(file, FakeFile{2, QStringLiteral("neu ") + title, QString(), false, std::nullopt});
        proposals << proposal(file, 0.95, idString(poem), {MatchCandidate(idString(poem), title, 0.95)});
    }
    // For example "didSave 3" splits into the signal "didSave" and the save number 3.
    const QStringList moment = qEnvironmentVariable(killedRunMoment).split(QLatin1Char(' '));
    int saves = 0;
    // Saves are counted on willSave only, so "didSave 3" means right after the third save that
    // began. SIGKILL leaves no chance to clean up.
    const auto killAt = [&moment, &saves](const QString& signal) {
        if (signal == QLatin1String("willSave"))
            ++saves;
        if (moment.value(0) == signal && moment.value(1).toInt() == saves)
            ::kill(::getpid(), SIGKILL);
    };
    QObject::connect(&context, &ManagedObjectContext::willSave, [&] { killAt(QStringLiteral("willSave")); });
    QObject::connect(&context, &ManagedObjectContext::didSave, [&] { killAt(QStringLiteral("didSave")); });

    ImportReviewView::Hooks hooks;
    const auto stats = std::make_shared<FakeStats>();
    // The import runs against the fake backend, which reads the files table and records every
    // started file in stats.
    hooks.runImport = [&files, stats](ImportReviewState& review) {
        TextImportRun::runImport(review, nullptr, [&files, stats] { return std::make_unique<FakeBackend>(files, stats); });
    };
    ImportReviewView view(poems, proposals, Bookmark::create(folder + QStringLiteral("/files")).value_or(QByteArray()),
                          int(proposals.size()), int(proposals.size()), false, context, std::move(hooks));
    // Unchecking the box that starts with "Nur wenn" lets the run overwrite texts the poems
    // already have.
    for (QCheckBox* box : view.optionBlock()->findChildren<QCheckBox*>()) {
        if (box->text().startsWith(QLatin1String("Nur wenn")))
            box->setChecked(false);
    }
    view.show();
    view.startImport();
    // The import advances on the event loop, so events are processed until it ends.
    while (view.isImporting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Exit code 0 skips all cleanup, and the parent's CrashExit check then fails: the chosen save
    // never happened.
    std::_Exit(0); // the moment never came
}

} // namespace

class TextImportRunUndoTest : public QObject {
    Q_OBJECT

public:
    // Runs before the test framework starts; when the child's environment variable is set, this
    // process becomes the run that is killed.
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(killedRunFolder))
            runUntilKilled();
    }

private slots:
    void init() { resetTextImportTest(); }
    void statusReportUndoAndClearedAssignments();
    void undoRecordIsWrittenBeforeEveryBatchSave();
    void undoRecordHoldsExactlyTheSavedBatches();
    void killedRunUndoesExactlyTheSavedBatches_data();
    void killedRunUndoesExactlyTheSavedBatches();
    void failedBatchSavesAreTakenBackAndCountedAsFailed();
    void failedWritesOfUndoRecordAndReport_data();
    void failedWritesOfUndoRecordAndReport();
    void runThatChangedNothingKeepsASpentRecordSpent();
};

void TextImportRunUndoTest::statusReportUndoAndClearedAssignments()
{
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"), QStringLiteral("alter Text"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    run.archive.context.save();
    // The new text comes with rich-text data, which must be stored together with the plain text.
    run.addFile(QStringLiteral("a.docx"), a, FakeFile{5, QStringLiteral("Neu A"), QString(), false, QByteArray("rtfd")});
    run.addFile(QStringLiteral("b.docx"), b, failing(QStringLiteral("Extraktion fehlgeschlagen: kaputt")));
    Options options;
    options.onlyIfPoemTextEmpty = false;
    const QString status = run.run(options);

    TextImportRun::Totals totals;
    totals.applied = 1;
    totals.failed = 1;
    const QString logPath = TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt");
    // The report's summary ends with the safety backup; only the returned status adds the undo
    // hint after it.
    const QString summary = expectedStatus(QStringLiteral("2-Phasen"), totals) + QStringLiteral(" Log: ") + logPath
        + QStringLiteral(" Sicherheitsbackup: ") + safetyBackupName() + QLatin1Char('.');
    QCOMPARE(status, summary + QStringLiteral(" Rückgängig ist danach im Hauptfenster verfügbar."));
    QVERIFY(run.view->statusLabel()->text().contains(QStringLiteral("1 gesetzt")));
    // When the run ends, the progress text is cleared and the start button is enabled again.
    QCOMPARE(run.view->state().progressText(), std::nullopt);
    QVERIFY(run.view->startButton()->isEnabled());
    QCOMPARE(logText().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("quillStead import failures – 2025-03-04 05:06:07 +0000"));

    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->summary, summary);
    QCOMPARE(report->logFilePath, logPath);
    QCOMPARE(report->safetyBackupFileName, safetyBackupName());

    const QList<ImportUndoItem> undo = ImportUndoStore::load();
    // The record holds the poem's id and title, its text from before the run and no earlier
    // rich-text data; the failed file B adds no entry.
    QCOMPARE(undo, (QList<ImportUndoItem>{{*a->id(), QStringLiteral("A"), QStringLiteral("alter Text"), std::nullopt}}));
    QCOMPARE(run.text(a), QStringLiteral("Neu A"));
    QCOMPARE(a->richTextData(), QByteArray("rtfd"));
    // The new text is already saved, with no changes left pending.
    QVERIFY(!a->hasChanges());

    // Only the imported file loses its assignment: Return imports nothing twice.
    QCOMPARE(run.view->state().proposals()[0].chosenPoemObjectURI(), std::nullopt);
    QCOMPARE(run.view->state().proposals()[1].chosenPoemObjectURI(), idString(b));

    // A second run that writes nothing and logs nothing keeps the undo record and the log.
    const QByteArray undoBytes = TestFiles::read(ImportUndoStore::fileURL());
    const QByteArray logBytes = TestFiles::read(logPath);
    // Only a.docx is run again; A now has text, so with only-if-empty on it is skipped.
    run.proposals = {run.proposals[0]};
    options.onlyIfPoemTextEmpty = true;
    const QString second = run.run(options);
    QVERIFY2(second.contains(QStringLiteral("Übersprungen (hat Text): 1.")), qPrintable(second));
    QVERIFY2(!second.contains(QStringLiteral("Log:")), qPrintable(second));
    QVERIFY(!second.contains(QStringLiteral("Rückgängig")));
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), undoBytes);
    QCOMPARE(TestFiles::read(logPath), logBytes);
}

// 70 poems give one batch of 50 and a final save of 20; the record is checked at the first save.
void TextImportRunUndoTest::undoRecordIsWrittenBeforeEveryBatchSave()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 70; ++i)
        poems << run.archive.add(QStringLiteral("G%1").arg(i), QStringLiteral("vorher %1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 70; ++i)
        run.addFile(QStringLiteral("g%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i]);
    // A record left by an earlier import, which this run must replace and not extend.
    ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});

    // When the third chunk has been judged, the batch of 50 is saved: the record on disk
    // already leads back to the texts from before this run.
    int recordAtSixty = -1;
    int savedAtSixty = -1;
    ImportReviewView& sheet = run.open([] {
        Options o;
        o.onlyIfPoemTextEmpty = false;
        return o;
    }());
    QObject::connect(&sheet.state().context(), &ManagedObjectContext::didSave, &sheet, [&] {
        const QList<ImportUndoItem> record = ImportUndoStore::load();
        if (recordAtSixty < 0) {
            recordAtSixty = int(record.size());
            // 1 means the record's first entry is G0's text from before this run, not the earlier
            // import's entry.
            savedAtSixty = record.isEmpty() ? -1 : (record.first().previousText == QStringLiteral("vorher 0") ? 1 : 0);
        }
    });
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !sheet.isImporting(); }, 30000));
    QCOMPARE(recordAtSixty, 50);
    QCOMPARE(savedAtSixty, 1);
    // After the final save, the record covers all 70 poems.
    QCOMPARE(ImportUndoStore::load().size(), 70);
}

void TextImportRunUndoTest::undoRecordHoldsExactlyTheSavedBatches()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 170; ++i)
        poems << run.archive.add(QStringLiteral("G%1").arg(i), QStringLiteral("vorher %1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 170; ++i) {
        run.addFile(QStringLiteral("g%1.docx").arg(i, 3, 10, QLatin1Char('0')), poems[i],
                    FakeFile{1, QStringLiteral("neu %1").arg(i), QString(), false, std::nullopt});
    }
    ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});
    ImportReviewView& sheet = run.open([] {
        Options o;
        o.onlyIfPoemTextEmpty = false;
        return o;
    }());

    // The second batch meets a store that another program holds locked: it is taken back.
    // Whenever a batch is saved, the record on disk leads back over exactly the poems the
    // store holds changed, each to its text from before.
    RawConnection other(run.archive.storePath);
    int saves = 0;
    QStringList problems;
    QList<int> recordSizes;
    QObject::connect(&sheet.state().context(), &ManagedObjectContext::willSave, &sheet, [&] {
        ++saves;
        // An exclusive lock from the second willSave makes that batch's save fail; the commit at
        // the third willSave lets later saves pass.
        if (saves == 2)
            other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        else if (saves == 3)
            other.exec(QStringLiteral("COMMIT"));
    });
    QObject::connect(&sheet.state().context(), &ManagedObjectContext::didSave, &sheet, [&] {
        QSet<QString> changed;
        // Each row reads "title|text"; a text starting with "neu " means the poem was changed and
        // stored.
        for (const QString& row : other.rows(QStringLiteral("SELECT title, text FROM Poem"))) {
            if (row.section(QLatin1Char('|'), 1).startsWith(QLatin1String("neu ")))
                changed.insert(row.section(QLatin1Char('|'), 0, 0));
        }
        const QList<ImportUndoItem> record = ImportUndoStore::load();
        QSet<QString> recorded;
        for (const ImportUndoItem& item : record) {
            recorded.insert(item.title);
            // The title "G12" gives "12", so the expected old text is "vorher 12".
            if (item.previousText != QStringLiteral("vorher ") + item.title.mid(1))
                problems << item.title + QStringLiteral(": ") + item.previousText.value_or(QStringLiteral("∅"));
        }
        // Comparing the sets and the sizes as well catches titles recorded twice.
        if (recorded != changed || record.size() != changed.size())
            problems << QStringLiteral("save %1: %2 recorded, %3 changed").arg(saves).arg(record.size()).arg(changed.size());
        recordSizes << int(record.size());
    });
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !sheet.isImporting(); }, 30000));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Four saves give only three sizes: the refused second batch adds none, and the records after
    // it stand at 100 and 120.
    QCOMPARE(recordSizes, (QList<int>{50, 100, 120}));
    const QString status = sheet.state().statusText().value_or(QString());
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 120 gesetzt, 50 fehlgeschlagen.")), qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")));

    // At the end the record is written whole once, in its plain form.
    QVERIFY(TestFiles::read(ImportUndoStore::fileURL()).startsWith('['));
    QCOMPARE(ImportUndoStore::load().size(), 120);
    const QString undoStatus =
        undoLastTextImport(run.archive.context, [&](bool includeDeleted) { return run.archive.poems(includeDeleted); });
    QCOMPARE(undoStatus, QStringLiteral("Letzter Import rückgängig gemacht: 120 Gedichte wiederhergestellt."));
    // All 170 texts are back, including the 50 of the refused batch, which were never changed.
    for (int i = 0; i < 170; ++i)
        QCOMPARE(poems[i]->text(), std::optional<QString>(QStringLiteral("vorher %1").arg(i)));
}

void TextImportRunUndoTest::killedRunUndoesExactlyTheSavedBatches_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("savedPoems");
    // Killed after the first save, 50 poems are stored, and the record must cover exactly them.
    QTest::newRow("after the first batch is saved") << QStringLiteral("didSave 1") << 50;
    QTest::newRow("after the third batch is saved") << QStringLiteral("didSave 3") << 150;
    // The record of the third batch is written, the batch is not saved yet.
    QTest::newRow("before the third batch is saved") << QStringLiteral("willSave 3") << 100;
    // The record of the first batch is written, nothing is saved: the earlier import's record
    // comes back.
    QTest::newRow("before the first batch is saved") << QStringLiteral("willSave 1") << 0;
}

// The store and the undo record are prepared here, then this program is started again with the
// moment set and killed at that save.
void TextImportRunUndoTest::killedRunUndoesExactlyTheSavedBatches()
{
    QFETCH(QString, moment);
    QFETCH(int, savedPoems);
    const QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("store.sqlite"));
    ImportUndoItem earlier;
    {
        PersistenceController controller(store);
        for (int i = 0; i < killedRunPoems; ++i) {
            Poem* poem = controller.container().viewContext().insertNewPoem();
            poem->setId(QUuid::createUuid());
            poem->setTitle(killedRunPoemTitle(i));
            poem->setText(QStringLiteral("vorher %1").arg(i));
            if (i == 0)
                earlier =
                    ImportUndoItem{*poem->id(), killedRunPoemTitle(i), QStringLiteral("vor dem früheren Import"), std::nullopt};
        }
        controller.container().viewContext().save();
    }
    // The stored rows before any import, which undo must bring back in the end.
    QStringList before = RawConnection(store).rows(QStringLiteral("SELECT title, text, richTextData FROM Poem ORDER BY title"));
    // The record of an earlier import, which set the first poem's text.
    ImportUndoStore::save({earlier});
    // The earlier record is copied into the child's data folder and then cleared here, so only the
    // child's files count afterwards.
    const QString childFolder = folder.filePath(QStringLiteral("data/quillStead"));
    QVERIFY(TestFiles::write(childFolder + QStringLiteral("/last_text_import_undo.json"),
                             TestFiles::read(ImportUndoStore::fileURL())));
    ImportUndoStore::clear();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedRunFolder), folder.path());
    environment.insert(QString::fromLatin1(killedRunMoment), moment);
    program.setProcessEnvironment(environment);
    // Starting this same program: initMain sees the environment and runs runUntilKilled.
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForFinished(60000));
    // A crash exit shows that SIGKILL arrived at the chosen moment.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    // Started again: the store holds the batches saved, the record leads back over them.
    QStringList changed;
    for (const QString& row : RawConnection(store).rows(QStringLiteral("SELECT title, text FROM Poem ORDER BY title"))) {
        if (row.section(QLatin1Char('|'), 1).startsWith(QLatin1String("neu ")))
            changed << row.section(QLatin1Char('|'), 0, 0);
    }
    QCOMPARE(changed.size(), savedPoems);
    // Every record file the child left, its prefix matched by name, is copied back to the folder
    // this process reads, as a restart would find them.
    for (const QString& name : QDir(childFolder).entryList({QStringLiteral("last_text_import_undo*")}, QDir::Files))
        QVERIFY(TestFiles::write(TestFiles::applicationFolder() + u'/' + name, TestFiles::read(childFolder + u'/' + name)));
    PersistenceController controller(store);
    ManagedObjectContext& context = controller.container().viewContext();
    ImportUndoStore::settleInterruptedImport(context);
    if (savedPoems == 0) {
        QCOMPARE(ImportUndoStore::load(), QList<ImportUndoItem>{earlier});
    } else {
        // Killed at willSave, the record still lists the 50 poems of the batch that was never
        // stored.
        QCOMPARE(ImportUndoStore::load().size(), moment.startsWith(QLatin1String("willSave")) ? savedPoems + 50 : savedPoems);
    }

    // Undo puts back exactly what the store held before the import (before the earlier one,
    // when it is that import's record).
    const QString undoStatus = undoLastTextImport(context, [&](bool) { return context.fetch(Poem::fetchRequest()); });
    // The undo restores only the saved poems, or the earlier import's single poem when nothing was
    // saved.
    QCOMPARE(undoStatus,
             QStringLiteral("Letzter Import rückgängig gemacht: %1 Gedichte wiederhergestellt.")
                 .arg(savedPoems == 0 ? 1 : savedPoems));
    // The earlier record puts G000 back to its older text, so the expected first row changes to
    // match.
    if (savedPoems == 0)
        before.first().replace(QStringLiteral("vorher 0"), QStringLiteral("vor dem früheren Import"));
    QCOMPARE(RawConnection(store).rows(QStringLiteral("SELECT title, text, richTextData FROM Poem ORDER BY title")), before);
}

void TextImportRunUndoTest::failedBatchSavesAreTakenBackAndCountedAsFailed()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 60; ++i)
        poems << run.archive.add(QStringLiteral("G%1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 60; ++i)
        run.addFile(QStringLiteral("g%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i]);
    const QList<ImportUndoItem> earlier{
        {QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}};
    ImportUndoStore::save(earlier);
    // Saves are refused for as long as this connection lives, that is, until the end of the
    // function.
    const std::unique_ptr<RawConnection> refusing = run.archive.refuseSaves();

    const QString status = run.run();
    // 49 taken back and one refused at the batch of 50; the last 10 taken back by the final
    // save, which counts once more.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, 61 fehlgeschlagen.")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("Rückgängig")));
    // Refused batches are taken back: nothing is left pending in the context.
    QVERIFY(!run.archive.context.hasChanges());
    for (Poem* poem : std::as_const(poems))
        QCOMPARE(poem->text(), std::nullopt);
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    for (const ImportReport::Item& item : report->items) {
        QCOMPARE(item.status, Status::Failed);
        QCOMPARE(item.reason, QStringLiteral("Speichern fehlgeschlagen"));
    }
    const QStringList lines = logLines();
    // Each of the 60 files gets one SAVEFAIL line; the final save adds its own line at the end.
    QCOMPARE(lines.filter(QStringLiteral("SAVEFAIL\tDOCX\t")).size(), 60);
    QCOMPARE(lines.last(), QStringLiteral("FINAL_SAVE_FAIL\tSYS\t-\tcontext.save() in finalize failed"));
    // The run changed nothing: the earlier import's record is back.
    QCOMPARE(ImportUndoStore::load(), earlier);
    // Nothing was imported, so the first file keeps its poem assignment for the next run.
    QCOMPARE(run.view->state().proposals()[0].chosenPoemObjectURI(), idString(poems[0]));
}

void TextImportRunUndoTest::runThatChangedNothingKeepsASpentRecordSpent()
{
    // An earlier record that was undone but could not be removed: it must never be offered again.
    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("A"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), poem);
    ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});
    // The record's bytes are read before it is marked spent; afterwards loading it yields nothing.
    const QByteArray spentBytes = TestFiles::read(ImportUndoStore::fileURL());
    ImportUndoStore::markSpent();
    QVERIFY(ImportUndoStore::load().isEmpty());
    const std::unique_ptr<RawConnection> refusing = run.archive.refuseSaves();

    const QString status = run.run();
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt")), qPrintable(status));
    QCOMPARE(poem->text(), std::nullopt);
    // A run that changed nothing leaves the spent record's bytes as they were and does not make it
    // loadable again.
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), spentBytes);
    QVERIFY(ImportUndoStore::load().isEmpty());
}

// "places" blocks both the undo file and the report with folders; "disk" lets the earlier record
// be written, then limits file size once extraction has started.
void TextImportRunUndoTest::failedWritesOfUndoRecordAndReport_data()
{
    QTest::addColumn<QString>("blocked");
    // The record's and the report's places are taken by folders.
    QTest::newRow("places taken") << "places";
    // The disk is full once the files are read: an earlier import's record stays as it is.
    QTest::newRow("disk full, an earlier record") << "disk";
}

// No text is saved whose way back cannot be written: its file counts as failed (and the final
// save as failed), the status says why, and an earlier import's record is kept.
void TextImportRunUndoTest::failedWritesOfUndoRecordAndReport()
{
    QFETCH(QString, blocked);
    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("A"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), poem);
    std::unique_ptr<FileSizeLimit> full;
    QByteArray earlier;
    if (blocked == u"places") {
        // A folder at the undo file's path makes writing the record fail.
        QDir().mkpath(ImportUndoStore::fileURL());
        QDir().mkpath(ImportReportStore::fileURL() + QStringLiteral("/blockiert"));
    } else {
        ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});
        earlier = TestFiles::read(ImportUndoStore::fileURL());
        // At the first DOCX progress line, after the earlier record was written, a file size limit
        // of 1 is set, so every later write fails.
        run.onProgress = [&full](const QString& line) {
            if (line.startsWith(QLatin1String("DOCX")) && !full)
                full = std::make_unique<FileSizeLimit>(1);
        };
    }
    const QString status = run.run();
    // The limit is lifted before any check reads files.
    full.reset();
    // Two failures: the file whose text was not taken over and the final save.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, 2 fehlgeschlagen.")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Der Importbericht konnte nicht gespeichert werden. Die Rückgängig-Datei konnte "
                                            "nicht geschrieben werden (")),
             qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral("): Texte ohne Rückgängig wurden nicht übernommen.")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("Rückgängig ist danach")));
    QCOMPARE(run.text(poem), QString());
    QVERIFY(!poem->hasChanges());
    // With a full disk, the earlier import's record stays byte for byte as it was.
    if (blocked == u"disk")
        QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), earlier);
}

QTEST_MAIN(TextImportRunUndoTest)
#include "tst_TextImportRunUndo.moc"
