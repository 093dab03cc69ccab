#pragma once

#include "tests/support/FuseMount.h"

#include <QString>
#include <QTemporaryDir>

namespace folby::test {

// A small file system of its own that a test can fill to the last byte, to see what a
// full disk does. As root it is a tmpfs mounted in a mount namespace private to the
// test process, so nothing outside sees it and it vanishes with the process. As
// anyone else it is an ext4 image file mounted through FUSE (fuse2fs), where
// permissions apply as on any disk of the user's. When neither can be had, isValid()
// is false and whyNot() says why.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 8 * 1024 * 1024);
    ~SmallDisk();

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // As root, moves the process into its own mount namespace now. Call it before the
    // test starts any thread (in initTestCase): threads started later live in the same
    // namespace and see the small disks.
    static void isolateMounts();

    bool isValid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString root() const { return m_root; }
    QString path(const QString &relative) const { return root() + u'/' + relative; }

    // Writes a filler file until no byte is left; true once the disk is full.
    bool fill();
    // Removes the filler.
    void release();

private:
    bool mountImage(qint64 bytes);

    QTemporaryDir m_dir;
    QString m_root;
    FuseMount m_fuse;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace folby::test
