// The duplicate check as the poet starts it: the library window (ContentView) on an archive of
// 20,000 poems with German-like titles and near copies (tests/reports/TitleGenerator.h), the
// "Duplikate" tile clicked. Two figures per click: the longest stretch the window's event loop
// was held (a timer that should tick every 10 ms), and the time from the click to the settled
// frame (the last frame painted, with the sheet shown, before nothing is painted for 250 ms).
// The sheet is closed between clicks. Medians over the repetitions (at least 3); the load
// average is printed before and after. Goal: settled within 0.2 s.
//
// Run: bench_duplicate_window [poems] [repetitions]   (defaults 20000 and 5)

#include "BenchSupport.h"
#include "PaintedFrames.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/TitleKey.h"
#include "library/ContentView.h"
#include "platform/UserDefaults.h"
#include "reports/DuplicateCheckView.h"
#include "reports/ReportActions.h"
#include "reports/TitleGenerator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using BenchSupport::loadAverage;
using BenchSupport::median;

using BenchSupport::PaintRecordingApplication;

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<PaintRecordingApplication> app(argc, argv);
    app.clock.start();
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    const int poems = BenchSupport::argument(argc, argv, 1, 20000);
    const int repetitions = BenchSupport::argument(argc, argv, 2, 5, 3);

    PersistenceController persistence(app.home().filePath(QStringLiteral("quillStead.sqlite")));
    ManagedObjectContext& context = persistence.container().viewContext();
    const QStringList titles = TitleGenerator::make(poems, 7);
    const QDateTime base = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < poems; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(titles[i]);
        poem->setTitleNormalized(normalizeTitle(titles[i]));
        poem->setText(QStringLiteral("Erste Zeile\nZweite Zeile"));
        poem->setDate(base.addDays(-i));
        poem->setUpdatedAt(base.addSecs(-i));
    }
    context.save();

    auto* window = new ContentView(context);
    window->show();
    BenchSupport::settleWindows(1000);
    ReportActions& reports = window->reportActions();
    std::printf("%d poems, %s platform; load average before: %s\n", poems, qPrintable(QGuiApplication::platformName()),
                qPrintable(loadAverage()));

    std::vector<double> held, settled;
    qsizetype groups = 0, pairs = 0;
    for (int r = 0; r < repetitions; ++r) {
        BenchSupport::StretchMeter meter;
        meter.start();
        const qint64 start = app.clock.nsecsElapsed();
        reports.runDuplicateCheck();
        BenchSupport::settleWindows(250, [&] { return reports.duplicateCheckSheet() != nullptr; });
        held.push_back(meter.stop());
        settled.push_back((app.lastPaintEnd - start) / 1e9);
        groups = reports.duplicateCheckReport()->exactGroups.size();
        pairs = reports.duplicateCheckReport()->similarPairs.size();
        reports.setDuplicateCheckReport(std::nullopt);
        BenchSupport::settleWindows(250);
    }
    std::printf("groups %lld, pairs %lld\nclick to settled: %.3f s (median of %d; goal <= 0.2 s), window held at most: "
                "%.3f s\nload average after: %s\n",
                static_cast<long long>(groups), static_cast<long long>(pairs), median(settled), repetitions, median(held),
                qPrintable(loadAverage()));
    delete window;
    return 0;
}
