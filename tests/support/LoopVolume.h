#pragma once

#include "tests/support/FuseMount.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace folby::test {

// A small file system in an image file, mounted for one test: a second volume that
// can be unmounted and mounted again. As root the kernel mounts ext4 from a loop
// device; as anyone else every kind that can be is mounted through FUSE straight from
// the image (fuse2fs, fusefat). When it cannot be had, isMounted() is false and
// skipReason() says why.
class LoopVolume
{
public:
    enum class Kind {
        Ext4,
        Ext4WholeSeconds, // ext4 with small inodes: times in whole seconds, no birth time
        ExFat, // exFAT through FUSE (exfat-fuse): no modes, coarse times
        Fat, // FAT through FUSE (fusefat): no modes, 2-second times
    };

    explicit LoopVolume(int megabytes = 16);
    explicit LoopVolume(Kind kind, int megabytes = 16);
    ~LoopVolume();

    LoopVolume(const LoopVolume &) = delete;
    LoopVolume &operator=(const LoopVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    // The mount point: the top folder of the volume while it is mounted.
    QString root() const { return m_mountPoint; }
    QString path(const QString &relative) const
    {
        return m_mountPoint + QLatin1Char('/') + relative;
    }

    bool unmount();
    bool mount();
    // Unmounts the volume and mounts it again under another device number than it
    // had, as a disk does that comes back on the next loop device or in a new FUSE
    // session.
    bool mountAgainElsewhere();

private:
    bool viaFuse() const { return m_kind == Kind::ExFat || m_kind == Kind::Fat || !m_asRoot; }
    bool attachLoop();
    void detachLoop();
    // Holds loop devices until the next free one is not `device`.
    bool holdLoopsUntilFreeIsNot(dev_t device);

    Kind m_kind = Kind::Ext4;
    bool m_asRoot = false;
    QString m_loopDevice; // the block device the image is attached to (exFAT)
    QTemporaryDir m_dir;
    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
    FuseMount m_fuse;
    QStringList m_spareLoops; // loop devices held so the volume comes back on another
    std::vector<std::unique_ptr<LoopVolume>> m_spareVolumes; // device numbers held
};

} // namespace folby::test
