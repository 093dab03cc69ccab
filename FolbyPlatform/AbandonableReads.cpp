#include "FolbyPlatform/AbandonableReads.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyPlatform/UtilityPriority.h"

namespace folby {

// Shared between the waiting side and its jobs: a job left behind keeps it alive.
struct AbandonableReads::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool abandoned = false;
};

AbandonableReads::AbandonableReads()
    : m_state(std::make_shared<State>())
{ }

AbandonableReads::~AbandonableReads() { abandon(); }

void AbandonableReads::abandon()
{
    std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
    m_state->changed.notify_all();
}

QThreadPool *AbandonableReads::pool()
{
    // Never destroyed: the pool's end would wait for a read the disk holds up.
    static QThreadPool *const reads = [] {
        auto *created = new QThreadPool;
        created->setObjectName(QStringLiteral("Folby reads"));
        created->setMaxThreadCount(ThreadPools::utilityThreads());
        return created;
    }();
    return reads;
}

void AbandonableReads::failed(const char *what)
{
    qCWarning(lcPlatform) << "a read of a file failed:"
                          << (what ? what : "an error of an unknown kind");
}

bool AbandonableReads::wait(std::function<void()> job)
{
    auto done = std::make_shared<bool>(false); // under the state's mutex
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->abandoned)
            return false;
    }
    pool()->start([state = m_state, done, job = std::move(job)]() mutable {
        UtilityPriority::applyToCurrentThread();
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned)
                return; // nobody waits any more: the read is not begun
        }
        job();
        job = nullptr; // what it captured goes here, on the read's thread
        std::lock_guard lock(state->mutex);
        *done = true;
        state->changed.notify_all();
    });
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return *done || m_state->abandoned; });
    return *done;
}

} // namespace folby
