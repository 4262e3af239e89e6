#pragma once

// What the benchmarks share: an application object in a private home for their settings and
// archive, their numbers from the command line, the time a piece of work takes, the median of a
// series of timings, and the machine's load to print beside them.

#include "platform/MemoryRelease.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchSupport {

// Settings and data go to `home`, never to the user's own folders; windows draw offscreen
// unless a platform is chosen. Call before the application object is made.
inline void usePrivateHome(const QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The private home of one run, made before the application object and removed after it.
class PrivateHome {
public:
    PrivateHome() { usePrivateHome(m_folder); }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // The folder itself, also a place for the benchmark's own files (archives, lists, …).
    const QTemporaryDir& home() const { return m_folder; }

private:
    QTemporaryDir m_folder;
};

// The allocator set up as the program sets it up, before anything is made.
struct ProgramAllocator {
    ProgramAllocator() { quill::mapLargeBlocksApart(); }
};

// A benchmark's application object (QCoreApplication, QApplication or one derived from them) in
// a private home, under the program's own names and with its allocator's settings, so that the
// settings are read and written where the program reads and writes them:
//   BenchSupport::Application<QApplication> app(argc, argv);
//   PersistenceController store(app.home().filePath(QStringLiteral("archive.sqlite")));
template <typename QtApplication>
class Application : private ProgramAllocator, public PrivateHome, public QtApplication {
public:
    Application(int& argc, char** argv)
        : QtApplication(argc, argv)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("quillStead"));
        QCoreApplication::setApplicationName(QStringLiteral("quillStead"));
    }
};

// The number at argv[index], at least `least`; `fallback` when there is none.
inline int argument(int argc, char** argv, int index, int fallback, int least = 1)
{
    return std::max(least, index < argc ? std::atoi(argv[index]) : fallback);
}

// The longest stretch the event loop of this thread spends away from a timer that should tick
// every 10 ms: what a person at the window feels as a hold-up. Start, let the work run through
// the event loop, stop.
class StretchMeter {
public:
    StretchMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
            m_sinceTick.start();
        });
    }
    StretchMeter(const StretchMeter&) = delete;
    StretchMeter& operator=(const StretchMeter&) = delete;

    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_ticker.start(10);
    }
    // Seconds; the stretch still open when it stops counts too.
    double stop()
    {
        m_ticker.stop();
        m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
        return m_longest / 1e9;
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// The middle value (the upper one of an even series); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds the work takes, on a monotonic clock.
template <typename Work>
double seconds(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// The load averages of the last 1, 5 and 15 minutes ("?" where the system does not say).
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A line "load average <when>: 1.02 0.87 0.80" on the standard output, at once.
inline void printLoad(const char* when)
{
    std::printf("load average %s: %s\n", when, qPrintable(loadAverage()));
    std::fflush(stdout);
}

} // namespace BenchSupport
