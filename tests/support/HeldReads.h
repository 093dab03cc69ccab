#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace folby::test {

// A folder seen through FUSE (tests/support/held-reads.py) whose reads can be held,
// as a disk busy with another program's writes holds them: a read issued there waits
// in the kernel until release(), and nothing the reader does ends it sooner. Needs root,
// /dev/fuse and python3-fusepy; when they cannot be had, isMounted() is false and
// skipReason() says why.
class HeldReads
{
public:
    // Shows `source` at root().
    explicit HeldReads(const QString &source);
    ~HeldReads(); // releases every held read and unmounts

    HeldReads(const HeldReads &) = delete;
    HeldReads &operator=(const HeldReads &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString root() const { return m_mountPoint; }
    QString path(const QString &relative) const
    {
        return m_mountPoint + QLatin1Char('/') + relative;
    }

    // From now on, reads of files' bytes wait.
    void holdContents();
    // From now on, listings of folders and the facts of entries wait.
    void holdListings();
    // Nothing waits; the waiting reads go on.
    void release();
    // True once a read of `relative` ("Documents/a.txt") has started to wait.
    bool isHolding(const QString &relative);

private:
    void tell(const QByteArray &line);

    QTemporaryDir m_dir;
    QString m_mountPoint;
    QProcess m_process;
    QByteArray m_said; // the helper's output so far
    bool m_mounted = false;
    QString m_reason;
};

} // namespace folby::test
