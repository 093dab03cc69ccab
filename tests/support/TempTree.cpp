/*
 * Lays out files under a temporary folder and reads them back for comparison. Relative paths go
 * through path(), which puts them below the canonical root taken in the constructor; setTimes(),
 * readAll() and listing() take paths as given. The destructor removes the tree itself.
 */
#include "TempTree.h"

#include "tests/support/RemoveTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace folby::test {

TempTree::TempTree()
{
    // Resolves symbolic links in the temporary directory's path, so paths built here match
    // canonical ones.
    m_root = QFileInfo(m_dir.path()).canonicalFilePath();
    // QTemporaryDir would remove by decoded names and leave names that aren't UTF-8.
    m_dir.setAutoRemove(false);
}

TempTree::~TempTree()
{
    if (m_dir.isValid() && !removeTree(m_dir.path()))
        qWarning("Couldn't remove the test folder %s", qUtf8Printable(m_dir.path()));
}

QString TempTree::root() const { return m_root; }

QString TempTree::path(const QString &relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QString TempTree::write(const QString &relative, const QByteArray &content)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // An empty path tells the caller that the file could not be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return full;
}

QString TempTree::mkdir(const QString &relative)
{
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

bool TempTree::setTimes(const QString &path, const QDateTime &modified, const QDateTime &accessed)
{
    auto toSpec = [](const QDateTime &t) {
        timespec ts {};
        const qint64 ms = t.toMSecsSinceEpoch();
        ts.tv_sec = ms / 1000;
        // The remainder becomes nanoseconds: 1500 ms is 1 s and 500,000,000 ns.
        ts.tv_nsec = (ms % 1000) * 1000000;
        return ts;
    };
    timespec times[2];
    // utimensat takes the access time first; without one, the modification time serves for both.
    times[0] = accessed.isValid() ? toSpec(accessed) : toSpec(modified);
    times[1] = toSpec(modified);
    // For a symbolic link, the link's own times change, not its target's.
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
        == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList listing(const QString &folder)
{
    QStringList names;
    // System includes broken links and special files; links to folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

} // namespace folby::test
