#pragma once

#include "FolbyPlatform/TrashBackend.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <memory>

namespace folby {

// The desktop's Trash as other Linux programs share it: the home trash
// ($XDG_DATA_HOME/Trash) for items on the home file system, and the trash at the
// top of another mount ($topdir/.Trash/$uid or $topdir/.Trash-$uid) for items on
// that mount. For a single item the ".trashinfo" record (original path, percent-
// encoded, and the local deletion time) is written complete under a partial name,
// synced and only then claimed under its final name, before the item is moved: a
// crash never leaves a trashed item whose origin is unknown, nor an empty record.
// Many items are trashed as a batch: reserve() claims each item's record by creating
// it exclusively under its final name and writes it, one syncReservations() makes
// them all durable, then place() moves each item: every record is on disk before its
// item moves, and a record cut short by a crash names an item that never moved,
// which recovery drops. A free name is found in constant time, and names too long to
// take the record's suffix are shortened (the record keeps the full path). Items are
// never deleted: when no trash can take an item, trash() throws.
class SystemTrash : public TrashBackend
{
public:
    SystemTrash() = default;

    QString trashAt(
        const FileMover::Folder &folder, const QString &name, MoveObserver *observer) override;
    QString reserve(const FileMover::Folder &folder, const QString &name) override;
    void syncReservations() override;
    void finishPlacing() override;
    QString place(const FileMover::Folder &folder, const QString &name, const QString &slot,
        MoveObserver *observer) override;
    QString stamp(const QString &trashedPath) const override;
    void forget(const QString &trashedPath) override;
    // Removing a file can wait on the disk (a file system that discards freed blocks
    // at once): the records are removed by several threads together.
    void forgetAll(const QStringList &trashedPaths) override;
    void dropReservation(const QString &trashedPath) override { dropReservations({ trashedPath }); }
    // Each trash folder involved is looked through once, however many places lie in it.
    void dropReservations(const QStringList &trashedPaths) override;
    void dropOrphans(const QStringList &originalPaths) override
    {
        dropOrphanRecords(originalPaths);
    }

    // The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
    static QString homeTrash();

    // The original path recorded for a trashed item (as trash() returned it), made
    // absolute for a top-directory trash; empty when there is no record.
    static QString originalPath(const QString &trashedPath);

    // Drops the records that name one of `originalPaths` but whose item never
    // reached the trash (the program stopped between writing the record and moving
    // the item), and empty records without an item, in the home trash and in the
    // trash of the mount that holds each path. Each trash folder is read once.
    static void dropOrphanRecords(const QStringList &originalPaths);

    // The name an item called `name` gets in a trash for the k-th try: the name
    // itself, then "Name 2.ext", "Name 3.ext", …, shortened so that the record's
    // name ("….trashinfo") stays within the file system's 255 bytes.
    static QString slotName(const QString &name, int k);

private:
    struct Destination
    {
        QString trashDir;
        QByteArray recordedPath; // the Path= value, percent-encoded
    };
    // A trash that may take items, and the top of the mount it serves (empty for the
    // home trash, whose records keep whole paths).
    struct Trash
    {
        QString trashDir;
        QString top;
    };
    // The device of the entry `name` of `source` (not followed); throws when it can't
    // be read or already lies in the home trash.
    static dev_t deviceOfItem(const FileMover::Folder &source, const QString &name);
    // The trashes, made when missing, that may take an item on `device` in the
    // resolved `folder`, in the order to try them.
    static QList<Trash> trashesFor(const QString &folder, dev_t device);
    static QList<Destination> destinationsIn(const QList<Trash> &trashes, const QString &realPath);
    // The trashes that may take the item, in the order to try them.
    QList<Destination> destinationsFor(const FileMover::Folder &source, const QString &name) const;

    // The "files" and "info" folders of one trash, opened once for the items of a
    // batch being reserved.
    struct OpenTrash
    {
        std::shared_ptr<FileMover::Folder> files;
        std::shared_ptr<FileMover::Folder> info;
    };
    OpenTrash openTrash(const QString &trashDir);
    // The trash's "files" folder at `path`, kept open between items while its path
    // still leads to it.
    std::shared_ptr<FileMover::Folder> filesFolder(const QString &path);

    mutable QMutex m_mutex;
    QSet<QString> m_unsynced; // info folders holding records not yet synced
    QHash<QString, QList<Trash>>
        m_trashes; // per source folder and device, for the batch being reserved
    QHash<QString, QString>
        m_digests; // the digest of each record of the batch, by its item's place
    QHash<QString, OpenTrash> m_reserving; // trashes of the batch being reserved
    QHash<QString, std::shared_ptr<FileMover::Folder>> m_placing; // "files" folders being filled
};

} // namespace folby
