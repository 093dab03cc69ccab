#include "tests/support/LoopVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace folby::test {

namespace {

bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error
            = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

} // namespace

LoopVolume::LoopVolume(int megabytes)
    : LoopVolume(Kind::Ext4, megabytes)
{ }

LoopVolume::LoopVolume(Kind kind, int megabytes)
    : m_kind(kind)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("a loop-mounted volume needs root");
        return;
    }
    const QStringList sbin { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("/usr/bin") };
    QString mkfs;
    QStringList options;
    switch (kind) {
    case Kind::Ext4:
    case Kind::Ext4WholeSeconds:
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), sbin);
        options = { QStringLiteral("-q"), QStringLiteral("-F") };
        if (kind == Kind::Ext4WholeSeconds)
            options << QStringLiteral("-I") << QStringLiteral("128");
        break;
    case Kind::ExFat:
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), sbin);
        if (QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), sbin).isEmpty()) {
            m_reason = QStringLiteral("mount.exfat-fuse (exfat-fuse) is not installed");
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
    if (!QFile::exists(QStringLiteral("/dev/fuse")) && (kind == Kind::ExFat || kind == Kind::Fat)) {
        m_reason = QStringLiteral("FUSE is not available (no /dev/fuse)");
        return;
    }
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    m_image = m_dir.path() + QStringLiteral("/volume.img");
    m_mountPoint = m_dir.path() + QStringLiteral("/volume");
    QDir().mkpath(m_mountPoint);
    QFile image(m_image);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20)) {
        m_reason = QStringLiteral("the image file could not be made");
        return;
    }
    image.close();
    if (!run(mkfs, options << m_image, &m_reason))
        return;
    mount();
}

LoopVolume::~LoopVolume()
{
    unmount();
    if (!m_loopDevice.isEmpty()) {
        QString error;
        run(QStringLiteral("losetup"), { QStringLiteral("-d"), m_loopDevice }, &error);
    }
}

bool LoopVolume::mount()
{
    if (m_mounted)
        return true;
    switch (m_kind) {
    case Kind::Ext4:
    case Kind::Ext4WholeSeconds:
        m_mounted = run(QStringLiteral("mount"),
            { QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint }, &m_reason);
        break;
    case Kind::ExFat:
        // The FUSE driver wants a block device.
        if (m_loopDevice.isEmpty()) {
            QProcess losetup;
            losetup.start(QStringLiteral("losetup"),
                { QStringLiteral("-f"), QStringLiteral("--show"), m_image });
            if (!losetup.waitForFinished(60000) || losetup.exitCode() != 0) {
                m_reason = QStringLiteral("losetup: ")
                    + QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed();
                return false;
            }
            m_loopDevice = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        }
        m_mounted
            = run(QStringLiteral("mount.exfat-fuse"), { m_loopDevice, m_mountPoint }, &m_reason);
        break;
    case Kind::Fat:
        m_mounted = run(QStringLiteral("fusefat"),
            { QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint }, &m_reason);
        break;
    }
    return m_mounted;
}

bool LoopVolume::unmount()
{
    if (!m_mounted)
        return true;
    QString error;
    if (!run(QStringLiteral("umount"), { m_mountPoint }, &error))
        return false;
    m_mounted = false;
    return true;
}

} // namespace folby::test
