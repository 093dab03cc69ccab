#pragma once

#include <QString>
#include <QTemporaryDir>

namespace folby::test {

// A small ext4 file system in an image file, loop-mounted for one test: a second
// volume that can be unmounted and mounted again. Needs root (and mkfs.ext4); when
// it cannot be had, isMounted() is false and skipReason() says why.
class LoopVolume
{
public:
    explicit LoopVolume(int megabytes = 16);
    ~LoopVolume();

    LoopVolume(const LoopVolume &) = delete;
    LoopVolume &operator=(const LoopVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    // The mount point: the top folder of the volume while it is mounted.
    QString root() const { return m_mountPoint; }
    QString path(const QString &relative) const { return m_mountPoint + QLatin1Char('/') + relative; }

    bool unmount();
    bool mount();

private:
    QTemporaryDir m_dir;
    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace folby::test
