/*
 * Holds one optional, replaceable time function behind a mutex; nowUtc() uses it when set and the
 * system clock otherwise, and the local time and date both derive from nowUtc().
 */
#include "platform/Clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace quill {

namespace {

QMutex& sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<QDateTime()>& source()
{
    // Function-local statics are built on first use, so the order of static initialisation does
    // not matter.
    static std::function<QDateTime()> fn;
    return fn;
}

} // namespace

QDateTime Clock::nowUtc()
{
    QMutexLocker lock(&sourceMutex());
    // The mutex stays held while the source runs, so a source must not call back into Clock.
    if (source())
        return source()().toUTC();
    return QDateTime::currentDateTimeUtc();
}

QDateTime Clock::nowLocal()
{
    return nowUtc().toLocalTime();
}

QDate Clock::today()
{
    return nowLocal().date();
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    QMutexLocker lock(&sourceMutex());
    source() = std::move(fn);
}

void Clock::setFixed(const QDateTime& moment)
{
    const QDateTime fixed = moment.toUTC();
    setSource([fixed] { return fixed; });
}

void Clock::reset()
{
    // An empty function makes nowUtc() fall back to the system clock.
    setSource({});
}

} // namespace quill
