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
template <typename Work, typename Then>
void runInBackground(QObject* receiver, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(receiver);
    QObject* const application = QCoreApplication::instance();
    if constexpr (std::is_void_v<Result>) {
        QtConcurrent::run(workerPool(), std::move(work)).then(application, [guard, then = std::move(then), application]() mutable {
            QMetaObject::invokeMethod(
                application,
                [guard, then = std::move(then)]() mutable {
                    if (guard)
                        then();
                },
                Qt::QueuedConnection);
        });
    } else {
        QtConcurrent::run(workerPool(), std::move(work))
            .then(application, [guard, then = std::move(then), application](Result result) mutable {
                QMetaObject::invokeMethod(
                    application,
                    [guard, then = std::move(then), result = std::move(result)]() mutable {
                        if (guard)
                            then(std::move(result));
                    },
                    Qt::QueuedConnection);
            });
    }
}

} // namespace quill
