// The safety backups that the restore, the CSV import and the picture import write before they
// change the archive, on an archive of 20,000 poems in a store file (texts of 300 to 2,000
// characters, one poem in a hundred with 50 KB of rich text): the longest stretch the window's
// thread spends away from its event loop (a timer that should tick every 10 ms) from the call
// until the outcome is back, as each caller writes it now (the snapshot on the window's thread,
// the file on the worker pool), and for comparison the snapshot and the file both written on
// the window's thread. Goal: no stretch over 100 ms. Medians of the
// runs; the load average is printed beside them.
//
//   bench_safety_backups [runs=3] [poems=20000]

#include "BenchArchive.h"
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "backup_export/BackupExporter.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The longest gap between two ticks of a 10 ms timer while `work` runs until `done` says so;
// milliseconds.
template <typename Work, typename Done>
double longestStretch(Work work, Done done)
{
    BenchSupport::StretchMeter meter;
    meter.start();
    QTimer::singleShot(0, [&] { work(); });
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return meter.stop() * 1e3;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int poems = BenchSupport::argument(argc, argv, 2, 20000);

    PersistenceController controller(app.home().filePath(QStringLiteral("archive.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    std::printf("filling %d poems ...\n", poems);
    std::fflush(stdout);
    BenchArchive::fill(context, poems, BenchArchive::Trash::none);

    const QStringList prefixes{QStringLiteral("pre-restore"), QStringLiteral("pre-csv-import"),
                               QStringLiteral("pre-image-import")};
    std::printf("safety backups at %d poems, %d runs, medians of the longest stretch of the window's thread:\n", poems, runs);
    for (const QString& prefix : prefixes) {
        std::vector<double> background, onThisThread;
        for (int run = 0; run < runs; ++run) {
            bool written = false;
            background.push_back(longestStretch(
                [&] {
                    BackupExporter::writeAutomaticSafetyBackupInBackground(
                        context, prefix, &app, [&](const BackupExporter::SafetyBackupOutcome& outcome) {
                            if (outcome.failure)
                                std::fprintf(stderr, "failed: %s\n", qPrintable(*outcome.failure));
                            written = true;
                        });
                },
                [&] { return written; }));
            QDir(BackupExporter::automaticBackupDirectory()).removeRecursively();

            bool done = false;
            onThisThread.push_back(longestStretch(
                [&] {
                    BackupExporter::Snapshot snapshot(context);
                    BackupExporter::writeAutomaticSafetyBackup(snapshot, prefix, quill::Clock::nowLocal());
                    done = true;
                },
                [&] { return done; }));
            QDir(BackupExporter::automaticBackupDirectory()).removeRecursively();
        }
        std::printf("  %-17s snapshot here, file on the worker pool: %8.1f ms (goal <= 100 ms); "
                    "snapshot and file on the window's thread: %8.1f ms\n",
                    qPrintable(prefix), BenchSupport::median(background), BenchSupport::median(onThisThread));
    }
    std::printf("load average: %s\n", qPrintable(BenchSupport::loadAverage()));
    return 0;
}
