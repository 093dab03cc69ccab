#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/Error.h"
#include "FolbyStore/DatabaseSql.h"
#include "FolbyStore/IndexSchema.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlMigrator.h"

#include "FolbyCore/Logging.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNewFilePageSize = 16 * 1024;

// Creates the database file readable and writable by its owner only when it is
// missing. SQLite gives its log and shared-memory files the database file's mode.
void createPrivateFile(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u':'))
        return;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // Any other failure (a missing folder, no permission) is left to SQLite to report.
}

} // namespace

// Opening -------------------------------------------------------------------------------

FolbyDatabase::FolbyDatabase(const QString &path)
{
    createPrivateFile(path);

    SqlPool::Configuration configuration;
    configuration.maximumReaders = 5;
    configuration.foreignKeys = true;
    configuration.readerBusyTimeoutMs = 10000;
    // Larger pages than SQLite's 4 KiB: a million-row table is read a quarter as many
    // times by each index build and each scan, and the trees are a level shallower.
    configuration.newFilePageSize = kNewFilePageSize;
    configuration.prepareConnection = [](SqlConnection &connection) {
        connection.execute(u"PRAGMA synchronous = NORMAL"_s);
        connection.execute(u"PRAGMA temp_store = MEMORY"_s);
    };
    configuration.readerMapBytes = readerMapBytes;
    configuration.readerCacheBytes = readerCacheBytes;
    configuration.readerKeptCacheBytes = readerKeptCacheBytes;
    configuration.logLimitBytes = logLimitBytes;
    m_pool = std::make_unique<SqlPool>(path, std::move(configuration));
    m_names = std::make_unique<SharedNameCatalog>();

    SqlMigrator migrator;
    IndexSchema::registerMigrations(migrator);
    // Opening is the one use allowed on the GUI thread: the application opens its
    // library before it shows a window.
    SqlPool::AllowGuiThread opening;
    m_pool->withWriter([](SqlConnection &writer) { databasesql::useWriterTempStore(writer); });
    // A bulk load cut short (a crash, a power cut) is finished first, so the indexes
    // are back before a migration or anything else reads or changes them.
    finishInterruptedBulkLoad();
    m_pool->withWriter([&](SqlConnection &writer) {
        try {
            migrator.migrate(writer);
        } catch (...) {
            writer.releaseStatements();
            throw;
        }
        writer.releaseStatements();
    });
}

FolbyDatabase::~FolbyDatabase()
{
    m_stopping = true;
    std::lock_guard lock(m_namesLoaderLock);
    if (m_namesLoader.joinable())
        m_namesLoader.join();
}

bool FolbyDatabase::withNameCatalog(
    const std::function<void(const NameCatalog &, SqlConnection &)> &use) const
{
    const bool used = m_pool->read([&](SqlConnection &db) {
        return m_names->use(db, [&](const NameCatalog &catalog) { use(catalog, db); });
    });
    if (!used)
        loadNameCatalogLater();
    return used;
}

bool FolbyDatabase::loadNameCatalog() const
{
    if (m_names->isLoaded())
        return true;
    QElapsedTimer timer;
    timer.start();
    // In pieces, each its own read: no reader holds the log back while every row is read.
    int pieces = 0;
    const bool loaded = m_names->load(
        [&](const std::function<void(SqlConnection &)> &piece) {
            if (pieces++ > 0)
                betweenPieces();
            m_pool->read([&](SqlConnection &db) { piece(db); });
        },
        m_pieces.rows, &m_stopping);
    if (loaded)
        qCDebug(lcStore) << "Names in memory read in" << timer.elapsed() << "ms";
    return loaded;
}

void FolbyDatabase::setReadPieces(ReadPieces pieces) { m_pieces = std::move(pieces); }

void FolbyDatabase::betweenPieces() const
{
    if (m_pieces.between)
        m_pieces.between();
}

qint64 FolbyDatabase::nameCatalogBytes() const { return m_names->bytes(); }

bool FolbyDatabase::hasNameCatalog() const { return m_names->isLoaded(); }

void FolbyDatabase::loadNameCatalogLater() const
{
    std::lock_guard lock(m_namesLoaderLock);
    if (m_stopping)
        return;
    // One attempt every few seconds at most: none succeeds while a bulk load is under way.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_namesTriedAt < 3000)
        return;
    m_namesTriedAt = now;
    if (m_namesLoader.joinable())
        m_namesLoader.join();
    m_namesLoader = std::thread([this] {
        try {
            loadNameCatalog();
        } catch (const std::exception &error) {
            qCWarning(lcStore) << "Couldn't read the names into memory:" << error.what();
        }
    });
}

const QString &FolbyDatabase::path() const { return m_pool->path(); }

SqlPool &FolbyDatabase::writer() const { return *m_pool; }

int FolbyDatabase::releaseIdleMemory(std::chrono::milliseconds idleFor)
{
    return m_pool->releaseIdleMemory(idleFor);
}

void FolbyDatabase::stopCheckpoints() { m_pool->stopCheckpoints(); }

} // namespace folby
