#pragma once

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace folby {

// The process's two pools for background work.
//
// User-initiated: work someone is waiting for (the interface's reads, a search the
// user typed), at normal priority.
// Utility: work nobody waits for (crawls, enrichment, hashing, look-alike prints):
// its threads run at nice UtilityPriority::niceValue and in the idle I/O class, so
// they never compete with the interface or with reads.
//
// Jobs start through run…(); a job that runs on a thread of the utility pool lowers
// that thread first. A thread that waits on a future may run a job that has not
// started yet itself; such a thread is not one of the pool's and keeps its priority.
// Both pools live until the process ends; their destructors wait for running jobs.
class ThreadPools
{
public:
    static QThreadPool *userInitiated();
    static QThreadPool *utility();

    template <typename F> static auto runUserInitiated(F &&job)
    {
        return QtConcurrent::run(userInitiated(), std::forward<F>(job));
    }

    template <typename F> static auto runUtility(F &&job)
    {
        return QtConcurrent::run(utility(), [job = std::forward<F>(job)]() mutable {
            lowerIfUtilityThread();
            return job();
        });
    }

    // Lowers the calling thread to utility priority when it is one of the utility
    // pool's threads. For jobs handed to utility() by other means (a QRunnable).
    static void lowerIfUtilityThread();

    // The largest number of threads each pool runs at once.
    static int userInitiatedThreads();
    static int utilityThreads();
};

} // namespace folby
