#pragma once

#include "FolbyPlatform/TrashBackend.h"

namespace folby {

// The desktop's Trash as other Linux programs share it: the home trash
// ($XDG_DATA_HOME/Trash) for items on the home file system, and the trash at the
// top of another mount ($topdir/.Trash/$uid or $topdir/.Trash-$uid) for items on
// that mount. For every item the ".trashinfo" record (original path, percent-
// encoded, and the local deletion time) is written and synced before the item is
// moved, so a crash never leaves a trashed item whose origin is unknown. Items are
// never deleted: when no trash can take an item, trash() throws.
class SystemTrash : public TrashBackend
{
public:
    SystemTrash() = default;

    QString trash(const QString &path) override;

    // The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
    static QString homeTrash();

    // The original path recorded for a trashed item (as trash() returned it), made
    // absolute for a top-directory trash; empty when there is no record.
    static QString originalPath(const QString &trashedPath);

    // Drops the records that name `originalPath` but whose item never reached the
    // trash (the program stopped between writing the record and moving the item),
    // in the home trash and in the trash of the mount that holds the path.
    static void dropOrphanRecords(const QString &originalPath);

    // Drops the ".trashinfo" record of an item that has been taken out of a trash.
    // Does nothing for a path that is not inside a trash's "files" folder.
    static void forget(const QString &trashedPath);
};

} // namespace folby
