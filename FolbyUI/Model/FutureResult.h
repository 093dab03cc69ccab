#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace folby {

// Hands a future's result to `apply` on the context's thread, without a continuation on
// the future: Qt 6.4 can dead-lock when a future that carries a continuation is
// cancelled, and the reads the model supersedes are cancelled all the time. A future
// that was cancelled or failed hands nothing over; the watcher goes with the context.
template <typename T, typename F> void onResult(QObject *context, const QFuture<T> &future, F apply)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
        [watcher, apply = std::move(apply)]() mutable {
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            if (done.isCanceled() || done.resultCount() == 0)
                return;
            apply(done.result());
        });
    watcher->setFuture(future);
}

} // namespace folby
