#include "FolbyStore/Sql/SqlInterruption.h"

#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyStore/Sql/SqlConnection.h"

#include <sqlite3.h>

namespace folby {

namespace {

thread_local SqlInterruption *t_current = nullptr;

// How many virtual-machine steps pass between two looks at the interruption flag.
constexpr int kProgressSteps = 1000;

// Catches an interruption that sqlite3_interrupt() cannot: one that arrives between
// two statements of the read (SQLite forgets it when the next statement starts).
int stopWhenInterrupted(void *interruption)
{
    return static_cast<SqlInterruption *>(interruption)->isInterrupted() ? 1 : 0;
}

} // namespace

void SqlInterruption::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted.store(true, std::memory_order_release);
    // The connection stays attached (and open) while the lock is held, so the
    // interrupt reaches this job's read and never a later user of the connection.
    if (m_connection)
        sqlite3_interrupt(m_connection->handle());
}

SqlInterruption *SqlInterruption::current() { return t_current; }

SqlInterruption::Scope::Scope(SqlInterruption &interruption)
    : m_previous(t_current)
{
    t_current = &interruption;
}

SqlInterruption::Scope::~Scope() { t_current = m_previous; }

SqlInterruption::Attachment::Attachment(SqlConnection &connection)
    : m_interruption(t_current)
{
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    if (m_interruption->isInterrupted()) {
        m_interruption = nullptr;
        throw DatabaseError(SQLITE_INTERRUPT, QStringLiteral("interrupted"));
    }
    m_interruption->m_connection = &connection;
    sqlite3_progress_handler(
        connection.handle(), kProgressSteps, stopWhenInterrupted, m_interruption);
}

SqlInterruption::Attachment::~Attachment()
{
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    if (m_interruption->m_connection)
        sqlite3_progress_handler(m_interruption->m_connection->handle(), 0, nullptr, nullptr);
    m_interruption->m_connection = nullptr;
}

} // namespace folby
