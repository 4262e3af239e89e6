/*
 * Passes batches between two threads through one mutex and one condition variable. Every change to
 * the queue, the finish flag or the release flag wakes all waiters, and each wait checks its own
 * condition again.
 */
#include "app/PoemRecordHandover.h"

#include "platform/Error.h"

void PoemRecordHandover::hand(Batch&& batch)
{
    const std::lock_guard guard(m_lock);
    m_batches.push_back(std::move(batch));
    m_changed.notify_all();
}

void PoemRecordHandover::finish(std::optional<QString> error)
{
    const std::lock_guard guard(m_lock);
    m_error = std::move(error);
    m_finished = true;
    m_changed.notify_all();
}

void PoemRecordHandover::released()
{
    const std::lock_guard guard(m_lock);
    m_released = true;
    m_changed.notify_all();
}

PoemRecordHandover::Batch PoemRecordHandover::take()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return !m_batches.empty() || m_finished; });
    // Batches still queued go out before any error. A reading that failed therefore still delivers
    // every batch handed before the failure.
    if (!m_batches.empty()) {
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        return batch;
    }
    if (m_error)
        throw quill::Error(*m_error);
    return {};
}

void PoemRecordHandover::waitUntilReleased()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_released; });
}
