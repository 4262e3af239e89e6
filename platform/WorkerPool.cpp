#include "platform/WorkerPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace quill {

QThreadPool* workerPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // deliberately leaked: see the header
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

QThreadPool* clipboardPool()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // deliberately leaked, as the worker pool
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

} // namespace quill
