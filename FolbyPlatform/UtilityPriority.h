#pragma once

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace folby {

// Background work the user is not waiting for (enrichment, scans) runs at utility
// priority: a low CPU share (nice) and the idle I/O class, so it never competes with
// indexing or the interface.
class UtilityPriority
{
public:
    // Lowers the calling thread to utility priority. Idempotent per thread; failures
    // (a kernel without I/O priorities, a sandbox) leave the thread as it was.
    static void applyToCurrentThread();

    // True once applyToCurrentThread() has run on the calling thread.
    static bool isAppliedToCurrentThread();

    // The shared pool for utility work; every job lowers its thread before running.
    static QThreadPool *pool();

    // Runs a job on the utility pool. A thread that waits on the future may end up
    // running a job that has not started yet itself; that thread keeps its priority.
    template <typename F> static auto run(F job)
    {
        const Qt::HANDLE caller = QThread::currentThreadId();
        return QtConcurrent::run(pool(), [job = std::move(job), caller]() mutable {
            if (QThread::currentThreadId() != caller)
                applyToCurrentThread();
            return job();
        });
    }

    // The nice value utility threads run at.
    static constexpr int niceValue = 10;
};

} // namespace folby
