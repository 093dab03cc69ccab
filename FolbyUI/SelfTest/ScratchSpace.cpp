#include "FolbyUI/SelfTest/ScratchSpace.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace folby {

namespace {

QString absolute(const QString &path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

// The application's own data folder, as it is without FOLBY_DATA_DIR.
QString realDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return absolute(base + QLatin1Char('/') + DataDirectory::bundleID());
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

std::unique_ptr<ScratchSpace> ScratchSpace::prepare(QString *problem)
{
    std::unique_ptr<ScratchSpace> space(new ScratchSpace);
    const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
    const QString home = qEnvironmentVariable("FOLBY_HOME");
    if (data.isEmpty() || home.isEmpty()) {
        space->m_temporary = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/folby-scratch-XXXXXX"));
        if (!space->m_temporary->isValid()) {
            *problem = QStringLiteral("Cannot create a scratch folder: %1")
                           .arg(space->m_temporary->errorString());
            return nullptr;
        }
        space->m_data = space->m_temporary->filePath(QStringLiteral("Data"));
        space->m_home = space->m_temporary->filePath(QStringLiteral("Home"));
    } else {
        space->m_data = absolute(data);
        space->m_home = absolute(home);
        const QString realHome = absolute(QDir::homePath());
        if (isInside(space->m_data, realDataFolder()) || space->m_home == realHome
            || isInside(realHome, space->m_home) || isInside(space->m_data, space->m_home)) {
            *problem = QStringLiteral("FOLBY_DATA_DIR and FOLBY_HOME must name scratch folders");
            return nullptr;
        }
        if (!SelfTestFixture::isWritable(space->m_home)) {
            *problem = QStringLiteral("FOLBY_HOME must name an empty folder or a fixture folder: %1")
                           .arg(space->m_home);
            return nullptr;
        }
    }
    if (!QDir().mkpath(space->m_data) || !QDir().mkpath(space->m_home)) {
        *problem = QStringLiteral("Cannot create %1").arg(space->m_data);
        return nullptr;
    }
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(space->m_data));
    qputenv("FOLBY_HOME", QFile::encodeName(space->m_home));
    qputenv("FOLBY_FAKE_TRASH", "1");
    qunsetenv("FOLBY_ROOTS");
    // Resolved once the folders exist, as DataDirectory reports them.
    space->m_home = DataDirectory::home();
    return space;
}

} // namespace folby
