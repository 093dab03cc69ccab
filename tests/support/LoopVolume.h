#pragma once

#include <QString>
#include <QTemporaryDir>

namespace folby::test {

// A small file system in an image file, loop-mounted for one test: a second volume
// that can be unmounted and mounted again. Needs root (and the kind's tools); when it
// cannot be had, isMounted() is false and skipReason() says why.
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

private:
    Kind m_kind = Kind::Ext4;
    QString m_loopDevice; // the block device the image is attached to (exFAT)
    QTemporaryDir m_dir;
    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace folby::test
