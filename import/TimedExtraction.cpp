/*
 * Runs one backend extraction under a single-shot timer that each progress report restarts; the
 * backend's result and the timer's expiry both finish through end(), whichever comes first.
 */
#include "import/TimedExtraction.h"

#include <QPointer>
#include <QTimer>

TimedExtraction::TimedExtraction(ExtractionBackend& backend, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_timeout(timeout)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        // Abandon before end(), because the owner may delete this object inside done.
        m_backend.abandon(m_ticket);
        ExtractionBackend::Result result;
        result.timedOut = true;
        end(std::move(result));
    });
}

TimedExtraction::~TimedExtraction()
{
    if (m_running)
        m_backend.abandon(m_ticket);
}

void TimedExtraction::start(const QString& filePath, Done done)
{
    Q_ASSERT(!m_running && !m_done);
    m_done = std::move(done);
    m_running = true;
    // The callbacks may run inside start() or after the object is gone; the guard makes them skip
    // a deleted object.
    const QPointer<TimedExtraction> self(this);
    const ExtractionBackend::Ticket ticket = m_backend.start(
        filePath,
        [self] {
            if (self && self->m_running)
                self->m_timer->start(self->m_timeout);
        },
        [self](ExtractionBackend::Result result) {
            if (self && self->m_running)
                self->end(std::move(result));
        });
    // done may already have deleted the object inside the backend's start, so only a living object
    // stores the ticket.
    if (self)
        m_ticket = ticket;
}

void TimedExtraction::end(ExtractionBackend::Result result)
{
    m_running = false;
    m_timer->stop();
    // Called last: the owner may delete the object from within.
    const Done done = std::move(m_done);
    done(std::move(result));
}
