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
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

} // namespace

LoopVolume::LoopVolume(int megabytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("a loop-mounted volume needs root");
        return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), {QStringLiteral("/usr/sbin"),
                                                                                       QStringLiteral("/sbin")});
    if (mkfs.isEmpty()) {
        m_reason = QStringLiteral("mkfs.ext4 (e2fsprogs) is not installed");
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
    if (!run(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), m_image}, &m_reason))
        return;
    mount();
}

LoopVolume::~LoopVolume()
{
    unmount();
}

bool LoopVolume::mount()
{
    if (m_mounted)
        return true;
    m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint},
                    &m_reason);
    return m_mounted;
}

bool LoopVolume::unmount()
{
    if (!m_mounted)
        return true;
    QString error;
    if (!run(QStringLiteral("umount"), {m_mountPoint}, &error))
        return false;
    m_mounted = false;
    return true;
}

} // namespace folby::test
