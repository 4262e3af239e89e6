#pragma once

// What the text import's tests share: a fake extractor answering from a table of file names,
// a scanned folder with its proposals run through the review sheet's start button, the
// failure log, the safety backup and the expected status line.

#include "app/ManagedObjectContext.h"
#include "import/ExtractionBackend.h"
#include "import/ImportReport.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ReviewTestArchive.h"
#include "import_review/TextImportRun.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Status = ImportReport::Item::Status;

// How the fake extractor answers for one file name.
struct FakeFile {
    int delayMs = 5;
    std::optional<QString> text = QStringLiteral("Eine Zeile\nZwei Zeilen");
    QString error;
    bool hang = false;
    std::optional<QByteArray> richTextData;
};

inline FakeFile failing(const QString& error, int delayMs = 5)
{
    return FakeFile{delayMs, std::nullopt, error, false, std::nullopt};
}

inline FakeFile delayed(int delayMs)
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
// number of workers, files beyond it wait for a free worker, and a file's time begins (`working`)
// when a worker takes it. `running` counts the files handed over and not yet answered.
class FakeBackend : public ExtractionBackend {
public:
    FakeBackend(QHash<QString, FakeFile> files, std::shared_ptr<FakeStats> stats, int workers = 0)
        : m_files(std::move(files))
        , m_stats(std::move(stats))
        , m_workers(workers)
    {
    }

    Ticket start(const QString& filePath, std::function<void()> working, std::function<void(Result)> done) override
    {
        const QString name = QFileInfo(filePath).fileName();
        const Ticket ticket = m_next++;
        m_stats->maxRunning = std::max(m_stats->maxRunning, ++m_stats->running);
        if (name.endsWith(QLatin1String(".pdf")))
            m_stats->maxRunningPdf = std::max(m_stats->maxRunningPdf, m_stats->running);
        m_waiting.append(Job{ticket, name, std::move(working), std::move(done)});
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
        std::function<void()> working;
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
            if (job.working)
                job.working();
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

// The options as the test sets them in the review sheet: the review's own, with PDF files on.
struct Options : TextImportOptions {
    Options() { importPDF = true; }
};

// The library window's "undo the last text import" on `context`; returns the status it shows.
inline QString undoLastTextImport(ManagedObjectContext& context, std::function<QList<Poem*>(bool)> fetchAllPoems)
{
    QString status;
    ImportReviewActions::Hooks hooks{.fetchAllPoems = std::move(fetchAllPoems),
                                     .setScanStatus = [&](const QString& text) { status = text; },
                                     .setScanningFolder = [](bool) {},
                                     .setShowImportReview = [](bool) {},
                                     .refreshImportUndoFlag = [] {},
                                     .refreshImportReportFlag = [] {},
                                     .reloadRows = [] {}};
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
    QStringList progress;    // the run's progress lines, "∅" when it clears the line
    QString progressAtStart; // the line once the start button has returned
    std::unique_ptr<ImportReviewView> view;
    int fakeWorkers = 0;                            // 0: as many as the run hands over
    QByteArray bookmark;                            // empty: the folder's own
    std::function<void(const QString&)> onProgress; // called as each progress line is shown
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
        hooks.runImport = [this](ImportReviewState& review) {
            if (TextImportRun* run = TextImportRun::runImport(review, nullptr, backend)) {
                QObject::connect(run, &TextImportRun::progressChanged, run, [this](const std::optional<QString>& text) {
                    progress << text.value_or(QStringLiteral("∅"));
                    if (onProgress)
                        onProgress(progress.last());
                });
            }
        };
        view = std::make_unique<ImportReviewView>(
            archive.poems(false), proposals,
            !bookmark.isEmpty() ? bookmark : Bookmark::create(folder.path()).value_or(QByteArray("nirgends")),
            int(proposals.size()), int(proposals.size()), false, archive.context, std::move(hooks));
        const QList<QCheckBox*> boxes = view->optionBlock()->findChildren<QCheckBox*>();
        for (QCheckBox* box : boxes) {
            const QString text = box->text();
            if (text == QLatin1String("DOCX"))
                box->setChecked(options.importDOCX);
            else if (text == QLatin1String("PDF"))
                box->setChecked(options.importPDF);
            else if (text.startsWith(QLatin1String("Nur wenn")))
                box->setChecked(options.onlyIfPoemTextEmpty);
            else
                box->setChecked(options.docxThenPdfOnlyForStillEmpty);
        }
        const QList<QSlider*> sliders = view->optionBlock()->findChildren<QSlider*>();
        sliders[0]->setValue(options.minScorePercentForPDF);
        sliders[1]->setValue(options.minMarginPercentForPDF);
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
        progressAtStart = sheet.state().progressText().value_or(QString());
        if (!QTest::qWaitFor([&] { return !sheet.isImporting(); }, 60000))
            qFatal("the text import did not end");
        return sheet.state().statusText().value_or(QString());
    }

    QString text(const Poem* poem) const { return poem->text().value_or(QString()); }
};

inline QString logText()
{
    return QString::fromUtf8(TestFiles::read(TestFiles::applicationFolder() + QStringLiteral("/import_failures.txt")));
}

inline QStringList logLines()
{
    QStringList lines = logText().split(QLatin1Char('\n'));
    if (lines.size() >= 2) {
        lines.removeFirst(); // header
        lines.removeLast();  // after the final line feed
    }
    return lines;
}

inline QString safetyBackupName()
{
    const QStringList names = QDir(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups"))
                                  .entryList({QStringLiteral("pre-text-import-*")}, QDir::Files);
    return names.value(0);
}

inline QString expectedStatus(const QString& mode, const TextImportRun::Totals& t, int score = 85, int margin = 8)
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

// Every test starts without the program's data and at one fixed moment.
inline void resetTextImportTest()
{
    QDir(TestFiles::applicationFolder()).removeRecursively();
    quill::Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
}

Q_DECLARE_METATYPE(FakeFile)
