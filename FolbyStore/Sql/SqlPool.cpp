#include "FolbyStore/Sql/SqlPool.h"

#include "FolbyCore/Error.h"

namespace folby {

SqlPool::SqlPool(const QString &path, Configuration configuration)
    : m_path(path)
    , m_configuration(std::move(configuration))
{
    m_writer = openConnection(SqlConnection::Mode::ReadWrite);
    const QString mode = m_writer->queryText(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("could not activate WAL Mode at path: ") + path);
    m_writer->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    m_writer->releaseStatements();
}

SqlPool::~SqlPool()
{
    // Readers first: the writer's close then checkpoints and removes the log.
    m_idleReaders.clear();
    m_readers.clear();
    m_writer.reset();
}

std::unique_ptr<SqlConnection> SqlPool::openConnection(SqlConnection::Mode mode)
{
    auto connection = std::make_unique<SqlConnection>(m_path, mode);
    if (mode == SqlConnection::Mode::ReadOnly)
        connection->setBusyTimeout(m_configuration.readerBusyTimeoutMs);
    // The writer never waits: a busy file fails at once.
    if (m_configuration.foreignKeys)
        connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (m_configuration.prepareConnection)
        m_configuration.prepareConnection(*connection);
    return connection;
}

SqlConnection *SqlPool::acquireReader()
{
    std::unique_lock lock(m_readersMutex);
    for (;;) {
        if (!m_idleReaders.empty()) {
            SqlConnection *reader = m_idleReaders.back();
            m_idleReaders.pop_back();
            return reader;
        }
        const int limit = std::max(1, m_configuration.maximumReaders);
        if (int(m_readers.size()) + m_openingReaders < limit) {
            // Open without holding the lock; the slot is reserved by the counter.
            ++m_openingReaders;
            lock.unlock();
            std::unique_ptr<SqlConnection> reader;
            try {
                reader = openConnection(SqlConnection::Mode::ReadOnly);
            } catch (...) {
                lock.lock();
                --m_openingReaders;
                lock.unlock();
                m_readerFreed.notify_one();
                throw;
            }
            lock.lock();
            --m_openingReaders;
            m_readers.push_back(std::move(reader));
            return m_readers.back().get();
        }
        m_readerFreed.wait(lock);
    }
}

void SqlPool::releaseReader(SqlConnection *reader)
{
    {
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(reader);
    }
    m_readerFreed.notify_one();
}

SqlPool::ReaderLease::ReaderLease(SqlPool &pool)
    : pool(pool)
    , connection(pool.acquireReader())
{
}

SqlPool::ReaderLease::~ReaderLease()
{
    pool.releaseReader(connection);
}

} // namespace folby
