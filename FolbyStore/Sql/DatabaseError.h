#pragma once

#include "FolbyCore/Error.h"

#include <QString>

namespace folby {

// A failure reported by SQLite. The message reads
// "SQLite error <code>: <message> - while executing `<statement>`", where the code is
// SQLite's primary result code, the statement is its first line (followed by " …" when
// more lines follow) and bound values never appear.
class DatabaseError : public Error
{
public:
    DatabaseError(int resultCode, const QString &sqliteMessage, const QString &statement = {});

    // The primary result code (the low byte of SQLite's extended code).
    int code() const noexcept { return m_code; }
    // True when the statement was stopped by an interruption (SqlInterruption).
    bool isInterrupted() const noexcept;

    // The message text for a code, a message and the statement being run.
    static QString format(int resultCode, const QString &sqliteMessage, const QString &statement);

private:
    int m_code;
};

} // namespace folby
