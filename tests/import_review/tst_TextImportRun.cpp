// The batch text import's work lists and early stops, and its extraction: chunks, how many
// files run at once, the order of completion, time-outs and the real worker processes.

#include "app/L10n.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupExporter.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportReportStore.h"
#include "import_review/TextImportRunFixture.h"
#include "support/BusyWorkerPool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <unistd.h>

namespace {

// Holds every thread of the worker pool from the moment the run shows `line` among its progress
// lines until release(): what the run would do on the pool meanwhile has to wait.
class PoolHeldAtProgressLine {
public:
    // Assigns the run's onProgress hook, so any hook set on the run before is replaced for as long
    // as this object lives. The pool is held from inside that callback, at the moment the run
    // reports the line.
    PoolHeldAtProgressLine(TextRun& run, const QString& line)
        : m_run(run)
    {
        m_run.onProgress = [this, line](const QString& shown) {
            // Only the first time the line is shown creates the BusyWorkerPool; a later report of
            // the same line leaves the pool that is already held as it is.
            if (shown == line && !m_busy)
                m_busy = std::make_unique<BusyWorkerPool>();
        };
    }
    // Clears the hook so the run never calls a lambda whose captured this no longer exists.
    ~PoolHeldAtProgressLine() { m_run.onProgress = nullptr; }
    // Copying is deleted because the hook captures this: a copy would hold nothing while the run
    // still calls back into the original.
    PoolHeldAtProgressLine(const PoolHeldAtProgressLine&) = delete;
    PoolHeldAtProgressLine& operator=(const PoolHeldAtProgressLine&) = delete;

    bool isHeld() const { return m_busy != nullptr; }
    // Precondition: call only once isHeld() is true, since m_busy stays null until the line has
    // been shown.
    void release() { m_busy->release(); }

private:
    TextRun& m_run;
    // Owns the pool-holding object; null until the watched progress line appears.
    std::unique_ptr<BusyWorkerPool> m_busy;
};

} // namespace

class TextImportRunTest : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before every test function, so each one starts from the reset state that
    // resetTextImportTest sets up.
    void init() { resetTextImportTest(); }
    void workLists_data();
    void workLists();
    void earlyStops_data();
    void earlyStops();
    void safetyBackupIsWrittenOffTheWindowsThread();
    void reportIsWrittenOffTheWindowsThread();
    void chunksLimitsAndCompletionOrder();
    void hangingWorkersAreKilledAtTheirTimeOut();
    void filesThatEndAtOnceNeverLetMoreRun_data();
    void filesThatEndAtOnceNeverLetMoreRun();
    void timeOutRunsFromTheMomentAWorkerStarts();
    void realWorkersTakeEveryFileWithinTheLimit_data();
    void realWorkersTakeEveryFileWithinTheLimit();
    void realFilesThroughWorkersAndUndo();
};

void TextImportRunTest::workLists_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("chosen"); // "poem" for the archive's poem
    QTest::addColumn<QList<double>>("candidateScores");
    QTest::addColumn<bool>("importPDF");
    QTest::addColumn<QString>("expectedList"); // "docx", "pdf" or "" (dropped)
    QTest::addColumn<double>("best");
    QTest::addColumn<double>("second");
    QTest::addColumn<QString>("title");

    // An empty score list: the proposal carries no match candidates.
    const QList<double> none;
    QTest::newRow("no candidate: suggested score, 0") << "a.docx"
                                                      << "poem" << none << true << "docx" << 0.42 << 0.0 << "Abend";
    QTest::newRow("one candidate") << "a.docx"
                                   << "poem" << QList<double>{0.7} << true << "docx" << 0.7 << 0.0 << "Abend";
    QTest::newRow("ties keep both") << "a.pdf"
                                    << "poem" << QList<double>{0.7, 0.9, 0.9} << true << "pdf" << 0.9 << 0.9 << "Abend";
    QTest::newRow("capital extension") << "sub/B.PDF"
                                       << "poem" << none << true << "pdf" << 0.42 << 0.0 << "Abend";
    QTest::newRow("pdf switched off") << "b.pdf"
                                      << "poem" << none << false << "" << 0.0 << 0.0 << "";
    QTest::newRow("other extension") << "c.txt"
                                     << "poem" << none << true << "" << 0.0 << 0.0 << "";
    QTest::newRow("chosen empty") << "a.docx"
                                  << "" << none << true << "" << 0.0 << 0.0 << "";
    QTest::newRow("chosen not a UUID") << "a.docx"
                                       << "x-coredata://1" << none << true << "" << 0.0 << 0.0 << "";
    // A well-formed ID that matches no poem still yields a DOCX item, titled with the localized
    // placeholder passed to workLists.
    QTest::newRow("poem not offered") << "a.docx"
                                      << "8C1F0C2E-1F1B-4E8C-9E0F-3A3E2B9B1D11" << none << true << "docx" << 0.42 << 0.0
                                      << "(unbekannt)";
}

void TextImportRunTest::workLists()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, chosen);
    QFETCH(QList<double>, candidateScores);
    QFETCH(bool, importPDF);
    QFETCH(QString, expectedList);

    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"));
    QList<MatchCandidate> candidates;
    for (double score : candidateScores)
        candidates << MatchCandidate(idString(poem), QStringLiteral("Abend"), score);
    // The data cannot know the poem's ID in advance, so "poem" is swapped for it here; every other
    // value is passed through unchanged.
    const QString chosenValue = chosen == QLatin1String("poem") ? idString(poem) : chosen;
    // The temporary folder is the root the relative paths are resolved against.
    const QTemporaryDir folder;
    // One proposal with suggested score 0.42 goes in; the result is split into a DOCX list and a
    // PDF list.
    const auto [docx, pdf] = TextImportRun::workLists(
        {proposal(relativePath, 0.42, chosenValue, candidates)}, TextImportRun::titlesByID(archive.poems(false)),
        L10n::localized(QStringLiteral("(unbekannt)")), folder.path(), true, importPDF);
    // When nothing is expected the chosen list is never read, because the check below returns
    // first.
    const QList<TextImportRun::WorkItem>& list = expectedList == QLatin1String("pdf") ? pdf : docx;
    if (expectedList.isEmpty()) {
        QVERIFY(docx.isEmpty() && pdf.isEmpty());
        return;
    }
    // The proposal lands in exactly one of the two lists, never in both.
    QCOMPARE(docx.size() + pdf.size(), 1);
    QCOMPARE(list.size(), 1);
    QTEST(list[0].bestScore, "best");
    QTEST(list[0].secondBestScore, "second");
    QTEST(list[0].poemTitle, "title");
    // The path is the folder joined with the relative path as given, so "sub/B.PDF" keeps its
    // subfolder and its capitals.
    QCOMPARE(list[0].fileURL, folder.path() + QLatin1Char('/') + relativePath);
    // The extension is compared in lower case: "sub/B.PDF" is expected in the "pdf" list with ext
    // "pdf".
    QCOMPARE(list[0].ext, expectedList);
}

// Three ways a run ends before any extraction starts, each with the exact status the sheet shows.
void TextImportRunTest::earlyStops_data()
{
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<bool>("onlyPdfAssigned");
    QTest::addColumn<bool>("backupBlocked");
    QTest::addColumn<QString>("status");
    // The only file is a PDF while importPDF is switched off below, so nothing is left to import.
    QTest::newRow("nothing to import") << false << true << false << "Nichts zu importieren.";
    QTest::newRow("folder gone") << true << false << false
                                 << "Folder-Bookmark resolve fail: Der gewählte Ordner ist nicht mehr vorhanden.";
    QTest::newRow("safety backup fails") << false << false << true
                                         << "Import abgebrochen: Sicherheitsbackup fehlgeschlagen (Der Ordner „"
            + TestFiles::applicationFolder() + "/Safety Backups“ konnte nicht angelegt werden.)";
}

void TextImportRunTest::earlyStops()
{
    QFETCH(bool, folderGone);
    QFETCH(bool, onlyPdfAssigned);
    QFETCH(bool, backupBlocked);
    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("Abend"));
    run.archive.context.save();
    // Only the first row uses a.pdf; the other rows need a DOCX file so that the run gets past the
    // work lists.
    run.addFile(onlyPdfAssigned ? QStringLiteral("a.pdf") : QStringLiteral("a.docx"), poem);
    if (backupBlocked) // a file where the safety backups' folder belongs
        QVERIFY(TestFiles::write(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups"), "im Weg"));
    Options options;
    // PDF import is off in every row; only the "nothing to import" row depends on it.
    options.importPDF = false;
    ImportReviewView& sheet = run.open(options);
    // The folder is removed after the sheet has opened on it, so only the start finds it gone.
    if (folderGone)
        run.folder.remove();
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    // Polls until the run has stopped, because the start returns before the run ends.
    QTRY_VERIFY(!sheet.isImporting());
    QTEST(sheet.state().statusText().value_or(QString()), "status");
    // In each case the run leaves no progress text, no safety backup, no started worker, no
    // changed text and no undo record.
    QCOMPARE(sheet.state().progressText(), std::nullopt);
    QVERIFY(safetyBackupName().isEmpty());
    QVERIFY(run.stats->started.isEmpty());
    QCOMPARE(run.text(poem), QString());
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
}

void TextImportRunTest::safetyBackupIsWrittenOffTheWindowsThread()
{
    TextRun run;
    // As the safety backup is taken, every thread of the worker pool is held: it cannot be
    // written meanwhile.
    PoolHeldAtProgressLine busy(run, QStringLiteral("Sicherheitsbackup wird erstellt…"));
    // Three poems with text, plus a trashed one, one that is never imported and one deleted later:
    // six remain for the backup.
    QList<Poem*> poems;
    for (int i = 0; i < 3; ++i)
        poems << run.archive.add(QStringLiteral("Gedicht %1").arg(i), QStringLiteral("alter Text %1").arg(i));
    Poem* trashed = run.archive.add(QStringLiteral("Im Papierkorb"), QStringLiteral("weg"), true);
    Poem* untouched = run.archive.add(QStringLiteral("Unbeteiligt"), QStringLiteral("bleibt"));
    Poem* goes = run.archive.add(QStringLiteral("Wird gelöscht"), QStringLiteral("gelöscht"));
    // poems(true) includes the trashed poem, so every poem gets writer notes.
    for (Poem* poem : run.archive.poems(true))
        poem->setWriterNotes(QStringLiteral("Notiz zu ") + poem->title().value_or(QString()));
    // A longer stored rich text for the poem that the import does not touch.
    untouched->setRichTextData(QByteArrayLiteral("gespeicherter Text").repeated(50));
    trashed->setRichTextData(QByteArrayLiteral("im Papierkorb"));
    run.archive.context.save();
    // Not saved when the import starts: a changed title, a deletion and a new poem.
    poems[1]->setTitle(QStringLiteral("Gedicht 1, ungespeichert"));
    run.archive.context.deleteObject(goes);
    run.archive.add(QStringLiteral("Neu"), QStringLiteral("neu"));
    for (int i = 0; i < 3; ++i)
        run.addFile(QStringLiteral("d%1.docx").arg(i), poems[i], delayed(5));
    // A reference backup written by the test itself; the safety backup's poems are compared
    // against it at the end.
    const QString expectedPath = run.archive.dir.filePath(QStringLiteral("beim-beginn.json"));
    // The poems with no unsaved change; their notes must still be detached while the run waits.
    const QList<Poem*> unchanged{poems[0], poems[2], trashed, untouched};
    for (const Poem* poem : unchanged)
        QVERIFY(poem->values().writerNotes->isDetached());

    Options options;
    // Lets the import overwrite poems that already hold text, which all three targets do.
    options.onlyIfPoemTextEmpty = false;
    ImportReviewView& sheet = run.open(options);
    sheet.show();
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);

    // The start has returned and the window goes on; nothing is read or written yet.
    QTRY_VERIFY(busy.isHeld());
    // Gives the run 300 ms: with every pool thread held, no backup, extraction or write may happen
    // in that time.
    QTest::qWait(300);
    QVERIFY(sheet.isImporting());
    QVERIFY(!sheet.startButton()->isEnabled());
    QVERIFY2(safetyBackupName().isEmpty(), qPrintable(safetyBackupName()));
    QVERIFY(run.stats->started.isEmpty());
    QCOMPARE(run.text(poems[0]), QStringLiteral("alter Text 0"));
    // The window's thread went through none of the saved poems: the backup holds nothing of
    // them yet (they are read from the store's file where it is written).
    for (const Poem* poem : unchanged)
        QVERIFY2(poem->values().writerNotes->isDetached(), qPrintable(*poem->title()));
    // Saved while the backup waits: written again with it before the run begins.
    untouched->setTitle(QStringLiteral("Später geändert"));
    // Saved while the backup is blocked: the safety backup must still contain this later title.
    untouched->setRichTextData(QByteArrayLiteral("später"));
    run.archive.context.save();
    // What a backup written as the run begins holds (the unsaved changes still unsaved).
    QCOMPARE(BackupExporter::writeBackup(run.archive.poems(true), expectedPath), 6);

    // Once the backup is on disk the run begins, and the backup holds every poem as it was.
    busy.release();
    // Waits up to 30 s for the backup and the three extractions once the pool is free.
    QVERIFY(QTest::qWaitFor([&] { return !sheet.isImporting(); }, 30000));
    const QString status = sheet.state().statusText().value_or(QString());
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 3 gesetzt, 0 fehlgeschlagen.")), qPrintable(status));
    // The file of the pass that was overtaken is gone: one file, the one the status names.
    const QStringList names = QDir(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups"))
                                  .entryList({QStringLiteral("pre-text-import-*")}, QDir::Files);
    // Only one pre-text-import file is left in the folder.
    QCOMPARE(names.size(), 1);
    const QString named = names[0];
    QVERIFY(status.contains(QStringLiteral(" Sicherheitsbackup: ") + named + QLatin1Char('.')));
    const BackupExporter::Backup latest =
        BackupCodec::readFile(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups/") + named);
    // The later saved title "Später geändert" is in the backup, so it was written after the save
    // above.
    QVERIFY(std::any_of(latest.poems.cbegin(), latest.poems.cend(),
                        [](const BackupExporter::PoemBackup& poem) { return poem.title == QStringLiteral("Später geändert"); }));
    // The backup line comes before the counts and the DOCX start.
    QCOMPARE(run.progress.mid(0, 3),
             (QStringList{QStringLiteral("Sicherheitsbackup wird erstellt…"), QStringLiteral("Zu importieren: DOCX 3, PDF 0"),
                          QStringLiteral("DOCX: Start… (0/3)")}));
    // It holds every poem as it was when the run began.
    const QString safetyPath = TestFiles::applicationFolder() + QStringLiteral("/Safety Backups/") + named;
    const BackupExporter::Backup backup = BackupCodec::readFile(safetyPath);
    QCOMPARE(backup.poems.size(), 6);
    QStringList titles;
    for (const BackupExporter::PoemBackup& poem : backup.poems)
        titles << poem.title.value_or(QString()) + QLatin1Char(':') + poem.text.value_or(QString());
    // The poems come in reverse order of adding. The unsaved title of poem 1 and the unsaved new
    // poem are included, the deleted poem is absent, and the untouched poem keeps its text
    // "bleibt" despite its new rich data.
    QCOMPARE(titles,
             (QStringList{"Neu:neu", "Später geändert:bleibt", "Im Papierkorb:weg", "Gedicht 2:alter Text 2",
                          "Gedicht 1, ungespeichert:alter Text 1", "Gedicht 0:alter Text 0"}));
    // Returns an empty array when the file cannot be opened or has no "poems" key.
    const auto poemsOf = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("poems")).toArray();
    };
    // The safety backup's poems match the reference written at the same saved state.
    QCOMPARE(poemsOf(safetyPath), poemsOf(expectedPath));
    // Only after the backup does the extraction replace the old text.
    QCOMPARE(run.text(poems[0]), QStringLiteral("Eine Zeile\nZwei Zeilen"));
}

// The end of a run writes the failure log and the report off the window's thread. The sheet
// stays busy until they are on disk: nothing can be started or closed meanwhile.
void TextImportRunTest::reportIsWrittenOffTheWindowsThread()
{
    TextRun run;
    // Holds the pool once all three DOCX files are done, i.e. before the report and log are
    // written.
    PoolHeldAtProgressLine busy(run, QStringLiteral("DOCX: 3/3"));
    QList<Poem*> poems;
    for (int i = 0; i < 3; ++i)
        poems << run.archive.add(QStringLiteral("Gedicht %1").arg(i), QString());
    run.addFile(QStringLiteral("a.docx"), poems[0]);
    // Fails with the message "kaputt", which must show up in the failure log.
    run.addFile(QStringLiteral("b.docx"), poems[1], failing(QStringLiteral("kaputt")));
    run.addFile(QStringLiteral("c.docx"), poems[2]);
    const QString logPath = TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt");

    ImportReviewView& sheet = run.open();
    sheet.show();
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QTRY_VERIFY(busy.isHeld());
    // The window's thread goes on; the run has not ended, and neither file is written yet.
    QTest::qWait(300);
    QVERIFY(sheet.isImporting());
    QVERIFY(!sheet.startButton()->isEnabled());
    // Closing is blocked as well as starting while the report is pending.
    QVERIFY(!sheet.closeButton()->isEnabled());
    // No status yet: the summary only appears once both files are on disk.
    QCOMPARE(sheet.state().statusText(), std::nullopt);
    QVERIFY(!QFileInfo::exists(ImportReportStore::fileURL()));
    QVERIFY(!QFileInfo::exists(logPath));
    QCOMPARE(run.text(poems[0]), QStringLiteral("Eine Zeile\nZwei Zeilen")); // the texts are saved

    busy.release();
    QTRY_VERIFY(!sheet.isImporting());
    const QString status = sheet.state().statusText().value_or(QString());
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 2 gesetzt, 1 fehlgeschlagen.")), qPrintable(status));
    QVERIFY(status.contains(QStringLiteral(" Log: ") + logPath + QLatin1Char(' ')));
    QVERIFY(status.endsWith(QStringLiteral(" Rückgängig ist danach im Hauptfenster verfügbar.")));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->items.size(), 3);
    // The status is the stored summary followed by the undo hint, so report and sheet agree.
    QCOMPARE(report->summary + QStringLiteral(" Rückgängig ist danach im Hauptfenster verfügbar."), status);
    // The report records where the failure log was written.
    QCOMPARE(report->logFilePath, std::optional<QString>(logPath));
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Log lines are tab-separated: kind, type, file name, message.
    QVERIFY(log.readAll().contains("EXTRACT_FAIL\tDOCX\tb.docx\tkaputt\n"));
}

void TextImportRunTest::chunksLimitsAndCompletionOrder()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 45; ++i)
        poems << run.archive.add(QStringLiteral("Gedicht %1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 45; ++i) {
        // Each chunk's first file is slow, so the next ones finish before it (with room for
        // a busy machine: the other 19 share three places).
        const int delay = i % 20 == 0 ? 1500 : 5 + i % 3;
        // Zero-padded to two digits (5 becomes "d05"), so mid(1, 2) below reads the index back.
        run.addFile(QStringLiteral("d%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i], delayed(delay));
    }
    // Seven PDFs with delays from 5 to 11 ms, run after all DOCX files.
    for (int i = 0; i < 7; ++i)
        run.addFile(QStringLiteral("p%1.pdf").arg(i), run.archive.add(QStringLiteral("P %1").arg(i)), delayed(5 + i));
    run.archive.context.save();

    Options options;
    options.onlyIfPoemTextEmpty = false;
    const QString status = run.run(options);
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 52 gesetzt, 0 fehlgeschlagen.")), qPrintable(status));

    QCOMPARE(run.progressAtStart, QStringLiteral("Vorbereitung…"));
    // DOCX progress is reported per chunk of 20: 20/45, 40/45, then the last five. All seven PDFs
    // are reported at once.
    QCOMPARE(run.progress,
             QStringList({"Sicherheitsbackup wird erstellt…", "Zu importieren: DOCX 45, PDF 7", "DOCX: Start… (0/45)",
                          "DOCX: 20/45", "DOCX: 40/45", "DOCX: 45/45", "PDF: Start… (0/7)", "PDF: 7/7", "∅"}));
    // At most four DOCX extractions and two PDF extractions ran at the same time.
    QCOMPARE(run.stats->maxRunning, 4);
    QCOMPARE(run.stats->maxRunningPdf, 2);

    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->items.size(), 52);
    // Chunks keep the order of the items; within a chunk the order of completion.
    QVERIFY(report->items[0].fileName != QLatin1String("d00.docx"));
    QCOMPARE(report->items[19].fileName, QStringLiteral("d00.docx"));
    QCOMPARE(report->items[39].fileName, QStringLiteral("d20.docx"));
    // The first twenty report items all come from d00 to d19: a chunk's files never mix with the
    // next chunk's.
    for (int i = 0; i < 20; ++i)
        QVERIFY(report->items[i].fileName.mid(1, 2).toInt() < 20);
    // Item 45 is the first PDF: all 45 DOCX items come before it.
    QCOMPARE(report->items[45].fileName.left(1), QStringLiteral("p"));
}

void TextImportRunTest::hangingWorkersAreKilledAtTheirTimeOut()
{
    // A worker that never answers (as the PDF library may on a hostile file), writing its
    // process id first.
    const QTemporaryDir bin;
    const QString worker = bin.filePath(QStringLiteral("haengt"));
    // exec keeps the shell's process id, so the noted pid is the sleeping process itself.
    TestFiles::write(worker, "#!/bin/sh\necho $$ >> '" + bin.filePath(QStringLiteral("pids")).toUtf8() + "'\nexec sleep 600\n");
    QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The worker program is set process-wide; it is restored at 369, before any check can return
    // early.
    ExtractionWorkerPool::setWorkerProgram(worker);

    TextRun run;
    // An empty backend makes the run use real worker processes, as in
    // realFilesThroughWorkersAndUndo.
    run.backend = {};
    for (int i = 0; i < 6; ++i)
        run.addFile(QStringLiteral("h%1.docx").arg(i), run.archive.add(QStringLiteral("H%1").arg(i)));
    run.archive.context.save();
    Options options;
    // A 2 s DOCX time-out, far shorter than the script's 600 s sleep.
    options.timeoutDOCX = 2;
    const QString status = run.run(options);
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));

    // Four at a time, then two: two rounds of the time-out, every worker ended.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, 6 fehlgeschlagen. Leer: 0. Timeouts: 6.")),
             qPrintable(status));
    // One line per worker started, each with its pid.
    const QList<QByteArray> pids = TestFiles::read(bin.filePath(QStringLiteral("pids"))).trimmed().split('\n');
    QCOMPARE(pids.size(), 6);
    for (const QByteArray& pid : pids)
        QVERIFY(QTest::qWaitFor([&] { return ::kill(pid_t(pid.toLongLong()), 0) != 0; }, 5000));
    // Each of the six files gets one TIMEOUT line in the log.
    QCOMPARE(logLines().filter(QStringLiteral("TIMEOUT\tDOCX\t")).size(), 6);
}

void TextImportRunTest::filesThatEndAtOnceNeverLetMoreRun_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("quickEnd"); // "empty": 0 bytes; "outside": a path out of the folder
    QTest::addColumn<int>("limit");
    // The limit is four at a time for DOCX and two for PDF.
    QTest::newRow("DOCX after empty files") << "docx"
                                            << "empty" << 4;
    QTest::newRow("PDF after empty files") << "pdf"
                                           << "empty" << 2;
    QTest::newRow("DOCX after paths outside") << "docx"
                                              << "outside" << 4;
    QTest::newRow("PDF after paths outside") << "pdf"
                                             << "outside" << 2;
}

void TextImportRunTest::filesThatEndAtOnceNeverLetMoreRun()
{
    QFETCH(QString, extension);
    QFETCH(QString, quickEnd);
    QFETCH(int, limit);
    TextRun run;
    const QTemporaryDir outside;
    // Four files that end without an extraction, then eight that take their time.
    for (int i = 0; i < 4; ++i) {
        Poem* poem = run.archive.add(QStringLiteral("Schnell %1").arg(i));
        const QString name = QStringLiteral("schnell%1.%2").arg(i).arg(extension);
        if (quickEnd == QLatin1String("empty")) {
            // Empty contents: the file ends without an extraction.
            run.addFile(name, poem, {}, 0.95, 0, QByteArray());
        } else {
            TestFiles::write(outside.filePath(name), "x");
            // A path that leaves the run folder through "..", pointing at the file written just
            // above.
            run.proposals << proposal(QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QLatin1Char('/') + name,
                                      0.95, idString(poem));
        }
    }
    for (int i = 0; i < 8; ++i)
        run.addFile(QStringLiteral("langsam%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("L %1").arg(i)),
                    delayed(300));
    run.archive.context.save();

    const QString status = run.run();
    // The four quick files fail; only the eight slow ones are set.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 8 gesetzt, 4 fehlgeschlagen.")), qPrintable(status));
    // Only the slow files ever reached a worker.
    QCOMPARE(run.stats->started.size(), 8);
    // Quick failures freed no extra places: the peak equals the limit, not more.
    QCOMPARE(run.stats->maxRunning, limit);
}

void TextImportRunTest::timeOutRunsFromTheMomentAWorkerStarts()
{
    // Two workers for four files: the last two wait 1.3 s for a worker, then take 1.3 s, within
    // their 2 s each but not within 2 s of being handed over.
    TextRun run;
    // Only two fake workers, fewer than the four files.
    run.fakeWorkers = 2;
    for (int i = 0; i < 4; ++i)
        run.addFile(QStringLiteral("w%1.docx").arg(i), run.archive.add(QStringLiteral("W %1").arg(i)), delayed(1300));
    run.archive.context.save();
    Options options;
    // Example: files 2 and 3 are handed over at 0 s, start at 1.3 s and end at 2.6 s. They pass
    // only if the 2 s are counted from the start of their worker.
    options.timeoutDOCX = 2;
    const QString status = run.run(options);
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 4 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0.")),
             qPrintable(status));
    // No file was given up on while waiting for a worker.
    QCOMPARE(run.stats->abandoned, 0);
}

namespace {

// The worker processes that are still alive (zombies that are not reaped yet are dead).
int aliveCount(const QList<QByteArray>& pids)
{
    int alive = 0;
    for (const QByteArray& pid : pids) {
        // A process that has left /proc can no longer be opened and counts as gone.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The state letter comes two characters after the last ')'. In "1234 (sleep) S …", end+2
        // is 'S'; the last ')' is used in case the command name itself contains one.
        const qsizetype end = line.lastIndexOf(')');
        // A zombie ('Z') has ended and counts as dead.
        if (end > 0 && line.size() > end + 2 && line.at(end + 2) != 'Z')
            ++alive;
    }
    return alive;
}

} // namespace

void TextImportRunTest::realWorkersTakeEveryFileWithinTheLimit_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("hanging");
    QTest::addColumn<int>("limit");
    // Four empty files and six hanging DOCX files, or two and three PDFs; the limit is the one
    // checked in filesThatEndAtOnceNeverLetMoreRun.
    QTest::newRow("DOCX") << "docx" << 4 << 6 << 4;
    QTest::newRow("PDF") << "pdf" << 2 << 3 << 2;
}

void TextImportRunTest::realWorkersTakeEveryFileWithinTheLimit()
{
    QFETCH(QString, extension);
    QFETCH(int, empty);
    QFETCH(int, hanging);
    QFETCH(int, limit);
    // A worker that hangs on every file (as the readers may on a hostile one): it notes its
    // process id once it has been handed a file, and never answers.
    const QTemporaryDir bin;
    const QString taken = bin.filePath(QStringLiteral("taken"));
    const QString worker = bin.filePath(QStringLiteral("haengt"));
    // head -c 1 blocks until the worker is sent a byte, so a pid is noted only once a file has
    // been handed over.
    TestFiles::write(worker, "#!/bin/sh\nhead -c 1 > /dev/null\necho $$ >> '" + taken.toUtf8() + "'\nexec sleep 600\n");
    QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExtractionWorkerPool::setWorkerProgram(worker);

    TextRun run;
    run.backend = {};
    // Empty files, which must never take up a worker.
    for (int i = 0; i < empty; ++i)
        run.addFile(QStringLiteral("leer%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("E%1").arg(i)), {}, 0.95, 0,
                    QByteArray());
    for (int i = 0; i < hanging; ++i)
        run.addFile(QStringLiteral("h%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("H%1").arg(i)));
    run.archive.context.save();

    int mostAlive = 0;
    // Every 5 ms the timer records the highest number of live workers that have taken a file.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch,
                     [&] { mostAlive = std::max(mostAlive, aliveCount(TestFiles::read(taken).trimmed().split('\n'))); });
    watch.start(5);
    Options options;
    options.timeoutDOCX = 2;
    options.timeoutPDF = 5;
    // The run blocks here while the timer keeps sampling.
    const QString status = run.run(options);
    watch.stop();
    // Restored right after the run, before any check.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));

    // Example for DOCX: 4 empty + 6 hanging = 10 failed, 6 of them by time-out.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, %1 fehlgeschlagen. Leer: 0. Timeouts: %2.")
                                   .arg(empty + hanging)
                                   .arg(hanging)),
             qPrintable(status));
    // Every file that timed out was in a worker's hands for its time-out.
    const QList<QByteArray> pids = TestFiles::read(taken).trimmed().split('\n');
    // Only the hanging files got to a worker; the empty ones never did.
    QCOMPARE(int(pids.size()), hanging);
    QVERIFY2(mostAlive <= limit, qPrintable(QString::number(mostAlive)));
    // At least one worker was seen alive, so the sampling actually ran.
    QVERIFY(mostAlive > 0);
    for (const QByteArray& pid : pids)
        QVERIFY(QTest::qWaitFor([&] { return aliveCount({pid}) == 0; }, 5000));
}

void TextImportRunTest::realFilesThroughWorkersAndUndo()
{
    // Uses the real extraction program built with the project.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));
    const QString fixtures = QStringLiteral(QUILL_TEST_DATA "/extract/");
    const QStringList docx{"kurzes_gedicht.docx", "formatiert.docx", "strophen.docx", "runs.docx", "stile.docx"};
    const QStringList pdf{"kurzes_gedicht.pdf", "strophen.pdf", "formatiert.pdf", "positionen.pdf"};

    TextRun run;
    // An empty backend means worker processes instead of in-process fakes.
    run.backend = {}; // worker processes
    QList<Poem*> poems;
    QStringList sources;
    for (int i = 0; i < 40; ++i) {
        const bool isDOCX = i < 20;
        // One broken file of each kind among the good ones.
        const QString source = i == 7 ? QStringLiteral("leer.docx")
            : i == 33                 ? QStringLiteral("kaputt.pdf")
            : isDOCX                  ? docx[i % docx.size()]
                                      : pdf[i % pdf.size()];
        // Zero-padded names: i=3 gives "Gedicht 03.docx"; files 20 to 39 are PDFs.
        const QString name = QStringLiteral("Gedicht %1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(isDOCX ? "docx" : "pdf");
        QVERIFY(QFile::copy(fixtures + source, run.folder.filePath(name)));
        // Odd poems start with old text, even ones with none, so the undo must restore both cases.
        Poem* poem = run.archive.add(QStringLiteral("Gedicht %1").arg(i),
                                     i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
        poems << poem;
        sources << source;
        run.proposals << proposal(name, 0.95, idString(poem), {MatchCandidate(idString(poem), poem->title().value(), 0.95)});
    }
    run.archive.context.save();

    Options options;
    options.onlyIfPoemTextEmpty = false;
    const QString status = run.run(options);
    // 38 of the 40 files are set; the two broken ones fail.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 38 gesetzt, 2 fehlgeschlagen. Leer: 0. Timeouts: 0.")),
             qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")));
    // The run leaves no unsaved changes in the context.
    QVERIFY(!run.archive.context.hasChanges());
    for (int i = 0; i < 40; ++i) {
        if (i == 7 || i == 33) {
            // The broken files leave their poems as they were.
            QCOMPARE(poems[i]->text(), i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
            continue;
        }
        // The expected text comes from calling the extractor directly, so worker output must match
        // it exactly.
        const DocumentTextExtractor::ExtractedDocument expected = DocumentTextExtractor::extractDocument(fixtures + sources[i]);
        QCOMPARE(poems[i]->text(), expected.text);
        // Only DOCX files give rich text data.
        QCOMPARE(poems[i]->richTextData().has_value(), i < 20);
    }
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4); // OPEN_FAIL and EXTRACT_FAIL of each broken file
    QVERIFY(lines.contains(
        QStringLiteral("EXTRACT_FAIL\tPDF\tGedicht 33.pdf\tExtraktion fehlgeschlagen: PDF konnte nicht geöffnet werden.")));
    // The report lists all 40 files, but only the 38 changed poems are in the undo record.
    QCOMPARE(ImportReportStore::load()->items.size(), 40);
    const QList<ImportUndoItem> record = ImportUndoStore::load();
    QCOMPARE(record.size(), 38);

    // The undo of the library window's tile puts every text back.
    const QString undoStatus =
        undoLastTextImport(run.archive.context, [&](bool includeDeleted) { return run.archive.poems(includeDeleted); });
    QCOMPARE(undoStatus, QStringLiteral("Letzter Import rückgängig gemacht: 38 Gedichte wiederhergestellt."));
    for (int i = 0; i < 40; ++i) {
        // Every poem gets back its old text or none, and the imported rich text is removed.
        QCOMPARE(poems[i]->text(), i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
        QCOMPARE(poems[i]->richTextData(), std::nullopt);
    }
}

// Creates the application and runs the test functions in declaration order.
QTEST_MAIN(TextImportRunTest)
#include "tst_TextImportRun.moc"
