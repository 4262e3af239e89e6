// Opens the statistics window for 20,000 poems in 2,000 categories and the duplicate check
// window with 3,000 groups of equal titles and 5,000 similar pairs, and scrolls each list from
// the top a page at a time (to the bottom, or for at most `steps` pages). Prints the medians
// over the runs of: the time from creating the window to its first full paint, of one page
// step (the step and a full paint of the list after it), of the slowest page step, and of a
// jump to the end of the list.
// Then the "Duplikate" tile on an archive of `poems` poems (generated German-like titles with
// near copies, seven in eight dated, a category on two in three): the time from the tile to
// the sheet painted and settled (the poems fetched, the check, the sheet made and painted, the
// events it posted handled), and the check alone. Goal: settled within 0.2 s at 20,000 poems.
// Run by hand: bench_reports [runs] [steps, 0: all] [poems] [categories] [groups] [pairs].

#include "BenchSupport.h"
#include "app/PoemPredicates.h"
#include "reports/DuplicateCheckView.h"
#include "reports/DuplicateChecker.h"
#include "reports/ReportActions.h"
#include "reports/ReportTestArchive.h"
#include "reports/StatisticsView.h"
#include "reports/TitleGenerator.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using BenchSupport::median;

const QStringList words{QStringLiteral("Abend"), QStringLiteral("Morgen"), QStringLiteral("Meer"),   QStringLiteral("Wind"),
                        QStringLiteral("Licht"), QStringLiteral("Nacht"),  QStringLiteral("Sommer"), QStringLiteral("Stille"),
                        QStringLiteral("Zeit"),  QStringLiteral("Herbst"), QStringLiteral("Lied"),   QStringLiteral("Weg")};

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

QString title(QRandomGenerator& random, int i)
{
    return words[random.bounded(words.size())] + QLatin1Char(' ') + words[random.bounded(words.size())]
        + QStringLiteral(" %1").arg(i);
}

// The counts of `poems` poems spread over `categoryCount` categories, as the library window
// would hand them over.
StatisticsReport statisticsReport(int poems, int categoryCount, QRandomGenerator& random)
{
    StatisticsReport report;
    report.id = QUuid::createUuid();
    report.createdAt = QDateTime::currentDateTimeUtc();
    for (int c = 0; c < categoryCount; ++c) {
        CategoryStatistic category;
        category.name = words[c % words.size()] + QStringLiteral(" Kategorie %1").arg(c);
        category.count = poems / categoryCount + (c < poems % categoryCount ? 1 : 0);
        category.withText = random.bounded(category.count + 1);
        category.withoutText = category.count - category.withText;
        category.withDate = random.bounded(category.count + 1);
        category.withoutDate = category.count - category.withDate;
        category.published = random.bounded(category.count + 1);
        category.podcast = random.bounded(category.count + 1);
        report.totalPoems += category.count;
        report.withText += category.withText;
        report.withoutText += category.withoutText;
        report.withDate += category.withDate;
        report.withoutDate += category.withoutDate;
        report.published += category.published;
        report.podcast += category.podcast;
        report.categories.append(category);
    }
    return report;
}

DuplicatePoemSnapshot snapshot(QRandomGenerator& random, const QString& poemTitle, int i)
{
    DuplicatePoemSnapshot poem;
    poem.id = QStringLiteral("x-coredata://B/Poem/p%1").arg(i);
    poem.title = poemTitle;
    poem.dateText = random.bounded(8) == 0 ? QStringLiteral("unbekannt")
                                           : QStringLiteral("%1.%2.20%3")
                                                 .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))
                                                 .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                                                 .arg(random.bounded(25), 2, 10, QLatin1Char('0'));
    poem.category = random.bounded(3) == 0 ? QString() : words[random.bounded(words.size())];
    poem.hasText = random.bounded(4) != 0;
    return poem;
}

DuplicateCheckReport duplicateReport(int poems, int groups, int pairs, QRandomGenerator& random)
{
    DuplicateCheckReport report{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), poems, {}, {}};
    int n = 0;
    for (int g = 0; g < groups; ++g) {
        DuplicateTitleGroup group{QUuid::createUuid(), QStringLiteral("gruppe %1").arg(g), {}};
        const QString shared = title(random, g);
        const int size = 2 + random.bounded(3);
        for (int p = 0; p < size; ++p)
            group.poems.append(snapshot(random, shared, n++));
        report.exactGroups.append(group);
    }
    for (int p = 0; p < pairs; ++p) {
        const QString first = title(random, p);
        report.similarPairs.append({QUuid::createUuid(), snapshot(random, first, n++),
                                    snapshot(random, first + QStringLiteral(" (Kopie)"), n++), 0.88 + random.bounded(0.12)});
    }
    return report;
}

struct Timings {
    std::vector<double> open;
    std::vector<double> step;
    std::vector<double> slowestStep;
    std::vector<double> toEnd;
    int steps = 0;
};

// Creates the window, paints it, then pages through its list and jumps back and to the end.
void measure(const std::function<QWidget*()>& make, const char* listName, int maximumSteps, Timings& timings)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window(make());
    window->resize(900, 700);
    window->show();
    window->grab(); // the first paint of the whole window, synchronously
    timings.open.push_back(msSince(timer));

    auto* list = window->findChild<QAbstractScrollArea*>(QString::fromLatin1(listName));
    QScrollBar* bar = list->verticalScrollBar();
    std::vector<double> steps;
    while (bar->value() < bar->maximum() && (maximumSteps <= 0 || int(steps.size()) < maximumSteps)) {
        timer.restart();
        bar->setValue(bar->value() + bar->pageStep());
        list->viewport()->grab();
        steps.push_back(msSince(timer));
    }
    timings.steps = int(steps.size());
    timings.step.push_back(median(steps));
    timings.slowestStep.push_back(steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end()));
    bar->setValue(0);
    list->viewport()->grab();
    timer.restart();
    bar->setValue(bar->maximum());
    list->viewport()->grab();
    timings.toEnd.push_back(msSince(timer));
}

// The archive the tile checks: `poems` poems as the library holds them (saved).
void fillArchive(ReportTestArchive& archive, int poems, QRandomGenerator& random)
{
    const QStringList titles = TitleGenerator::make(poems, 11);
    const QDateTime start = QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < poems; ++i) {
        archive.add({titles[i], random.bounded(4) ? QStringLiteral("Zeile eins\nZeile zwei") : QString(),
                     random.bounded(3) ? std::optional<QString>(words[random.bounded(words.size())]) : std::nullopt,
                     random.bounded(8) ? std::optional<QDateTime>(start.addSecs(random.bounded(1'000'000'000))) : std::nullopt,
                     false, false, start.addSecs(i)});
    }
    archive.save();
}

// From the tile to the settled sheet, and the check alone, in milliseconds.
void measureDuplicateTile(ReportTestArchive& archive, std::vector<double>& tile, std::vector<double>& check)
{
    QWidget window;
    window.resize(1100, 800);
    window.show();
    QCoreApplication::processEvents();
    ManagedObjectContext& context = archive.context();
    ReportActions actions(&window,
                          {[&context] {
                               FetchRequest request = Poem::fetchRequest();
                               request.predicate = PoemPredicates::inArchive();
                               request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
                               return context.fetch(request);
                           },
                           [](const QString&) {}});
    QElapsedTimer timer;
    timer.start();
    actions.runDuplicateCheck();
    // The check runs off the window's thread; the sheet comes with its answer.
    while (!actions.duplicateCheckSheet())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    actions.duplicateCheckSheet()->grab();
    QCoreApplication::processEvents();
    tile.push_back(msSince(timer));
    actions.setDuplicateCheckReport(std::nullopt);
    QCoreApplication::processEvents();

    const QList<Poem*> poems = context.fetch(Poem::fetchRequest());
    timer.restart();
    const DuplicateCheckReport report = DuplicateChecker::check(poems);
    check.push_back(msSince(timer));
}

void print(const char* name, const Timings& t)
{
    std::printf("%s (%d page steps):\n", name, t.steps);
    std::printf("  open to first paint: %9.2f ms\n", median(t.open));
    std::printf("  page step:           %9.2f ms\n", median(t.step));
    std::printf("  slowest page step:   %9.2f ms\n", median(t.slowestStep));
    std::printf("  jump to the end:     %9.2f ms\n", median(t.toEnd));
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int steps = BenchSupport::argument(argc, argv, 2, 0, 0);
    const int poems = BenchSupport::argument(argc, argv, 3, 20000);
    const int categories = BenchSupport::argument(argc, argv, 4, 2000);
    const int groups = BenchSupport::argument(argc, argv, 5, 3000);
    const int pairs = BenchSupport::argument(argc, argv, 6, 5000);

    QRandomGenerator random(7);
    const StatisticsReport statistics = statisticsReport(poems, categories, random);
    const DuplicateCheckReport duplicates = duplicateReport(poems, groups, pairs, random);
    std::printf("%d poems in %d categories; %d groups and %d pairs; %d runs, medians:\n", poems, categories, groups, pairs, runs);

    Timings statisticsTimings;
    Timings duplicateTimings;
    for (int run = 0; run < runs; ++run) {
        measure(
            [&] {
                return new StatisticsView(
                    statistics, [](const QString&) {}, [] {});
            },
            "categoryList", steps, statisticsTimings);
        measure([&] { return new DuplicateCheckView(duplicates, [] {}); }, "findings", steps, duplicateTimings);
    }
    print("Statistics window", statisticsTimings);
    print("Duplicate check window", duplicateTimings);

    ReportTestArchive archive;
    fillArchive(archive, poems, random);
    std::vector<double> tile;
    std::vector<double> check;
    for (int run = 0; run < runs; ++run)
        measureDuplicateTile(archive, tile, check);
    std::printf("\"Duplikate\" tile at %d poems:\n", poems);
    std::printf("  tile to settled sheet: %9.2f ms (goal <= 200 ms)\n", median(tile));
    std::printf("  the check alone:       %9.2f ms\n", median(check));
    std::printf("load average: %s\n", qPrintable(BenchSupport::loadAverage()));
    return 0;
}
