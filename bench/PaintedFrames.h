#pragma once

// What the window benchmarks share beyond BenchSupport.h: an application object that notes
// the end of every paint in any of its windows, and a way to run the event loop until the
// windows are still.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>

namespace BenchSupport {

class PaintRecordingApplication : public QApplication {
public:
    using QApplication::QApplication;

    // The clock the paints are noted on; started with the application.
    QElapsedTimer clock;
    qint64 lastPaintEnd = 0; // ns on the clock
    qint64 paints = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (paint) {
            lastPaintEnd = clock.nsecsElapsed();
            ++paints;
        }
        return result;
    }

    static PaintRecordingApplication& current() { return *static_cast<PaintRecordingApplication*>(instance()); }
};

// Runs the event loop until nothing was painted for `quietMs` and `done` holds.
inline void settleWindows(
    int quietMs, const std::function<bool()>& done = [] { return true; })
{
    PaintRecordingApplication& app = PaintRecordingApplication::current();
    QElapsedTimer idle;
    idle.start();
    qint64 seen = app.paints;
    while (idle.elapsed() < quietMs || !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (app.paints != seen) {
            seen = app.paints;
            idle.restart();
        }
    }
}

} // namespace BenchSupport
