// What a person waits for when starting the program on a large archive, measured from outside:
// the real program is started in a fresh process (as a person starts it) on an archive that
// bench_library --fill wrote before, and the moments it marks under QUILLSTEAD_START_TRACE
// (platform/StartupTrace) are taken against the moment of the fork:
//   - the first frame of the window (everything painted once, the list perhaps still empty),
//   - the first frame that holds poem cards,
//   - the daily safety backup written (only when the day's backup is due),
// and the resident memory when the cards were first painted. Then the program is asked to end
// (SIGTERM, the window's close path) and must end by itself.
//
// The archives: 20,000 and 100,000 poems (one in twenty with 50 KB of rich text), each started
// with the day's backup done already and with it due. The configurations take turns
// (A B C D A B C D ...), every figure is the median of the repetitions (at least 3), and the
// load average is printed before and after, since a loaded machine moves every figure.
//
// Goals: cards painted <= 1.5 s at 100,000 poems and <= 0.6 s at 20,000; the backup adds
// nothing before the first frame; resident memory <= 350 MB at 100,000 poems. The CPU time the
// program spent until its cards were painted (its window's thread, and all its threads) is
// printed beside them: on a loaded machine the waiting time is mostly the scheduler's, and the
// CPU time shows the program's own part.
//
// The window is shown on an X server when one can be had: DISPLAY as set, or an Xvfb of the
// bench's own when Xvfb is installed and DISPLAY is not set; else on Qt's offscreen platform
// (then "no X server" is printed, and the frames are painted but shown nowhere).
//
// Run: bench_start [repetitions] [poems ...]   (defaults 3, and 20000 100000)

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

using BenchSupport::loadAverage;
using BenchSupport::median;

// An Xvfb of our own for the runs, when there is none and Xvfb is installed.
class XServer {
public:
    XServer()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            m_display = qEnvironmentVariable("DISPLAY");
            return;
        }
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int n = 71; n < 99; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_process.start(xvfb,
                            {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            m_process.waitForStarted();
            for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    m_display = QStringLiteral(":%1").arg(n);
                    return;
                }
                QThread::msleep(50);
            }
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ~XServer()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

struct Run {
    std::optional<double> frameMs;
    std::optional<double> cardsMs;
    std::optional<double> backupMs;
    double residentMb = 0;
    // CPU time until the cards were painted: the window's thread, and all threads.
    double mainCpuMs = 0;
    double processCpuMs = 0;
    bool ended = false;
};

struct Archive {
    int poems = 0;
    QString home; // holds data/quillStead/quillStead.sqlite
};

// Starts the program once on the archive and reads its marks.
Run startOnce(const QString& program, const Archive& archive, bool backupDue, const QString& display)
{
    const QString config = archive.home + QStringLiteral("/config");
    const QString data = archive.home + QStringLiteral("/data");
    {
        QSettings settings(config + QStringLiteral("/quillStead/quillStead.ini"), QSettings::IniFormat);
        if (backupDue)
            settings.remove(QStringLiteral("lastAutomaticBackupDay"));
        else
            settings.setValue(QStringLiteral("lastAutomaticBackupDay"),
                              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
    QDir(data + QStringLiteral("/quillStead/Safety Backups")).removeRecursively();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("QUILLSTEAD_START_TRACE"), QStringLiteral("1"));
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());

    Run run;
    const qint64 start = monotonicNs();
    process.start(program, {});
    QByteArray pending;
    const qint64 deadline = start + 180LL * 1000000000LL;
    const auto done = [&] { return run.cardsMs && (!backupDue || run.backupMs); };
    while (!done() && monotonicNs() < deadline && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        pending += process.readAllStandardError();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(newline).split(' ');
            pending.remove(0, newline + 1);
            if (fields.size() != 6 || fields[0] != "quillStead-start")
                continue;
            const double ms = (fields[2].toLongLong() - start) / 1e6;
            if (fields[1] == "frame")
                run.frameMs = ms;
            else if (fields[1] == "cards") {
                run.cardsMs = ms;
                run.residentMb = fields[3].toDouble() / 1024.0;
                run.mainCpuMs = fields[4].toDouble() / 1e6;
                run.processCpuMs = fields[5].toDouble() / 1e6;
            } else if (fields[1] == "backup")
                run.backupMs = ms;
        }
    }
    process.terminate();
    run.ended = process.waitForFinished(120000);
    if (!run.ended) {
        process.kill();
        process.waitForFinished();
    }
    QDir(data + QStringLiteral("/quillStead/Safety Backups")).removeRecursively();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    const int repetitions = BenchSupport::argument(argc, argv, 1, 3, 3);
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {20000, 100000};

    const QString binary = QCoreApplication::applicationDirPath();
    const QString program = QDir::cleanPath(binary + QStringLiteral("/../../quillStead"));
    const QString filler = QDir::cleanPath(binary + QStringLiteral("/../library/bench_library"));
    if (!QFileInfo(program).isExecutable() || !QFileInfo(filler).isExecutable()) {
        std::fprintf(stderr, "Needs %s and %s\n", qPrintable(program), qPrintable(filler));
        return 1;
    }

    const QTemporaryDir& root = app.home();
    std::vector<Archive> archives;
    for (const int poems : sizes) {
        Archive archive{poems, root.filePath(QString::number(poems))};
        const QString folder = archive.home + QStringLiteral("/data/quillStead");
        QDir().mkpath(folder);
        QDir().mkpath(archive.home + QStringLiteral("/config"));
        QProcess fill;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        fill.setProcessEnvironment(environment);
        fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fill.setStandardOutputFile(QProcess::nullDevice());
        fill.start(filler,
                   {QStringLiteral("--fill"), folder + QStringLiteral("/quillStead.sqlite"), QString::number(poems),
                    QStringLiteral("plain")});
        if (!fill.waitForFinished(-1) || fill.exitCode() != 0) {
            std::fprintf(stderr, "Writing the archive of %d poems failed\n", poems);
            return 1;
        }
        archives.push_back(archive);
    }

    const XServer x;
    std::printf("window on %s\n",
                x.display().isEmpty() ? "Qt's offscreen platform (no X server)"
                                      : qPrintable(QStringLiteral("the X server ") + x.display()));
    BenchSupport::printLoad("before");

    struct Config {
        const Archive* archive;
        bool backupDue;
        std::vector<Run> runs;
    };
    std::vector<Config> configs;
    for (const Archive& archive : archives) {
        configs.push_back({&archive, false, {}});
        configs.push_back({&archive, true, {}});
    }
    // One start of each first, not counted: the archive's file in the page cache, as for a
    // person who started the program before.
    for (Config& c : configs)
        startOnce(program, *c.archive, c.backupDue, x.display());
    for (int r = 0; r < repetitions; ++r) {
        for (Config& c : configs)
            c.runs.push_back(startOnce(program, *c.archive, c.backupDue, x.display()));
    }
    std::printf("load average after:  %s\n\n", qPrintable(loadAverage()));

    std::printf("%8s %-12s | %12s %13s %12s | %12s | %16s | %s\n", "poems", "daily backup", "first frame", "cards painted",
                "backup done", "resident MB", "CPU main (all)", "goal (cards, memory)");
    bool failed = false;
    for (const Config& c : configs) {
        std::vector<double> frames, cards, backups, resident, mainCpu, processCpu;
        int missing = 0;
        for (const Run& run : c.runs) {
            if (!run.frameMs || !run.cardsMs || (c.backupDue && !run.backupMs) || !run.ended)
                ++missing;
            if (run.frameMs)
                frames.push_back(*run.frameMs);
            if (run.cardsMs)
                cards.push_back(*run.cardsMs);
            if (run.backupMs)
                backups.push_back(*run.backupMs);
            resident.push_back(run.residentMb);
            mainCpu.push_back(run.mainCpuMs);
            processCpu.push_back(run.processCpuMs);
        }
        const int poems = c.archive->poems;
        const QString goal = poems >= 100000 ? QStringLiteral("<= 1500 ms, <= 350 MB")
            : poems <= 20000                 ? QStringLiteral("<= 600 ms")
                                             : QString();
        std::printf("%8d %-12s | %9.0f ms %10.0f ms %12s | %12.0f | %6.0f (%5.0f) ms | %s%s\n", poems,
                    c.backupDue ? "due" : "done today", median(frames), median(cards),
                    c.backupDue ? qPrintable(QStringLiteral("%1 ms").arg(median(backups), 0, 'f', 0)) : "-", median(resident),
                    median(mainCpu), median(processCpu), qPrintable(goal),
                    missing ? qPrintable(QStringLiteral("  (%1 runs incomplete)").arg(missing)) : "");
        failed = failed || missing > 0;
    }
    std::printf("\nmedians of %d starts each, the configurations taking turns\n", repetitions);
    return failed ? 1 : 0;
}
