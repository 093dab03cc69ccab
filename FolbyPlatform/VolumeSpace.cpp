/*
 * Turns one statvfs() call into free and total byte counts, or nothing when the call fails or
 * reports no blocks.
 */
#include "FolbyPlatform/VolumeSpace.h"

#include "FolbyCore/Logging.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace folby {

std::optional<VolumeSpace> VolumeSpace::of(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs fs
    {
    };
    int rc = 0;
    do {
        // A signal may interrupt the call, so EINTR repeats it; errno means something only after a
        // failure.
        rc = ::statvfs(QFile::encodeName(path).constData(), &fs);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        qCWarning(lcPlatform) << "volume space: statvfs failed for" << path << ":"
                              << std::strerror(errno);
        return std::nullopt;
    }
    if (fs.f_blocks == 0) {
        // Pseudo file systems (proc, sysfs) report no blocks: there is no disk to show.
        qCWarning(lcPlatform) << "volume space: the file system of" << path << "reports no size";
        return std::nullopt;
    }
    // Block counts are in f_frsize units, with f_bsize standing in when that is 0: 1000 blocks of
    // 4096 give 4,096,000 bytes.
    const auto unit = static_cast<qint64>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    VolumeSpace space;
    space.available = static_cast<qint64>(fs.f_bavail) * unit;
    space.total = static_cast<qint64>(fs.f_blocks) * unit;
    return space;
}

} // namespace folby
