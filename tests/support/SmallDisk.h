#pragma once

#include <QString>
#include <QTemporaryDir>

namespace folby::test {

// A small file system of its own (a tmpfs) that a test can fill to the last byte, to
// see what a full disk does. It is mounted in a mount namespace private to the test
// process, so nothing outside sees it and it vanishes with the process. Mounting
// needs root: elsewhere isValid() is false and whyNot() says why.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 8 * 1024 * 1024);
    ~SmallDisk();

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Moves the process into its own mount namespace now. Call it before the test
    // starts any thread (in initTestCase): threads started later live in the same
    // namespace and see the small disks.
    static void isolateMounts();

    bool isValid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return root() + u'/' + relative; }

    // Writes a filler file until no byte is left; true once the disk is full.
    bool fill();
    // Removes the filler.
    void release();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace folby::test
