#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace folby {

// Runs an action once, a fixed delay after the last of a run of triggers: every
// trigger while the delay is pending starts it again. The action runs on the
// debouncer's own thread (monotonic clock); nothing runs while idle.
class Debouncer
{
public:
    Debouncer(QString name, std::chrono::milliseconds delay, std::function<void()> action);
    ~Debouncer(); // a pending action is dropped

    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void trigger();
    void cancel();
    bool isPending() const;

private:
    void loop();

    const std::chrono::milliseconds m_delay;
    const std::function<void()> m_action;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_due;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace folby
