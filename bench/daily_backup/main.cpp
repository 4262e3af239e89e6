// The daily safety backup on an archive of 100,000 poems in a store file (texts of 300 to
// 2,000 characters, one poem in a hundred with 50 KB of rich text, one in fifty in the trash),
// as at the first start of a day: the time the window's thread spends in
// runDailyAutomaticBackupIfNeeded() (the snapshot of the poems; the file is written on a
// worker), the time until the file is written, and for comparison the time a fetch of every
// poem takes on the window's thread. Goal: the window's thread under one frame (16 ms).
// Memory (resident size of this process, the archive loaded in the window's context): before
// the backup, the peak while the file is written (sampled every 5 ms), and 5 s after the file.
// Goals: peak at most 380 MB, after at most 345 MB. Medians of the runs; the load average is
// printed beside them.
//
//   bench_daily_backup [runs=3] [poems=100000]

#include "BenchArchive.h"
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupExporter.h"
#include "platform/ApplicationFolder.h"
#include "platform/MemoryRelease.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The resident size of this process in MB (10^6 bytes).
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0 / 1e6;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 3);
    const int poems = BenchSupport::argument(argc, argv, 2, 100000);

    PersistenceController controller(app.home().filePath(QStringLiteral("archive.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    std::printf("filling %d poems ...\n", poems);
    std::fflush(stdout);
    BenchArchive::fill(context, poems, BenchArchive::Trash::oneInFifty);
    // A started program has loaded its archive, not written it: what the filling freed goes
    // back first, so that "before" is the loaded archive alone.
    quill::releaseFreeMemory();
    const auto fetchAll = [&context] {
        FetchRequest request = Poem::fetchRequest();
        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
        return context.fetch(request);
    };
    BackupActions actions(nullptr, context,
                          BackupActions::Hooks{.fetchAllPoems = [&](bool) { return fetchAll(); },
                                               .setScanStatus = [](const QString&) {},
                                               .setLastBackupURL = [](const std::optional<QString>&) {},
                                               .restoreDidFinish = [] {}});

    std::vector<double> windowThread, written, fetched, before, peak, after;
    for (int run = 0; run < runs; ++run) {
        UserDefaults::remove(QStringLiteral("lastAutomaticBackupDay"));
        QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups")).removeRecursively();
        before.push_back(residentMB());
        std::atomic<bool> sampling = true;
        std::atomic<double> highest = before.back();
        std::thread sampler([&] {
            while (sampling) {
                highest = std::max(highest.load(), residentMB());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QElapsedTimer timer;
        timer.start();
        actions.runDailyAutomaticBackupIfNeeded();
        windowThread.push_back(timer.nsecsElapsed() / 1e6);
        actions.waitForDailyBackup();
        written.push_back(timer.nsecsElapsed() / 1e6);
        QThread::sleep(5);
        sampling = false;
        sampler.join();
        peak.push_back(highest);
        after.push_back(residentMB());

        timer.restart();
        fetchAll();
        fetched.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("daily backup at %d poems, %d runs, medians:\n", poems, runs);
    std::printf("  window's thread in runDailyAutomaticBackupIfNeeded(): %9.1f ms (goal < 16 ms)\n",
                BenchSupport::median(windowThread));
    std::printf("  until the file is written:                            %9.1f ms\n", BenchSupport::median(written));
    std::printf("  fetch of every poem on this thread:                   %9.1f ms\n", BenchSupport::median(fetched));
    std::printf("  resident memory before the backup:                    %9.1f MB\n", BenchSupport::median(before));
    std::printf("  peak while the file is written:                       %9.1f MB (goal <= 380 MB)\n",
                BenchSupport::median(peak));
    std::printf("  5 s after the file:                                   %9.1f MB (goal <= 345 MB)\n",
                BenchSupport::median(after));
    std::printf("load average: %s\n", qPrintable(BenchSupport::loadAverage()));
    return 0;
}
