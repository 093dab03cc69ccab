/*
 * Streams one root's stored rows out of the index over a private read-only connection tuned for
 * low memory use. Each read attaches the connection for interruption, takes a cached statement,
 * binds it and steps through the rows, handing them to a container or a callback. A guard resets
 * the statement on the way out, so that the next read starts afresh and sees newer commits.
 */
#include "FolbyStore/FingerprintReader.h"

#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlInterruption.h"

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// Resets the statement when the read ends, however it ends: an unfinished statement
// would keep its snapshot of the file open.
struct Finished
{
    SqlStatement &statement;
    // Declared after the Attachment in each read, so it runs first: the statement is reset while
    // the connection is still attached.
    ~Finished() { statement.reset(); }
};

// Pages read through the connection's own cache of about 4 MiB.
constexpr int kCacheKiB = 4096;

} // namespace

FingerprintReader::FingerprintReader(const FolbyDatabase &db, qint64 rootID)
    : m_rootID(rootID)
    , m_connection(std::make_unique<SqlConnection>(db.path(), SqlConnection::Mode::ReadOnly))
{
    m_connection->setBusyTimeout(10000);
    m_connection->execute(u"PRAGMA mmap_size = 0"_s);
    // The minus sign makes SQLite read the number as KiB; a plain 4096 would mean pages, 64 MiB at
    // 16 KiB a page.
    m_connection->execute(u"PRAGMA cache_size = -"_s + QString::number(kCacheKiB));
    m_connection->execute(u"PRAGMA temp_store = FILE"_s);
}

// Defined here, where SqlConnection is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
FingerprintReader::~FingerprintReader() = default;

qint64 FingerprintReader::rowCount()
{
    const SqlInterruption::Attachment interruptible(*m_connection);
    SqlStatement &statement
        = m_connection->cached(u"SELECT count(*) FROM files WHERE root_id = ?"_s);
    const Finished finished { statement };
    statement.bindInt64(1, m_rootID);
    return statement.firstInt64().value_or(0);
}

void FingerprintReader::folder(const QString &folder, QHash<QString, FileFingerprint> &into)
{
    const SqlInterruption::Attachment interruptible(*m_connection);
    // Emptied before the query, so a read that throws leaves at most some of this folder's rows
    // and none of the previous folder's.
    into.clear();
    // "+root_id" keeps the planner on the folder's index whatever its statistics say.
    SqlStatement &statement = m_connection->cached(u"SELECT "_s + databasesql::fingerprintColumns()
        + u"\nFROM files WHERE dir_path = ? AND +root_id = ?"_s);
    const Finished finished { statement };
    statement.bindText(1, folder);
    statement.bindInt64(2, m_rootID);
    while (statement.step())
        into.insert(statement.text(1), databasesql::fingerprintOf(statement));
}

void FingerprintReader::idsIn(const QString &folder, QList<qint64> &into)
{
    const SqlInterruption::Attachment interruptible(*m_connection);
    SqlStatement &statement
        = m_connection->cached(u"SELECT id FROM files WHERE dir_path = ? AND +root_id = ?"_s);
    const Finished finished { statement };
    statement.bindText(1, folder);
    statement.bindInt64(2, m_rootID);
    // Unlike folder(), this keeps what the list already held, so ids of several folders can be
    // gathered in one list.
    while (statement.step())
        into.push_back(statement.int64(0));
}

void FingerprintReader::eachFolderBelow(
    const QString &folder, const std::function<void(const QString &)> &visit)
{
    const SqlInterruption::Attachment interruptible(*m_connection);
    // For "/a/b" the range runs from "/a/b/" up to "/a/b0": "/a/b/c" falls inside, while "/a/b"
    // itself and "/a/bc" stay out.
    const auto [low, high] = databasesql::subtreeRange(folder);
    SqlStatement &statement = m_connection->cached(
        u"SELECT DISTINCT dir_path FROM files WHERE dir_path >= ? AND dir_path < ?\n"
        "ORDER BY dir_path"_s);
    const Finished finished { statement };
    statement.bindText(1, low);
    statement.bindText(2, high);
    // The callback runs while the statement is open, so a slow one keeps the read's snapshot alive
    // longer; if it throws, the statement is still reset.
    while (statement.step())
        visit(statement.text(0));
}

void FingerprintReader::eachRow(const std::function<void(qint64 id, const QString &folder)> &visit)
{
    const SqlInterruption::Attachment interruptible(*m_connection);
    SqlStatement &statement
        = m_connection->cached(u"SELECT id, dir_path FROM files WHERE root_id = ?"_s);
    const Finished finished { statement };
    statement.bindInt64(1, m_rootID);
    // Rows are passed on one by one, without being collected first, and in no promised order, as
    // the query has no ORDER BY.
    while (statement.step())
        visit(statement.int64(0), statement.text(1));
}

} // namespace folby
