#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace folby::test {

// A FUSE file system served by a driver that stays in the foreground as a child of the
// test, so that its life is known: mount() returns once the mount is there, and
// unmount() once the driver has written out what it held and let go of its image, so
// the image can be mounted again at once. Mounting needs no root where /dev/fuse is
// open to everyone (as on Debian), and the driver needs no more than the image file.
// Should the test die, the driver is told to end and takes its mount away.
class FuseMount
{
public:
    FuseMount() = default;
    ~FuseMount();

    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;

    // Starts `program` with `arguments` (which keep it in the foreground) and waits
    // until `mountPoint` is a mount of its own; on failure `error` says why.
    bool mount(const QString &program, const QStringList &arguments, const QString &mountPoint,
        QString *error);
    // Unmounts and waits for the driver to end; false (and still mounted) when the
    // mount is busy.
    bool unmount(QString *error);
    bool isMounted() const { return m_driver != nullptr; }

    // The option a driver is given so that an item removed, or replaced by a rename,
    // loses its name at once. Without it, an item whose last close the kernel has not
    // yet passed on (it does so later, on its own) is kept under a hidden name
    // (".fuse_hidden…") until then, and the folder it lay in can't be removed meanwhile.
    static inline const QString removeAtOnce = QStringLiteral("hard_remove");

    // Whether FUSE can be mounted by this process: empty, or why not.
    static QString unavailable();

private:
    bool stopDriver(QString *error);
    QString driverOutput();

    std::unique_ptr<QProcess> m_driver;
    std::unique_ptr<QTemporaryFile> m_log; // the driver's output (it may say a lot)
    QString m_mountPoint;
};

// True when `path` is the top of a mount: it lies on another file system than its
// parent folder.
bool isMountPoint(const QString &path);

} // namespace folby::test
