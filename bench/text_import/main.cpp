// The single-poem text import ("Text importieren…") of a very long PDF into the poem pane on
// screen, as the poet starts it while editing: the file is read by the worker process, then
// its text goes into the poem, is saved, and the pane shows it for reading. A 10 ms timer on
// the window's thread measures the longest stretch away from the event loop from the start of
// the import until its status text is shown and the pane has settled (one second more), and
// the time until the status text. The PDF (default 20,000 pages with one line each, about
// 509,000 characters) is written once per run of the program. Medians of the runs (default 3),
// the machine's load before and after.
//   bench_text_import [runs [pages]]   (offscreen unless a platform is chosen)
#include "BenchSupport.h"
#include "shared/ShownPoemPane.h"

#include "app/PersistenceController.h"
#include "import/ExtractionWorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// One line a page: "Seite 00001 vom langen Gedicht" (about 25 characters with its line end).
void writeLongPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(12);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(72, 100, QStringLiteral("Seite %1 im Gedicht").arg(page + 1, 5, 10, QLatin1Char('0')));
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int pages = BenchSupport::argument(argc, argv, 2, 20000);
    ExtractionWorkerPool::setWorkerProgram(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../quillStead-extract")));

    const QString pdf = app.home().filePath(QStringLiteral("Langes Gedicht.pdf"));
    std::printf("writing a PDF of %d pages …\n", pages);
    std::fflush(stdout);
    writeLongPdf(pdf, pages);
    BenchSupport::printLoad("before");

    PersistenceController controller(app.home().filePath(QStringLiteral("store.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();

    std::vector<double> stretches, untilStatus;
    qsizetype characters = 0;
    for (int round = 0; round < runs; ++round) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(QStringLiteral("Lang %1").arg(round));
        poem->setText(QString());
        context.save();
        const auto shown = shownPane(poem);
        PoemDetailView& pane = *shown;
        pane.setEditing(true);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        BenchSupport::StretchMeter meter;
        QElapsedTimer clock;
        clock.start();
        meter.start();
        // The import starts from the event loop, as the panel's answer comes.
        QTimer::singleShot(0, &pane, [&pane, &pdf] { pane.importAction().importText(pdf); });
        while (!pane.importStatus())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double statusSeconds = clock.nsecsElapsed() / 1e9;
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double longest = meter.stop();
        // Only a run whose text came in counts (a read that timed out applies nothing).
        if (pane.importStatus()->startsWith(QLatin1String("Text importiert"))) {
            stretches.push_back(longest);
            untilStatus.push_back(statusSeconds);
        }
        characters = poem->text().value_or(QString()).size();
        std::printf("  run %d: %s; longest stretch %.3f s, status after %.2f s\n", round + 1, qPrintable(*pane.importStatus()),
                    longest, statusSeconds);
        std::fflush(stdout);
    }
    std::printf("text import of %d pages (%lld characters): longest stretch away from the event loop %.3f s, "
                "status after %.2f s (medians of the %zu of %d runs whose text came in)\n",
                pages, qlonglong(characters), BenchSupport::median(stretches), BenchSupport::median(untilStatus),
                stretches.size(), runs);
    BenchSupport::printLoad("after");
    return 0;
}
