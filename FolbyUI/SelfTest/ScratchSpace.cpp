#include "FolbyUI/SelfTest/ScratchSpace.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyStore/LibraryLock.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace folby {

namespace {

QString absolute(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The path as it really is: its links resolved as far as it exists, the rest (not
// made yet) appended as written. Nothing when a link on the way leads nowhere, since
// what it would lead to once made can't be told.
std::optional<QString> resolved(const QString &path)
{
    QString head = absolute(path);
    QStringList rest;
    for (;;) {
        const QFileInfo info(head);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            rest.prepend(canonical);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        if (info.isSymLink())
            return std::nullopt;
        if (head == QLatin1String("/") || head.isEmpty())
            return absolute(path);
        rest.prepend(info.fileName());
        head = info.path();
    }
}

// The application's own data folder, as it is without FOLBY_DATA_DIR.
QString realDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return absolute(base + QLatin1Char('/') + DataDirectory::bundleID());
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || folder == QLatin1String("/")
        || path.startsWith(folder + QLatin1Char('/'));
}

// The files of a library in `folder`: its database and the database's journals.
bool holdsLibrary(const QString &folder)
{
    const QDir dir(folder);
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        if (QFileInfo(dir.filePath(QStringLiteral("Folby.sqlite") + QLatin1String(suffix))).exists()
            || QFileInfo(dir.filePath(QStringLiteral("Folby.sqlite") + QLatin1String(suffix)))
                   .isSymLink())
            return true;
    }
    return false;
}

} // namespace

ScratchSpace::~ScratchSpace() = default;

std::unique_ptr<ScratchSpace> ScratchSpace::prepare(QString *problem, Problem *kind)
{
    const auto refuse = [&](Problem what, const QString &text) {
        *problem = text;
        if (kind)
            *kind = what;
        return nullptr;
    };
    std::unique_ptr<ScratchSpace> space(new ScratchSpace);
    const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
    const QString home = qEnvironmentVariable("FOLBY_HOME");
    if (data.isEmpty() || home.isEmpty()) {
        space->m_temporary = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/folby-scratch-XXXXXX"));
        if (!space->m_temporary->isValid())
            return refuse(Problem::folders,
                QStringLiteral("Cannot create a scratch folder: %1")
                    .arg(space->m_temporary->errorString()));
        space->m_data = space->m_temporary->filePath(QStringLiteral("Data"));
        space->m_home = space->m_temporary->filePath(QStringLiteral("Home"));
    } else {
        // Judged as the folders really are: a link to the real library or home is the
        // real library or home.
        const auto realData = resolved(data);
        const auto realHome = resolved(home);
        const auto userHome = resolved(QDir::homePath());
        const auto userData = resolved(realDataFolder());
        if (!realData || !realHome || !userHome || !userData || isInside(*realData, *userData)
            || *realHome == *userHome || isInside(*userHome, *realHome)
            || isInside(*realData, *realHome))
            return refuse(Problem::folders,
                QStringLiteral("FOLBY_DATA_DIR and FOLBY_HOME must name scratch folders"));
        space->m_data = *realData;
        space->m_home = *realHome;
    }
    if (!QDir().mkpath(space->m_data))
        return refuse(Problem::folders, QStringLiteral("Cannot create %1").arg(space->m_data));
    // The lock first: what another process works on is neither read nor changed here.
    try {
        space->m_lock = LibraryLock::acquire(space->m_data + QStringLiteral("/Folby.sqlite"));
    } catch (const Error &e) {
        qCInfo(lcUi) << "scratch space: the library in" << space->m_data
                     << "can't be locked:" << e.message();
        return refuse(Problem::library, e.message());
    }
    // The tools start their library afresh: only one they made themselves may go.
    const QString marker = space->m_data + QLatin1Char('/') + libraryMarkerName;
    if (!QFileInfo(marker).isFile() || QFileInfo(marker).isSymLink()) {
        if (holdsLibrary(space->m_data))
            return refuse(Problem::folders,
                QStringLiteral("FOLBY_DATA_DIR holds a library the tools didn't make; name an "
                               "empty folder: %1")
                    .arg(space->m_data));
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || file.write("Folby scratch library\n") < 0) {
            return refuse(Problem::folders,
                QStringLiteral("Cannot mark %1 as a scratch library: %2")
                    .arg(space->m_data, file.errorString()));
        }
    }
    if (!space->isTemporary() && !SelfTestFixture::isWritable(space->m_home))
        return refuse(Problem::folders,
            QStringLiteral("FOLBY_HOME must name an empty folder or a fixture folder: %1")
                .arg(space->m_home));
    if (!QDir().mkpath(space->m_home))
        return refuse(Problem::folders, QStringLiteral("Cannot create %1").arg(space->m_home));
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(space->m_data));
    qputenv("FOLBY_HOME", QFile::encodeName(space->m_home));
    qputenv("FOLBY_FAKE_TRASH", "1");
    qunsetenv("FOLBY_ROOTS");
    // Resolved once the folders exist, as DataDirectory reports them.
    space->m_home = DataDirectory::home();
    return space;
}

} // namespace folby
