#pragma once

// What the benchmarks share: a private home for their settings and archive, the time a piece
// of work takes, the median of a series of timings, and the machine's load to print beside them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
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

} // namespace BenchSupport
