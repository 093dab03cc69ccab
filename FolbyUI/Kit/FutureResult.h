#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <exception>
#include <stdexcept>
#include <utility>

namespace folby {

// Continuations on the GUI thread without QFuture::then. Qt 6.4's continuations are
// not safe here: one attached while its future finishes on a pool thread can run twice,
// the second time with a promise already moved from (a crash in the next event loop),
// and a future that carries a continuation can dead-lock when it is cancelled. A
// watcher owned by the context hands the finished future over instead, on the context's
// thread, through the queue; it goes with the context, so nothing runs once the context
// is gone.

// Hands the finished (or cancelled, or failed) future to `done` on the context's thread.
template <typename T, typename F>
void whenFinished(QObject *context, const QFuture<T> &future, F done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
        [watcher, done = std::move(done)]() mutable {
            watcher->deleteLater();
            done(watcher->future());
        });
    watcher->setFuture(future);
}

// Hands a future's result to `apply` on the context's thread. A future that was
// cancelled or failed hands nothing over.
template <typename T, typename F> void onResult(QObject *context, const QFuture<T> &future, F apply)
{
    whenFinished(context, future, [apply = std::move(apply)](const QFuture<T> &done) mutable {
        if (done.isCanceled() || done.resultCount() == 0)
            return;
        apply(done.result());
    });
}

// Runs `apply` on the context's thread once a future without a result has finished
// well; a cancelled or failed one runs nothing.
template <typename F> void onDone(QObject *context, const QFuture<void> &future, F apply)
{
    whenFinished(context, future, [apply = std::move(apply)](const QFuture<void> &done) mutable {
        if (!done.isCanceled())
            apply();
    });
}

// The exception a finished future failed with, rethrown for a handler: calls `failed`
// with it and returns true, or returns false when the future holds none.
template <typename T, typename F> bool rethrowInto(const QFuture<T> &done, F failed)
{
    try {
        QFuture<T>(done).waitForFinished(); // finished: only rethrows what it holds
    } catch (const std::exception &e) {
        failed(e);
        return true;
    } catch (...) {
        failed(std::runtime_error("unknown error"));
        return true;
    }
    return false;
}

} // namespace folby
