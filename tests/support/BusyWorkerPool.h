#pragma once

// Every thread of the program's worker pool held by a job that blocks (a feed that does not
// answer), for as long as the object lives or until release(): what needs the pool meanwhile
// must not wait for one of its threads.

#include "platform/WorkerPool.h"

#include <QThreadPool>

#include <future>
#include <latch>

class BusyWorkerPool {
public:
    BusyWorkerPool()
    {
        QThreadPool* pool = quill::workerPool();
        std::latch started(pool->maxThreadCount());
        const std::shared_future<void> released = m_release.get_future().share();
        for (int i = 0; i < pool->maxThreadCount(); ++i) {
            pool->start([&started, released] {
                started.count_down();
                released.wait();
            });
        }
        started.wait();
    }
    ~BusyWorkerPool() { release(); }
    BusyWorkerPool(const BusyWorkerPool&) = delete;
    BusyWorkerPool& operator=(const BusyWorkerPool&) = delete;

    // Lets the blocking jobs end, and waits until they have. Thread-safe; more calls change nothing.
    void release()
    {
        std::call_once(m_once, [this] {
            m_release.set_value();
            quill::workerPool()->waitForDone();
        });
    }

private:
    std::promise<void> m_release;
    std::once_flag m_once;
};
