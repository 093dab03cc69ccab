#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyStore/FileKey.h"
#include "FolbyUI/Model/DateSections.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <vector>

namespace folby {

// The records read for the rows of the model's list, by file id: the rows on screen and
// the selected files. It holds at most `capacity` records besides the selected ones;
// past that, the ones used least recently go. Every record carries the epoch it was read
// in: a record of an older epoch is still shown, but is read again when its row comes
// into view. GUI thread only.
class FileItemCache
{
public:
    // About a kibibyte a record (a path, a name and a dozen small fields): 4 MiB.
    static constexpr qsizetype capacity = 4096;

    quint64 epoch() const { return m_epoch; }
    // Makes every record stale (the list was read again).
    void advance() { ++m_epoch; }

    const FileItem *find(qint64 id) const;
    bool isCurrent(qint64 id) const;
    // Records read in `epoch` (the current one by default): an older epoch's records
    // are kept as stale ones, shown and acted on, and read again when next on screen.
    void insert(const QList<FileItem> &items);
    void insert(const QList<FileItem> &items, quint64 epoch);
    // Records of these ids are never dropped for room.
    void setPinned(const QSet<qint64> &ids) { m_pinned = ids; }
    qsizetype size() const { return m_items.size(); }

    // Records put in since the cache was made, and records handed out as copies by the
    // windows onto it: what reading and showing a list costs.
    qsizetype recordsRead() const { return m_read; }
    qsizetype recordsCopied() const { return m_copied; }
    void noteCopy() const { ++m_copied; }

private:
    struct Entry
    {
        FileItem item;
        quint64 epoch = 0;
        mutable quint64 used = 0;
    };
    void trim();

    QHash<qint64, Entry> m_items;
    QSet<qint64> m_pinned;
    quint64 m_epoch = 1;
    mutable quint64 m_clock = 0;
    qsizetype m_read = 0;
    mutable qsizetype m_copied = 0;
};

// The row of each file id of a list of keys: a table of (id, row) pairs at most two thirds
// full, found by the id's hash and the places after it, in one block of memory (a list of
// 100,000 files takes 2.3 MiB). An id listed twice is found at its last row. The tables
// of the last few long lists let go of are kept for the next (see FileKeyLists: a list is
// made at every keystroke, and fresh memory is a page fault every 4 KiB).
class FileRowIndex
{
public:
    FileRowIndex() = default;
    ~FileRowIndex();
    FileRowIndex(const FileRowIndex &) = delete;
    FileRowIndex &operator=(const FileRowIndex &) = delete;

    // The rows of `keys`, in place of any made before.
    void fill(const QList<FileKey> &keys);
    // The number of keys it was made from; 0 before it is made.
    qsizetype rows() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    // The row of `id`, -1 when it is not listed.
    qsizetype rowOf(qint64 id) const;

    // Tables of fewer places than this are not kept.
    static constexpr size_t keptFrom = 32'768;
    // The tables kept (for tests).
    static qsizetype keptTables();

    struct Entry
    {
        qint64 id;
        qint64 row; // -1: a free place
    };

private:
    std::vector<Entry> m_table;
    qsizetype m_rows = 0;
};

// The model's list of files as a window onto its query: the keys of every row (id,
// effective date, sizes: 32 bytes a row) in the query's order, and the records of the
// rows read so far, from a cache shared with the model. A row whose record is not read
// yet shows as its stub: the id, size and date, no name. A value: copies share the
// keys and the cache.
class FileWindow
{
public:
    FileWindow();
    // A list whose every record is given (tests, snapshots, small lists).
    FileWindow(const QList<FileItem> &files); // NOLINT: converts on purpose
    FileWindow(std::initializer_list<FileItem> files)
        : FileWindow(QList<FileItem>(files))
    { }
    FileWindow(QList<FileKey> keys, std::shared_ptr<FileItemCache> cache);
    // Lists of this many rows or more are freed on the release thread when the main
    // thread lets go of their last window (ReleaseOffThread).
    static constexpr qsizetype releasedOffThreadFrom = 2048;
    // The same, with the id → row index of these keys already made (on a worker).
    using RowIndex = FileRowIndex;
    // And their date sections, when made there too (see DateSections).
    FileWindow(QList<FileKey> keys, std::shared_ptr<FileItemCache> cache,
        std::shared_ptr<RowIndex> rows, std::shared_ptr<const DateSections> sections = {});
    // The id → row index of a list of keys, to be made where the keys are read.
    static std::shared_ptr<RowIndex> rowIndex(const QList<FileKey> &keys);

    qsizetype size() const { return m_keys->size(); }
    bool isEmpty() const { return m_keys->isEmpty(); }
    const QList<FileKey> &keys() const { return *m_keys; }
    const FileKey &key(qsizetype row) const { return m_keys->at(row); }
    qint64 id(qsizetype row) const { return m_keys->at(row).id; }
    // The row's record as read (perhaps in an earlier epoch), else its stub.
    FileItem at(qsizetype row) const;
    FileItem operator[](qsizetype row) const { return at(row); }
    FileItem first() const { return at(0); }
    // The row's record as read, without a copy; none while it is not read.
    const FileItem *record(qsizetype row) const;
    // Whether the row's record was read in the cache's current epoch.
    bool isCurrent(qsizetype row) const;
    bool isRead(qsizetype row) const;
    // The row of a file id, -1 when it is not listed.
    qsizetype rowOf(qint64 id) const;
    bool contains(qint64 id) const { return rowOf(id) >= 0; }
    // Every row's record or stub, in order. For short lists.
    QList<FileItem> items() const;

    const std::shared_ptr<FileItemCache> &cache() const { return m_cache; }
    // The date sections made with the keys, if they were; none otherwise.
    const DateSections *dateSections() const { return m_sections.get(); }
    // Whether every record was given with the list.
    bool isWhole() const { return bool(m_given); }
    // Builds the id → row index now, on the thread at hand (one that holds the only
    // copies of this window), so that the GUI thread's first look-up finds it made.
    void prepareRows() const { buildRows(); }
    // Whether both are windows onto the same rows (copies of one list).
    bool sharesRows(const FileWindow &other) const
    {
        return m_keys == other.m_keys && m_given == other.m_given;
    }

    static FileItem stub(const FileKey &key);
    // The key of a record, as the index's key read gives it.
    static FileKey keyOf(const FileItem &file);
    // The keys of records, in their order.
    static QList<FileKey> keysOf(const QList<FileItem> &files);

    // Same rows in the same order; for lists given whole, the same records too. (Records
    // read into the cache later are told apart by the model's fileItemsChanged.)
    friend bool operator==(const FileWindow &a, const FileWindow &b)
    {
        if (a.m_keys != b.m_keys && *a.m_keys != *b.m_keys)
            return false;
        if (!a.m_given || !b.m_given)
            return !a.m_given == !b.m_given || a.isEmpty();
        return a.m_given == b.m_given || *a.m_given == *b.m_given;
    }

private:
    void buildRows() const;

    std::shared_ptr<const QList<FileKey>> m_keys;
    std::shared_ptr<FileItemCache> m_cache;
    // The records of a list given whole, row by row (files without an id included).
    std::shared_ptr<const QList<FileItem>> m_given;
    // id → row, built on first use and shared by copies.
    std::shared_ptr<RowIndex> m_rows;
    std::shared_ptr<const DateSections> m_sections;
};

} // namespace folby
