/*
 * Hands out the current UTC time, from the system clock or from a replacement shared by the whole
 * process. setOverride() changes the function and its flag under one mutex, and now() takes that
 * mutex only when it finds the flag set.
 */
#include "FolbyCore/Clock.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace folby {

namespace {

struct ClockState
{
    std::mutex mutex;
    std::function<QDateTime()> override; // guarded by mutex
    std::atomic_bool overridden = false; // the fast path of now() reads only this
};

ClockState &state()
{
    static ClockState instance;
    return instance;
}

} // namespace

QDateTime Clock::now()
{
    ClockState &s = state();
    if (!s.overridden.load(std::memory_order_acquire))
        return QDateTime::currentDateTimeUtc();
    std::function<QDateTime()> function;
    {
        std::lock_guard lock(s.mutex);
        function = s.override;
    }
    // A reset may come between the flag check and the lock, leaving the function empty.
    if (!function)
        return QDateTime::currentDateTimeUtc();
    // Runs on a copy after the mutex is released, so a slow function does not hold up other
    // threads.
    return function().toUTC();
}

void Clock::setOverride(std::function<QDateTime()> now)
{
    ClockState &s = state();
    std::lock_guard lock(s.mutex);
    s.overridden.store(bool(now), std::memory_order_release);
    s.override = std::move(now);
}

void Clock::setFixed(const QDateTime &instant)
{
    const QDateTime utc = instant.toUTC();
    setOverride([utc] { return utc; });
}

std::function<QDateTime()> Clock::current()
{
    ClockState &s = state();
    std::lock_guard lock(s.mutex);
    return s.override;
}

Clock::Override::Override(const QDateTime &instant)
    : m_previous(current())
{
    setFixed(instant);
}

Clock::Override::Override(std::function<QDateTime()> now)
    : m_previous(current())
{
    setOverride(std::move(now));
}

// Nested overrides must end in reverse order of creation, or an older saved function replaces a
// newer one.
Clock::Override::~Override() { setOverride(std::move(m_previous)); }

} // namespace folby
