// The batch text import over 200 DOCX and 200 PDF files into an archive of 20,000 poems,
// against extraction alone on the same files:
//   - the run: "Import starten" in the review sheet until its status text, with every file
//     assigned to a poem of its own (safety backup, worker processes, judging, saves of 50);
//   - extraction alone: DocumentTextExtractor in this process at the run's concurrency
//     (4 threads for DOCX, then 2 for PDF), and on one thread as bench/extract measures it.
// Memory: the peak resident size of this process with the archive loaded, before and after
// the runs, and the largest worker's peak. Medians of the runs (default 3).
//   bench_import <folder with *.docx and *.pdf> [runs]
// With a number of files, a long run instead: that many files (the folder's files over and
// over, DOCX first) into an archive of 100 poems more with 4 KB texts each, "Nur wenn
// Gedichttext leer" off, so that every file writes its poem and the undo record grows to the
// size of all their texts. It shows the run, the longest stretch away from the window's event
// loop (a timer that should tick every 10 ms) over the whole run from "Import starten" and
// during the passes alone, the undo journal's appends of the same sizes, and the peak memory;
// extraction alone is left out.
//   bench_import <folder> <runs> <files>
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "backup_export/BackupExporter.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImportReviewView.h"
#include "import_review/TextImportRun.h"
#include "platform/Clock.h"
#include "platform/JsonWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

int archiveSize = 20000;
int textBytes = 0; // 0: the short texts of poemText()

using BenchSupport::median;

// Peak resident size of this process in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString poemText(int i)
{
    QString text;
    for (int line = 0; line < 12 || text.size() < textBytes; ++line)
        text += QStringLiteral("Zeile %1 des Gedichts %2 über Abend, Wind und Licht\n").arg(line).arg(i);
    return textBytes > 0 ? text.left(textBytes) : text;
}

// Child mode: writes the archive, so that its making leaves no trace in the measuring process.
int makeArchive(const QString& storePath)
{
    PersistenceController persistence(storePath);
    ManagedObjectContext& context = persistence.container().viewContext();
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < archiveSize; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(QStringLiteral("Gedicht %1").arg(i));
        poem->setText(poemText(i));
        poem->setCreatedAt(start.addSecs(i));
        poem->setUpdatedAt(start.addSecs(i));
    }
    context.save();
    return 0;
}

// Extraction alone: the files of one kind on `threads` threads; seconds.
double extractAll(const QStringList& files, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(&pool, files, [](const QString& file) {
        const DocumentTextExtractor::ExtractedDocument document = DocumentTextExtractor::extractDocument(file);
        // The run stores the rich text as bytes: encoding it is part of extracting a DOCX.
        if (document.richText)
            PoemRichText::encode(*document.richText);
    });
    return timer.nsecsElapsed() / 1e9;
}

// The worker processes alone, without chunks: every file handed to a pool of `workers`.
double throughPool(const QStringList& files, int workers)
{
    ExtractionWorkerPool pool(workers);
    pool.prestart();
    QThread::msleep(1500); // started up
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    int answered = 0;
    for (const QString& file : files)
        pool.start(file, [&](ExtractionBackend::Result) { ++answered; });
    while (answered < files.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--make-archive") {
        QCoreApplication app(argc, argv);
        archiveSize = std::atoi(argv[3]);
        textBytes = std::atoi(argv[4]);
        return makeArchive(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import <folder> [runs]\n");
        return 2;
    }
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 2, 3);

    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList docxs, pdfs;
    for (const QString& name : dir.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name))
        docxs.append(dir.filePath(name));
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        pdfs.append(dir.filePath(name));
    if (docxs.isEmpty() || pdfs.isEmpty()) {
        std::fprintf(stderr, "no DOCX or PDF files in %s\n", argv[1]);
        return 2;
    }
    const int filesInFolder = int(docxs.size() + pdfs.size());
    const bool longRun = argc > 3;
    const int fileCount = longRun ? std::max(1, std::atoi(argv[3])) : filesInFolder;
    if (longRun) {
        archiveSize = fileCount + 100;
        textBytes = 4096;
    }

    const QString storePath = app.home().filePath(QStringLiteral("quillStead.sqlite"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--make-archive"), storePath, QString::number(archiveSize), QString::number(textBytes)})
        != 0) {
        std::fprintf(stderr, "could not write the archive\n");
        return 1;
    }
    ExtractionWorkerPool::setWorkerProgram(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../quillStead-extract")));

    PersistenceController persistence(storePath);
    ManagedObjectContext& context = persistence.container().viewContext();
    FetchRequest request = Poem::fetchRequest();
    const QList<Poem*> poems = context.fetch(request);
    const double archivePeak = peakMiB();
    if (qEnvironmentVariableIsSet("QUILL_BENCH_TRACE")) {
        QElapsedTimer t;
        t.start();
        BackupExporter::Snapshot snapshot(context);
        const qint64 taken = t.elapsed();
        BackupExporter::writeAutomaticSafetyBackup(snapshot, QStringLiteral("probe"), quill::Clock::nowLocal());
        std::fprintf(stderr, "  snapshot %lld ms, safety backup %lld ms\n", taken, t.elapsed() - taken);
    }

    // Every file assigned to a poem of its own.
    QList<ImportProposal> proposals;
    for (int i = 0; i < fileCount; ++i) {
        // Over and over in the long run, the DOCX files first as in a folder of both.
        const int k = int(qint64(i) * filesInFolder / fileCount);
        const QString path = k < docxs.size() ? docxs[k] : pdfs[k - docxs.size()];
        const QString id = JsonWriter::uuidString(*poems[i]->id());
        const QString title = poems[i]->title().value_or(QString());
        proposals << ImportProposal(QFileInfo(path).fileName(), QFileInfo(path).fileName(), {MatchCandidate(id, title, 0.95)}, id,
                                    title, 0.95, id);
    }
    const QByteArray bookmark = dir.canonicalPath().toUtf8();

    std::vector<double> runSeconds, passSeconds, stallSeconds, wholeStallSeconds;
    QString status;
    for (int round = 0; round < runs; ++round) {
        ImportReviewView::Hooks hooks;
        static QElapsedTimer trace;
        // The window's thread: the longest gap between two ticks of a 10 ms timer, over the
        // whole run from the start button on, and during the passes alone.
        static QElapsedTimer sinceTick;
        static qint64 longestGap = 0;
        static qint64 longestGapOfRun = 0;
        // The passes: from the moment the run begins (work lists made and safety backup on
        // disk, "Zu importieren: …") to its end. QUILL_BENCH_TRACE=1 prints the moments of the
        // run and every stretch over 50 ms away from the event loop.
        static qint64 startedAt = 0;
        hooks.runImport = [](ImportReviewState& review) {
            const bool tracing = qEnvironmentVariableIsSet("QUILL_BENCH_TRACE");
            trace.start();
            startedAt = 0;
            if (TextImportRun* run = TextImportRun::runImport(review, nullptr)) {
                if (tracing)
                    std::fprintf(stderr, "  %6lld ms start button returned\n", trace.elapsed());
                QObject::connect(run, &TextImportRun::progressChanged, run, [tracing](const std::optional<QString>& text) {
                    if (text && text->startsWith(QLatin1String("Zu importieren")) && startedAt == 0) {
                        startedAt = trace.nsecsElapsed();
                        longestGapOfRun = std::max(longestGapOfRun, longestGap);
                        longestGap = 0;
                    }
                    if (tracing)
                        std::fprintf(stderr, "  %6lld ms %s\n", trace.elapsed(), qPrintable(text.value_or(QStringLiteral("-"))));
                });
            }
        };
        ImportReviewView view(poems, proposals, bookmark, fileCount, fileCount, false, context, std::move(hooks));
        for (QCheckBox* box : view.optionBlock()->findChildren<QCheckBox*>()) {
            if (box->text() == QLatin1String("PDF"))
                box->setChecked(true);
            else if (box->text().startsWith(QLatin1String("Nur wenn")))
                box->setChecked(false);
        }
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [] {
            if (sinceTick.nsecsElapsed() > 50000000 && qEnvironmentVariableIsSet("QUILL_BENCH_TRACE"))
                std::fprintf(stderr, "  %6lld ms stretch of %lld ms\n", trace.elapsed(), sinceTick.elapsed());
            longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
            longestGapOfRun = std::max(longestGapOfRun, longestGap);
            sinceTick.start();
        });
        QElapsedTimer timer;
        timer.start();
        longestGap = 0;
        longestGapOfRun = 0;
        sinceTick.start();
        ticker.start(10);
        // "Import starten" is pressed from the event loop, as a click comes.
        QTimer::singleShot(0, &view, [&view] { view.startImport(); });
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (view.isImporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The stretch that ends the run counts too.
        QCoreApplication::processEvents();
        ticker.stop();
        longestGapOfRun = std::max(longestGapOfRun, std::max(longestGap, sinceTick.nsecsElapsed()));
        runSeconds.push_back(timer.nsecsElapsed() / 1e9);
        stallSeconds.push_back(longestGap / 1e9);
        wholeStallSeconds.push_back(longestGapOfRun / 1e9);
        passSeconds.push_back((trace.nsecsElapsed() - startedAt) / 1e9);
        status = view.state().statusText().value_or(QString());
    }
    const double runPeak = peakMiB();
    struct rusage children { };
    getrusage(RUSAGE_CHILDREN, &children);
    const double workerPeak = children.ru_maxrss / 1024.0;

    if (longRun) {
        QFile record(app.home().filePath(QStringLiteral("data/quillStead/last_text_import_undo.json")));
        std::printf("%d files (%d DOCX and PDF files over and over) into %d poems with %d-byte texts, "
                    "\"Nur wenn Gedichttext leer\" off, median of %d runs\n",
                    fileCount, filesInFolder, archiveSize, textBytes, runs);
        std::printf("  last status: %s\n", qPrintable(status));
        std::printf("  text import run                    %8.3f s  %8.1f files/s  (runs:", median(runSeconds),
                    fileCount / median(runSeconds));
        for (const double seconds : runSeconds)
            std::printf(" %.3f", seconds);
        std::printf(")\n");
        std::printf("  longest stretch away from the event loop, whole run %.3f s (runs:", median(wholeStallSeconds));
        for (const double seconds : wholeStallSeconds)
            std::printf(" %.3f", seconds);
        std::printf(")\n");
        std::printf("  longest hold-up of the window's thread during the passes %.3f s (runs:", median(stallSeconds));
        for (const double seconds : stallSeconds)
            std::printf(" %.3f", seconds);
        std::printf(")\n");
        // The undo journal's appends as the run makes them on the window's thread: one per
        // batch of 50 poems with 4 KB previous texts, each on the disk before it returns.
        std::vector<double> appends;
        {
            QList<ImportUndoItem> items;
            ImportUndoStore::Journal journal;
            for (int i = 0; i < fileCount; ++i) {
                items.append(ImportUndoItem{*poems[i]->id(), poems[i]->title().value_or(QString()), poemText(i), std::nullopt});
                if (items.size() % 50 == 0 || i + 1 == fileCount)
                    appends.push_back(BenchSupport::seconds([&] { journal.write(items); }));
            }
            journal.close();
        }
        const double longestAppend = *std::max_element(appends.begin(), appends.end());
        std::printf("  undo journal: %zu appends, median %.1f ms, longest %.1f ms\n", appends.size(),
                    BenchSupport::median(appends) * 1000, longestAppend * 1000);
        std::printf("  undo record %.1f MiB\n", record.size() / 1048576.0);
        std::printf("  peak memory: archive alone %.1f MiB, after the runs %.1f MiB; largest worker %.1f MiB\n", archivePeak,
                    runPeak, workerPeak);
        std::printf("  load average %s\n", qPrintable(BenchSupport::loadAverage()));
        return 0;
    }

    std::vector<double> parallel, single, parallelDocx, parallelPdf, poolDocx, poolPdf;
    for (int round = 0; round < runs; ++round) {
        poolDocx.push_back(throughPool(docxs, 4));
        poolPdf.push_back(throughPool(pdfs, 2));
        parallelDocx.push_back(extractAll(docxs, 4));
        parallelPdf.push_back(extractAll(pdfs, 2));
        parallel.push_back(parallelDocx.back() + parallelPdf.back());
        single.push_back(extractAll(docxs, 1) + extractAll(pdfs, 1));
    }

    const double run = median(runSeconds);
    const double alone = median(parallel);
    const double oneThread = median(single);
    std::printf("%d files (%lld DOCX, %lld PDF) into %d poems, median of %d runs\n", fileCount, qlonglong(docxs.size()),
                qlonglong(pdfs.size()), archiveSize, runs);
    std::printf("  last status: %s\n", qPrintable(status));
    std::printf("  text import run                    %8.3f s  %8.1f files/s\n", run, fileCount / run);
    std::printf("    of which the passes (once the safety backup is on disk) %.3f s  %8.1f files/s\n", median(passSeconds),
                fileCount / median(passSeconds));
    std::printf("  extraction alone, 4 DOCX / 2 PDF   %8.3f s  %8.1f files/s\n", alone, fileCount / alone);
    std::printf("    of which DOCX on 4 threads %.3f s, PDF on 2 threads %.3f s\n", median(parallelDocx), median(parallelPdf));
    std::printf("  worker processes alone: DOCX on 4 %.3f s, PDF on 2 %.3f s\n", median(poolDocx), median(poolPdf));
    std::printf("  extraction alone, one thread       %8.3f s  %8.1f files/s  (bench/extract's figure)\n", oneThread,
                fileCount / oneThread);
    std::printf("  run / extraction alone at the run's concurrency: %.2f (goal >= 0.80); passes alone: %.2f\n", alone / run,
                alone / median(passSeconds));
    std::printf("  peak memory: archive alone %.1f MiB, after the runs %.1f MiB (%.2fx, goal < 2x); largest worker %.1f MiB\n",
                archivePeak, runPeak, runPeak / archivePeak, workerPeak);
    return 0;
}
