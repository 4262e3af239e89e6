#pragma once

#include <QDateTime>
#include <functional>

namespace quill {

// The program's one source of the current time. Product code asks it instead of
// QDateTime::currentDateTime(), so that tests can set an exact moment and check exact dates.
class Clock {
public:
    // The current moment in UTC.
    static QDateTime nowUtc();
    // The current moment in the system's local time.
    static QDateTime nowLocal();
    // Today's date in local time.
    static QDate today();

    // Replaces the time source until reset() (tests only). The function returns a UTC moment.
    static void setSource(std::function<QDateTime()> source);
    // Fixes the clock at one moment (tests only).
    static void setFixed(const QDateTime& moment);
    static void reset();
};

} // namespace quill
