#pragma once

#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace quill {

// Runs `work` on the worker pool and hands its result to `then` on the main thread: always
// through the event loop (never inside the caller, also when the work ended before its
// continuation was attached) and only while `receiver` lives. The continuations hang on the
// application, which outlives every job, so a receiver that is gone is simply not told.
// Returns the work's future: waiting for it waits for the work (the answer still comes through
// the event loop).
template <typename Work, typename Then>
QFuture<std::invoke_result_t<Work>> runInBackground(QObject* receiver, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(receiver);
    QObject* const application = QCoreApplication::instance();
    QFuture<Result> future = QtConcurrent::run(workerPool(), std::move(work));
    if constexpr (std::is_void_v<Result>) {
        future.then(application, [guard, then = std::move(then), application]() mutable {
            QMetaObject::invokeMethod(
                application,
                [guard, then = std::move(then)]() mutable {
                    if (guard)
                        then();
                },
                Qt::QueuedConnection);
        });
    } else {
        future.then(application, [guard, then = std::move(then), application](Result result) mutable {
            QMetaObject::invokeMethod(
                application,
                [guard, then = std::move(then), result = std::move(result)]() mutable {
                    if (guard)
                        then(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }
    return future;
}

} // namespace quill
