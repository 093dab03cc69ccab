#pragma once

#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace folby {

class FolbyDatabase;

// The bulk load of a crawl that writes many rows (FolbyDatabase::beginBulkLoad): a
// root's first crawl, the rest of one that was interrupted, or a crawl that finds most
// of a root changed. It begins once
// the crawl has written enough rows that building the indexes once beats keeping them
// up to date row by row, at least `after` rows and half as many as the other roots hold
// (whose indexes are rebuilt too), or with its first write when a root's first crawl
// goes into a library that holds nothing else; from then on the crawl writes in large
// transactions. It ends with finish(), or, when the crawl ends early or fails, when
// this object goes: either way the indexes and the name index are whole again.
class BulkCrawl
{
public:
    static constexpr qsizetype bulkBatchSize = 20000;

    // `after` < 0: never bulk (bulk turned off). `rootHasRows`: the crawl reads the
    // root's stored rows by folder, so the folder index stays during the load.
    BulkCrawl(FolbyDatabase &db, qint64 rootID, qint64 after, qsizetype batchSize,
        bool rootHasRows = false);
    ~BulkCrawl();

    BulkCrawl(const BulkCrawl &) = delete;
    BulkCrawl &operator=(const BulkCrawl &) = delete;

    // Called before every write with the records the crawl will have written after it.
    // A load that cannot begin is logged and the crawl goes on without.
    void writing(qint64 written);
    // Records per write transaction now.
    qsizetype batchSize() const { return m_active ? bulkBatchSize : m_batchSize; }
    bool isActive() const { return m_active; }
    // Whether a load began at all (the table then changed in bulk).
    bool wasUsed() const { return m_used; }
    // Ends the load (nothing when none began). Throws the database's errors; the load
    // then stays recorded and the next open of the database finishes it.
    // `searchable` as FolbyDatabase::finishBulkLoad calls it.
    void finish(const std::function<void()> &searchable = {});
    // Lets the load go unfinished (the process is quitting): it stays recorded, and
    // the next open of the database rebuilds the indexes.
    void leave();

private:
    FolbyDatabase &m_db;
    qint64 m_rootID;
    qint64 m_after;
    qsizetype m_batchSize;
    bool m_rootHasRows;
    bool m_active = false;
    bool m_used = false;
    bool m_counted = false; // the other roots' rows were counted into m_after
    // The first full write asked whether the load may begin at once: a first crawl into
    // an empty library, or the rest of a crawl whose load was cut short.
    bool m_emptyChecked = false;
};

} // namespace folby
