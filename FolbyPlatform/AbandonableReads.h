#pragma once

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace folby {

// Reads of a user's file that the reader may stop waiting for. A read issued to a
// busy disk cannot be interrupted and may take seconds; quitting must not wait for
// it. Each read runs on a thread of its own pool while the caller waits for its
// answer; abandon() ends every wait at once, and the read itself runs on alone until
// the disk answers, its result dropped.
//
// A job therefore owns everything it touches (copies, shared pointers): once its
// caller has stopped waiting, the caller and whatever it refers to may be gone. The
// jobs' pool is never destroyed, so a read left running at the end of the process
// holds up nothing; the kernel ends its thread with the process.
class AbandonableReads
{
public:
    AbandonableReads();
    ~AbandonableReads(); // abandons the reads under way

    AbandonableReads(const AbandonableReads &) = delete;
    AbandonableReads &operator=(const AbandonableReads &) = delete;

    // Runs `job` on a read thread (at utility priority) and returns its answer, or
    // nothing once the reads are abandoned, before or during the job. Any thread; a job
    // that throws answers nothing. After abandon() no job starts.
    template <typename F> auto run(F job) -> std::optional<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto answer = std::make_shared<std::optional<R>>();
        const bool answered = wait([answer, job = std::move(job)]() mutable {
            try {
                *answer = job();
            } catch (const std::exception &e) {
                failed(e.what());
            } catch (...) {
                failed(nullptr);
            }
        });
        if (!answered)
            return std::nullopt;
        return std::move(*answer);
    }

    // Ends every wait under way and refuses later reads. Any thread; idempotent.
    void abandon();

    // The pool the reads run on; its threads are lowered to utility priority.
    static QThreadPool *pool();

private:
    struct State;

    // Logs a job that threw (its message, or none for an exception of another kind).
    static void failed(const char *what);

    // Starts `job` and waits until it has run (true) or the reads are abandoned (false).
    bool wait(std::function<void()> job);

    std::shared_ptr<State> m_state;
};

} // namespace folby
