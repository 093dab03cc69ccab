#include "FolbyCore/ParallelSlices.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace folby {

namespace {

// Threads of their own: the shared pools' threads run whole reads and may all be busy
// with the reads that wait here.
QThreadPool &helpers()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("folby.slices"));
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *pool;
}

struct Slices
{
    explicit Slices(int n, const std::function<void(int)> &w)
        : count(n)
        , work(&w)
    { }
    const int count;
    // Only called for a slice taken, and every slice taken is done before the call
    // returns: a helper that starts late finds none left and never reads it.
    const std::function<void(int)> *work;
    std::atomic<int> next { 0 };
    std::atomic<int> done { 0 };
    std::mutex mutex;
    std::condition_variable allDone;

    void run()
    {
        for (int slice = next.fetch_add(1); slice < count; slice = next.fetch_add(1)) {
            (*work)(slice);
            if (done.fetch_add(1) + 1 == count) {
                std::lock_guard lock(mutex);
                allDone.notify_all();
            }
        }
    }
};

} // namespace

int sliceThreads() { return helpers().maxThreadCount() + 1; }

void forEachSlice(int count, const std::function<void(int)> &work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    auto slices = std::make_shared<Slices>(count, work);
    const int helping = std::min(count - 1, helpers().maxThreadCount());
    for (int h = 0; h < helping; ++h)
        helpers().start([slices] { slices->run(); });
    slices->run();
    std::unique_lock lock(slices->mutex);
    slices->allDone.wait(lock, [&] { return slices->done.load() == count; });
}

} // namespace folby
