#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace folby {

// Lets go of large structures away from the application's main thread. A list of
// 100,000 keys, its id → row index or a set of selected ids is freed block by block,
// each block back into the heap it came from; a worker built most of them, so the main
// thread would take the lock of a heap the workers are using thousands of times, and
// wait whenever a worker holding it is off a processor. Dropped on the main thread, such
// a value is handed to a thread of its own (one, at the process's priority, kept for the
// process's life) and freed there; dropped on any other thread, it is freed at once.
class ReleaseOffThread
{
public:
    // Drops `value` (moved from): on the release thread when called on the main thread.
    template <typename T> static void drop(T &&value)
    {
        static_assert(!std::is_lvalue_reference_v<T>, "drop takes a value to move from");
        if (!onMainThread()) {
            [[maybe_unused]] T gone = std::move(value);
            return;
        }
        post([held = std::move(value)]() mutable { [[maybe_unused]] T gone = std::move(held); });
    }

    // A shared object whose last owner, if that is the main thread, frees it on the
    // release thread.
    template <typename T, typename... Args> static std::shared_ptr<T> makeShared(Args &&...args)
    {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), Deleter());
    }

    struct Deleter
    {
        template <typename T> void operator()(T *object) const
        {
            if (onMainThread())
                post([object] { delete object; });
            else
                delete object;
        }
    };

    // Returns once everything handed over so far is freed.
    static void waitForDone();
    // Values freed on the release thread so far.
    static quint64 released();

private:
    static bool onMainThread();
    static void post(std::function<void()> job);
};

} // namespace folby
