#include "FolbyStore/FolbyDatabase.h"

#include "FolbyCore/Error.h"
#include "FolbyStore/IndexSchema.h"
#include "FolbyStore/Sql/SqlMigrator.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// The memory each reader may hold, stated so that the process's resident memory stays
// bounded whatever the size of the index: five readers and the writer at most.
//
// Readers map none of the file. A mapped page counts in the process's resident memory
// once per reader that touched it, and searches touch pages all over the file: with
// 1 GiB maps, a 1 GB index grew the file-backed part past the index itself. Read
// through the system's file cache instead (shared, never counted), each reader keeps
// at most kReaderCacheKiB of pages of its own.
constexpr qint64 kReaderMapBytes = 0;
constexpr qint64 kReaderCacheKiB = 16 * 1024;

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
        if (connection.mode() == SqlConnection::Mode::ReadOnly) {
            connection.execute(u"PRAGMA mmap_size = "_s + QString::number(kReaderMapBytes));
            connection.execute(u"PRAGMA cache_size = -"_s + QString::number(kReaderCacheKiB));
        }
    };
    m_pool = std::make_unique<SqlPool>(path, std::move(configuration));

    SqlMigrator migrator;
    IndexSchema::registerMigrations(migrator);
    // Opening is the one use allowed on the GUI thread: the application opens its
    // library before it shows a window.
    SqlPool::AllowGuiThread opening;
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

FolbyDatabase::~FolbyDatabase() = default;

const QString &FolbyDatabase::path() const
{
    return m_pool->path();
}

SqlPool &FolbyDatabase::writer() const
{
    return *m_pool;
}

} // namespace folby
