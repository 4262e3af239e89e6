// A search keystroke through the real library window, as a person types it: the window
// (ContentView) on an archive that bench_library --fill wrote, shown and painted with its
// cards; then each key is sent as a key event into the search field, and the time is taken to
// (a) the end of the next frame the window paints, and (b) the settled frame: the last frame
// painted before the window stays still (nothing painted for 250 ms, no layout pending).
// This is the program's own part of a keystroke: the X server and the compositor come on
// top. Goal: (b) <= 16 ms.
//
// The word "Abend" is typed letter by letter and then taken back with five backspaces (the
// last gives the whole archive again), in the search modes "Titel" and "Alles". Every figure
// is the median over the repetitions (at least 3) of the same keystroke; the load average is
// printed before and after.
//
// Run: bench_window [poems] [repetitions]   (defaults 100000 and 3)

#include "BenchSupport.h"
#include "app/PersistenceController.h"
#include "library/ContentView.h"
#include "library/LibraryController.h"
#include "library/LibraryListColumn.h"
#include "library/SearchField.h"
#include "library/WindowFrameOverlay.h"
#include "platform/UserDefaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSupport::loadAverage;
using BenchSupport::median;

struct Frames {
    QElapsedTimer clock;
    std::vector<qint64> ends; // ns on the clock
};

// Runs the event loop until the window stays still: no frame for `quietMs`.
void settle(Frames& frames, int quietMs)
{
    QElapsedTimer idle;
    idle.start();
    size_t seen = frames.ends.size();
    while (idle.elapsed() < quietMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (frames.ends.size() != seen) {
            seen = frames.ends.size();
            idle.restart();
        }
    }
}

struct Keystroke {
    double nextFrameMs = 0;
    double settledMs = 0;
    int frames = 0;
    qsizetype rows = 0;
};

Keystroke type(QLineEdit* field, Frames& frames, LibraryController& controller, int key, const QString& text)
{
    const size_t before = frames.ends.size();
    const qint64 start = frames.clock.nsecsElapsed();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    settle(frames, 250);
    Keystroke k;
    k.frames = int(frames.ends.size() - before);
    if (k.frames > 0) {
        k.nextFrameMs = (frames.ends[before] - start) / 1e6;
        k.settledMs = (frames.ends.back() - start) / 1e6;
    }
    k.rows = controller.rows().size();
    return k;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int poems = BenchSupport::argument(argc, argv, 1, 100000);
    const int repetitions = BenchSupport::argument(argc, argv, 2, 3, 3);

    const QString storePath = app.home().filePath(QStringLiteral("archive.sqlite"));
    {
        QProcess fill;
        fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fill.setStandardOutputFile(QProcess::nullDevice());
        fill.start(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../library/bench_library")),
                   {QStringLiteral("--fill"), storePath, QString::number(poems), QStringLiteral("plain")});
        if (!fill.waitForFinished(-1) || fill.exitCode() != 0) {
            std::fprintf(stderr, "Writing the archive failed\n");
            return 1;
        }
    }
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);

    PersistenceController persistence(storePath);
    auto* window = new ContentView(persistence.container().viewContext());
    Frames frames;
    frames.clock.start();
    QObject::connect(window->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted, window,
                     [&frames] { frames.ends.push_back(frames.clock.nsecsElapsed()); });
    window->show();
    settle(frames, 1000);
    QLineEdit* field = window->listColumn()->findChild<SearchField*>()->lineEdit();
    field->setFocus();
    settle(frames, 250);
    std::printf("%d poems, %s platform, window %dx%d; load average before: %s\n", poems,
                qPrintable(QGuiApplication::platformName()), window->width(), window->height(), qPrintable(loadAverage()));

    struct Step {
        int key;
        QString text;
        QString label;
    };
    std::vector<Step> steps;
    for (const QChar c : QStringLiteral("Abend"))
        steps.push_back({c.isUpper() ? int(c.unicode()) : int(c.toUpper().unicode()), QString(c), QString(c)});
    for (int i = 0; i < 5; ++i)
        steps.push_back({Qt::Key_Backspace, QString(), QStringLiteral("backspace")});

    LibraryController& controller = window->controller();
    double worst = 0;
    for (const SearchMode mode : {SearchMode::title, SearchMode::all}) {
        controller.setSearchMode(mode);
        settle(frames, 250);
        std::vector<std::vector<Keystroke>> results(steps.size());
        for (int r = 0; r < repetitions; ++r) {
            for (size_t i = 0; i < steps.size(); ++i)
                results[i].push_back(type(field, frames, controller, steps[i].key, steps[i].text));
        }
        std::printf("\nsearch mode %s\n%-12s %8s | %14s %14s %7s\n", qPrintable(LibraryChoice::rawValue(mode)), "key (field)",
                    "rows", "next frame", "settled frame", "frames");
        QString shown;
        for (size_t i = 0; i < steps.size(); ++i) {
            shown = steps[i].key == Qt::Key_Backspace ? shown.chopped(1) : shown + steps[i].text;
            std::vector<double> next, settled, count;
            for (const Keystroke& k : results[i]) {
                next.push_back(k.nextFrameMs);
                settled.push_back(k.settledMs);
                count.push_back(k.frames);
            }
            worst = std::max(worst, median(settled));
            std::printf("%-12s %8lld | %11.1f ms %11.1f ms %7.0f\n",
                        qPrintable(steps[i].label + QStringLiteral(" (") + shown + QStringLiteral(")")),
                        static_cast<long long>(results[i].back().rows), median(next), median(settled), median(count));
        }
    }
    std::printf("\nworst settled frame (median): %.1f ms (goal <= 16 ms); load average after: %s\n", worst,
                qPrintable(loadAverage()));
    delete window;
    return 0;
}
