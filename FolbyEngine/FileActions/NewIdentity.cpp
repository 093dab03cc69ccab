/*
 * Reads what identifies files on disk and carries a changed identity on into the index and the
 * journal. Before a folder is copied to another file system the identities inside it are
 * collected; afterwards they are collected again, compared by relative path, and the differences
 * become NewIdentity entries. Those are traced back through the stamped items of earlier batches,
 * whose stamps are rewritten in memory and stored together at the end. Journal errors on that path
 * are logged and not thrown, since the files have already moved.
 */
#include "FolbyEngine/FileActions/NewIdentity.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyStore/ActionItem.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace folby::detail {

// Builds space-separated fields, each marked by its first letter: inode 812, born at second 1700
// and 5 nanoseconds, size 40 gives "i812 b1700.5 s40". The nanoseconds are not padded, so the text
// serves for comparing, not as a decimal number.
QString identityAt(int dirfd, const QString &name, bool withSize, dev_t *device)
{
    struct statx sx;
    if (::statx(dirfd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW,
            STATX_INO | STATX_BTIME | STATX_SIZE, &sx)
        != 0)
        return {};
    QString identity = QStringLiteral("i%1").arg(quint64(sx.stx_ino));
    // The mask says whether a birth time was really delivered; without this bit the field holds
    // nothing usable, and the identity is the inode alone.
    if (sx.stx_mask & STATX_BTIME)
        identity += QStringLiteral(" b%1.%2")
                        .arg(qint64(sx.stx_btime.tv_sec))
                        .arg(quint32(sx.stx_btime.tv_nsec));
    if (withSize)
        identity += QStringLiteral(" s%1").arg(quint64(sx.stx_size));
    // Written only on success; when nothing lies there the caller's value stays untouched.
    if (device)
        *device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return identity;
}

QString identityOf(const QString &path) { return identityAt(AT_FDCWD, path, false); }

std::optional<qint64> inodeAt(int dirfd, const QString &name)
{
    struct stat st;
    if (::fstatat(dirfd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return qint64(st.st_ino);
}

void indexFollows(FolbyDatabase &db, const QString &from, const QString &to,
    std::optional<qint64> inode, bool copied)
{
    struct stat st;
    // The type is asked at `to`, because the item has already been moved when this runs.
    const bool folder = ::lstat(QFile::encodeName(to).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    QHash<QString, qint64> inodes;
    // Only a copy gives the items inside new inodes; for a renamed folder the map stays empty.
    if (folder && copied) {
        QDirIterator it(to, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                inodes.insert(path, qint64(st.st_ino));
        }
    }
    // The folder was walked beforehand, so the write holds only the two path updates, which
    // succeed or fail together.
    db.writeTogether([&] {
        db.movePath(from, to, inode);
        if (folder)
            db.movePathsUnder(from, to, inodes);
    });
}

// "i5 b7.3 s40" gives "i5 b7.3".
QString namingPart(const QString &identity)
{
    QStringList parts;
    for (const QString &field : identity.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (field.startsWith(QLatin1Char('i')) || field.startsWith(QLatin1Char('b')))
            parts.append(field);
    }
    return parts.join(QLatin1Char(' '));
}

// "i5 b7.3 s40" with the naming "i9 b8.1" gives "i9 b8.1 s40".
QString withNaming(const QString &identity, const QString &naming)
{
    QStringList parts { naming };
    for (const QString &field : identity.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!field.startsWith(QLatin1Char('i')) && !field.startsWith(QLatin1Char('b')))
            parts.append(field);
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<NewIdentity> newIdentityAt(
    const ActionItem &item, const QString &before, int dirfd, const QString &name)
{
    if (before.isEmpty())
        return std::nullopt;
    NewIdentity change;
    change.from = before;
    change.to = identityAt(dirfd, name, false);
    change.place = item.originalPath;
    change.batchID = item.batchID;
    // Compared by naming part only, so a difference in size alone is no new identity.
    if (change.to.isEmpty() || namingPart(change.to) == namingPart(before))
        return std::nullopt;
    return change;
}

void followNewIdentities(FolbyDatabase &db, const QList<NewIdentity> &changes)
{
    if (changes.isEmpty())
        return;
    QList<ActionItem> stamped;
    try {
        stamped = db.stampedItems();
    } catch (...) {
        qCWarning(lcActions) << "journal: the items that know" << changes.size()
                             << "moved files could not be read:"
                             << FileActions::failureText(std::current_exception());
        return;
    }
    QHash<QString, QList<qsizetype>> byResult; // index in `stamped`, by result path
    for (qsizetype i = 0; i < stamped.size(); ++i) {
        // The result path is dereferenced unchecked, so stampedItems() must return only items that
        // have one.
        if (stamped[i].action != QLatin1String("trash")) // known by what lies in the trash
            byResult[*stamped[i].resultPath].append(i);
    }
    // New stamps by item id. Later changes read from here first, so several rewrites of one item
    // build on each other.
    QHash<qint64, QString> rewritten;
    for (const NewIdentity &change : changes) {
        const QString old = namingPart(change.from);
        QString place = change.place;
        qint64 before = change.batchID;
        // Example: the file i5, now i9, has place /n/y and batch 7; batch 3 renamed /a/x to /a/y,
        // batch 5 moved /a to /n. Round one finds only the folder item of batch 5, so place
        // becomes /a + /y. Round two finds batch 3 under i5, rewrites it to i9 and goes on from
        // /a/x, where nothing earlier is left. `before` falls with each round, so the loop ends.
        for (;;) {
            // The latest earlier item that left the file at `place`, or that took a
            // folder holding `place` there.
            const ActionItem *latest = nullptr;
            ItemStamp latestStamp;
            bool exact = false;
            for (QString at = place; !at.isEmpty(); at = parentOf(at)) {
                for (const qsizetype i : byResult.value(at)) {
                    const ActionItem &item = stamped[i];
                    if (item.batchID >= before || (latest && item.batchID <= latest->batchID))
                        continue;
                    ItemStamp stamp = ItemStamp::decoded(rewritten.contains(item.id)
                            ? std::optional(rewritten[item.id])
                            : item.stamp);
                    // Only an item at the exact place must carry the old identity; a folder above
                    // it has an identity of its own.
                    if (at == place && namingPart(stamp.identity) != old)
                        continue;
                    latest = &item;
                    latestStamp = stamp;
                    exact = at == place;
                }
                if (at == QLatin1String("/"))
                    break;
            }
            if (!latest)
                break;
            before = latest->batchID;
            if (!exact) {
                place = latest->originalPath + place.mid(latest->resultPath->size());
                continue;
            }
            // Only inode and birth time are exchanged; other fields of the identity stay.
            latestStamp.identity = withNaming(latestStamp.identity, namingPart(change.to));
            rewritten.insert(latest->id, latestStamp.encoded());
            // That item brought the file here from another file system: before it,
            // the file was known otherwise.
            if (!latestStamp.before.isEmpty())
                break;
            place = latest->originalPath;
        }
    }
    QList<QPair<qint64, QString>> stamps;
    for (auto it = rewritten.cbegin(); it != rewritten.cend(); ++it)
        stamps.append({ it.key(), it.value() });
    try {
        db.setItemStamps(stamps);
    } catch (...) {
        qCWarning(lcActions) << "journal:" << stamps.size()
                             << "items could not learn the new identity of their file:"
                             << FileActions::failureText(std::current_exception());
    }
}

QHash<QString, QString> identitiesInside(const QString &folder)
{
    QHash<QString, QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key drops the folder and its slash: /a/b/c/d inside /a/b becomes c/d. `folder` must
        // therefore come without a trailing slash.
        found.insert(path.mid(folder.size() + 1), identityAt(AT_FDCWD, path, false));
    }
    return found;
}

QHash<QString, QString> insideBeforeCopy(
    const FileMover::Folder &from, const QString &name, const FileMover::Folder &to)
{
    // Differing device numbers mean a copy is coming. A failed stat also gives an empty result,
    // and the walk is spared.
    struct stat item, into;
    if (::fstatat(from.fd(), QFile::encodeName(name).constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(item.st_mode) || ::fstat(to.fd(), &into) != 0 || into.st_dev == item.st_dev)
        return {};
    return identitiesInside(from.child(name));
}

QList<NewIdentity> insideChanged(
    const QHash<QString, QString> &before, const QString &now, const QString &place, qint64 batchID)
{
    QList<NewIdentity> changes;
    if (before.isEmpty())
        return changes;
    const QHash<QString, QString> after = identitiesInside(now);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString to = after.value(it.key());
        // Items missing on either side, or still the same file, need no follow-up.
        if (it.value().isEmpty() || to.isEmpty() || namingPart(to) == namingPart(it.value()))
            continue;
        // The path is rebuilt below the old `place`, where earlier actions left the item: c/d with
        // /a/b gives /a/b/c/d.
        changes.append({ it.value(), to, place + QLatin1Char('/') + it.key(), batchID });
    }
    return changes;
}

} // namespace folby::detail
