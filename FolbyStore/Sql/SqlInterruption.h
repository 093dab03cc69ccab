#pragma once

#include <atomic>
#include <mutex>

namespace folby {

class SqlConnection;

// A handle that stops the reads of one job. While a Scope is alive on a thread, every
// read that thread runs through a SqlPool is attached to the interruption; interrupt(),
// from any thread, then stops the running statement at once (sqlite3_interrupt on the
// connection the read holds; a progress handler catches a statement that starts just
// after) and makes every later read under the scope fail. An
// interrupted read throws DatabaseError with SQLite's "interrupted" code; its
// transaction is rolled back and its connection goes back to the pool unharmed.
class SqlInterruption
{
public:
    SqlInterruption() = default;
    SqlInterruption(const SqlInterruption &) = delete;
    SqlInterruption &operator=(const SqlInterruption &) = delete;

    void interrupt();
    bool isInterrupted() const { return m_interrupted.load(std::memory_order_acquire); }

    // Attaches the calling thread's reads to `interruption` until destroyed.
    class Scope
    {
    public:
        explicit Scope(SqlInterruption &interruption);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        SqlInterruption *m_previous;
    };

    // The interruption of the calling thread's scope, if any.
    static SqlInterruption *current();

    // Used by SqlPool around each read: attaches the connection for the read's
    // duration, or throws when the interruption has already happened.
    class Attachment
    {
    public:
        explicit Attachment(SqlConnection &connection);
        ~Attachment();
        Attachment(const Attachment &) = delete;
        Attachment &operator=(const Attachment &) = delete;

    private:
        SqlInterruption *m_interruption;
    };

private:
    std::mutex m_mutex;
    SqlConnection *m_connection = nullptr; // guarded by m_mutex
    std::atomic_bool m_interrupted = false;
};

} // namespace folby
