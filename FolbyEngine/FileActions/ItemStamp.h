#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace folby::detail {

// What the journal keeps about a done item beside its result path: what identified
// the item there, what identified the file before the action when that differs (a
// move across file systems gives it a new inode), the volumes of its two places, and
// the topmost folder the action made for it. One line of space-separated fields;
// fields it does not know are kept as they are.
struct ItemStamp
{
    QString identity; // the item at its result path (the trash back-end's stamp for trash items)
    QString before; // the file at its original path, when that was another identity
    QString resultVolume; // top folder of the result path's volume
    QString originalVolume; // top folder of the original path's volume
    QString made; // topmost folder the action created for the item
    // Copied to a file system that could not keep them: the modes the item had, its
    // own (octal) and those of the items inside a folder ("path below\tmode" lines).
    QString mode;
    QString modesInside;
    QStringList others; // fields written by others, kept as they are

    QString encoded() const;
    static ItemStamp decoded(const std::optional<QString> &text);
};

// The permission bits of each item inside the folder at `folder` (links left out), by
// its path below the folder.
QHash<QString, mode_t> modesInside(const QString &folder);

// The modes a copy across file systems could not keep, for the item's stamp: `before`
// (the item's own) and `inside` (a folder's items) where what lies at `now` has others.
void noteLostModes(
    ItemStamp &stamp, mode_t before, const QHash<QString, mode_t> &inside, const QString &now);

// Puts back on an item brought back to `path` the modes its stamp kept.
void putBackModes(const ItemStamp &stamp, const QString &path);

// Removes the folders an action made that are empty now, from `folder` up to and
// including `made`.
void removeEmptyMadeFolders(QString folder, const QString &made);

} // namespace folby::detail
