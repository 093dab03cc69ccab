#pragma once

#include "FolbyStore/Sql/SqlStatement.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;

namespace folby {

// One SQLite connection, used by one thread at a time. Statements prepared through
// `cached()` are kept and reused; the cache is trimmed between transactions.
class SqlConnection
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Opens (ReadWrite: or creates) the database at `path`. Throws DatabaseError, also
    // when a ReadWrite connection could only be opened read-only (the file or its
    // folder is write-protected).
    SqlConnection(const QString &path, Mode mode);
    ~SqlConnection();

    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    Mode mode() const { return m_mode; }
    sqlite3 *handle() const { return m_db; }

    // Runs every statement of a script in order (each must return no rows that matter).
    void execute(const QString &script);
    // The cached prepared statement for `sql`, reset and with its bindings cleared.
    SqlStatement &cached(const QString &sql);
    // The first column of the first row of a query, as text (empty when none).
    QString queryText(const QString &sql);

    qint64 lastInsertRowId() const;
    int changes() const;
    void setBusyTimeout(int milliseconds);

    // Transaction control. `begin` takes "DEFERRED" or "IMMEDIATE".
    void begin(bool immediate);
    void commit();
    void rollback(); // never throws
    bool inTransaction() const;

    // Resets every statement left on a row and trims the statement cache. Called when
    // a transaction ends, so no statement keeps an old snapshot open.
    void releaseStatements();

private:
    struct Entry
    {
        std::shared_ptr<SqlStatement> statement;
        quint64 lastUse = 0;
    };

    sqlite3 *m_db = nullptr;
    Mode m_mode;
    QHash<QString, Entry> m_cache;
    quint64 m_useCounter = 0;
};

} // namespace folby
