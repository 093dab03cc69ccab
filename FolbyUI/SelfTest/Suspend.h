#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <functional>

namespace folby {

// How the developer tools wait without blocking the GUI thread: the calling flow is
// suspended in a nested event loop while the application's own loop keeps laying out
// and painting windows, delivering the model's background results and running timers.
namespace Suspend {

// Suspends for `milliseconds` (at least one pass of the event loop).
void pause(int milliseconds);

// The polling loop: evaluates `condition` at once, then every 100 ms until it holds or
// `seconds` have passed on the wall clock, and once more after the deadline. Returns
// the last value. A condition that throws counts as not yet satisfied.
bool until(double seconds, const std::function<bool()> &condition);

// Suspends until `future` has finished or `seconds` have passed; true when it finished.
template <typename T> bool await(const QFuture<T> &future, double seconds)
{
    if (future.isFinished())
        return true;
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(int(seconds * 1000));
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.isFinished();
}

} // namespace Suspend

} // namespace folby
