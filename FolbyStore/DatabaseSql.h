#pragma once

// Helpers shared by the files of FolbyDatabase; not part of the store's interface.

#include "FolbyCore/FileItem.h"
#include "FolbyStore/FileFingerprint.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

namespace folby::databasesql {

using namespace Qt::StringLiterals;

// Lists of ids or paths are cut into statements of at most this many bound values.
inline constexpr qsizetype kChunk = 500;

// The writer's temporary store. A statement that changes rows inside a longer
// transaction keeps the pages it changes in a journal of its own until it ends: in
// memory, that journal of 500 files deleted (a page of the table and of each index per
// file) took 60 MiB. On file, SQLite keeps its first 64 KiB in memory and writes the
// rest to a file without a name.
inline void useWriterTempStore(SqlConnection &writer)
{
    writer.execute(u"PRAGMA temp_store = FILE"_s);
}

// The text range [low, high) holding exactly the paths below a folder: the prefix
// ends with "/" and the upper bound replaces that "/" with "0", the next character.
// It uses the index on path, and names starting with any character (an emoji
// included) fall inside.
inline std::pair<QString, QString> subtreeRange(const QString &folder)
{
    QString prefix = folder;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    QString upper = prefix;
    upper[upper.size() - 1] = u'0';
    return { prefix, upper };
}

// The columns every fingerprint read selects, in this order: id, path, size, and the
// modification and last-opened times in seconds.
inline QString fingerprintColumns()
{
    return u"id, path, size, CAST(strftime('%s', modified_at) AS REAL),\n"
           "       CAST(strftime('%s', last_opened_at) AS REAL), inode"_s;
}

// Reads the current row of a statement that selects fingerprintColumns(); the path is
// column 1.
inline FileFingerprint fingerprintOf(SqlStatement &statement)
{
    FileFingerprint fingerprint;
    fingerprint.id = statement.int64(0);
    fingerprint.size = statement.int64(2);
    fingerprint.modifiedAt = statement.isNull(3) ? 0.0 : statement.real(3);
    fingerprint.lastOpenedAt = statement.isNull(4) ? 0.0 : statement.real(4);
    fingerprint.inode = statement.isNull(5) ? 0 : statement.int64(5);
    return fingerprint;
}

inline QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            text += u',';
        text += u'?';
    }
    return text;
}

template <typename T>
void deleteInChunks(SqlConnection &db, const QString &column, const QList<T> &values)
{
    for (qsizetype start = 0; start < values.size(); start += kChunk) {
        const qsizetype n = std::min(kChunk, values.size() - start);
        SqlStatement &statement = db.cached(
            u"DELETE FROM files WHERE "_s + column + u" IN ("_s + placeholders(n) + u')');
        for (qsizetype i = 0; i < n; ++i)
            statement.bind(int(i + 1), SqlValue(values.at(start + i)));
        statement.run();
    }
}

inline QList<FileItem> readFiles(SqlStatement &statement)
{
    QList<FileItem> result;
    while (statement.step())
        result.append(FileItem::decode(statement));
    return result;
}

// The first and the last change of the files' change log (0 when empty), each read on its
// own: asked together, SQLite walks the whole log for them.
inline QString changeLogBoundsSql()
{
    return u"SELECT COALESCE((SELECT MIN(seq) FROM files_changes), 0), "
           "COALESCE((SELECT MAX(seq) FROM files_changes), 0)"_s;
}

inline qint64 countOf(SqlConnection &db, const QString &sql)
{
    return db.cached(sql).firstInt64().value_or(0);
}

inline void bindOptionalText(
    SqlStatement &statement, int index, const std::optional<QString> &value)
{
    if (value)
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

} // namespace folby::databasesql
