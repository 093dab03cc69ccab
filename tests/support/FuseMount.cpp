#include "tests/support/FuseMount.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace folby::test {

namespace {

constexpr int aMinute = 60000;

QString fusermount()
{
    for (const QString &name : { QStringLiteral("fusermount"), QStringLiteral("fusermount3") }) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Unmounts `mountPoint`; `lazy` detaches it even while it is busy.
bool unmountAt(const QString &mountPoint, bool lazy, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
        process.start(QStringLiteral("umount"),
            lazy ? QStringList { QStringLiteral("-l"), mountPoint } : QStringList { mountPoint });
    else
        process.start(fusermount(),
            lazy ? QStringList { QStringLiteral("-u"), QStringLiteral("-z"), mountPoint }
                 : QStringList { QStringLiteral("-u"), mountPoint });
    if (process.waitForFinished(aMinute) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    *error = process.program() + QStringLiteral(": ")
        + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

} // namespace

bool isMountPoint(const QString &path)
{
    struct stat here, parent;
    return ::stat(QFile::encodeName(path).constData(), &here) == 0
        && ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &parent) == 0
        && here.st_dev != parent.st_dev;
}

QString FuseMount::unavailable()
{
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("FUSE is not available (no /dev/fuse)");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("FUSE is not open to this user (/dev/fuse: %1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::geteuid() != 0 && fusermount().isEmpty())
        return QStringLiteral("fusermount (fuse) is not installed");
    return {};
}

FuseMount::~FuseMount()
{
    QString error;
    if (m_driver && !unmount(&error) && unmountAt(m_mountPoint, true, &error))
        stopDriver(&error);
}

bool FuseMount::mount(
    const QString &program, const QStringList &arguments, const QString &mountPoint, QString *error)
{
    if (m_driver)
        return true;
    *error = unavailable();
    if (!error->isEmpty())
        return false;
    m_mountPoint = mountPoint;
    m_log = std::make_unique<QTemporaryFile>();
    if (!m_log->open()) {
        *error = QStringLiteral("no file for the output of ") + program;
        return false;
    }
    // Opened before the driver starts, the mount table reports every change after.
    const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (table < 0) {
        *error = QStringLiteral("/proc/self/mountinfo: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_driver = std::make_unique<QProcess>();
    m_driver->setProcessChannelMode(QProcess::MergedChannels);
    m_driver->setStandardOutputFile(m_log->fileName());
    // The driver ends (and unmounts) when the thread that started it does.
    m_driver->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_driver->start(program, arguments);
    if (!m_driver->waitForStarted(aMinute)) {
        *error = program + QStringLiteral(": ") + m_driver->errorString();
        m_driver.reset();
        ::close(table);
        return false;
    }
    // Watched through a descriptor that is ready once the driver has ended.
    const int driver = int(::syscall(SYS_pidfd_open, m_driver->processId(), 0));
    const int watchError = errno;
    bool mounted = false;
    for (;;) {
        if (isMountPoint(mountPoint)) {
            mounted = true;
            break;
        }
        if (driver < 0 && watchError != ESRCH) {
            *error = QStringLiteral("pidfd_open: ")
                + QString::fromLocal8Bit(std::strerror(watchError));
            break;
        }
        struct pollfd fds[2] = { { table, POLLPRI, 0 }, { driver, POLLIN, 0 } };
        const int ready = driver < 0 ? 1 : ::poll(fds, 2, aMinute);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = program + QStringLiteral(" did not mount ") + mountPoint;
            break;
        }
        if (driver < 0 || (fds[1].revents & POLLIN)) {
            // The driver ended without mounting.
            mounted = isMountPoint(mountPoint);
            if (!mounted) {
                m_driver->waitForFinished(aMinute);
                *error = program + QStringLiteral(": ") + driverOutput();
            }
            break;
        }
    }
    if (driver >= 0)
        ::close(driver);
    ::close(table);
    if (!mounted) {
        m_driver.reset(); // ends the driver if it is still there
        return false;
    }
    return true;
}

bool FuseMount::unmount(QString *error)
{
    if (!m_driver)
        return true;
    // A volume is busy for a moment whenever another process stats it (tests running
    // beside this one stat every mount point). Detached then, it goes as soon as that
    // process lets go; the driver writes out what it holds and ends, which is waited for.
    if (!unmountAt(m_mountPoint, false, error)
        && (!isMountPoint(m_mountPoint) || !unmountAt(m_mountPoint, true, error)))
        return false;
    return stopDriver(error);
}

bool FuseMount::stopDriver(QString *error)
{
    // The driver writes out what it holds once the mount is gone, then ends.
    const bool ended
        = m_driver->state() == QProcess::NotRunning || m_driver->waitForFinished(aMinute);
    if (!ended)
        *error = m_driver->program() + QStringLiteral(" did not end: ") + driverOutput();
    m_driver.reset();
    return ended;
}

QString FuseMount::driverOutput()
{
    QFile log(m_log->fileName());
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed()
                                         : QString();
}

} // namespace folby::test
