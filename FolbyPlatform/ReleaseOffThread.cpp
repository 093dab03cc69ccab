/*
 * Runs posted jobs one at a time on a single lasting pool thread and counts those finished. The
 * pool is made on first use and then shared.
 */
#include "FolbyPlatform/ReleaseOffThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace folby {

namespace {

struct Releaser
{
    Releaser()
    {
        pool.setObjectName(QStringLiteral("Folby release"));
        pool.setMaxThreadCount(1);
        // The thread stays: one started for each release would cost more than the
        // release.
        pool.setExpiryTimeout(-1);
    }
    QThreadPool pool;
    std::atomic<quint64> released { 0 };
};

Releaser &releaser()
{
    static Releaser instance;
    return instance;
}

} // namespace

bool ReleaseOffThread::onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object this is false, so values are then freed where they are
    // dropped.
    return app && QThread::currentThread() == app->thread();
}

void ReleaseOffThread::post(std::function<void()> job)
{
    Releaser &r = releaser();
    r.pool.start([job = std::move(job), &r]() mutable {
        job();
        // Clearing the job destroys what it captured before the count goes up.
        job = nullptr;
        r.released.fetch_add(1, std::memory_order_relaxed);
    });
}

void ReleaseOffThread::waitForDone() { releaser().pool.waitForDone(); }

quint64 ReleaseOffThread::released() { return releaser().released.load(); }

} // namespace folby
