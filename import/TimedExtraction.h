#pragma once

#include "import/ExtractionBackend.h"

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

// One file extracted through a backend within a time-out. The time-out guards against a file
// that hangs the readers, not against a long file being read: it runs from the moment a
// worker starts on the file (not while the file waits for one) and begins again each time the
// worker reports a part read. When it runs out, the extraction is abandoned (its worker
// killed, its answer never comes) and the result says so (`timedOut`, no text). `done` comes
// once; destroying the object first abandons the extraction, and `done` never comes. The
// backend must outlive the object. Main thread only.
class TimedExtraction : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(ExtractionBackend::Result)>;

    TimedExtraction(ExtractionBackend& backend, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~TimedExtraction() override;

    // Starts the file; once only. `done` may come before this returns (a file that fails at once).
    void start(const QString& filePath, Done done);
    bool isRunning() const { return m_running; }

private:
    void end(ExtractionBackend::Result result);

    ExtractionBackend& m_backend;
    std::chrono::milliseconds m_timeout;
    QTimer* m_timer;
    Done m_done;
    ExtractionBackend::Ticket m_ticket = 0;
    bool m_running = false;
};
