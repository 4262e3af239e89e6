#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "app/AppPreferences.h"
#include "import/DocumentTextExtractor.h"
#include "import_review/ExtractionWorkerPool.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ReviewTestArchive.h"
#include "import_review/TextImportRun.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <memory>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

using Status = ImportReport::Item::Status;

// How the fake extractor answers for one file name.
struct FakeFile {
    int delayMs = 5;
    std::optional<QString> text = QStringLiteral("Eine Zeile\nZwei Zeilen");
    QString error;
    bool hang = false;
    std::optional<QByteArray> richTextData;
};

FakeFile failing(const QString& error, int delayMs = 5)
{
    return FakeFile{delayMs, std::nullopt, error, false, std::nullopt};
}

FakeFile delayed(int delayMs)
{
    FakeFile file;
    file.delayMs = delayMs;
    return file;
}

struct FakeStats {
    int running = 0;
    int maxRunning = 0;
    int maxRunningPdf = 0;
    int abandoned = 0;
    QStringList started;
};

// Answers after a delay from a table of file names; a hanging file never answers. With a
// number of workers, files beyond it wait for a free worker, and a file's time begins (`begun`)
// when a worker takes it. `running` counts the files handed over and not yet answered.
class FakeBackend : public ExtractionBackend {
public:
    FakeBackend(QHash<QString, FakeFile> files, std::shared_ptr<FakeStats> stats, int workers = 0)
        : m_files(std::move(files)), m_stats(std::move(stats)), m_workers(workers) {}

    Ticket start(const QString& filePath, std::function<void()> begun, std::function<void(Result)> done) override
    {
        const QString name = QFileInfo(filePath).fileName();
        const Ticket ticket = m_next++;
        m_stats->maxRunning = std::max(m_stats->maxRunning, ++m_stats->running);
        if (name.endsWith(QLatin1String(".pdf")))
            m_stats->maxRunningPdf = std::max(m_stats->maxRunningPdf, m_stats->running);
        m_waiting.append(Job{ticket, name, std::move(begun), std::move(done)});
        pump();
        return ticket;
    }

    void abandon(Ticket ticket) override
    {
        const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Job& j) { return j.ticket == ticket; });
        if (waiting != m_waiting.end()) {
            m_waiting.erase(waiting);
        } else if (!m_busy.remove(ticket)) {
            return;
        }
        --m_stats->running;
        ++m_stats->abandoned;
        pump();
    }

private:
    struct Job {
        Ticket ticket;
        QString name;
        std::function<void()> begun;
        std::function<void(Result)> done;
    };

    // Gives waiting files to free workers.
    void pump()
    {
        while (!m_waiting.isEmpty() && (m_workers == 0 || m_busy.size() < m_workers)) {
            Job job = m_waiting.takeFirst();
            const FakeFile file = m_files.value(job.name);
            m_busy.insert(job.ticket);
            m_stats->started << job.name;
            if (job.begun)
                job.begun();
            if (file.hang)
                continue;
            QTimer::singleShot(file.delayMs, &m_timers, [this, ticket = job.ticket, file, done = job.done] {
                if (!m_busy.remove(ticket))
                    return;
                --m_stats->running;
                pump();
                done(Result{file.text, file.richTextData, file.error});
            });
        }
    }

    QHash<QString, FakeFile> m_files;
    std::shared_ptr<FakeStats> m_stats;
    int m_workers;
    QList<Job> m_waiting;
    QSet<Ticket> m_busy;
    Ticket m_next = 1;
    QObject m_timers;
};

struct Options {
    bool importDOCX = true;
    bool importPDF = true;
    bool onlyIfEmpty = true;
    bool docxThenPdf = true;
    int minScorePercent = 85;
    int minMarginPercent = 8;
    int timeoutDOCX = 8;
    int timeoutPDF = 15;
};

// The library window's "undo the last text import" on `context`; returns the status it shows.
QString undoLastTextImport(ManagedObjectContext& context, std::function<QList<Poem*>(bool)> fetchAllPoems)
{
    QString status;
    ImportReviewActions::Hooks hooks;
    hooks.fetchAllPoems = std::move(fetchAllPoems);
    hooks.setScanStatus = [&](const QString& text) { status = text; };
    hooks.setScanningFolder = [](bool) {};
    hooks.setShowImportReview = [](bool) {};
    hooks.refreshImportUndoFlag = [] {};
    hooks.refreshImportReportFlag = [] {};
    hooks.reloadRows = [] {};
    ImportReviewActions(nullptr, context, hooks).undoLastTextImport();
    return status;
}

// A scanned folder, its assigned proposals, the fake extractor's table and one run through the
// review sheet's start button.
struct TextRun {
    ReviewTestArchive archive;
    QTemporaryDir folder;
    QHash<QString, FakeFile> files;
    std::shared_ptr<FakeStats> stats = std::make_shared<FakeStats>();
    QList<ImportProposal> proposals;
    QStringList progress;       // the run's progress lines, "∅" when it clears the line
    QString progressAtStart;    // the line once the start button has returned
    std::unique_ptr<ImportReviewView> view;
    int fakeWorkers = 0; // 0: as many as the run hands over
    QByteArray bookmark; // empty: the folder's own
    TextImportRun::BackendFactory backend = [this] { return std::make_unique<FakeBackend>(files, stats, fakeWorkers); };

    // A file of the folder assigned to the poem, with its scores (best first).
    void addFile(const QString& name, Poem* poem, FakeFile behaviour = {}, double best = 0.95, double second = 0,
                 const QByteArray& bytes = "x")
    {
        TestFiles::write(folder.filePath(name), bytes);
        files.insert(QFileInfo(name).fileName(), behaviour);
        QList<MatchCandidate> candidates;
        if (poem) {
            candidates << MatchCandidate(idString(poem), poem->title().value_or(QString()), best);
            if (second > 0)
                candidates << MatchCandidate(QStringLiteral("x-coredata://anderes"), QStringLiteral("Anderes"), second);
        }
        proposals << proposal(name, best, poem ? std::optional<QString>(idString(poem)) : std::nullopt, candidates);
    }

    ImportReviewView& open(const Options& options = {})
    {
        ImportReviewView::Hooks hooks;
        hooks.runImport = [this](ImportReviewView& v) {
            if (TextImportRun* run = TextImportRun::runImport(v, nullptr, backend)) {
                QObject::connect(run, &TextImportRun::progressChanged, run, [this](const std::optional<QString>& text) {
                    progress << text.value_or(QStringLiteral("∅"));
                });
            }
        };
        view = std::make_unique<ImportReviewView>(archive.poems(false), proposals,
                                                  !bookmark.isEmpty() ? bookmark
                                                                      : Bookmark::create(folder.path()).value_or(QByteArray("nirgends")),
                                                  int(proposals.size()), int(proposals.size()), false, archive.context,
                                                  std::move(hooks));
        const QList<QCheckBox*> boxes = view->optionBlock()->findChildren<QCheckBox*>();
        for (QCheckBox* box : boxes) {
            const QString text = box->text();
            if (text == QLatin1String("DOCX"))
                box->setChecked(options.importDOCX);
            else if (text == QLatin1String("PDF"))
                box->setChecked(options.importPDF);
            else if (text.startsWith(QLatin1String("Nur wenn")))
                box->setChecked(options.onlyIfEmpty);
            else
                box->setChecked(options.docxThenPdf);
        }
        const QList<QSlider*> sliders = view->optionBlock()->findChildren<QSlider*>();
        sliders[0]->setValue(options.minScorePercent);
        sliders[1]->setValue(options.minMarginPercent);
        const QList<QSpinBox*> steppers = view->optionBlock()->findChildren<QSpinBox*>();
        steppers[0]->setValue(options.timeoutDOCX);
        steppers[1]->setValue(options.timeoutPDF);
        return *view;
    }

    // Presses "Import starten" and waits until the sheet shows the outcome.
    QString run(const Options& options = {})
    {
        ImportReviewView& sheet = open(options);
        sheet.show();
        progress.clear();
        QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
        progressAtStart = sheet.progressText().value_or(QString());
        if (!QTest::qWaitFor([&] { return !sheet.isImporting(); }, 60000))
            qFatal("the text import did not end");
        return sheet.statusText().value_or(QString());
    }

    QString text(const Poem* poem) const { return poem->text().value_or(QString()); }
};

QString logText()
{
    return QString::fromUtf8(TestFiles::read(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt")));
}

QStringList logLines()
{
    QStringList lines = logText().split(QLatin1Char('\n'));
    if (lines.size() >= 2) {
        lines.removeFirst(); // header
        lines.removeLast();  // after the final line feed
    }
    return lines;
}

QString safetyBackupName()
{
    const QStringList names = QDir(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups"))
                                  .entryList({QStringLiteral("pre-text-import-*")}, QDir::Files);
    return names.value(0);
}

QString expectedStatus(const QString& mode, const TextImportRun::Totals& t, int score = 85, int margin = 8)
{
    return QStringLiteral("Import fertig (%1): %2 gesetzt, %3 fehlgeschlagen. Leer: %4. Timeouts: %5. Übersprungen (hat Text): "
                          "%6. Übersprungen (PDF Score<%7%): %8. Übersprungen (PDF Margin<%9%): %10. PDF übersprungen (Text "
                          "bereits vorhanden): %11.")
        .arg(mode)
        .arg(t.applied)
        .arg(t.failed)
        .arg(t.empty)
        .arg(t.timeouts)
        .arg(t.skippedHasText)
        .arg(score)
        .arg(t.skippedLowScore)
        .arg(margin)
        .arg(t.skippedLowMargin)
        .arg(t.pdfSkippedHasText);
}

// Set when this test program is started again to run one import until it kills itself, as
// kill -9 would: the folder of the store, the files and the program's data; and the moment
// ("willSave" or "didSave" and the number of the save).
const char killedRunFolder[] = "QUILL_TEST_KILLED_RUN_FOLDER";
const char killedRunMoment[] = "QUILL_TEST_KILLED_RUN_MOMENT";
constexpr int killedRunPoems = 200;

QString killedRunPoemTitle(int i)
{
    return QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
}

[[noreturn]] void runUntilKilled()
{
    const QString folder = qEnvironmentVariable(killedRunFolder);
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    static int argc = 1;
    static char name[] = "tst_TextImportRun";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    PersistenceController controller(folder + QStringLiteral("/store.sqlite"));
    ManagedObjectContext& context = controller.container().viewContext();
    const QList<Poem*> poems = context.fetch(Poem::fetchRequest());

    QHash<QString, FakeFile> files;
    QList<ImportProposal> proposals;
    for (Poem* poem : poems) {
        const QString title = poem->title().value_or(QString());
        const QString file = title + QStringLiteral(".docx");
        TestFiles::write(folder + QStringLiteral("/files/") + file, "x");
        files.insert(file, FakeFile{2, QStringLiteral("neu ") + title, QString(), false, std::nullopt});
        proposals << proposal(file, 0.95, idString(poem), {MatchCandidate(idString(poem), title, 0.95)});
    }
    const QStringList moment = qEnvironmentVariable(killedRunMoment).split(QLatin1Char(' '));
    int saves = 0;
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
    hooks.runImport = [&files, stats](ImportReviewView& view) {
        TextImportRun::runImport(view, nullptr, [&files, stats] { return std::make_unique<FakeBackend>(files, stats); });
    };
    ImportReviewView view(poems, proposals, Bookmark::create(folder + QStringLiteral("/files")).value_or(QByteArray()),
                          int(proposals.size()), int(proposals.size()), false, context, std::move(hooks));
    for (QCheckBox* box : view.optionBlock()->findChildren<QCheckBox*>()) {
        if (box->text().startsWith(QLatin1String("Nur wenn")))
            box->setChecked(false);
    }
    view.show();
    view.startImport();
    while (view.isImporting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::_Exit(0); // the moment never came
}

} // namespace

Q_DECLARE_METATYPE(FakeFile)

class TextImportRunTest : public QObject {
    Q_OBJECT

public:
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(killedRunFolder))
            runUntilKilled();
    }

private slots:
    void init();
    void workLists_data();
    void workLists();
    void earlyStops_data();
    void earlyStops();
    void judgement_data();
    void judgement();
    void chunksLimitsAndCompletionOrder();
    void pdfSplit_data();
    void pdfSplit();
    void statusReportUndoAndClearedAssignments();
    void undoRecordIsWrittenBeforeEveryBatchSave();
    void undoRecordHoldsExactlyTheSavedBatches();
    void killedRunUndoesExactlyTheSavedBatches_data();
    void killedRunUndoesExactlyTheSavedBatches();
    void failedBatchSavesAreTakenBackAndCountedAsFailed();
    void failedWritesOfUndoRecordAndReport();
    void pathsOutsideTheFolderAndOddFileNamesFail();
    void logHoldsAtMost8000Lines();
    void realFilesThroughWorkersAndUndo();
    void englishInterface();
    void hangingWorkersAreKilledAtTheirTimeOut();
    void filesThatEndAtOnceNeverLetMoreRun_data();
    void filesThatEndAtOnceNeverLetMoreRun();
    void timeOutRunsFromTheMomentAWorkerStarts();
    void realWorkersTakeEveryFileWithinTheLimit_data();
    void realWorkersTakeEveryFileWithinTheLimit();
    void thresholdsShowTheNearestWholePercent_data();
    void thresholdsShowTheNearestWholePercent();
    void goneFileInAFolderReachedThroughALinkIsAReadError();
    void failureLogThatCannotBeWrittenIsNotNamed();
};

void TextImportRunTest::init()
{
    QDir(TestFiles::applicationFolder()).removeRecursively();
    quill::Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
}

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

    const QList<double> none;
    QTest::newRow("no candidate: suggested score, 0") << "a.docx" << "poem" << none << true << "docx" << 0.42 << 0.0 << "Abend";
    QTest::newRow("one candidate") << "a.docx" << "poem" << QList<double>{0.7} << true << "docx" << 0.7 << 0.0 << "Abend";
    QTest::newRow("ties keep both") << "a.pdf" << "poem" << QList<double>{0.7, 0.9, 0.9} << true << "pdf" << 0.9 << 0.9 << "Abend";
    QTest::newRow("capital extension") << "sub/B.PDF" << "poem" << none << true << "pdf" << 0.42 << 0.0 << "Abend";
    QTest::newRow("pdf switched off") << "b.pdf" << "poem" << none << false << "" << 0.0 << 0.0 << "";
    QTest::newRow("other extension") << "c.txt" << "poem" << none << true << "" << 0.0 << 0.0 << "";
    QTest::newRow("chosen empty") << "a.docx" << "" << none << true << "" << 0.0 << 0.0 << "";
    QTest::newRow("chosen not a UUID") << "a.docx" << "x-coredata://1" << none << true << "" << 0.0 << 0.0 << "";
    QTest::newRow("poem not offered") << "a.docx" << "8C1F0C2E-1F1B-4E8C-9E0F-3A3E2B9B1D11" << none << true << "docx" << 0.42
                                      << 0.0 << "(unbekannt)";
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
    const QString chosenValue = chosen == QLatin1String("poem") ? idString(poem) : chosen;
    const QTemporaryDir folder;
    const auto [docx, pdf] = TextImportRun::workLists({proposal(relativePath, 0.42, chosenValue, candidates)},
                                                       archive.poems(false), folder.path(), true, importPDF);
    const QList<TextImportRun::WorkItem>& list = expectedList == QLatin1String("pdf") ? pdf : docx;
    if (expectedList.isEmpty()) {
        QVERIFY(docx.isEmpty() && pdf.isEmpty());
        return;
    }
    QCOMPARE(docx.size() + pdf.size(), 1);
    QCOMPARE(list.size(), 1);
    QTEST(list[0].bestScore, "best");
    QTEST(list[0].secondBestScore, "second");
    QTEST(list[0].poemTitle, "title");
    QCOMPARE(list[0].fileURL, folder.path() + QLatin1Char('/') + relativePath);
    QCOMPARE(list[0].ext, expectedList);
}

void TextImportRunTest::earlyStops_data()
{
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<bool>("onlyPdfAssigned");
    QTest::addColumn<QString>("status");
    QTest::newRow("nothing to import") << false << true << "Nichts zu importieren.";
    QTest::newRow("folder gone") << true << false
                                 << "Folder-Bookmark resolve fail: Der gewählte Ordner ist nicht mehr vorhanden.";
}

void TextImportRunTest::earlyStops()
{
    QFETCH(bool, folderGone);
    QFETCH(bool, onlyPdfAssigned);
    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("Abend"));
    run.archive.context.save();
    run.addFile(onlyPdfAssigned ? QStringLiteral("a.pdf") : QStringLiteral("a.docx"), poem);
    Options options;
    options.importPDF = false;
    ImportReviewView& sheet = run.open(options);
    if (folderGone)
        run.folder.remove();
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QVERIFY(!sheet.isImporting());
    QTEST(sheet.statusText().value_or(QString()), "status");
    QCOMPARE(sheet.progressText(), std::nullopt);
    QVERIFY(safetyBackupName().isEmpty());
    QVERIFY(run.stats->started.isEmpty());
}

void TextImportRunTest::judgement_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("best");
    QTest::addColumn<double>("second");
    QTest::addColumn<FakeFile>("behaviour");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("poemHasText");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("log"); // the lines, "<file>" for the test folder
    QTest::addColumn<QString>("counters"); // the run's status text from "gesetzt" to the PDF skips

    const FakeFile ok;
    const QByteArray x("x");
    QTest::newRow("docx written") << "a.docx" << 0.5 << 0.49 << ok << x << false << int(Status::Imported) << "DOCX importiert"
                                  << QStringList() << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("pdf at the minimum passes") << "a.pdf" << 0.85 << 0.7 << ok << x << false << int(Status::Imported)
                                               << "PDF importiert" << QStringList()
                                               << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("pdf score too low, even when failing") << "a.pdf" << 0.84 << 0.0 << failing("Extraktion fehlgeschlagen: kaputt")
                                                          << x << false << int(Status::Skipped) << "PDF Score unter Mindestwert"
                                                          << QStringList{"OPEN_FAIL\tPDF\ta.pdf\turl=<file> size=1 err=Extraktion fehlgeschlagen: kaputt"}
                                                          << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 1. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("pdf margin too small") << "a.pdf" << 0.9 << 0.83 << ok << x << false << int(Status::Skipped)
                                          << "PDF Abstand zum zweitbesten Treffer zu klein" << QStringList()
                                          << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 1";
    QTest::newRow("docx ignores the pdf rules") << "a.docx" << 0.1 << 0.1 << ok << x << false << int(Status::Imported)
                                                << "DOCX importiert" << QStringList()
                                                << "1 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("time-out") << "a.docx" << 0.9 << 0.0 << FakeFile{0, std::nullopt, QString(), true, std::nullopt} << x << false
                              << int(Status::Failed) << "Timeout nach 2s" << QStringList{"TIMEOUT\tDOCX\ta.docx\ttimeout 2s"}
                              << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 1. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("empty file") << "a.docx" << 0.9 << 0.0 << ok << QByteArray() << false << int(Status::Failed)
                                << "Datei ist leer (0 Byte)." << QStringList{"EXTRACT_FAIL\tDOCX\ta.docx\tDatei ist leer (0 Byte)."}
                                << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("extractor threw") << "a.docx" << 0.9 << 0.0 << failing("Kein Text extrahiert (leer).") << x << false
                                     << int(Status::Failed) << "Kein Text extrahiert (leer)."
                                     << QStringList{"OPEN_FAIL\tDOCX\ta.docx\turl=<file> size=1 err=Kein Text extrahiert (leer).",
                                                    "EXTRACT_FAIL\tDOCX\ta.docx\tKein Text extrahiert (leer)."}
                                     << "0 gesetzt, 1 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("blank text") << "a.docx" << 0.9 << 0.0 << FakeFile{5, QStringLiteral(" \n\t\n"), QString(), false, std::nullopt}
                                << x << false << int(Status::Failed) << "Kein Text extrahiert"
                                << QStringList{"EMPTY_TEXT\tDOCX\ta.docx\tKein Text extrahiert (leer)."}
                                << "0 gesetzt, 1 fehlgeschlagen. Leer: 1. Timeouts: 0. Übersprungen (hat Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
    QTest::newRow("poem has text") << "a.docx" << 0.9 << 0.0 << ok << x << true << int(Status::Skipped)
                                   << "Gedicht hatte bereits Text" << QStringList()
                                   << "0 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 1. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0";
}

void TextImportRunTest::judgement()
{
    QFETCH(QString, fileName);
    QFETCH(double, best);
    QFETCH(double, second);
    QFETCH(FakeFile, behaviour);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, poemHasText);
    QFETCH(QStringList, log);
    QFETCH(QString, counters);
    QFETCH(int, status);

    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("Abend"), poemHasText ? std::optional<QString>(QStringLiteral("alt")) : std::nullopt);
    run.archive.context.save();
    run.addFile(fileName, poem, behaviour, best, second, bytes);
    Options options;
    options.timeoutDOCX = 2;
    options.onlyIfEmpty = true;
    options.docxThenPdf = false;
    const QString statusText = run.run(options);

    QVERIFY2(statusText.contains(counters), qPrintable(statusText));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->title, QStringLiteral("Letzter Textimport"));
    QCOMPARE(report->items.size(), 1);
    QCOMPARE(int(report->items[0].status), status);
    QTEST(report->items[0].reason, "reason");
    QCOMPARE(report->items[0].fileName, fileName);
    QCOMPARE(report->items[0].poemTitle, QStringLiteral("Abend"));
    QStringList expectedLog;
    for (const QString& line : std::as_const(log))
        expectedLog << QString(line).replace(QStringLiteral("<file>"), run.folder.filePath(fileName));
    QCOMPARE(log.isEmpty() ? QStringList() : logLines(), expectedLog);
    QCOMPARE(QFileInfo::exists(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt")), !log.isEmpty());
    QCOMPARE(statusText.contains(QStringLiteral(" Log: ")), !log.isEmpty());
    const bool written = report->items[0].status == Status::Imported;
    QCOMPARE(run.text(poem), written ? *behaviour.text : poemHasText ? QStringLiteral("alt") : QString());
    QCOMPARE(statusText.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")), written);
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
        run.addFile(QStringLiteral("d%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i], delayed(delay));
    }
    for (int i = 0; i < 7; ++i)
        run.addFile(QStringLiteral("p%1.pdf").arg(i), run.archive.add(QStringLiteral("P %1").arg(i)), delayed(5 + i));
    run.archive.context.save();

    Options options;
    options.onlyIfEmpty = false;
    const QString status = run.run(options);
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 52 gesetzt, 0 fehlgeschlagen.")), qPrintable(status));

    QCOMPARE(run.progressAtStart, QStringLiteral("Zu importieren: DOCX 45, PDF 7"));
    QCOMPARE(run.progress, QStringList({"DOCX: Start… (0/45)", "DOCX: 20/45", "DOCX: 40/45", "DOCX: 45/45",
                                        "PDF: Start… (0/7)", "PDF: 7/7", "∅"}));
    QCOMPARE(run.stats->maxRunning, 4);
    QCOMPARE(run.stats->maxRunningPdf, 2);

    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->items.size(), 52);
    // Chunks keep the order of the items; within a chunk the order of completion.
    QVERIFY(report->items[0].fileName != QLatin1String("d00.docx"));
    QCOMPARE(report->items[19].fileName, QStringLiteral("d00.docx"));
    QCOMPARE(report->items[39].fileName, QStringLiteral("d20.docx"));
    for (int i = 0; i < 20; ++i)
        QVERIFY(report->items[i].fileName.mid(1, 2).toInt() < 20);
    QCOMPARE(report->items[45].fileName.left(1), QStringLiteral("p"));
}

void TextImportRunTest::pdfSplit_data()
{
    QTest::addColumn<bool>("onlyIfEmpty");
    QTest::addColumn<bool>("docxThenPdf");
    QTest::addColumn<int>("pdfExtracted");
    QTest::addColumn<QString>("ending");
    // Poem A had text before the run, poem B gets text from its DOCX file, poem C stays empty.
    QTest::newRow("both on") << true << true << 1
                             << "(2-Phasen): 2 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 0. "
                                "Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF übersprungen (Text "
                                "bereits vorhanden): 2.";
    QTest::newRow("still-empty off") << true << false << 2
                                     << "(1-Pass): 2 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat Text): 1. "
                                        "Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF übersprungen "
                                        "(Text bereits vorhanden): 1.";
    QTest::newRow("only-if-empty off") << false << true << 3
                                       << "(2-Phasen): 4 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0. Übersprungen (hat "
                                          "Text): 0. Übersprungen (PDF Score<85%): 0. Übersprungen (PDF Margin<8%): 0. PDF "
                                          "übersprungen (Text bereits vorhanden): 0.";
}

void TextImportRunTest::pdfSplit()
{
    QFETCH(bool, onlyIfEmpty);
    QFETCH(bool, docxThenPdf);
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"), QStringLiteral("schon da"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    Poem* c = run.archive.add(QStringLiteral("C"));
    run.archive.context.save();
    run.addFile(QStringLiteral("b.docx"), b);
    run.addFile(QStringLiteral("a.pdf"), a);
    run.addFile(QStringLiteral("b.pdf"), b);
    run.addFile(QStringLiteral("c.pdf"), c);
    Options options;
    options.onlyIfEmpty = onlyIfEmpty;
    options.docxThenPdf = docxThenPdf;
    const QString status = run.run(options);
    QFETCH(QString, ending);
    QVERIFY2(status.contains(ending), qPrintable(status));
    QFETCH(int, pdfExtracted);
    QCOMPARE(int(run.stats->started.filter(QStringLiteral(".pdf")).size()), pdfExtracted);
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    // DOCX pass first, then the dropped PDF items, then the PDF pass.
    QCOMPARE(report->items[0].fileName, QStringLiteral("b.docx"));
    if (onlyIfEmpty) {
        QCOMPARE(report->items[1].fileName, QStringLiteral("a.pdf"));
        QCOMPARE(report->items[1].reason, QStringLiteral("PDF übersprungen, weil bereits Text vorhanden ist"));
        QVERIFY(!run.progress.contains(QStringLiteral("PDF: Start… (0/0)")));
    }
}

void TextImportRunTest::statusReportUndoAndClearedAssignments()
{
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"), QStringLiteral("alter Text"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), a, FakeFile{5, QStringLiteral("Neu A"), QString(), false, QByteArray("rtfd")});
    run.addFile(QStringLiteral("b.docx"), b, failing(QStringLiteral("Extraktion fehlgeschlagen: kaputt")));
    Options options;
    options.onlyIfEmpty = false;
    const QString status = run.run(options);

    TextImportRun::Totals totals;
    totals.applied = 1;
    totals.failed = 1;
    const QString logPath = TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt");
    const QString summary = expectedStatus(QStringLiteral("2-Phasen"), totals) + QStringLiteral(" Log: ") + logPath
        + QStringLiteral(" Sicherheitsbackup: ") + safetyBackupName() + QLatin1Char('.');
    QCOMPARE(status, summary + QStringLiteral(" Rückgängig ist danach im Hauptfenster verfügbar."));
    QVERIFY(run.view->statusLabel()->text().contains(QStringLiteral("1 gesetzt")));
    QCOMPARE(run.view->progressText(), std::nullopt);
    QVERIFY(run.view->startButton()->isEnabled());
    QCOMPARE(logText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("quillStead import failures – 2025-03-04 05:06:07 +0000"));

    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->summary, summary);
    QCOMPARE(report->logFilePath, logPath);
    QCOMPARE(report->safetyBackupFileName, safetyBackupName());

    const QList<ImportUndoItem> undo = ImportUndoStore::load();
    QCOMPARE(undo, (QList<ImportUndoItem>{{*a->id(), QStringLiteral("A"), QStringLiteral("alter Text"), std::nullopt}}));
    QCOMPARE(run.text(a), QStringLiteral("Neu A"));
    QCOMPARE(a->richTextData(), QByteArray("rtfd"));
    QVERIFY(!a->hasChanges());

    // Only the imported file loses its assignment: Return imports nothing twice.
    QCOMPARE(run.view->proposals()[0].chosenPoemObjectURI(), std::nullopt);
    QCOMPARE(run.view->proposals()[1].chosenPoemObjectURI(), idString(b));

    // A second run that writes nothing and logs nothing keeps the undo record and the log.
    const QByteArray undoBytes = TestFiles::read(ImportUndoStore::fileURL());
    const QByteArray logBytes = TestFiles::read(logPath);
    run.proposals = {run.proposals[0]};
    options.onlyIfEmpty = true;
    const QString second = run.run(options);
    QVERIFY2(second.contains(QStringLiteral("Übersprungen (hat Text): 1.")), qPrintable(second));
    QVERIFY2(!second.contains(QStringLiteral("Log:")), qPrintable(second));
    QVERIFY(!second.contains(QStringLiteral("Rückgängig")));
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), undoBytes);
    QCOMPARE(TestFiles::read(logPath), logBytes);
}

void TextImportRunTest::undoRecordIsWrittenBeforeEveryBatchSave()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 70; ++i)
        poems << run.archive.add(QStringLiteral("G%1").arg(i), QStringLiteral("vorher %1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 70; ++i)
        run.addFile(QStringLiteral("g%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i]);
    ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});

    // When the third chunk has been judged, the batch of 50 is saved: the record on disk
    // already leads back to the texts from before this run.
    int recordAtSixty = -1;
    int savedAtSixty = -1;
    ImportReviewView& sheet = run.open([] {
        Options o;
        o.onlyIfEmpty = false;
        return o;
    }());
    QObject::connect(&sheet.context(), &ManagedObjectContext::didSave, &sheet, [&] {
        const QList<ImportUndoItem> record = ImportUndoStore::load();
        if (recordAtSixty < 0) {
            recordAtSixty = int(record.size());
            savedAtSixty = record.isEmpty() ? -1 : (record.first().previousText == QStringLiteral("vorher 0") ? 1 : 0);
        }
    });
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !sheet.isImporting(); }, 30000));
    QCOMPARE(recordAtSixty, 50);
    QCOMPARE(savedAtSixty, 1);
    QCOMPARE(ImportUndoStore::load().size(), 70);
}

void TextImportRunTest::undoRecordHoldsExactlyTheSavedBatches()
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
        o.onlyIfEmpty = false;
        return o;
    }());

    // The second batch meets a store that another program holds locked: it is taken back.
    // Whenever a batch is saved, the record on disk leads back over exactly the poems the
    // store holds changed, each to its text from before.
    RawConnection other(run.archive.storePath);
    int saves = 0;
    QStringList problems;
    QList<int> recordSizes;
    QObject::connect(&sheet.context(), &ManagedObjectContext::willSave, &sheet, [&] {
        ++saves;
        if (saves == 2)
            other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        else if (saves == 3)
            other.exec(QStringLiteral("COMMIT"));
    });
    QObject::connect(&sheet.context(), &ManagedObjectContext::didSave, &sheet, [&] {
        QSet<QString> changed;
        for (const QString& row : other.rows(QStringLiteral("SELECT title, text FROM Poem"))) {
            if (row.section(QLatin1Char('|'), 1).startsWith(QLatin1String("neu ")))
                changed.insert(row.section(QLatin1Char('|'), 0, 0));
        }
        const QList<ImportUndoItem> record = ImportUndoStore::load();
        QSet<QString> recorded;
        for (const ImportUndoItem& item : record) {
            recorded.insert(item.title);
            if (item.previousText != QStringLiteral("vorher ") + item.title.mid(1))
                problems << item.title + QStringLiteral(": ") + item.previousText.value_or(QStringLiteral("∅"));
        }
        if (recorded != changed || record.size() != changed.size())
            problems << QStringLiteral("save %1: %2 recorded, %3 changed").arg(saves).arg(record.size()).arg(changed.size());
        recordSizes << int(record.size());
    });
    QTest::mouseClick(sheet.startButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !sheet.isImporting(); }, 30000));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(recordSizes, (QList<int>{50, 100, 120}));
    const QString status = sheet.statusText().value_or(QString());
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 120 gesetzt, 50 fehlgeschlagen.")), qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")));

    // At the end the record is written whole once, in its plain form.
    QVERIFY(TestFiles::read(ImportUndoStore::fileURL()).startsWith('['));
    QCOMPARE(ImportUndoStore::load().size(), 120);
    const QString undoStatus =
        undoLastTextImport(run.archive.context, [&](bool includeDeleted) { return run.archive.poems(includeDeleted); });
    QCOMPARE(undoStatus, QStringLiteral("Letzter Import rückgängig gemacht: 120 Gedichte wiederhergestellt."));
    for (int i = 0; i < 170; ++i)
        QCOMPARE(poems[i]->text(), std::optional<QString>(QStringLiteral("vorher %1").arg(i)));
}

void TextImportRunTest::killedRunUndoesExactlyTheSavedBatches_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("savedPoems");
    QTest::newRow("after the first batch is saved") << QStringLiteral("didSave 1") << 50;
    QTest::newRow("after the third batch is saved") << QStringLiteral("didSave 3") << 150;
    // The record of the third batch is written, the batch is not saved yet.
    QTest::newRow("before the third batch is saved") << QStringLiteral("willSave 3") << 100;
}

void TextImportRunTest::killedRunUndoesExactlyTheSavedBatches()
{
    QFETCH(QString, moment);
    QFETCH(int, savedPoems);
    const QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("store.sqlite"));
    {
        PersistenceController controller(store);
        for (int i = 0; i < killedRunPoems; ++i) {
            Poem* poem = controller.container().viewContext().insertNewPoem();
            poem->setId(QUuid::createUuid());
            poem->setTitle(killedRunPoemTitle(i));
            poem->setText(QStringLiteral("vorher %1").arg(i));
        }
        controller.container().viewContext().save();
    }
    const QStringList before = RawConnection(store).rows(QStringLiteral("SELECT title, text, richTextData FROM Poem ORDER BY title"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedRunFolder), folder.path());
    environment.insert(QString::fromLatin1(killedRunMoment), moment);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    // Started again: the store holds the batches saved, the record leads back over them.
    QStringList changed;
    for (const QString& row : RawConnection(store).rows(QStringLiteral("SELECT title, text FROM Poem ORDER BY title"))) {
        if (row.section(QLatin1Char('|'), 1).startsWith(QLatin1String("neu ")))
            changed << row.section(QLatin1Char('|'), 0, 0);
    }
    QCOMPARE(changed.size(), savedPoems);
    QVERIFY(TestFiles::write(ImportUndoStore::fileURL(),
                             TestFiles::read(folder.filePath(QStringLiteral("data/quillStead/last_text_import_undo.json")))));
    QCOMPARE(ImportUndoStore::load().size(), moment.startsWith(QLatin1String("willSave")) ? savedPoems + 50 : savedPoems);

    // Undo puts back exactly what the store held before the import.
    PersistenceController controller(store);
    ManagedObjectContext& context = controller.container().viewContext();
    const QString undoStatus = undoLastTextImport(context, [&](bool) { return context.fetch(Poem::fetchRequest()); });
    QCOMPARE(undoStatus, QStringLiteral("Letzter Import rückgängig gemacht: %1 Gedichte wiederhergestellt.").arg(savedPoems));
    QCOMPARE(RawConnection(store).rows(QStringLiteral("SELECT title, text, richTextData FROM Poem ORDER BY title")), before);
}

void TextImportRunTest::failedBatchSavesAreTakenBackAndCountedAsFailed()
{
    TextRun run;
    QList<Poem*> poems;
    for (int i = 0; i < 60; ++i)
        poems << run.archive.add(QStringLiteral("G%1").arg(i));
    run.archive.context.save();
    for (int i = 0; i < 60; ++i)
        run.addFile(QStringLiteral("g%1.docx").arg(i, 2, 10, QLatin1Char('0')), poems[i]);
    const QList<ImportUndoItem> earlier{{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}};
    ImportUndoStore::save(earlier);
    const std::unique_ptr<RawConnection> refusing = run.archive.refuseSaves();

    const QString status = run.run();
    // 49 taken back and one refused at the batch of 50; the last 10 taken back by the final
    // save, which counts once more.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, 61 fehlgeschlagen.")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("Rückgängig")));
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
    QCOMPARE(lines.filter(QStringLiteral("SAVEFAIL\tDOCX\t")).size(), 60);
    QCOMPARE(lines.last(), QStringLiteral("FINAL_SAVE_FAIL\tSYS\t-\tcontext.save() in finalize failed"));
    // The run changed nothing: the earlier import's record is back.
    QCOMPARE(ImportUndoStore::load(), earlier);
    QCOMPARE(run.view->proposals()[0].chosenPoemObjectURI(), idString(poems[0]));
}

void TextImportRunTest::failedWritesOfUndoRecordAndReport()
{
    TextRun run;
    Poem* poem = run.archive.add(QStringLiteral("A"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), poem);
    // Neither file can be replaced: their places are taken by folders.
    QDir().mkpath(ImportUndoStore::fileURL());
    QDir().mkpath(ImportReportStore::fileURL() + QStringLiteral("/blockiert"));
    const QString status = run.run();
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 1 gesetzt")), qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral("Der Importbericht konnte nicht gespeichert werden.")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("Rückgängig")));
    QCOMPARE(run.text(poem), QStringLiteral("Eine Zeile\nZwei Zeilen"));
}

void TextImportRunTest::pathsOutsideTheFolderAndOddFileNamesFail()
{
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"));
    Poem* b = run.archive.add(QStringLiteral("B"));
    Poem* c = run.archive.add(QStringLiteral("C"));
    run.archive.context.save();
    const QTemporaryDir outside;
    TestFiles::write(outside.filePath(QStringLiteral("fremd.docx")), "x");
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("fremd.docx")), run.folder.filePath(QStringLiteral("link.docx"))));
    run.files.insert(QStringLiteral("link.docx"), FakeFile{});
    run.proposals << proposal(QStringLiteral("link.docx"), 0.9, idString(a));
    run.proposals << proposal(QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/fremd.docx"), 0.9,
                              idString(b));
    run.addFile(QStringLiteral("tab\tund\nzeile.docx"), c, failing(QStringLiteral("Extraktion fehlgeschlagen: x")));

    const QString status = run.run();
    QVERIFY2(status.contains(QStringLiteral("0 gesetzt, 3 fehlgeschlagen")), qPrintable(status));
    QCOMPARE(run.stats->started, QStringList{QStringLiteral("tab\tund\nzeile.docx")});
    QCOMPARE(a->text(), std::nullopt);
    QCOMPARE(b->text(), std::nullopt);
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->items[0].reason, QStringLiteral("Extraktion fehlgeschlagen: Die Datei liegt außerhalb des gewählten Ordners."));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 6);
    for (const QString& line : lines)
        QCOMPARE(line.count(QLatin1Char('\t')), 3);
    QVERIFY(lines.contains(QStringLiteral("EXTRACT_FAIL\tDOCX\ttab\\tund\\nzeile.docx\tExtraktion fehlgeschlagen: x")));
}

void TextImportRunTest::logHoldsAtMost8000Lines()
{
    ImportLog log;
    for (int i = 0; i < 8001; ++i)
        log.add(QStringLiteral("C"), QStringLiteral("L"), QString::number(i), QStringLiteral("d"));
    QCOMPARE(log.lines().size(), 8000);
    QCOMPARE(log.lines().last(), QStringLiteral("C\tL\t7999\td"));
    QCOMPARE(ImportLog().dumpText(), QStringLiteral("quillStead import failures – 2025-03-04 05:06:07 +0000\n\n"));
}

void TextImportRunTest::realFilesThroughWorkersAndUndo()
{
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));
    const QString fixtures = QStringLiteral(QUILL_TEST_DATA "/extract/");
    const QStringList docx{"kurzes_gedicht.docx", "formatiert.docx", "strophen.docx", "runs.docx", "stile.docx"};
    const QStringList pdf{"kurzes_gedicht.pdf", "strophen.pdf", "formatiert.pdf", "positionen.pdf"};

    TextRun run;
    run.backend = {}; // worker processes
    QList<Poem*> poems;
    QStringList sources;
    for (int i = 0; i < 40; ++i) {
        const bool isDOCX = i < 20;
        // One broken file of each kind among the good ones.
        const QString source = i == 7 ? QStringLiteral("leer.docx")
            : i == 33                ? QStringLiteral("kaputt.pdf")
            : isDOCX                 ? docx[i % docx.size()]
                                     : pdf[i % pdf.size()];
        const QString name = QStringLiteral("Gedicht %1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(isDOCX ? "docx" : "pdf");
        QVERIFY(QFile::copy(fixtures + source, run.folder.filePath(name)));
        Poem* poem = run.archive.add(QStringLiteral("Gedicht %1").arg(i),
                                     i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
        poems << poem;
        sources << source;
        run.proposals << proposal(name, 0.95, idString(poem), {MatchCandidate(idString(poem), poem->title().value(), 0.95)});
    }
    run.archive.context.save();

    Options options;
    options.onlyIfEmpty = false;
    const QString status = run.run(options);
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 38 gesetzt, 2 fehlgeschlagen. Leer: 0. Timeouts: 0.")),
             qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral("Rückgängig ist danach im Hauptfenster verfügbar.")));
    QVERIFY(!run.archive.context.hasChanges());
    for (int i = 0; i < 40; ++i) {
        if (i == 7 || i == 33) {
            QCOMPARE(poems[i]->text(), i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
            continue;
        }
        const DocumentTextExtractor::ExtractedDocument expected = DocumentTextExtractor::extractDocument(fixtures + sources[i]);
        QCOMPARE(poems[i]->text(), expected.text);
        QCOMPARE(poems[i]->richTextData().has_value(), i < 20);
    }
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4); // OPEN_FAIL and EXTRACT_FAIL of each broken file
    QVERIFY(lines.contains(QStringLiteral("EXTRACT_FAIL\tPDF\tGedicht 33.pdf\tExtraktion fehlgeschlagen: PDF konnte nicht geöffnet werden.")));
    QCOMPARE(ImportReportStore::load()->items.size(), 40);
    const QList<ImportUndoItem> record = ImportUndoStore::load();
    QCOMPARE(record.size(), 38);

    // The undo of the library window's tile puts every text back.
    const QString undoStatus =
        undoLastTextImport(run.archive.context, [&](bool includeDeleted) { return run.archive.poems(includeDeleted); });
    QCOMPARE(undoStatus, QStringLiteral("Letzter Import rückgängig gemacht: 38 Gedichte wiederhergestellt."));
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(poems[i]->text(), i % 2 ? std::optional<QString>(QStringLiteral("alt %1").arg(i)) : std::nullopt);
        QCOMPARE(poems[i]->richTextData(), std::nullopt);
    }
}

void TextImportRunTest::englishInterface()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    TextRun run;
    Poem* a = run.archive.add(QStringLiteral("A"));
    Poem* b = run.archive.add(QStringLiteral("B"), QStringLiteral("da"));
    run.archive.context.save();
    run.addFile(QStringLiteral("a.docx"), a, failing(QStringLiteral("Kein Text extrahiert (leer).")));
    run.addFile(QStringLiteral("b.pdf"), b);
    const QString status = run.run();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);

    QVERIFY2(status.startsWith(QStringLiteral("Import finished (2-phase): 0 set, 1 failed. Empty: 0. Timeouts: 0. Skipped (has "
                                              "text): 0. Skipped (PDF score<85%): 0. Skipped (PDF margin<8%): 0. PDF skipped "
                                              "(text already present): 1. Log: ")),
             qPrintable(status));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->title, QStringLiteral("Last Text Import"));
    QCOMPARE(report->items[1].reason, QStringLiteral("PDF skipped because text is already present"));
    QCOMPARE(logLines().last(), QStringLiteral("EXTRACT_FAIL\tDOCX\ta.docx\tKein Text extrahiert (leer)."));
}

void TextImportRunTest::hangingWorkersAreKilledAtTheirTimeOut()
{
    // A worker that never answers (as the PDF library may on a hostile file), writing its
    // process id first.
    const QTemporaryDir bin;
    const QString worker = bin.filePath(QStringLiteral("haengt"));
    TestFiles::write(worker, "#!/bin/sh\necho $$ >> '" + bin.filePath(QStringLiteral("pids")).toUtf8() + "'\nexec sleep 600\n");
    QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExtractionWorkerPool::setWorkerProgram(worker);

    TextRun run;
    run.backend = {};
    for (int i = 0; i < 6; ++i)
        run.addFile(QStringLiteral("h%1.docx").arg(i), run.archive.add(QStringLiteral("H%1").arg(i)));
    run.archive.context.save();
    Options options;
    options.timeoutDOCX = 2;
    const QString status = run.run(options);
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));

    // Four at a time, then two: two rounds of the time-out, every worker ended.
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, 6 fehlgeschlagen. Leer: 0. Timeouts: 6.")),
             qPrintable(status));
    const QList<QByteArray> pids = TestFiles::read(bin.filePath(QStringLiteral("pids"))).trimmed().split('\n');
    QCOMPARE(pids.size(), 6);
    for (const QByteArray& pid : pids)
        QVERIFY(QTest::qWaitFor([&] { return ::kill(pid_t(pid.toLongLong()), 0) != 0; }, 5000));
    QCOMPARE(logLines().filter(QStringLiteral("TIMEOUT\tDOCX\t")).size(), 6);
}

void TextImportRunTest::filesThatEndAtOnceNeverLetMoreRun_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("quickEnd"); // "empty": 0 bytes; "outside": a path out of the folder
    QTest::addColumn<int>("limit");
    QTest::newRow("DOCX after empty files") << "docx" << "empty" << 4;
    QTest::newRow("PDF after empty files") << "pdf" << "empty" << 2;
    QTest::newRow("DOCX after paths outside") << "docx" << "outside" << 4;
    QTest::newRow("PDF after paths outside") << "pdf" << "outside" << 2;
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
            run.addFile(name, poem, {}, 0.95, 0, QByteArray());
        } else {
            TestFiles::write(outside.filePath(name), "x");
            run.proposals << proposal(QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QLatin1Char('/') + name,
                                      0.95, idString(poem));
        }
    }
    for (int i = 0; i < 8; ++i)
        run.addFile(QStringLiteral("langsam%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("L %1").arg(i)),
                    delayed(300));
    run.archive.context.save();

    const QString status = run.run();
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 8 gesetzt, 4 fehlgeschlagen.")), qPrintable(status));
    QCOMPARE(run.stats->started.size(), 8);
    QCOMPARE(run.stats->maxRunning, limit);
}

void TextImportRunTest::timeOutRunsFromTheMomentAWorkerStarts()
{
    // Two workers for four files: the last two wait 1.3 s for a worker, then take 1.3 s, within
    // their 2 s each but not within 2 s of being handed over.
    TextRun run;
    run.fakeWorkers = 2;
    for (int i = 0; i < 4; ++i)
        run.addFile(QStringLiteral("w%1.docx").arg(i), run.archive.add(QStringLiteral("W %1").arg(i)), delayed(1300));
    run.archive.context.save();
    Options options;
    options.timeoutDOCX = 2;
    const QString status = run.run(options);
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 4 gesetzt, 0 fehlgeschlagen. Leer: 0. Timeouts: 0.")),
             qPrintable(status));
    QCOMPARE(run.stats->abandoned, 0);
}

namespace {

// The worker processes that are still alive (zombies that are not reaped yet are dead).
int aliveCount(const QList<QByteArray>& pids)
{
    int alive = 0;
    for (const QByteArray& pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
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
    TestFiles::write(worker, "#!/bin/sh\nhead -c 1 > /dev/null\necho $$ >> '" + taken.toUtf8() + "'\nexec sleep 600\n");
    QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExtractionWorkerPool::setWorkerProgram(worker);

    TextRun run;
    run.backend = {};
    for (int i = 0; i < empty; ++i)
        run.addFile(QStringLiteral("leer%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("E%1").arg(i)), {}, 0.95, 0,
                    QByteArray());
    for (int i = 0; i < hanging; ++i)
        run.addFile(QStringLiteral("h%1.%2").arg(i).arg(extension), run.archive.add(QStringLiteral("H%1").arg(i)));
    run.archive.context.save();

    int mostAlive = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        mostAlive = std::max(mostAlive, aliveCount(TestFiles::read(taken).trimmed().split('\n')));
    });
    watch.start(5);
    Options options;
    options.timeoutDOCX = 2;
    options.timeoutPDF = 5;
    const QString status = run.run(options);
    watch.stop();
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));

    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 0 gesetzt, %1 fehlgeschlagen. Leer: 0. Timeouts: %2.")
                                   .arg(empty + hanging)
                                   .arg(hanging)),
             qPrintable(status));
    // Every file that timed out was in a worker's hands for its time-out.
    const QList<QByteArray> pids = TestFiles::read(taken).trimmed().split('\n');
    QCOMPARE(int(pids.size()), hanging);
    QVERIFY2(mostAlive <= limit, qPrintable(QString::number(mostAlive)));
    QVERIFY(mostAlive > 0);
    for (const QByteArray& pid : pids)
        QVERIFY(QTest::qWaitFor([&] { return aliveCount({pid}) == 0; }, 5000));
}

void TextImportRunTest::thresholdsShowTheNearestWholePercent_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("margin");
    // 0.58 × 100 and 0.57 × 100 lie just below 58 and 57 in floating point.
    QTest::newRow("58 and 7") << 58 << 7;
    QTest::newRow("57 and 14") << 57 << 14;
    QTest::newRow("85 and 0") << 85 << 0;
}

void TextImportRunTest::thresholdsShowTheNearestWholePercent()
{
    QFETCH(int, score);
    QFETCH(int, margin);
    TextRun run;
    run.addFile(QStringLiteral("a.docx"), run.archive.add(QStringLiteral("A")));
    run.archive.context.save();
    Options options;
    options.minScorePercent = score;
    options.minMarginPercent = margin;
    const QString status = run.run(options);
    TextImportRun::Totals totals;
    totals.applied = 1;
    const QString expected = expectedStatus(QStringLiteral("2-Phasen"), totals, score, margin);
    QVERIFY2(status.startsWith(expected), qPrintable(status));
    QVERIFY(ImportReportStore::load()->summary.startsWith(expected));
}

void TextImportRunTest::goneFileInAFolderReachedThroughALinkIsAReadError()
{
    TextRun run;
    const QTemporaryDir links;
    const QString linked = links.filePath(QStringLiteral("Verweis"));
    QVERIFY(QFile::link(run.folder.path(), linked));
    run.bookmark = linked.toUtf8();
    Poem* here = run.archive.add(QStringLiteral("Da"));
    Poem* gone = run.archive.add(QStringLiteral("Weg"));
    run.archive.context.save();
    run.addFile(QStringLiteral("da.docx"), here);
    run.addFile(QStringLiteral("Unter/weg.docx"), gone, failing(QStringLiteral("Extraktion fehlgeschlagen: Datei fehlt")));
    QVERIFY(QFile::remove(run.folder.filePath(QStringLiteral("Unter/weg.docx"))));

    const QString status = run.run();
    QVERIFY2(status.contains(QStringLiteral("1 gesetzt, 1 fehlgeschlagen")), qPrintable(status));
    // The file was looked for where it was: reading it failed.
    QCOMPARE(run.stats->started, (QStringList{"da.docx", "weg.docx"}));
    QStringList reasons;
    const std::optional<ImportReport> report = ImportReportStore::load();
    for (const ImportReport::Item& item : report->items)
        reasons << item.fileName + QStringLiteral(": ") + item.reason;
    reasons.sort();
    QCOMPARE(reasons, (QStringList{"da.docx: DOCX importiert", "weg.docx: Extraktion fehlgeschlagen: Datei fehlt"}));
    QVERIFY(logLines().contains(QStringLiteral("OPEN_FAIL\tDOCX\tweg.docx\turl=") + linked
                                + QStringLiteral("/Unter/weg.docx size=-1 err=Extraktion fehlgeschlagen: Datei fehlt")));
}

void TextImportRunTest::failureLogThatCannotBeWrittenIsNotNamed()
{
    TextRun run;
    run.addFile(QStringLiteral("a.docx"), run.archive.add(QStringLiteral("A")));
    run.addFile(QStringLiteral("b.docx"), run.archive.add(QStringLiteral("B")), failing(QStringLiteral("Extraktion fehlgeschlagen: x")));
    run.archive.context.save();
    // The log's place is taken by a folder.
    QVERIFY(QDir().mkpath(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt/blockiert")));
    const QString status = run.run();
    QVERIFY2(status.startsWith(QStringLiteral("Import fertig (2-Phasen): 1 gesetzt, 1 fehlgeschlagen.")), qPrintable(status));
    QVERIFY2(!status.contains(QStringLiteral("Log:")), qPrintable(status));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->logFilePath, std::nullopt);
    QVERIFY(!report->summary.contains(QStringLiteral("Log:")));
}

QTEST_MAIN(TextImportRunTest)
#include "tst_TextImportRun.moc"
