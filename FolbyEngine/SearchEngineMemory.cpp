// The queries read through the names, keys and classes held in memory (NameCatalog): the
// catalog tests the names, kinds, categories, dates and sizes, and the full-text and
// other indexes are read as sets of ids beside it.
#include "FolbyEngine/RankedOrder.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyEngine/SearchEngineShared.h"

#include "FolbyStore/FileKeyLists.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlStatement.h"

#include <algorithm>
#include <limits>

namespace folby {

using namespace Qt::StringLiterals;
using namespace searchengine;

namespace {

using Bits = std::vector<quint64>;
inline void setBit(Bits &bits, quint32 slot) { bits[slot >> 6] |= quint64(1) << (slot & 63); }
inline bool hasBit(const Bits &bits, quint32 slot) { return (bits[slot >> 6] >> (slot & 63)) & 1; }

bool isEmpty(const Bits &bits)
{
    return std::all_of(bits.begin(), bits.end(), [](quint64 word) { return word == 0; });
}

// Calls `visit` with each slot whose bit is set, in slot order.
template <class Visit> void forEachSlot(const Bits &bits, Visit visit)
{
    for (size_t w = 0; w < bits.size(); ++w) {
        quint64 word = bits[w];
        while (word) {
            visit(quint32(w * 64 + size_t(__builtin_ctzll(word))));
            word &= word - 1;
        }
    }
}

// A clause of the query whose files are read as ids through an index of their own (a
// folder's through the path index, sensitive files, download sources, the files ever
// opened through partial indexes), for the catalog to test: the files matching the
// clause, or those not matching it when `excluded`.
struct IndexedClause
{
    QString sql; // "SELECT id FROM files WHERE …"
    QList<SqlValue> arguments;
    bool excluded = false;
};

// The clauses of a query that the catalog tests itself: its kinds and categories, its
// date range, its size bounds, and the sets of ids of its indexed clauses. Each is a
// condition every match holds.
struct MemoryFilter
{
    // The kinds and categories asked for, as NameCatalog::classes() holds them: a file
    // of any of them passes. None tested when 0.
    quint32 classes = 0;
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max(); // exclusive
    bool dated = false;
    qint64 minSize = std::numeric_limits<qint64>::min();
    qint64 maxSize = std::numeric_limits<qint64>::max();
    // Whether the query has no clause beside these and its needles.
    bool whole = true;
    QList<IndexedClause> indexed;
    // The files of the indexed clauses (each a set every match is in, or out of).
    const Bits *within = nullptr;
    const Bits *without = nullptr;

    bool passes(const NameCatalog &catalog, quint32 slot) const
    {
        if (classes && !(catalog.classes(slot) & classes))
            return false;
        if (within && !hasBit(*within, slot))
            return false;
        if (without && hasBit(*without, slot))
            return false;
        if (dated) {
            const qint64 date = catalog.dateMs(slot);
            if (date == FileKey::noDate || date < from || date >= to)
                return false;
        }
        const qint64 size = catalog.fileSize(slot);
        return size >= minSize && size <= maxSize;
    }
    bool testsAny() const
    {
        return classes || dated || within || without
            || minSize != std::numeric_limits<qint64>::min()
            || maxSize != std::numeric_limits<qint64>::max();
    }
};

// A date bound as the database compares it: the text of a date of years 0–9999 sorts as
// the date does.
bool comparable(const std::optional<QDateTime> &date)
{
    return !date
        || (date->isValid() && date->toUTC().date().year() >= 0
            && date->toUTC().date().year() <= 9999);
}

// The query's kinds and categories, date range and size bounds, as the catalog tests
// them.
MemoryFilter memoryFilter(const QuerySpec &spec)
{
    MemoryFilter filter;
    // The kinds and categories share one clause with the extensions asked for, which
    // the catalog does not hold.
    if (spec.extensions.isEmpty()) {
        for (const FileKind &kind : spec.kinds)
            filter.classes |= 1u << kind.value();
        for (const FileCategory &category : spec.categories)
            filter.classes |= 1u << (NameCatalog::categoryShift + category.value());
    } else {
        filter.whole = false;
    }
    if (spec.date && (spec.date->start || spec.date->end)) {
        if (comparable(spec.date->start) && comparable(spec.date->end)) {
            filter.dated = true;
            if (spec.date->start)
                filter.from = spec.date->start->toMSecsSinceEpoch();
            if (spec.date->end)
                filter.to = spec.date->end->toMSecsSinceEpoch();
        } else {
            filter.whole = false;
        }
    }
    if (spec.minSize)
        filter.minSize = *spec.minSize;
    if (spec.maxSize)
        filter.maxSize = *spec.maxSize;
    return filter;
}

// A needle's alternatives, as SearchEngine::build() writes its clause: the name index's
// expression (its tokens of three characters or more), its shorter tokens as the names
// are held, and the recognised text's expression.
struct Alternatives
{
    std::optional<QString> names;
    QList<QByteArray> pieces;
    std::optional<QString> texts;
};

// Each needle's alternatives; a needle with none (and no content matches) is left out,
// as its clause is.
QList<Alternatives> needleAlternatives(
    const QStringList &needles, const QList<qint64> &contentMatches)
{
    QList<Alternatives> alternatives;
    for (const QString &text : needles) {
        Alternatives a;
        a.names = SearchEngine::nameMatch(text);
        for (const QString &token : SearchEngine::tokens(text)) {
            if (SearchEngine::characterCount(token) <= 2)
                a.pieces << NameCatalog::folded(token);
        }
        a.texts = SearchEngine::textMatch(text);
        if (!a.names && a.pieces.isEmpty() && !a.texts && contentMatches.isEmpty())
            continue;
        alternatives << a;
    }
    return alternatives;
}

// How the catalog finds the names holding the first needle.
struct FirstNeedle
{
    // Whether the catalog can answer it: the needle is one piece of one or two
    // characters as typed, letter case aside, which a name holds exactly where the
    // relevance order's test holds; or one plain token of three or more (see
    // isPlainToken()), which the name index matches in a name holding it, or in one
    // holding it once the few characters the index folds to ASCII are folded (see
    // NameCatalog::slotsHoldingOnceFolded()): the names in memory tell both apart, and
    // the names holding it rank first.
    bool answerable = false;
    // The needle folded as the names are held when it stands for the name index's
    // expression; empty for a short needle.
    QByteArray indexed;
};

FirstNeedle firstNeedle(const QString &needle, const Alternatives &alternatives)
{
    FirstNeedle first;
    if (isPlainToken(needle) && SearchEngine::characterCount(needle) > 2) {
        if (!alternatives.names || !alternatives.pieces.isEmpty())
            return first;
        first.indexed = NameCatalog::folded(needle);
        first.answerable = true;
        return first;
    }
    const QStringList firstTokens = SearchEngine::tokens(needle);
    if (firstTokens.size() != 1 || SearchEngine::characterCount(firstTokens.first()) > 2
        || firstTokens.first() != needle.toLower())
        return first;
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || (c.unicode() > 0x7e && c != c.toLower()))
            return first;
    }
    first.answerable = alternatives.pieces.size() == 1 && !alternatives.names;
    return first;
}

// A query as the catalog reads it.
struct MemoryQuery
{
    MemoryFilter filter;
    // Each needle's alternatives; none for a query of kinds, dates and sizes alone.
    QList<Alternatives> alternatives;
    // The first needle when it stands for the name index's expression (see
    // FirstNeedle), or empty.
    QByteArray indexedNeedle;
    const QList<qint64> *contentMatches = nullptr;
    ResultSort sort = ResultSort::newest;
    // The keys wanted (all when negative; none, for a count, when 0), and the most
    // candidates handed to the database when the query is not exact.
    qint64 wanted = 0;
    qint64 maxCandidates = 0;
    // Whether the catalog's tests are the whole query (see MemoryFilter::whole).
    bool exact = false;
};

struct MemoryMatches
{
    QList<FileKey> keys;
    FileTotals totals;
    bool counted = false;
};

// The sets a read works with: buffers of the thread's own, kept from one read to the
// next, as fresh memory costs a page fault every 4 KiB.
struct ReadBuffers
{
    Bits within; // the files in every indexed clause
    Bits without; // the files in some excluded one
    Bits read; // one indexed clause's files
    Bits passing; // the files passing the filter
    Bits contentMatches;
    Bits unnamed; // the first needle's matches through its other alternatives
    std::vector<Bits> others; // each other needle's matches through an index
    Bits isNamed; // the files whose name holds the first needle
    Bits candidates;
    std::vector<quint32> chosen; // slots gathered to sort
    std::vector<quint32> folded; // slots whose name holds the first needle once folded
    std::vector<quint32> rest; // matches set aside to follow those chosen first
    std::vector<qint64> ids; // ids read from an index

    static ReadBuffers &ofThisThread()
    {
        thread_local ReadBuffers buffers;
        return buffers;
    }
};

// One read of a query through the catalog, in steps: the indexed clauses' sets, then
// either the files passing the filter (no needle), or the needles' sets from the
// full-text indexes, the names holding the first needle (down the date order for a short
// list, else all of them), the candidates tested, counted and put in the query's order.
class MemoryRead
{
public:
    MemoryRead(const NameCatalog &catalog, SqlConnection &db, MemoryQuery &query)
        : m_catalog(catalog)
        , m_db(db)
        , m_query(query)
        , m_filter(query.filter)
        , m_bits(ReadBuffers::ofThisThread())
        , m_n(size_t(catalog.size()))
        , m_words((m_n + 63) / 64)
        , m_order(catalog.byDate())
        , m_keyed(!query.exact || query.wanted != 0)
        , m_dated(query.sort == ResultSort::newest || query.sort == ResultSort::oldest)
        , m_relevance(!query.alternatives.isEmpty() && query.sort == ResultSort::newest)
    { }

    // None when a set read through an index is too long, or the candidates too many.
    std::optional<MemoryMatches> run()
    {
        if (!readIndexedClauses())
            return std::nullopt;
        if (m_filter.within && isEmpty(*m_filter.within)) {
            // No file in the indexed clauses ("documents in downloads" without one): no
            // needle's index need be read.
            m_matches.counted = m_query.exact;
            return std::move(m_matches);
        }
        // The list is made once, at its length at most: growing it would copy it into
        // fresh memory, a page fault every 4 KiB.
        if (m_keyed && m_query.wanted > 0)
            m_matches.keys
                = FileKeyLists::take(qsizetype(std::min<qint64>(m_query.wanted, qint64(m_n))));
        if (m_query.alternatives.isEmpty()) {
            listWithoutNeedle();
            return std::move(m_matches);
        }
        if (!readNeedleSets())
            return std::nullopt;
        if (walksNames()) {
            const Walk walk = walkNamesByDate();
            if (walk == Walk::listed)
                return std::move(m_matches);
            m_matches.keys.clear();
        }
        findCandidates();
        const qint64 found = testCandidates();
        if (!m_query.exact && found > m_query.maxCandidates)
            return std::nullopt;
        if (m_keyed)
            orderCandidates(found);
        return std::move(m_matches);
    }

private:
    // The slot `i` steps down the query's date order.
    quint32 inOrder(qsizetype i) const
    {
        return m_query.sort == ResultSort::oldest ? m_order[m_order.size() - 1 - size_t(i)]
                                                  : m_order[size_t(i)];
    }
    void take(quint32 slot) { m_matches.keys.append(m_catalog.key(slot)); }
    // The keys of many slots, in their order.
    void takeAll(const std::vector<quint32> &chosen)
    {
        m_catalog.appendKeys(chosen.data(), chosen.size(), m_matches.keys);
    }
    bool full() const
    {
        return m_query.wanted >= 0 && qint64(m_matches.keys.size()) >= m_query.wanted;
    }

    // The indexed clauses' files: in every set read, out of every excluded one.
    bool readIndexedClauses()
    {
        m_filter.within = nullptr;
        m_filter.without = nullptr;
        for (const IndexedClause &clause : std::as_const(m_filter.indexed)) {
            Bits &read = m_bits.read;
            read.assign(m_words, 0);
            SqlStatement &statement = m_db.cached(clause.sql);
            statement.bindAll(clause.arguments);
            // The ids come in the index's order: sorted, each is looked up onward from
            // the last.
            std::vector<qint64> &ids = m_bits.ids;
            ids.clear();
            while (statement.step()) {
                if (qint64(ids.size()) >= kNameIndexIDs) {
                    statement.reset();
                    return false;
                }
                ids.push_back(statement.int64(0));
            }
            std::sort(ids.begin(), ids.end());
            size_t cursor = 0;
            for (qint64 id : ids) {
                const quint32 slot = m_catalog.slotOfNext(id, cursor);
                if (slot != NameCatalog::dead)
                    setBit(read, slot);
            }
            Bits &into = clause.excluded ? m_bits.without : m_bits.within;
            const Bits *&set = clause.excluded ? m_filter.without : m_filter.within;
            if (!set) {
                into.swap(read);
                set = &into;
            } else {
                for (size_t w = 0; w < m_words; ++w)
                    into[w] = clause.excluded ? into[w] | read[w] : into[w] & read[w];
            }
        }
        return true;
    }

    // The live slots passing the filter, tested in slot order (the fields read in turn),
    // as a set; their number and size total.
    FileTotals pass()
    {
        m_bits.passing.assign(m_words, 0);
        FileTotals totals;
        for (quint32 slot = 0; slot < quint32(m_n); ++slot) {
            if (m_catalog.isLive(slot) && m_filter.passes(m_catalog, slot)) {
                setBit(m_bits.passing, slot);
                totals.count += 1;
                totals.bytes += m_catalog.fileSize(slot);
            }
        }
        return totals;
    }

    // The first `end` of a set of slots in the query's order, the names holding the first
    // needle first when `named`, the others dropped. Each slot's sort key is copied
    // beside it first: sorting compares each many times, and the catalog's fields of
    // scattered slots are each a miss of the processor's cache.
    void rank(std::vector<quint32> &chosen, size_t end, bool named) const
    {
        const ResultSort sort = m_query.sort;
        const bool bySize = sort == ResultSort::largest || sort == ResultSort::smallest;
        const bool descending = sort != ResultSort::oldest && sort != ResultSort::smallest;
        thread_local std::vector<Ranked> ranked;
        ranked.clear();
        ranked.reserve(chosen.size());
        for (quint32 slot : chosen) {
            ranked.push_back({ named && !hasBit(m_bits.isNamed, slot),
                bySize ? m_catalog.fileSize(slot) : m_catalog.dateMs(slot),
                quint32(m_catalog.id(slot)), slot });
        }
        auto first = [descending](const Ranked &a, const Ranked &b) {
            return rankedBefore(a, b, descending);
        };
        end = std::min(end, ranked.size());
        if (end * 4 >= ranked.size()) {
            // Most of the list: sorted whole.
            sortRanked(ranked, descending);
            ranked.resize(end);
        } else {
            if (end > 0)
                std::nth_element(
                    ranked.begin(), ranked.begin() + qsizetype(end - 1), ranked.end(), first);
            ranked.resize(end);
            std::sort(ranked.begin(), ranked.end(), first);
        }
        chosen.resize(end);
        for (size_t i = 0; i < end; ++i)
            chosen[i] = ranked[i].slot;
    }
    // The first `wanted` of a set of slots (all when negative), in the query's order.
    void sortWanted(std::vector<quint32> &chosen) const
    {
        rank(chosen, m_query.wanted >= 0 ? size_t(m_query.wanted) : chosen.size(), false);
    }

    // Kinds, dates and sizes. A date range is a stretch of the date order, found by its
    // ends; the files outside it are passed over.
    void listWithoutNeedle()
    {
        qsizetype first = 0;
        qsizetype last = qsizetype(m_order.size());
        if (m_filter.dated) {
            first = std::partition_point(m_order.begin(), m_order.end(), [&](quint32 slot) {
                return m_catalog.dateMs(slot) >= m_filter.to;
            }) - m_order.begin();
            last = std::partition_point(m_order.begin(), m_order.end(), [&](quint32 slot) {
                return m_catalog.dateMs(slot) >= m_filter.from;
            }) - m_order.begin();
            last = std::max(first, last);
        }
        if (!m_keyed) {
            countWithoutNeedle(first, last);
            return;
        }
        // The stretch in the order walked (the oldest first from its end).
        const qsizetype size = qsizetype(m_order.size());
        const qsizetype from = m_query.sort == ResultSort::oldest ? size - last : first;
        const qsizetype to = m_query.sort == ResultSort::oldest ? size - first : last;
        // A list of common files is found after a few steps down the date order; past a
        // few thousand steps, the files are tested in slot order first and the few found
        // sorted, or the many walked in the date order.
        qsizetype i = from;
        if (m_dated) {
            const qsizetype steps
                = std::min(to, from + std::max<qsizetype>(4096, qsizetype(m_n) / 64));
            for (; i < steps && !full(); ++i) {
                const quint32 slot = inOrder(i);
                if (m_filter.passes(m_catalog, slot))
                    take(slot);
            }
            if (full() || i == to)
                return;
        }
        m_matches.totals = pass();
        m_matches.counted = true;
        if (m_dated && qint64(m_n) < m_matches.totals.count * 16) {
            // The slots down the date order, then their keys together (scattered slots,
            // their fields asked for ahead).
            std::vector<quint32> &chosen = m_bits.chosen;
            chosen.clear();
            const qint64 room = m_query.wanted >= 0 ? m_query.wanted - qint64(m_matches.keys.size())
                                                    : std::numeric_limits<qint64>::max();
            for (; i < to && qint64(chosen.size()) < room; ++i) {
                const quint32 slot = inOrder(i);
                if (hasBit(m_bits.passing, slot))
                    chosen.push_back(slot);
            }
            takeAll(chosen);
            return;
        }
        std::vector<quint32> &chosen = m_bits.chosen;
        chosen.clear();
        forEachSlot(m_bits.passing, [&](quint32 slot) { chosen.push_back(slot); });
        m_matches.keys.clear();
        sortWanted(chosen);
        takeAll(chosen);
    }

    // A count tests every file in slot order (the fields read in turn), or the stretch
    // [first, last) of the date order when a narrow date range holds every match.
    void countWithoutNeedle(qsizetype first, qsizetype last)
    {
        auto count = [&](quint32 slot) {
            if (m_filter.passes(m_catalog, slot)) {
                m_matches.totals.count += 1;
                m_matches.totals.bytes += m_catalog.fileSize(slot);
            }
        };
        if ((last - first) * 4 < qsizetype(m_n)) {
            for (qsizetype i = first; i < last; ++i)
                count(m_order[size_t(i)]);
        } else {
            for (quint32 slot = 0; slot < quint32(m_n); ++slot) {
                if (m_catalog.isLive(slot))
                    count(slot);
            }
        }
    }

    // The live files among ids read from a full-text index; false past `cap`.
    bool readIDs(const QString &sql, const QString &expression, Bits &bits, qint64 cap)
    {
        SqlStatement &statement = m_db.cached(sql);
        statement.bindText(1, expression);
        qint64 read = 0;
        // The index gives its row ids in ascending order: each is looked up onward from
        // the last.
        size_t cursor = 0;
        while (statement.step()) {
            if (++read > cap) {
                statement.reset();
                return false;
            }
            const quint32 slot = m_catalog.slotOfNext(statement.int64(0), cursor);
            if (slot != NameCatalog::dead)
                setBit(bits, slot);
        }
        return true;
    }
    // The first needle's name-index matches whose name does not hold it, among its other
    // alternatives: the names in memory, folded as the index folds them, tell them.
    void addFoldedNames()
    {
        std::vector<quint32> &folded = m_bits.folded;
        folded.clear();
        m_catalog.slotsHoldingOnceFolded(m_piece, folded);
        for (quint32 slot : folded)
            setBit(m_bits.unnamed, slot);
    }

    // Whether the names holding the first needle are looked for down the date order: a
    // short list of the query exactly, in date order.
    bool walksNames() const
    {
        return m_query.exact && m_keyed && m_dated && m_query.wanted > 0
            && m_query.wanted <= kWalkedNames;
    }

    // The sets of the needles' matches through the indexes: the content matches; the
    // first needle's alternatives beside the names holding it (its recognised text, the
    // content matches, the names the name index matches once folded); each other
    // needle's matches through an index (its names are tested as the candidates come).
    // False when a set is too long.
    bool readNeedleSets()
    {
        const QList<Alternatives> &alternatives = m_query.alternatives;
        Bits &content = m_bits.contentMatches;
        content.assign(m_words, 0);
        for (qint64 id : *m_query.contentMatches) {
            const quint32 slot = m_catalog.slotOf(id);
            if (slot != NameCatalog::dead)
                setBit(content, slot);
        }
        m_bits.unnamed = content;
        if (alternatives.first().texts)
            readIDs(kTextIDs, *alternatives.first().texts, m_bits.unnamed,
                std::numeric_limits<qint64>::max());
        m_piece = m_query.indexedNeedle.isEmpty() ? m_query.alternatives.first().pieces.first()
                                                  : m_query.indexedNeedle;
        if (!m_query.indexedNeedle.isEmpty())
            addFoldedNames();
        m_bits.others.resize(size_t(alternatives.size() - 1));
        for (qsizetype i = 1; i < alternatives.size(); ++i) {
            const Alternatives &a = alternatives.at(i);
            Bits &matching = m_bits.others[size_t(i - 1)];
            matching = content;
            if (a.names && !readIDs(kNameIDs, *a.names, matching, kNameIndexIDs))
                return false;
            if (a.texts)
                readIDs(kTextIDs, *a.texts, matching, std::numeric_limits<qint64>::max());
        }
        return true;
    }

    // Whether a file matches every needle after the first.
    bool matchesOthers(quint32 slot) const
    {
        const QList<Alternatives> &alternatives = m_query.alternatives;
        for (qsizetype i = 1; i < alternatives.size(); ++i) {
            if (hasBit(m_bits.others[size_t(i - 1)], slot))
                continue;
            bool holds = false;
            for (const QByteArray &piece : alternatives.at(i).pieces)
                holds = holds || m_catalog.holds(slot, piece);
            if (!holds)
                return false;
        }
        return true;
    }

    // The names holding the first needle come first, newest first (oldest first, the
    // matches in one order): a common needle fills a page after a few names down the date
    // order, tested one by one. The walk is given up for a scan of every name after about
    // the time a scan takes; a long list needs the scan anyway.
    enum class Walk { listed, givenUp };
    Walk walkNamesByDate()
    {
        qint64 budget = std::max<qint64>(2048, qint64(m_n) / 128) * 8;
        qsizetype i = 0;
        const qsizetype size = qsizetype(m_order.size());
        for (; i < size && !full() && budget > 0; ++i) {
            const quint32 slot = inOrder(i);
            budget -= 1;
            if (!m_filter.passes(m_catalog, slot))
                continue;
            budget -= 7;
            if ((m_catalog.holds(slot, m_piece) || (!m_relevance && hasBit(m_bits.unnamed, slot)))
                && matchesOthers(slot))
                take(slot);
        }
        if (!full() && i != size)
            return Walk::givenUp;
        if (full() || !m_relevance)
            return Walk::listed;
        // The other matches, newest first: files whose name does not hold the needle.
        std::vector<quint32> &rest = m_bits.chosen;
        rest.clear();
        forEachSlot(m_bits.unnamed, [&](quint32 slot) {
            if (!m_catalog.holds(slot, m_piece) && m_filter.passes(m_catalog, slot)
                && matchesOthers(slot))
                rest.push_back(slot);
        });
        rank(rest, rest.size(), false);
        for (size_t r = 0; r < rest.size() && !full(); ++r)
            take(rest[r]);
        return Walk::listed;
    }

    // Every name holding the first needle, and the candidates (those and its other
    // alternatives' matches): by a scan of the names, or, when the filters leave few
    // files, by testing the names of those alone.
    void findCandidates()
    {
        Bits &isNamed = m_bits.isNamed;
        Bits &candidates = m_bits.candidates;
        const Bits &unnamed = m_bits.unnamed;
        isNamed.assign(m_words, 0);
        if (m_filter.testsAny() && qint64(m_n) > pass().count * 8) {
            candidates.assign(m_words, 0);
            forEachSlot(m_bits.passing, [&](quint32 slot) {
                if (m_catalog.holds(slot, m_piece)) {
                    setBit(isNamed, slot);
                    setBit(candidates, slot);
                }
            });
            for (size_t w = 0; w < m_words; ++w)
                candidates[w] |= unnamed[w] & m_bits.passing[w];
        } else {
            m_catalog.markHolding(m_piece, isNamed.data());
            candidates = isNamed;
            for (size_t w = 0; w < m_words; ++w)
                candidates[w] |= unnamed[w];
        }
    }

    // The candidates that pass the filter and match the other needles, counted (with
    // their size total, the query's own when exact); the others taken out of the set.
    qint64 testCandidates()
    {
        Bits &candidates = m_bits.candidates;
        qint64 found = 0;
        forEachSlot(candidates, [&](quint32 slot) {
            if (!m_filter.passes(m_catalog, slot) || !matchesOthers(slot)) {
                candidates[slot >> 6] &= ~(quint64(1) << (slot & 63));
                return;
            }
            found += 1;
            m_matches.totals.bytes += m_catalog.fileSize(slot);
        });
        m_matches.totals.count = found;
        m_matches.counted = m_query.exact;
        return found;
    }

    // The candidates' keys in the query's order (the names holding the first needle
    // first when it ranks them), the first `wanted` of them when exact. Many matches: the
    // date order walked; few: sorted. The slots are chosen first and their keys read
    // after, all together.
    void orderCandidates(qint64 found)
    {
        const Bits &candidates = m_bits.candidates;
        const qint64 want = m_query.exact ? m_query.wanted : -1;
        std::vector<quint32> &chosen = m_bits.chosen;
        chosen.clear();
        if (m_dated && qint64(m_n) < found * 16) {
            // One walk down the date order: when the names holding the first needle rank
            // first, the other matches are set aside in their order and follow them. It
            // ends once the list is full or every candidate was met.
            const size_t most = want >= 0 ? size_t(want) : size_t(found);
            std::vector<quint32> &rest = m_bits.rest;
            rest.clear();
            qint64 met = 0;
            for (qsizetype i = 0; i < qsizetype(m_order.size()); ++i) {
                if (chosen.size() >= most || met == found)
                    break;
                const quint32 slot = inOrder(i);
                if (!hasBit(candidates, slot))
                    continue;
                ++met;
                if (!m_relevance || hasBit(m_bits.isNamed, slot))
                    chosen.push_back(slot);
                else if (rest.size() < most)
                    rest.push_back(slot);
            }
            for (size_t r = 0; r < rest.size() && chosen.size() < most; ++r)
                chosen.push_back(rest[r]);
            takeAll(chosen);
            return;
        }
        forEachSlot(candidates, [&](quint32 slot) { chosen.push_back(slot); });
        rank(chosen, want >= 0 ? size_t(want) : chosen.size(), m_relevance);
        m_matches.keys.reserve(qsizetype(chosen.size()));
        takeAll(chosen);
    }

    inline static const QString kTextIDs = u"SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?"_s;
    inline static const QString kNameIDs = u"SELECT rowid FROM files_fts WHERE files_fts MATCH ?"_s;

    const NameCatalog &m_catalog;
    SqlConnection &m_db;
    const MemoryQuery &m_query;
    MemoryFilter &m_filter;
    ReadBuffers &m_bits;
    const size_t m_n;
    const size_t m_words;
    const std::vector<quint32> &m_order;
    // A count wants no keys.
    const bool m_keyed;
    // Whether the query's order is the date order.
    const bool m_dated;
    // Whether the names holding the first needle rank first.
    const bool m_relevance;
    // The first needle as the names are held.
    QByteArray m_piece;
    MemoryMatches m_matches;
};

} // namespace

std::optional<SearchEngine::NamedMatches> SearchEngine::namedMatches(const QuerySpec &spec,
    const Parts &parts, const QList<qint64> &contentMatches, qint64 wanted,
    qint64 maxCandidates) const
{
    MemoryQuery query;
    query.sort = spec.sort.value_or(ResultSort::newest);
    if (query.sort == ResultSort::name || query.sort == ResultSort::recentlyOpened)
        return std::nullopt;
    query.filter = memoryFilter(spec);
    // Folders, sensitive data, download sources and "never opened" are read as ids
    // through their indexes. A camera's make has no index, and web domains have theirs
    // only beside no other kind of source.
    auto indexClause = [&](qsizetype clause, const QString &among) {
        const Parts::Clause &c = parts.clauses.at(clause);
        query.filter.indexed.append({ u"SELECT id FROM files WHERE "_s
                + (among.isEmpty() ? QString() : among + u" AND "_s) + c.sql,
            c.arguments, false });
    };
    if (parts.placeClause >= 0)
        indexClause(parts.placeClause, {});
    if (parts.sensitiveClause >= 0)
        indexClause(parts.sensitiveClause, {});
    if (parts.neverOpenedClause >= 0)
        query.filter.indexed.append({ u"SELECT id FROM files WHERE "_s + openedFiles, {}, true });
    if (parts.sourceClause >= 0) {
        qsizetype domains = 0;
        bool camera = false;
        for (const SourceFilter &source : spec.sources) {
            domains += source.kind() == SourceFilter::Kind::domain ? 1 : 0;
            camera = camera || source.kind() == SourceFilter::Kind::camera;
        }
        if (camera || (domains > 0 && domains < spec.sources.size()))
            query.filter.whole = false;
        else
            indexClause(parts.sourceClause, domains > 0 ? sourcedFiles : QString());
    }
    const QStringList needles = spec.textNeedles();
    query.alternatives = needleAlternatives(needles, contentMatches);
    if (query.alternatives.isEmpty()) {
        // No needle: a query of kinds, dates and sizes alone is read from memory whole,
        // others as written.
        // (A needle of no token still orders the names holding it first.)
        if (!needles.isEmpty() || parts.firstNeedleClause >= 0 || !query.filter.whole)
            return std::nullopt;
        // Screenshots and screen recordings have an index of their own (see
        // newestInFewFiles()).
        if (parts.flaggedKindsOnly)
            return std::nullopt;
    } else {
        if (parts.firstNeedleClause < 0)
            return std::nullopt;
        const FirstNeedle first = firstNeedle(needles.first(), query.alternatives.first());
        if (!first.answerable)
            return std::nullopt;
        query.indexedNeedle = first.indexed;
    }
    query.contentMatches = &contentMatches;
    query.wanted = wanted;
    query.maxCandidates = maxCandidates;
    // With no clause beside the needles and those the catalog tests, the matches are
    // found in memory exactly; otherwise they are candidates for the database to test.
    query.exact = query.filter.whole;

    std::optional<MemoryMatches> read;
    m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &db) {
        read = MemoryRead(catalog, db, query).run();
    });
    if (!read)
        return std::nullopt;
    return NamedMatches { std::move(read->keys), read->totals, query.exact, read->counted };
}

} // namespace folby
