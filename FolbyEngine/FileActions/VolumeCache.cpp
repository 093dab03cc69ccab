/*
 * Tells volumes apart by the device number stat reports, climbing parent folders until it changes.
 * For a path stat can't reach, volumeOf() and deviceNear() use the nearest ancestor it can. Cached
 * answers are not checked again, so a later mount goes unnoticed.
 */
#include "FolbyEngine/FileActions/VolumeCache.h"

#include "FolbyEngine/FileActions/Internal.h"

#include <QFile>

#include <sys/stat.h>

namespace folby::detail {

QString volumeOf(const QString &path)
{
    QString current = path;
    struct stat st;
    while (::stat(QFile::encodeName(current).constData(), &st) != 0) {
        if (current == QLatin1String("/") || current.isEmpty())
            return QStringLiteral("/");
        current = parentOf(current);
    }
    const dev_t device = st.st_dev;
    // With a disk mounted at /mnt/usb, /mnt/usb/a climbs to /mnt/usb and stops, as /mnt has
    // another device.
    while (current != QLatin1String("/")) {
        const QString up = parentOf(current);
        struct stat upStat;
        if (::stat(QFile::encodeName(up).constData(), &upStat) != 0 || upStat.st_dev != device)
            break;
        current = up;
    }
    return current;
}

bool isConnected(const QString &top)
{
    if (top.isEmpty() || top == QLatin1String("/"))
        return true;
    struct stat st, up;
    if (::stat(QFile::encodeName(top).constData(), &st) != 0)
        return false;
    if (::stat(QFile::encodeName(parentOf(top)).constData(), &up) != 0)
        return true;
    // A mount point can remain as a plain folder after unmounting, so existing is not enough.
    return st.st_dev != up.st_dev;
}

dev_t deviceNear(QString folder)
{
    struct stat st;
    while (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (folder == QLatin1String("/") || folder.isEmpty())
            return 0;
        folder = parentOf(folder);
    }
    return st.st_dev;
}

dev_t deviceNear(QHash<QString, dev_t> &cache, const QString &folder)
{
    auto it = cache.constFind(folder);
    if (it == cache.cend())
        it = cache.insert(folder, deviceNear(folder));
    return *it;
}

QString VolumeCache::of(const QString &folder)
{
    auto it = m_tops.constFind(folder);
    if (it == m_tops.cend()) {
        // Emptying the full table costs only repeated lookups; done after the insert, it would
        // invalidate `it`.
        if (m_tops.size() >= keptFolders)
            m_tops.clear();
        it = m_tops.insert(folder, volumeOf(folder));
    }
    return *it;
}

} // namespace folby::detail
