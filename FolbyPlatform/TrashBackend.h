#pragma once

#include "FolbyPlatform/FileMover.h"

#include <QString>
#include <QStringList>

namespace folby {

class MoveObserver;

// Where trashed files go.
class TrashBackend
{
public:
    virtual ~TrashBackend() = default;

    // Moves the entry `name` of the open `folder` into the trash and returns the path
    // where it now lies. `observer`, when given, hears the place chosen in the trash
    // before the item moves there (and, across file systems, when the copy is
    // complete). Throws folby::Error (FsError for file-system failures) when the item
    // could not be trashed; the item is then left where it was.
    virtual QString trashAt(
        const FileMover::Folder &folder, const QString &name, MoveObserver *observer)
        = 0;

    // Trashing many items: reserve() takes the item's place in the trash and writes
    // what records it there (not yet synced), syncReservations() makes every record
    // reserved so far durable at once, and place() then moves the item into its
    // place (dropping the record when it cannot). A back-end without records returns
    // an empty place from reserve(): the item then goes through trashAt().
    virtual QString reserve(const FileMover::Folder &folder, const QString &name)
    {
        (void)folder;
        (void)name;
        return {};
    }
    virtual void syncReservations() { }
    // The batch's items are all placed (or failed): lets go of what place() kept open.
    virtual void finishPlacing() { }
    virtual QString place(const FileMover::Folder &folder, const QString &name, const QString &slot,
        MoveObserver *observer)
    {
        (void)slot;
        return trashAt(folder, name, observer);
    }

    // The same for the item at `path` (its folder opened here).
    QString trash(const QString &path, MoveObserver *observer = nullptr);

    // A short text that identifies the item now lying at `trashedPath` (and its
    // trash record, where there is one), so that a later look can tell it from
    // another item put into the same place since. Empty when nothing lies there.
    virtual QString stamp(const QString &trashedPath) const;

    // The item at `trashedPath` has been taken out of the trash: drops whatever
    // recorded it there.
    virtual void forget(const QString &trashedPath) { (void)trashedPath; }
    // The same for many items at once.
    virtual void forgetAll(const QStringList &trashedPaths)
    {
        for (const QString &path : trashedPaths)
            forget(path);
    }

    // After a crash: `trashedPath` was chosen for an item that may never have
    // arrived. Drops the record reserved for it when nothing lies there, and the
    // partial items an interrupted write left in that trash.
    virtual void dropReservation(const QString &trashedPath) { (void)trashedPath; }
    // The same for many places at once.
    virtual void dropReservations(const QStringList &trashedPaths)
    {
        for (const QString &path : trashedPaths)
            dropReservation(path);
    }

    // After a crash before the place in the trash was known: drops the records that
    // name one of `originalPaths` and whose item never arrived.
    virtual void dropOrphans(const QStringList &originalPaths) { (void)originalPaths; }
};

} // namespace folby
