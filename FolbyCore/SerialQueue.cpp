/*
 * Feeds a single worker thread from a mutex-guarded queue: post appends a job and wakes the
 * worker, and loop takes jobs from the front until the destructor has set m_stopping and nothing
 * is left.
 */
#include "FolbyCore/SerialQueue.h"

#include <pthread.h>

namespace folby {

SerialQueue::SerialQueue(QString name)
    : m_name(std::move(name))
{
    m_thread = std::thread([this] {
        // Linux limits thread names to 15 bytes.
        pthread_setname_np(pthread_self(), m_name.toUtf8().left(15).constData());
        loop();
    });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool SerialQueue::isCurrent() const { return m_thread.get_id() == std::this_thread::get_id(); }

void SerialQueue::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tested instead of m_stopping, so jobs still queued at shutdown run first.
            if (m_jobs.empty())
                return; // stopping and drained
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs with the mutex released, so a job may itself post to this queue. An exception
        // escaping here would end the process; run catches those of its jobs.
        job();
    }
}

} // namespace folby
