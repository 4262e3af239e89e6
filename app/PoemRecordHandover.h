#pragma once

#include "app/PoemValues.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Records read on one thread and taken in on another, in batches and in order: the reading
// thread hands batches over and finishes (with an error or none), the taking thread takes them
// until none is left, or cancels. The reader tells when it has let go of what it read from.
class PoemRecordHandover {
public:
    using Batch = std::vector<std::pair<qint64, PoemValues>>;
    static constexpr size_t batchSize = 2048;

    // The reading side.
    void hand(Batch&& batch);
    // No more batches: the reading ended, failed with `error` when there is one.
    void finish(std::optional<QString> error);
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void released();

    // The taking side. The next batch in order; empty once every record is taken. Throws
    // quill::Error with the reader's description when the reading failed.
    Batch take();
    void cancel() { m_cancelled = true; }
    // Returns once the reader has released what it read from.
    void waitUntilReleased();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    bool m_finished = false;
    bool m_released = false;
    std::optional<QString> m_error;
    std::atomic<bool> m_cancelled{false};
};
