#pragma once

#include "FolbyStore/FileKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace folby {

class SqlConnection;

// Every file's name, list key and kinds in memory, for the needles the name index cannot
// answer (it holds pieces of three characters, and a needle of one or two characters —
// "r", "v2", "日本" — would otherwise test every name in the table), for the plain names
// of three characters or more, whose matches one scan of the buffer finds, counts and
// orders where the name index would give them row id by row id, and for the lists of
// whole kinds, which would otherwise read every matching row.
//
// The names are kept as SQLite stores them (UTF-8), with the letters A–Z made small,
// each followed by a NUL, in one buffer that is searched at memory speed; a name
// holds a piece exactly where "name LIKE '%piece%'" holds (LIKE ignores the case of
// ASCII letters only). Slots are in id order, their fields in arrays of their own; an
// order of the live slots by effective date (newest first, then the highest id, as the
// list's own order) is kept beside them. The catalog follows the table through its
// change log (files_changes, written by triggers): each use first applies the changes
// logged since, a few rows read again; a gap in the log, a bulk load finished or many
// changes read every row again.
//
// A needle of one letter ("r", "s": the first key of a search) is found in most names;
// the letters a–z each name holds are kept beside it as a set of bits, so that the names
// holding one letter are read from those sets rather than found one by one in the buffer.
//
// Costs, per file: 34 bytes of fields, 8 of the name's record, 4 of the date order, and
// the name's bytes plus one (what trashing frees is kept apart for the few files where
// it is not the size).
class NameCatalog
{
public:
    static constexpr quint32 dead = std::numeric_limits<quint32>::max();

    // Runs its argument in a read transaction of its own.
    using ReadPiece = std::function<void(const std::function<void(SqlConnection &)> &)>;
    // Changes applied, at most, to bring a catalog read in pieces to one moment.
    static constexpr qint64 maxLoadChanges = 50'000;

    // Reads every row of the table, in pieces of `pieceRows` rows in id order, each in a
    // transaction of its own (`read`), then applies the changes logged since the first
    // piece in one last transaction: the catalog is that transaction's. Gives up (false,
    // leaving the catalog as it was) when `stop` is set, when a bulk load is under way or
    // when the changes cannot be applied.
    bool load(const ReadPiece &read, qint64 pieceRows, const std::atomic_bool *stop = nullptr);
    // Applies the changes logged since the catalog was read, within the connection's
    // read transaction. False when it cannot (a bulk load under way, a gap in the log,
    // more than `maxChanges` changes): the catalog must then be loaded again.
    bool update(SqlConnection &db, qint64 maxChanges);
    // Whether it holds every change logged as the connection's read transaction sees it
    // (there is none to apply), no bulk load being under way.
    bool isCurrent(SqlConnection &db) const;

    bool isLoaded() const { return m_loaded; }
    qsizetype size() const { return qsizetype(m_ids.size()); }
    bool isLive(quint32 slot) const { return m_nameAt[slot] != dead; }
    FileKey key(quint32 slot) const;
    // Appends the keys of the `count` slots at `slotsAt`, in their order: the fields of slots
    // further on are asked for while the first are read, as the slots of a list are scattered.
    void appendKeys(const quint32 *slotsAt, size_t count, QList<FileKey> &out) const;
    qint64 dateMs(quint32 slot) const { return m_dates[slot]; }
    qint64 fileSize(quint32 slot) const { return m_sizes[slot]; }
    qint64 id(quint32 slot) const { return m_ids[slot]; }
    // The kinds whose filter the file passes, one bit per FileKind value (see kindsOf()),
    // and its category, bit `categoryShift` + its FileCategory value (none for a category
    // the search does not know): a kind or category filter is one test of these bits.
    quint32 classes(quint32 slot) const { return m_kinds[slot] & classBits; }
    static constexpr int categoryShift = 16;
    // The live slots, newest first: effective date descending (files without one last),
    // then id descending.
    const std::vector<quint32> &byDate() const { return m_byDate; }
    // Whether `a` comes before `b` in byDate().
    bool newer(quint32 a, quint32 b) const
    {
        return m_dates[a] != m_dates[b] ? m_dates[a] > m_dates[b] : m_ids[a] > m_ids[b];
    }
    // The slot of a live file, or `dead`.
    quint32 slotOf(qint64 id) const;
    // As slotOf(), for ids looked up in ascending order (as a full-text index gives its
    // row ids): `cursor`, 0 before the first, keeps the place of the last look-up, and
    // each one searches onward from there, a few steps for ids close together.
    quint32 slotOfNext(qint64 id, size_t &cursor) const;
    // Resident bytes held.
    qint64 bytes() const;

    // The kinds a file passes, one bit per FileKind value, from the columns the search's
    // kind filters test: its category, its extension, its screen-capture flag and
    // whether a camera is known.
    static quint16 kindsOf(
        QByteArrayView category, QByteArrayView ext, qint64 screenshot, bool camera);

    // A file's row as read from the table.
    struct Row
    {
        qint64 id = 0;
        qint64 dateMs = FileKey::noDate;
        qint64 size = 0;
        qint64 reclaimable = 0;
        QByteArrayView name;
        quint32 classes = 0; // as classes() gives them
    };

    // A needle's piece as the names are held: UTF-8, A–Z made small.
    static QByteArray folded(const QString &piece);
    // Appends the slot of every live file whose name holds `piece` (folded), in no
    // particular order.
    void slotsHolding(QByteArrayView piece, std::vector<quint32> &out) const;
    // The same as a set: sets the bit of each such slot in `bits` (bit `slot % 64` of
    // word `slot / 64`; room for size() bits), leaving the others as they are. The names
    // holding the last piece other than one letter a–z are kept until the catalog
    // changes: a piece that holds that one (the next letter typed) is looked for among
    // them alone rather than in every name.
    void markHolding(QByteArrayView piece, quint64 *bits) const;
    bool holds(quint32 slot, QByteArrayView piece) const;
    // Names of this many bytes and more are searched by markHolding() in stretches side
    // by side.
    static constexpr qsizetype searchedInStretchesFrom = 1 << 20;
    // Appends the slot of every live file whose name does not hold `piece` (printable
    // ASCII, folded) but holds it once the characters the name index folds to a letter
    // of ASCII are folded too ("ſ" to "s", the Kelvin sign to "k"). With slotsHolding(),
    // the names the name index matches for a piece of three characters or more.
    void slotsHoldingOnceFolded(QByteArrayView piece, std::vector<quint32> &out) const;
    // A name as the name index folds it for a piece of printable ASCII: A–Z made small,
    // and the characters it folds to a letter of ASCII replaced by that letter.
    static QByteArray foldedForIndex(QByteArrayView name);

private:
    static constexpr quint32 classBits = 0x7fff | (0x7fu << categoryShift);
    // What trashing the file frees is not its size: see m_reclaimable.
    static constexpr quint32 ownReclaimable = 0x8000;

    struct Record
    {
        quint32 start;
        quint32 slot;
    };
    void append(const Row &row);
    void set(quint32 slot, const Row &row);
    void place(quint32 slot, const char *name, qsizetype length);
    void sortByDate();
    // Visits the live slots whose name holds `piece`, among the records [first, last) of
    // the buffer.
    // The keys of the `count` slots at `slotsAt`, in their order, into `out`.
    void writeKeys(const quint32 *slotsAt, size_t count, FileKey *out) const;
    template <class Visit>
    void forEachHolding(QByteArrayView piece, Visit visit, size_t first = 0,
        size_t last = std::numeric_limits<size_t>::max()) const;
    void removeFromOrder(std::vector<quint32> &changed);
    void addToOrder(std::vector<quint32> &changed);

    // A name found holding a piece: where it lies in the buffer, and its slot.
    struct HeldName
    {
        quint32 start;
        quint32 slot;
        quint16 length;
    };
    // The names that held the last piece markHolding() looked for, in buffer order.
    struct Held
    {
        QByteArray piece;
        std::vector<HeldName> names;
    };
    // Names kept at most (a piece held by most names is looked for in all of them anyway).
    size_t heldNamesKept() const { return m_records.size() / 8 + 64; }
    // Sets the bits of the names holding `piece` in the whole buffer, and lists them in
    // `held`: false, the list left unfinished, when they are more than heldNamesKept()
    // (or more than twice their share in one stretch of the buffer).
    bool markHoldingInEveryName(QByteArrayView piece, quint64 *bits, Held &held) const;
    // The same among the names of `among`, whose piece `piece` holds.
    void markHoldingAmong(const Held &among, QByteArrayView piece, quint64 *bits, Held &held) const;
    // The stretches' lists of names, in their order, into `held`.
    static void joinHeld(const std::vector<std::vector<HeldName>> &lists, Held &held);
    // Drops the names kept: the catalog is about to change.
    void forgetHeld();

    bool m_loaded = false;
    qint64 m_seenChange = 0; // the last change of the log applied
    // By slot, in id order.
    std::vector<quint32> m_ids;
    std::vector<qint64> m_dates; // FileKey::noDate without one
    std::vector<qint64> m_sizes;
    std::vector<quint32> m_nameAt; // the name's offset in m_names; `dead` when the file is gone
    std::vector<quint16> m_lengths;
    std::vector<quint32> m_kinds; // classes(), and the flag ownReclaimable
    // The letters a–z the name holds (after A–Z were made small), bit 0 for "a"; none
    // when the file is gone.
    std::vector<quint32> m_letters;
    // What trashing frees, for the slots flagged `ownReclaimable`, by slot.
    std::vector<std::pair<quint32, qint64>> m_reclaimable;
    std::vector<quint32> m_byDate;
    // The slots whose name held, when placed, a character the name index folds to a
    // letter of ASCII (in slot order; a few in most libraries, none in many).
    std::vector<quint32> m_foldsToAscii;
    std::vector<Record> m_records; // the buffer's names, in buffer order
    QByteArray m_names;
    qint64 m_deadBytes = 0;
    qint64 m_deadEntries = 0;
    // The names holding the last piece looked for, read and replaced by readers side by
    // side (under the shared catalog's shared lock), dropped by any change.
    struct LastHeld
    {
        std::mutex mutex;
        std::shared_ptr<const Held> held;
    };
    std::unique_ptr<LastHeld> m_lastHeld = std::make_unique<LastHeld>();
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
    // Loads the catalog whole (see NameCatalog::load()). False when stopped or failed.
    bool load(const NameCatalog::ReadPiece &read, qint64 pieceRows,
        const std::atomic_bool *stop = nullptr);
    // Whether a catalog is loaded (it may have changes to apply yet). Waits on no lock.
    bool isLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    qint64 bytes() const;

private:
    mutable std::shared_mutex m_lock;
    NameCatalog m_catalog;
    std::mutex m_loading;
    // m_catalog.isLoaded(), kept beside it under the exclusive lock.
    std::atomic_bool m_loaded = false;
};

} // namespace folby
