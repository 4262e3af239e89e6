/*
 * Prints start-up marks to standard error, only while tracing is on and each name once, with
 * monotonic time, resident memory, thread CPU time and process CPU time. A painted card sets a
 * flag that the next completed frame reads to add "cards" after "frame".
 */
#include "platform/StartupTrace.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace {

// Never cleared, so every frame after the first painted card marks "cards"; the mark itself prints
// only once.
bool s_cardPainted = false;

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmRSS:   12345 kB", mid(6) and trimming leave "12345 kB", whose first word gives
        // 12345. An unreadable file or a missing line gives 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

namespace StartupTrace {

bool enabled()
{
    // Read once; a later change to the environment has no effect.
    static const bool on = qEnvironmentVariableIsSet("QUILLSTEAD_START_TRACE");
    return on;
}

void mark(const char* name)
{
    if (!enabled())
        return;
    // Marks may come from worker threads (the backup).
    static std::mutex lock;
    static std::set<std::string> printed;
    const auto nanoseconds = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    // The clocks are read before the lock, so time spent waiting for it is not counted.
    const long long now = nanoseconds(CLOCK_MONOTONIC);
    const long long thread = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const long long process = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const std::lock_guard<std::mutex> guard(lock);
    // insert() reports false for a name already printed.
    if (!printed.insert(name).second)
        return;
    std::fprintf(stderr, "quillStead-start %s %lld %ld %lld %lld\n", name, now, residentKilobytes(), thread, process);
    std::fflush(stderr);
}

void notePaintedCard()
{
    s_cardPainted = true;
}

void noteFramePainted()
{
    if (!enabled())
        return;
    mark("frame");
    if (s_cardPainted)
        mark("cards");
}

} // namespace StartupTrace
