#pragma once

#include "FolbyStore/FileKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace folby {

class SqlConnection;

// Every file's name and list key in memory, for the needles the name index cannot
// answer: it holds pieces of three characters, and a needle of one or two characters
// ("r", "v2", "日本") would otherwise test every name in the table.
//
// The names are kept as SQLite stores them (UTF-8), with the letters A–Z made small,
// each followed by a NUL, in one buffer that is searched at memory speed; a name
// holds a piece exactly where "name LIKE '%piece%'" holds (LIKE ignores the case of
// ASCII letters only). Entries are in id order. The catalog follows the table through
// its change log (files_changes, written by triggers): each use first applies the
// changes logged since, a few rows read again; a gap in the log, a bulk load finished
// or many changes read every row again.
//
// Costs, per file: 40 bytes of entry and record, and the name's bytes plus one.
class NameCatalog
{
public:
    struct Entry
    {
        FileKey key;
        quint32 name = 0; // offset of the name in the buffer; `dead` when the file is gone
        quint32 length = 0;
    };
    static constexpr quint32 dead = std::numeric_limits<quint32>::max();

    // The catalog as of the connection's read transaction. Reads every row of the
    // table; gives up (false, leaving the catalog as it was) when `stop` is set.
    bool load(SqlConnection &db, const std::atomic_bool *stop = nullptr);
    // Applies the changes logged since the catalog was read, within the connection's
    // read transaction. False when it cannot (a bulk load under way, a gap in the log,
    // more than `maxChanges` changes): the catalog must then be loaded again.
    bool update(SqlConnection &db, qint64 maxChanges);

    bool isLoaded() const { return m_loaded; }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    const Entry &entry(quint32 slot) const { return m_entries[slot]; }
    // The slot of a live file, or `dead`.
    quint32 slotOf(qint64 id) const;
    // Resident bytes held.
    qint64 bytes() const;

    // A needle's piece as the names are held: UTF-8, A–Z made small.
    static QByteArray folded(const QString &piece);
    // Appends the slot of every live file whose name holds `piece` (folded), in no
    // particular order.
    void slotsHolding(QByteArrayView piece, std::vector<quint32> &out) const;
    bool holds(quint32 slot, QByteArrayView piece) const;

private:
    struct Record
    {
        quint32 start;
        quint32 slot;
    };
    void append(qint64 id, const FileKey &key, const char *name, qsizetype length);
    void place(quint32 slot, const char *name, qsizetype length);
    void clear();

    bool m_loaded = false;
    qint64 m_seenChange = 0; // the last change of the log applied
    std::vector<Entry> m_entries; // in id order
    std::vector<Record> m_records; // the buffer's names, in buffer order
    QByteArray m_names;
    qint64 m_deadBytes = 0;
    qint64 m_deadEntries = 0;
};

// A catalog shared by the readers of one database: used under a shared lock, updated
// under an exclusive one, loaded whole by one thread at a time outside any lock.
class SharedNameCatalog
{
public:
    // Runs `use` on the catalog brought up to date through `db` (a reader), under the
    // shared lock. False, without running it, when the catalog is not loaded or cannot
    // be brought up to date cheaply; `load()` then brings it back.
    bool use(SqlConnection &db, const std::function<void(const NameCatalog &)> &use);
    // Loads the catalog whole through `db` (a reader). False when stopped or failed.
    bool load(SqlConnection &db, const std::atomic_bool *stop = nullptr);
    bool isLoaded() const;
    qint64 bytes() const;
    void drop();

private:
    mutable std::shared_mutex m_lock;
    NameCatalog m_catalog;
    std::mutex m_loading;
};

} // namespace folby
