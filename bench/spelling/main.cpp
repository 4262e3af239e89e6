// A very long poem full of misspelt words opened for editing in the poem pane: its marks are
// set in steps between the events, so that a key typed meanwhile waits at most one step. Times
// (3 runs, medians) the turn to editing itself (the editor takes the text and marks the
// first step), then the longest stretch away from the window's event loop until the last
// step is done, with a 10 ms timer: how long a key typed while the marks come waits to be
// handled. Prints the machine's load.
// Run: ./bench_spelling [runs [lines]]   (offscreen unless a platform is chosen)

#include "BenchSupport.h"
#include "shared/ShownPoemPane.h"

#include "app/PersistenceController.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int lines = BenchSupport::argument(argc, argv, 2, 20000);
    if (!SpellChecker::forInterfaceLanguage().isAvailable()) {
        std::printf("no dictionary: nothing to mark\n");
        return 1;
    }

    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("Zeille %1 mit Feehlern und Wörtren im Gedihct").arg(i);
    PersistenceController controller(app.home().filePath(QStringLiteral("archive.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    BenchSupport::printLoad("before");
    std::vector<double> stretches, turns;
    for (int run = 0; run < runs; ++run) {
        Poem* poem = savedPoem(context, QStringLiteral("Lang %1").arg(run), text.join(QLatin1Char('\n')));
        const auto pane = shownPane(poem);
        QApplication::processEvents();
        QElapsedTimer total;
        total.start();
        pane->setEditing(true);
        turns.push_back(total.elapsed() / 1e3);
        BenchSupport::StretchMeter meter;
        meter.start();
        while (pane->editor()->spellHighlighter()->isMarkingInSteps() || total.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        stretches.push_back(meter.stop());
        std::printf("run %d: %d lines (%lld characters) marked in %.2f s; turn to editing %.3f s, then longest stretch %.3f s\n",
                    run + 1, lines, static_cast<long long>(text.join(QLatin1Char('\n')).size()), total.elapsed() / 1e3,
                    turns.back(), stretches.back());
        std::fflush(stdout);
    }
    std::printf("medians of %d: turn to editing %.3f s, longest stretch while marking %.3f s\n", runs,
                BenchSupport::median(turns), BenchSupport::median(stretches));
    BenchSupport::printLoad("after");
    return 0;
}
