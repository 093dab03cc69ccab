#include "FolbyPlatform/ThreadPools.h"

#include "FolbyPlatform/UtilityPriority.h"

namespace folby {

namespace {

// Reads wait on the store's readers (five at most), so a few threads serve the
// interface; utility work takes at most half the cores.
struct Pools
{
    Pools()
    {
        user.setObjectName(QStringLiteral("Folby user-initiated"));
        user.setMaxThreadCount(ThreadPools::userInitiatedThreads());
        utility.setObjectName(QStringLiteral("Folby utility"));
        utility.setMaxThreadCount(ThreadPools::utilityThreads());
    }
    QThreadPool user;
    QThreadPool utility;
};

Pools &pools()
{
    static Pools instance;
    return instance;
}

} // namespace

QThreadPool *ThreadPools::userInitiated() { return &pools().user; }

QThreadPool *ThreadPools::utility() { return &pools().utility; }

void ThreadPools::lowerIfUtilityThread()
{
    if (UtilityPriority::isAppliedToCurrentThread())
        return;
    if (utility()->contains(QThread::currentThread()))
        UtilityPriority::applyToCurrentThread();
}

int ThreadPools::userInitiatedThreads() { return qBound(2, QThread::idealThreadCount(), 4); }

int ThreadPools::utilityThreads() { return qMax(1, QThread::idealThreadCount() / 2); }

} // namespace folby
