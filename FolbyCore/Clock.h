#pragma once

#include <QDateTime>

#include <functional>

namespace folby {

// The one source of the current time for the engine and the store: journal dates,
// snapshots, trash deletion dates, clean-up ages and the calendar's "now" all read it,
// so the interface's relative dates and the tests agree on what "now" is.
//
// Process-wide and callable from any thread. Tests replace it with a fixed instant or
// a function of their own; replacing it while other threads read it is safe.
class Clock
{
public:
    // The current instant, in UTC.
    static QDateTime now();

    // Replaces the clock for the whole process; an empty function restores the
    // system clock. The function may be called from any thread.
    static void setOverride(std::function<QDateTime()> now);
    // Shorthand: the clock stands still at `instant` (taken as UTC).
    static void setFixed(const QDateTime &instant);
    static void reset() { setOverride({}); }

    // Replaces the clock for the lifetime of the object, then restores what was there.
    class Override
    {
    public:
        explicit Override(const QDateTime &instant);
        explicit Override(std::function<QDateTime()> now);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        std::function<QDateTime()> m_previous;
    };

private:
    static std::function<QDateTime()> current();
};

} // namespace folby
