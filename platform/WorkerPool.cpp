#include "platform/WorkerPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace quill {

namespace {

// A pool of `threads` that are kept while idle; deliberately leaked: see the header.
QThreadPool* lastingPool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(-1);
    return pool;
}

} // namespace

QThreadPool* workerPool()
{
    static QThreadPool* const pool = lastingPool(std::max(4, QThread::idealThreadCount()));
    return pool;
}

QThreadPool* clipboardPool()
{
    static QThreadPool* const pool = lastingPool(2);
    return pool;
}

} // namespace quill
