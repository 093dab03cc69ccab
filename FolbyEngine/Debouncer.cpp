/*
 * Callers set, move or clear one shared deadline under the mutex, and a single worker thread
 * sleeps until it passes, then runs the action. Each change wakes the worker, which reads the
 * deadline afresh.
 */
#include "FolbyEngine/Debouncer.h"

#include <pthread.h>

namespace folby {

Debouncer::Debouncer(QString name, std::chrono::milliseconds delay, std::function<void()> action)
    : m_delay(delay)
    , m_action(std::move(action))
{
    // Linux refuses thread names over 15 bytes, hence the cut.
    m_thread = std::thread([this, name = name.toUtf8().left(15)] {
        pthread_setname_np(pthread_self(), name.constData());
        loop();
    });
}

Debouncer::~Debouncer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_due.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void Debouncer::trigger()
{
    {
        std::lock_guard lock(m_mutex);
        m_due = std::chrono::steady_clock::now() + m_delay;
    }
    m_wake.notify_all();
}

void Debouncer::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_due.reset();
    }
    m_wake.notify_all();
}

bool Debouncer::isPending() const
{
    std::lock_guard lock(m_mutex);
    return m_due.has_value();
}

void Debouncer::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_due) {
            m_wake.wait(lock, [this] { return m_stopping || m_due.has_value(); });
            continue;
        }
        const auto due = *m_due;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue; // re-read: the trigger may have moved or been cancelled
        }
        // Cleared before the action starts, so a trigger arriving while it runs sets a new
        // deadline and brings another run.
        m_due.reset();
        // The action runs unlocked, so it may call trigger() or cancel() without deadlocking; a
        // cancel() from here on no longer stops it.
        lock.unlock();
        m_action();
        lock.lock();
    }
}

} // namespace folby
