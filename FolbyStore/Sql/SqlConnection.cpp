#include "FolbyStore/Sql/SqlConnection.h"

#include "FolbyCore/Logging.h"
#include "FolbyStore/Sql/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace folby {

namespace {

// Enough for every fixed statement of the store; generated conditions beyond it are
// dropped least recently used first.
constexpr qsizetype kCacheLimit = 96;

// The end of the statement that starts at `begin`: just after the first ";" that
// completes it, else the end of the script.
const char *statementEnd(const char *begin, const char *end)
{
    const QByteArray rest(begin, end - begin);
    for (qsizetype at = rest.indexOf(';'); at >= 0; at = rest.indexOf(';', at + 1)) {
        if (sqlite3_complete(rest.left(at + 1).constData()))
            return begin + at + 1;
    }
    return end;
}

// SQLite counts every allocation under a process-wide mutex unless told otherwise:
// nothing here reads those counts, and a large write makes millions of allocations.
// Only possible before SQLite's first use; later it is refused (and said once) and
// changes nothing.
void configureLibraryOnce()
{
    static const int result = [] {
        const int rc = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (rc != SQLITE_OK)
            qCInfo(lcStore)
                << "SQLite keeps its allocation counts: it was set up before the first connection:"
                << sqlite3_errstr(rc);
        return rc;
    }();
    Q_UNUSED(result);
}

} // namespace

SqlConnection::SqlConnection(const QString &path, Mode mode)
    : m_mode(mode)
{
    configureLibraryOnce();
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, message);
    }
    // SQLite opens a file it may not write (a write-protected file, a read-only mount)
    // read-only without a word; a writer that cannot write is refused here, where the
    // caller can still say so, rather than failing on every write later.
    if (mode == Mode::ReadWrite && sqlite3_db_readonly(m_db, "main") == 1) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseError(SQLITE_READONLY, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqlConnection::~SqlConnection()
{
    m_cache.clear(); // finalise every statement before closing
    sqlite3_close_v2(m_db);
}

void SqlConnection::execute(const QString &script)
{
    const QByteArray utf8 = script.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(stmt);
            throw DatabaseError(
                rc, message, QString::fromUtf8(tail, statementEnd(tail, end) - tail));
        }
        const QString text = QString::fromUtf8(tail, next ? next - tail : end - tail);
        tail = next ? next : end;
        if (!stmt)
            continue; // white space or a comment
        do {
            rc = sqlite3_step(stmt);
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(stmt);
            throw DatabaseError(rc, message, text);
        }
        sqlite3_finalize(stmt);
    }
}

SqlStatement &SqlConnection::cached(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        Entry entry;
        entry.statement = std::make_shared<SqlStatement>(m_db, sql);
        it = m_cache.insert(sql, std::move(entry));
    } else {
        it->statement->reset();
    }
    it->lastUse = ++m_useCounter;
    return *it->statement;
}

QString SqlConnection::queryText(const QString &sql)
{
    SqlStatement &statement = cached(sql);
    QString value;
    if (statement.step() && !statement.isNull(0))
        value = statement.text(0);
    statement.reset();
    return value;
}

qint64 SqlConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int SqlConnection::changes() const { return sqlite3_changes(m_db); }

void SqlConnection::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

void SqlConnection::begin(bool immediate)
{
    cached(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN DEFERRED")).run();
}

void SqlConnection::commit()
{
    releaseStatements();
    cached(QStringLiteral("COMMIT")).run();
}

void SqlConnection::rollback()
{
    releaseStatements();
    if (sqlite3_get_autocommit(m_db))
        return; // SQLite already rolled back (or nothing was begun)
    // An interrupted read must still be able to end its transaction.
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    const int rc = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) // SQLite closes the transaction itself when it cannot roll back
        qCWarning(lcStore, "Couldn't roll back a transaction: %s", sqlite3_errmsg(m_db));
}

bool SqlConnection::inTransaction() const { return !sqlite3_get_autocommit(m_db); }

void SqlConnection::releaseStatements()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->statement->isActive())
            it->statement->reset();
    }
    if (m_cache.size() <= kCacheLimit)
        return;
    std::vector<quint64> uses;
    uses.reserve(size_t(m_cache.size()));
    for (const Entry &entry : std::as_const(m_cache))
        uses.push_back(entry.lastUse);
    std::nth_element(uses.begin(), uses.end() - kCacheLimit, uses.end());
    const quint64 keepFrom = *(uses.end() - kCacheLimit);
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->lastUse < keepFrom)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

} // namespace folby
