// The poet's steps while another program holds the store's write lock for as long as the run
// lasts: the library window on an archive of 20 short poems, one of them open for editing.
// Each run takes these steps, one after the other, each with the lock held:
//   keys        ten letters typed into the poem's text, 50 ms apart;
//   title       a letter typed into the title field;
//   read        the pencil (editing off);
//   edit        the pencil again;
//   other poem  another poem's card, and a letter typed into it;
//   back        the first poem's card again;
//   list        the pane's "Liste" button (the pane is left);
//   card        the first poem's card again;
//   trash       the pane's trash button;
//   close       the window's close button (the save fails: an alert, answered at once);
//   quit        the quit (the same).
// A 10 ms timer on the window's thread measures the longest stretch away from the event loop
// in each step, from its start until half a second after it: what a person at the window
// feels as a hold-up. Medians of the runs (default 3); the machine's load before and after.
//
// Then the keys of a long poem: a poem of 20,000 lines open for editing at its end, 7 letters
// typed with the store free, then (after one letter the store refused) 7 with the lock held.
// Each key's hold is the longest stretch away from the event loop from the key until its text
// is written or refused; the medians of both, and their ratio.
// Run: bench_locked_store [runs]   (offscreen unless a platform is chosen)
#include "BenchSupport.h"

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "editor/DetailHeaderBar.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemMetaPanel.h"
#include "editor/RichPoemTextView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/PoemListModel.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "shared/AnsweringPanelService.h"
#include "shared/HeldWriteLock.h"
#include "shared/LibraryWindow.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

void fillArchive(const QString& path)
{
    PersistenceController controller(path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (int i = 0; i < 20; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setTitle(QStringLiteral("Gedicht %1").arg(i + 1, 2, 10, QLatin1Char('0')));
        poem->setText(QStringLiteral("Ein kurzes Gedicht\nmit zwei Zeilen"));
    }
    context.save();
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

const char* const steps[] = {"keys", "title", "read", "edit", "other poem", "back", "list", "card", "trash", "close", "quit"};
constexpr int stepCount = int(std::size(steps));

// One run on a fresh copy of the archive: the longest hold of each step, in order; empty when
// the window did not come up as expected.
std::vector<double> runOnce(const QString& archive, const QString& path)
{
    QFile::remove(path);
    QFile::copy(archive, path);
    PersistenceController persistence(path);
    ManagedObjectContext& context = persistence.container().viewContext();
    auto panels = std::make_unique<AnsweringPanelService>();
    AnsweringPanelService& answered = *panels;
    PanelService::setShared(std::move(panels));
    ContentView window(context);
    QuillSteadApplicationDelegate delegate(context);
    delegate.watchMainWindow(&window);
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    runFor(300);

    const auto pane = [&] { return detailPane(window); };
    clickCard(window, 0);
    runFor(200);
    if (!pane())
        return {};
    QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton);
    runFor(200);
    pane()->editor()->setFocus();
    QTest::keyClick(pane()->editor(), Qt::Key_End, Qt::ControlModifier);

    // Another program's write lock, held until the run ends.
    HeldWriteLock other(path);
    if (!other.isTaken())
        return {};

    BenchSupport::StretchMeter meter;
    std::vector<double> held;
    for (const char* step : steps) {
        const QByteArray name(step);
        meter.start();
        if (name == "keys") {
            for (int i = 0; i < 10; ++i) {
                QTest::keyClick(QApplication::focusWidget(), char('a' + i));
                runFor(50);
            }
        } else if (name == "title") {
            QLineEdit* title = pane()->metaPanel()->titleField();
            title->setFocus();
            QTest::keyClick(title, Qt::Key_S);
        } else if (name == "read" || name == "edit") {
            QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton);
        } else if (name == "other poem") {
            clickCard(window, 1);
            runFor(100);
            pane()->editor()->setFocus();
            QTest::keyClick(pane()->editor(), Qt::Key_X);
        } else if (name == "back" || name == "card") {
            clickCard(window, 0);
        } else if (name == "list") {
            QTest::mouseClick(pane()->headerBar()->backButton(), Qt::LeftButton);
        } else if (name == "trash") {
            QTest::mouseClick(pane()->headerBar()->trashButton(), Qt::LeftButton);
        } else if (name == "close") {
            window.close();
        } else {
            delegate.applicationShouldTerminate();
        }
        runFor(500);
        held.push_back(meter.stop());
        if (!pane() && name != "list" && name != "trash" && name != "close" && name != "quit")
            return {};
    }
    const bool refused = context.hasChanges() && answered.alerts.size() == 2;
    other.release();
    if (!refused)
        return {};
    // The lock gone, everything typed is stored.
    delegate.applicationShouldTerminate();
    return context.hasChanges() ? std::vector<double>{} : held;
}

const QString longTitle = QStringLiteral("Das lange Gedicht");

void fillLongArchive(const QString& path)
{
    PersistenceController controller(path);
    ManagedObjectContext& context = controller.container().viewContext();
    const QStringList words{QStringLiteral("Abend"), QStringLiteral("über"),   QStringLiteral("den"),   QStringLiteral("Wäldern"),
                            QStringLiteral("leise"), QStringLiteral("fällt"),  QStringLiteral("der"),   QStringLiteral("Schnee"),
                            QStringLiteral("auf"),   QStringLiteral("stille"), QStringLiteral("Dächer")};
    QStringList lines;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        for (int w = i; line.size() < 44; w += 7)
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + words.at((w * 31 + i) % words.size());
        lines << line;
    }
    Poem* poem = context.insertNewPoem();
    poem->setTitle(longTitle);
    poem->setText(lines.join(QLatin1Char('\n')));
    context.save();
}

// The holds of 7 keys with the store free, then of 7 with another program's lock held; empty
// when the window did not come up as expected.
std::pair<std::vector<double>, std::vector<double>> longPoemKeys(const QString& archive, const QString& path)
{
    QFile::remove(path);
    QFile::copy(archive, path);
    PersistenceController persistence(path);
    ManagedObjectContext& context = persistence.container().viewContext();
    PanelService::setShared(std::make_unique<AnsweringPanelService>());
    ContentView window(context);
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    clickCard(window, 0);
    runFor(200);
    PoemDetailView* pane = detailPane(window);
    if (!pane)
        return {};
    Poem* poem = pane->poem();
    QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    QElapsedTimer loading;
    loading.start();
    while (!pane->editor()->isLaidOut() && loading.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    runFor(500);
    pane->editor()->setFocus();
    QTest::keyClick(pane->editor(), Qt::Key_End, Qt::ControlModifier);

    BenchSupport::StretchMeter meter;
    const auto key = [&](char c) {
        meter.start();
        QTest::keyClick(QApplication::focusWidget(), c);
        QElapsedTimer answer;
        answer.start();
        while (context.isWritingText(poem) && answer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double held = meter.stop();
        runFor(150);
        return held;
    };
    std::vector<double> freeKeys;
    for (int i = 0; i < 7; ++i)
        freeKeys.push_back(key(char('a' + i)));

    sqlite3* other = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open(file.constData(), &other) != SQLITE_OK
        || sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        return {};
    }
    key('x'); // refused: from here on the poem has a change waiting
    std::vector<double> locked;
    for (int i = 0; i < 7; ++i)
        locked.push_back(key(char('h' + i)));
    const bool refused = context.hasChanges();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock gone, every key is stored without another.
    QElapsedTimer stored;
    stored.start();
    while (context.hasChanges() && stored.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!refused || context.hasChanges() || !poem->text().value_or(QString()).endsWith(QStringLiteral("abcdefgxhijklmn")))
        return {};
    return {freeKeys, locked};
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const QString archive = app.home().filePath(QStringLiteral("archive.sqlite"));
    fillArchive(archive);
    std::printf("another program holds the store's write lock; %s platform; load before: %s\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(BenchSupport::loadAverage()));
    std::fflush(stdout);

    std::vector<std::vector<double>> held(stepCount);
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> figures = runOnce(archive, app.home().filePath(QStringLiteral("run.sqlite")));
        if (int(figures.size()) != stepCount) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        std::printf("run %d:", run + 1);
        for (int step = 0; step < stepCount; ++step) {
            held[step].push_back(figures[step]);
            std::printf(" %s %.3f s%s", steps[step], figures[step], step + 1 < stepCount ? ";" : "\n");
        }
        std::fflush(stdout);
    }
    std::printf("medians of %d runs, the longest hold of the window in each step:\n", runs);
    double longest = 0;
    for (int step = 0; step < stepCount; ++step) {
        const double median = BenchSupport::median(held[step]);
        longest = std::max(longest, median);
        std::printf("  %-11s %.3f s\n", steps[step], median);
    }
    std::printf("longest hold of any step: %.3f s\n", longest);
    BenchSupport::printLoad("after");

    const QString longArchive = app.home().filePath(QStringLiteral("long.sqlite"));
    fillLongArchive(longArchive);
    std::printf("keys in a poem of 20,000 lines; load before: %s\n", qPrintable(BenchSupport::loadAverage()));
    const auto [freeKeys, locked] = longPoemKeys(longArchive, app.home().filePath(QStringLiteral("long-run.sqlite")));
    if (freeKeys.empty() || locked.empty()) {
        std::fprintf(stderr, "the long poem's keys failed\n");
        return 1;
    }
    for (const auto& [name, figures] : {std::pair{"free", freeKeys}, std::pair{"locked", locked}}) {
        std::printf("  %-6s keys:", name);
        for (double figure : figures)
            std::printf(" %.0f", figure * 1000);
        std::printf(" ms; median %.0f ms\n", BenchSupport::median(figures) * 1000);
    }
    std::printf("locked / free: %.2f\n", BenchSupport::median(locked) / BenchSupport::median(freeKeys));
    BenchSupport::printLoad("after");
    return 0;
}
