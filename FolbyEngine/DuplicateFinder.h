#pragma once

#include "FolbyCore/KeeperRule.h"
#include "FolbyEngine/DuplicateGroup.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace folby {

class FolbyDatabase;
class ImagePrinter;
class Settings;

// Finds indexed files with the same content (exact duplicates) and photos that show
// nearly the same picture (look-alikes). Holds no state between calls; runs wholly on
// the caller's thread, so callers run it as background work.
//
// Exact search: sizes shared by two or more different files (volume and inode), then a
// partial digest of those candidates, then a full digest only where partial digests
// collide. Digests are kept in the index and reused while the file's size and
// modification time still match the record; a file that changed since it was indexed
// is digested afresh and its new digests are not stored against the old record.
class DuplicateFinder
{
public:
    // `printer` makes the look-alike prints; `settings` holds the keeper order (the
    // process's settings when null); `home` is the home folder the keeper rules use
    // (DataDirectory::home() when empty).
    explicit DuplicateFinder(FolbyDatabase &db);
    DuplicateFinder(FolbyDatabase &db, const ImagePrinter &printer,
        const Settings *settings = nullptr, QString home = {});

    static constexpr qint64 minimumSize = 1024;
    // Sizes searched together: their records are held at once, and a size can be shared
    // by dozens of files (at a million rows, 400 sizes held 17 MB of records at once).
    static constexpr int sizesPerQuery = 100;
    static constexpr qint64 windowSeconds = 120;

    // Groups of two or more files with one full digest, each file once per volume and
    // inode (hard links are one file), largest reclaimable first. Sizes are searched
    // 400 at a time, the new digests of each batch saved together; a file whose size
    // changed since it was indexed is compared with files of its recorded size only.
    // Throws the database's error when a read or a save of new digests fails.
    QList<DuplicateGroup> exactGroups() const;
    // The same groups, each handed to `found` as soon as its batch of sizes is searched
    // (in the order found, not yet ordered by what they free), so that a caller that
    // keeps little of each never holds them all. False when stopped: the groups already
    // handed over are then not the whole answer.
    bool eachExactGroup(const std::function<void(DuplicateGroup &&)> &found) const;

    // Look-alike groups among the newest `limit` photos: photos taken within 120 s of a
    // neighbour are joined when their names differ only by extension, or when their
    // prints are closer than `threshold` (ImagePrint::lookAlikeThreshold is the
    // calibrated value) and their details confirm it (ImageDetail::sameAs); exact
    // copies are left to the exact search. Largest
    // reclaimable first. Throws the database's error when the photo query fails.
    QList<DuplicateGroup> lookAlikeGroups(double threshold, qint64 limit) const;

    // A flag that stops a search between two files (or two blocks of a large file) when
    // set (quitting): the stopped search returns no groups and saves only the digests
    // of the batches of sizes it finished. Null: never stopped.
    void setStopFlag(const std::atomic_bool *stop) { m_stop = stop; }

private:
    QList<KeeperRule> keeperOrder() const;
    QString home() const;
    std::optional<qint64> keeperOf(const QList<FileItem> &files) const;
    // Steps 2 to 7 of the exact search for the files of a batch of sizes: appends their
    // groups. False when stopped. The rows' records are updated in place (their sizes
    // and digests as found).
    bool groupsOfSizes(QList<FileItem> &rows, QList<DuplicateGroup> &groups) const;

    FolbyDatabase *m_db;
    const ImagePrinter *m_printer;
    const Settings *m_settings;
    QString m_home;
    const std::atomic_bool *m_stop = nullptr;

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
};

} // namespace folby
