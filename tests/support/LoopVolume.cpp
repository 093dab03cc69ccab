/*
 * Makes a small file system in an image file and mounts it, so that tests have a second volume.
 * The constructor picks the tools for the kind, formats the image and calls mount(); a step that
 * fails leaves its text in m_reason and the volume unmounted. Depending on kind and user, the
 * mount is the kernel's own through a loop device or a FUSE driver held by m_fuse.
 * mountAgainElsewhere() brings the same image back under another device number, keeping the old
 * number busy with spare loop devices or spare volumes that last as long as this object.
 */
#include "tests/support/LoopVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace folby::test {

namespace {

// Given a list of folders, findExecutable looks in these alone and not in PATH.
const QStringList sbin { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
    QStringLiteral("/usr/bin") };

// Runs a tool to its end, for at most 60 seconds. `error` is written only on failure and `output`
// only on success, so a caller can hand in m_reason directly.
bool run(
    const QString &program, const QStringList &arguments, QString *error, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ")
            + QString::fromLocal8Bit(
                process.readAllStandardError() + process.readAllStandardOutput())
                  .trimmed();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

// The device number of the file system that `path` lies on, or 0 when stat fails.
dev_t deviceOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

// A tool by its full path: an ordinary user's PATH may leave out the sbin folders.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name, sbin);
    // A tool that is not found keeps its bare name, which leaves the search to QProcess.
    return found.isEmpty() ? name : found;
}

bool makeImage(const QString &path, int megabytes)
{
    QFile image(path);
    // Megabytes to bytes: 4 becomes 4194304. Widened first, because from 2048 on the shift would
    // overflow an int.
    return image.open(QIODevice::WriteOnly) && image.resize(qint64(megabytes) << 20);
}

} // namespace

LoopVolume::LoopVolume(int megabytes)
    : LoopVolume(Kind::Ext4, megabytes)
{ }

LoopVolume::LoopVolume(Kind kind, int megabytes)
    : m_kind(kind)
    , m_asRoot(::geteuid() == 0)
{
    QString mkfs;
    QStringList options;
    // Picks the formatting tool and, where a FUSE driver will be needed, makes sure it is there
    // before any file is made.
    switch (kind) {
    case Kind::Ext4:
    case Kind::Ext4WholeSeconds:
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), sbin);
        options = { QStringLiteral("-q"), QStringLiteral("-F") };
        // Inodes of 128 bytes have no room for the parts of a second, so this volume keeps its
        // times in whole seconds.
        if (kind == Kind::Ext4WholeSeconds)
            options << QStringLiteral("-I") << QStringLiteral("128");
        if (!m_asRoot) {
            if (QStandardPaths::findExecutable(QStringLiteral("fuse2fs"), sbin).isEmpty()) {
                m_reason = QStringLiteral("fuse2fs is not installed (and a loop-mounted ext4 "
                                          "volume needs root)");
                return;
            }
            // The top folder is the user's, as a kernel-made one is root's; fuse2fs
            // writes no journal.
            options << QStringLiteral("-E") << QStringLiteral("root_owner") << QStringLiteral("-O")
                    << QStringLiteral("^has_journal");
        }
        break;
    case Kind::ExFat:
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), sbin);
        if (QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), sbin).isEmpty()) {
            m_reason = QStringLiteral("mount.exfat-fuse (exfat-fuse) is not installed");
            return;
        }
        if (!m_asRoot) {
            m_reason = QStringLiteral("exfat-fuse mounts only a block device (as fuseblk), and "
                                      "attaching the image to a loop device needs root");
            return;
        }
        break;
    case Kind::Fat:
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), sbin);
        if (QStandardPaths::findExecutable(QStringLiteral("fusefat"), sbin).isEmpty()) {
            m_reason = QStringLiteral("fusefat is not installed");
            return;
        }
        break;
    }
    if (mkfs.isEmpty()) {
        m_reason = QStringLiteral("the tool that makes this kind of file system is not installed");
        return;
    }
    if (viaFuse()) {
        // Empty when FUSE can be used, so going on from here means m_reason is empty too.
        m_reason = FuseMount::unavailable();
        if (!m_reason.isEmpty())
            return;
    }
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    m_image = m_dir.path() + QStringLiteral("/volume.img");
    m_mountPoint = m_dir.path() + QStringLiteral("/volume");
    QDir().mkpath(m_mountPoint);
    if (!makeImage(m_image, megabytes)) {
        m_reason = QStringLiteral("the image file could not be made");
        return;
    }
    // The image path goes last, after the options: as root, an Ext4 volume gets -q, -F and then
    // the path.
    if (!run(mkfs, options << m_image, &m_reason))
        return;
    mount();
}

LoopVolume::~LoopVolume()
{
    // Unmounted first, because a loop device is in use as long as its file system is mounted. The
    // spare loops are detached by hand, while the spare volumes clean up in their own destructors.
    unmount();
    detachLoop();
    QString error;
    for (const QString &device : std::as_const(m_spareLoops))
        run(tool(QStringLiteral("losetup")), { QStringLiteral("-d"), device }, &error);
}

bool LoopVolume::mount()
{
    if (m_mounted)
        return true;
    switch (m_kind) {
    case Kind::Ext4:
    case Kind::Ext4WholeSeconds:
        // With "-o loop" the mount command finds and attaches a loop device by itself and umount
        // lets it go, so m_loopDevice stays empty for this kind.
        if (m_asRoot)
            m_mounted = run(tool(QStringLiteral("mount")),
                { QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint }, &m_reason);
        else // the kernel checks permissions, as it does on a volume of its own
            m_mounted = m_fuse.mount(tool(QStringLiteral("fuse2fs")),
                { m_image, m_mountPoint, QStringLiteral("-f"), QStringLiteral("-o"),
                    QStringLiteral("default_permissions,") + FuseMount::removeAtOnce },
                m_mountPoint, &m_reason);
        break;
    case Kind::ExFat:
        // The FUSE driver wants a block device; -d keeps it in the foreground.
        if (!attachLoop())
            return false;
        m_mounted = m_fuse.mount(tool(QStringLiteral("mount.exfat-fuse")),
            { QStringLiteral("-d"), m_loopDevice, m_mountPoint }, m_mountPoint, &m_reason);
        break;
    case Kind::Fat:
        // Everything on it belongs to whoever mounted it.
        m_mounted = m_fuse.mount(tool(QStringLiteral("fusefat")),
            { QStringLiteral("-f"), QStringLiteral("-o"),
                QStringLiteral("rw+,uid=%1,gid=%2,").arg(::getuid()).arg(::getgid())
                    + FuseMount::removeAtOnce,
                m_image, m_mountPoint },
            m_mountPoint, &m_reason);
        break;
    }
    return m_mounted;
}

bool LoopVolume::unmount()
{
    if (!m_mounted)
        return true;
    // On failure m_mounted stays true, so the call can be made again.
    if (viaFuse() ? !m_fuse.unmount(&m_reason)
                  : !run(tool(QStringLiteral("umount")), { m_mountPoint }, &m_reason))
        return false;
    m_mounted = false;
    return true;
}

// Mounts the same image again so that its files show another device number than before. False
// leaves the reason in m_reason.
bool LoopVolume::mountAgainElsewhere()
{
    // Read while the volume is still mounted; afterwards the mount point is a plain folder with
    // its parent's device number.
    const dev_t device = deviceOf(m_mountPoint);
    if (!m_mounted) {
        m_reason = QStringLiteral("the volume is not mounted");
        return false;
    }
    if (!unmount())
        return false;
    // On a loop device the file system has that device's number, so another loop device is what
    // changes it. The other FUSE mounts get a number of their own from the kernel.
    const bool onLoop = !viaFuse() || m_kind == Kind::ExFat;
    // Tried again when something else let go of a device number meanwhile.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (onLoop) {
            // The old loop device is let go first and then, if it is the next free one, taken by a
            // spare, so that mount() has to get another.
            detachLoop();
            if (!holdLoopsUntilFreeIsNot(device))
                return false;
        }
        if (!mount())
            return false;
        if (deviceOf(m_mountPoint) != device)
            return true;
        // The old number came back, so the mount is undone before the next try.
        if (!unmount())
            return false;
        if (!onLoop) {
            // A FUSE session takes the lowest free device number: another one takes
            // the number the volume had.
            auto spare = std::make_unique<LoopVolume>(m_kind, 1);
            if (!spare->isMounted()) {
                m_reason = spare->skipReason();
                return false;
            }
            // Kept mounted so that the number stays taken: if the volume had 52 and the spare now
            // has it, the next mount gets a different one.
            m_spareVolumes.push_back(std::move(spare));
        }
    }
    // Every try that gets this far ended in unmount(), so the volume is not mounted now.
    m_reason = QStringLiteral("every new mount took the device number the volume had");
    return false;
}

bool LoopVolume::attachLoop()
{
    // A device that is still attached is used again, so a plain unmount() and mount() keeps the
    // device number.
    if (!m_loopDevice.isEmpty())
        return true;
    // "--show" prints the device losetup chose, for example /dev/loop3, and run() puts it into
    // m_loopDevice.
    return run(tool(QStringLiteral("losetup")),
        { QStringLiteral("-f"), QStringLiteral("--show"), m_image }, &m_reason, &m_loopDevice);
}

void LoopVolume::detachLoop()
{
    if (m_loopDevice.isEmpty())
        return;
    QString error;
    // Any error is dropped and the device forgotten, so the next attachLoop() asks for a new one.
    run(tool(QStringLiteral("losetup")), { QStringLiteral("-d"), m_loopDevice }, &error);
    m_loopDevice.clear();
}

// Takes up free loop devices until the next free one is not the device given. For minor number 3,
// `held` is /dev/loop3: if losetup offers that, a spare image is attached to it, and the next
// round is offered another and returns true.
bool LoopVolume::holdLoopsUntilFreeIsNot(dev_t device)
{
    const QString held = QStringLiteral("/dev/loop%1").arg(minor(device));
    for (int i = 0; i < 8; ++i) {
        QString free;
        if (!run(tool(QStringLiteral("losetup")), { QStringLiteral("-f") }, &m_reason, &free))
            return false;
        if (free != held)
            return true;
        // The list only grows, so its size gives each spare image a new name: spare0, then spare1.
        const QString image = m_dir.filePath(QStringLiteral("spare%1").arg(m_spareLoops.size()));
        QString attached;
        if (!makeImage(image, 1)
            || !run(tool(QStringLiteral("losetup")),
                { QStringLiteral("-f"), QStringLiteral("--show"), image }, &m_reason, &attached))
            return false;
        // Remembered so that the destructor can detach it.
        m_spareLoops.append(attached);
    }
    return false;
}

} // namespace folby::test
