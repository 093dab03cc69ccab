#pragma once

// What identifies a file beyond its path, and how the journal and the index follow a
// file whose identity Folby changed (a copy across file systems gives it a new inode).

#include "FolbyPlatform/FileMover.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace folby {
class FolbyDatabase;
struct ActionItem;
}

namespace folby::detail {

// What identifies the item `name` of `dirfd` (not following a link): its inode and,
// where the file system keeps it, its birth time, so a file deleted and another
// saved under its name (which may get the same inode) is told apart; `withSize`
// adds the size, for items nobody edits (archives). Empty when nothing lies there.
// `device` receives the file system the item lies on.
QString identityAt(int dirfd, const QString &name, bool withSize, dev_t *device = nullptr);

QString identityOf(const QString &path);

// The inode of the entry `name` of `dirfd` (not following a link), for the index.
std::optional<qint64> inodeAt(int dirfd, const QString &name);

// The index follows an item Folby moved from `from` to `to`: its own row (`inode`, its
// inode there) and, for a folder, the rows of everything inside it, which take their
// new inodes when the folder was `copied` across file systems. All or nothing; throws
// what the database throws.
void indexFollows(FolbyDatabase &db, const QString &from, const QString &to,
    std::optional<qint64> inode, bool copied);

// The part of an identity that names the file itself (inode and birth time), without
// what describes its content.
QString namingPart(const QString &identity);

// `identity` with its naming part replaced by `naming`, the rest kept.
QString withNaming(const QString &identity, const QString &naming);

// A file that Folby itself gave a new identity (copied back across file systems by
// the undo of an item of batch `batchID` to `place`, that item's original path): the
// items of earlier actions that left it there know it by `from`, it is `to` now.
struct NewIdentity
{
    QString from;
    QString to;
    QString place;
    qint64 batchID = 0;
};

// The new identity of a file put back as the entry `name` of `dirfd` by the undo of
// `item`, when it is not the `before` the item recorded (the file was copied across
// file systems); else nothing.
std::optional<NewIdentity> newIdentityAt(
    const ActionItem &item, const QString &before, int dirfd, const QString &name);

// The items of earlier actions follow the files Folby gave a new identity, so that
// putting them back finds their files. From the place the file came back to, the
// file's own history is followed back: the latest earlier item that left it at that
// place under its old identity, then the one that left it at that item's original
// place, and so on, until the item that brought it onto this file system. An earlier
// item that moved or renamed a folder holding the place is passed through: before it,
// the file lay at the same place below the folder's earlier path. Each item found
// knows the file by its new identity; other items that happen to hold the same old
// identity (an inode used again) are left as they are.
void followNewIdentities(FolbyDatabase &db, const QList<NewIdentity> &changes);

// What identifies each item inside the folder at `folder` (links not followed), by
// its path below the folder.
QHash<QString, QString> identitiesInside(const QString &folder);

// The items inside a folder about to be copied to another file system by a move or a
// put-back (the entry `name` of `from`, going into `to`): what identifies each of them
// now. Empty when it is no folder or stays on its file system.
QHash<QString, QString> insideBeforeCopy(
    const FileMover::Folder &from, const QString &name, const FileMover::Folder &to);

// The items inside a folder Folby copied to another file system, now inside `now`:
// each is a new identity, which the earlier actions that left it at its place below
// `place` (before the action of batch `batchID`) must know.
QList<NewIdentity> insideChanged(const QHash<QString, QString> &before, const QString &now,
    const QString &place, qint64 batchID);

} // namespace folby::detail
