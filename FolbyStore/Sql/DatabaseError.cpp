/*
 * Turns an SQLite failure into one readable message, built by `format` before the base Error is
 * constructed, and keeps the primary code so that callers can tell an interruption from other
 * failures.
 */
#include "FolbyStore/Sql/DatabaseError.h"

#include <sqlite3.h>

namespace folby {

namespace {

bool isTrimmed(QChar c) { return c.isSpace() || c == QLatin1Char(';'); }

// Narrows both ends inwards, so ";\n SELECT 1;\n" gives "SELECT 1"; text of only spaces and
// semicolons gives an empty string.
QString trimStatement(const QString &statement)
{
    qsizetype begin = 0;
    qsizetype end = statement.size();
    while (begin < end && isTrimmed(statement.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(statement.at(end - 1)))
        --end;
    return statement.mid(begin, end - begin);
}

} // namespace

// The mask drops the extended part of the code: 2067 (a unique constraint) is kept as 19,
// SQLITE_CONSTRAINT.
DatabaseError::DatabaseError(int resultCode, const QString &sqliteMessage, const QString &statement)
    : Error(format(resultCode, sqliteMessage, statement))
    , m_code(resultCode & 0xff)
{ }

QString DatabaseError::format(
    int resultCode, const QString &sqliteMessage, const QString &statement)
{
    QString text = QStringLiteral("SQLite error %1").arg(resultCode & 0xff);
    if (!sqliteMessage.isEmpty())
        text += QStringLiteral(": ") + sqliteMessage;
    // Null means no statement was given; an empty but non-null one still gets the clause.
    if (!statement.isNull()) {
        // The first line names the statement; a long one's body would flood the log.
        const QString trimmed = trimStatement(statement);
        const qsizetype lineEnd = trimmed.indexOf(QLatin1Char('\n'));
        QString shown = lineEnd < 0 ? trimmed : trimmed.left(lineEnd).trimmed();
        if (lineEnd >= 0)
            shown += QStringLiteral(" …");
        text += QStringLiteral(" - while executing `") + shown + QLatin1Char('`');
    }
    return text;
}

bool DatabaseError::isInterrupted() const noexcept { return m_code == SQLITE_INTERRUPT; }

} // namespace folby
