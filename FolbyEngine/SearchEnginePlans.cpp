// The plans that read a query another way than as written: through the names in
// memory, the name index's pieces, the date index or a few candidate files.
#include "FolbyEngine/SearchEngine.h"
#include "FolbyEngine/SearchEngineShared.h"

#include "FolbyStore/Sql/DatabaseError.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/SearchTokens.h"
#include "FolbyCore/Synonyms.h"
#include "FolbyPlatform/ContentSearch.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LikePattern.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlStatement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace folby {

using namespace Qt::StringLiterals;
using namespace searchengine;

template <class Row>
QList<Row> SearchEngine::planned(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit, qint64 offset) const
{
    const Parts parts = build(spec, contentMatches, m_home);
    const Compiled compiled = joined(spec, parts);
    if (limit > 0) {
        const qint64 candidates = std::is_same_v<Row, FileItem> ? kPageCandidates : kListCandidates;
        if (auto named = namedMatches(spec, parts, contentMatches, offset + limit, candidates))
            return fromNamedMatches<Row>(*named, compiled, limit, offset);
    }
    return plannedInDatabase<Row>(spec, parts, compiled, limit, offset);
}

// The rows of a page from the names in memory: the matches themselves when exact, else
// the rows of the query among them.
template <class Row>
QList<Row> SearchEngine::fromNamedMatches(
    NamedMatches &named, const Compiled &compiled, qint64 limit, qint64 offset) const
{
    if (!named.exact)
        return amongCandidates<Row>(named.keys, compiled, limit, offset);
    const qint64 end = std::min<qint64>(offset + limit, qint64(named.keys.size()));
    if constexpr (std::is_same_v<Row, FileItem>) {
        QList<qint64> ids;
        for (qint64 i = offset; i < end; ++i)
            ids << named.keys.at(i).id;
        return m_db->files(ids);
    } else {
        if (offset >= end)
            return {};
        // The list itself when whole: a copy of a long one costs a page fault every 4 KiB.
        if (offset == 0 && end == named.keys.size())
            return std::move(named.keys);
        return named.keys.mid(offset, end - offset);
    }
}

template <class Row>
QList<Row> SearchEngine::plannedInDatabase(const QuerySpec &spec, const Parts &parts,
    const Compiled &compiled, qint64 limit, qint64 offset) const
{
    if (limit > 0 && spec.sort.value_or(ResultSort::newest) == ResultSort::newest
        && (parts.placeClause >= 0 || parts.firstNeedleClause >= 0 || parts.flaggedKindsOnly
            || parts.sizeFloorClause >= 0)) {
        // Reading down a date-ordered index pays once the rows to pass over for a page
        // outnumber this (see walkThreshold()).
        const qint64 threshold
            = walkThreshold(offset + limit, std::max<qint64>(1, m_db->fileIDBound()));
        if (auto rows = newestInFewFiles<Row>(parts, compiled, threshold, limit, offset))
            return *rows;
        if (auto rows = newestByName<Row>(spec, parts, compiled, threshold, limit, offset))
            return *rows;
        if (auto rows = newestLarge<Row>(parts, threshold, limit, offset))
            return *rows;
    }
    return readAll<Row>(
        *m_db, compiled.whereSQL, compiled.arguments, compiled.orderSQL, limit, offset);
}

SearchEngine::Listed SearchEngine::list(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const
{
    Listed listed;
    const Parts parts = build(spec, contentMatches, m_home);
    const Compiled compiled = joined(spec, parts);
    std::optional<NamedMatches> named;
    if (limit > 0)
        named = namedMatches(spec, parts, contentMatches, limit, kListCandidates);
    if (named && named->counted) {
        listed.totals = named->totals;
        listed.keys = fromNamedMatches<FileKey>(*named, compiled, limit, 0);
        return listed;
    }
    listed.keys = named ? fromNamedMatches<FileKey>(*named, compiled, limit, 0)
                        : plannedInDatabase<FileKey>(spec, parts, compiled, limit, 0);
    if (listed.keys.size() < limit) {
        // Every match is listed.
        listed.totals.count = listed.keys.size();
        for (const FileKey &key : std::as_const(listed.keys))
            listed.totals.bytes += key.size;
        return listed;
    }
    if (named && !named->exact) {
        // The candidates hold every match: the count reads them again.
        listed.totals = m_db->countAmong(amongIDs,
            { SqlValue(idArray(named->keys.begin(), named->keys.end())) }, parts.where(),
            parts.arguments());
        return listed;
    }
    listed.totals = count(spec, contentMatches);
    return listed;
}

// Newest first, the planner walks an index in date order (of a kind's, or of all
// files) and tests the folders row by row: a folder with few files, or none, is passed
// over only at the end of the index. When the folders hold few files, they are read
// through the path index and sorted instead. Screenshots and screen recordings alike:
// the planner walks every image or video in date order testing the flag, while the
// flagged files, when few, are read through their partial index and sorted.
template <class Row>
std::optional<QList<Row>> SearchEngine::newestInFewFiles(const Parts &parts,
    const Compiled &compiled, qint64 threshold, qint64 limit, qint64 offset) const
{
    if (parts.placeClause >= 0) {
        const Parts::Clause &place = parts.clauses.at(parts.placeClause);
        if (auto rows
            = newestAmong<Row>(place.sql, place.arguments, compiled, threshold, limit, offset))
            return rows;
    }
    if (parts.flaggedKindsOnly) {
        // Matches the partial index's own condition, so the flagged files are read
        // from it alone.
        if (auto rows = newestAmong<Row>(flaggedFiles, {}, compiled, threshold, limit, offset))
            return rows;
    }
    return std::nullopt;
}

// The files matching `among`, when fewer than `threshold`, gathered and sorted: sorting
// them pays where they are fewer than the rows a walk in date order would pass over
// for a page. `among` must hold for every match of the compiled query.
template <class Row>
std::optional<QList<Row>> SearchEngine::newestAmong(const QString &among,
    const QList<SqlValue> &amongArguments, const Compiled &compiled, qint64 threshold, qint64 limit,
    qint64 offset) const
{
    if (m_db->countUpTo(among, amongArguments, threshold) >= threshold)
        return std::nullopt;
    return readAmong<Row>(*m_db, among, amongArguments, compiled.whereSQL, compiled.arguments,
        compiled.orderSQL, limit, offset);
}

// The relevance order puts the files whose name holds the first needle first, newest
// first, then the other matches, newest first. Read as written, every match is found
// through the full-text indexes, fetched and sorted: cheap for a rare name, slow for a
// common one. For a common name the first half is instead read straight down the
// effective-date index, testing each row's name, until the page is full. A needle of
// one or two characters has no full-text index to find its matches: as written, every
// file's name is tested and the matches sorted, so it is always read down the date
// index first, until the page is full or the attempt's budget is spent.
//
// The second half, rarely needed, is read as written.
template <class Row>
std::optional<QList<Row>> SearchEngine::newestByName(const QuerySpec &spec, const Parts &parts,
    const Compiled &compiled, qint64 threshold, qint64 limit, qint64 offset) const
{
    const QStringList needles = spec.textNeedles();
    if (needles.isEmpty())
        return std::nullopt;
    const QString &needle = needles.first();
    const std::optional<QString> expression = nameMatch(needle);
    const std::optional<QString> test = relevanceTest(spec);
    if (!test)
        return std::nullopt;
    if (parts.firstNeedleClause < 0)
        return std::nullopt;
    // The name test stands in for the needle's whole clause, so a name holding the
    // needle must satisfy the clause. With a full-text expression that holds for a
    // needle whose letters beyond ASCII are all small: LIKE ignores the case of ASCII
    // letters only, and the name index folds the name and the expression alike, one
    // character at a time, so a name holding the needle holds the expression's
    // tokens ("日本 report"). A short needle's clause tests its tokens with LIKE: a
    // needle that is one token, with no letter whose case LIKE would not ignore, is
    // tested alike.
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || c == u'%')
            return std::nullopt;
    }
    if (expression) {
        QString asciiLower = needle;
        for (QChar &c : asciiLower) {
            if (c.unicode() < 0x80)
                c = c.toLower();
        }
        if (asciiLower != needle.toLower())
            return std::nullopt;
    }
    if (!expression) {
        const QStringList needleTokens = tokens(needle);
        if (needleTokens.size() != 1 || characterCount(needleTokens.first()) > 2
            || needleTokens.first() != needle.toLower())
            return std::nullopt;
        for (QChar c : needle) {
            if (c.unicode() > 0x7e && c != c.toLower())
                return std::nullopt;
        }
    }
    // Other needles and filters (a kind, a date range, a folder) are tested row by
    // row as the read goes: a kind or a date range has an index in date order of its
    // own, and the read's budget ends an attempt that passes over too many rows.

    const qint64 wanted = offset + limit;
    // The attempt is given up once it has passed over a few times as many rows as
    // the threshold; the query is then read as written.
    qint64 budget = threshold * 4 * kStepsPerRow;
    if (expression) {
        // Counting stops at the threshold: counting costs about as much per match as
        // fetching does, and a common name is not counted to its end on every keystroke.
        const qint64 matches = m_db->nameMatchCount(*expression, threshold);
        if (matches < threshold)
            return std::nullopt;
    } else {
        // A short needle read as written tests every file's name: the walk may pass
        // over as many rows before it costs more than that.
        budget = std::max(budget, m_db->fileIDBound() * kStepsPerRow / kShortNeedleShare);
    }
    // A size floor that few files reach is read through the size index (see build()):
    // the attempt reads every file that large, about ten steps each, then sorts them.
    // When many files are that large ("large v"), the walk tests the size row by row
    // down the date index instead ("+size" keeps the planner off the size index, which
    // would read every large file and sort them before the first row).
    Parts walked = parts;
    if (spec.minSize && *spec.minSize >= kRareSize) {
        const qint64 large
            = m_db->countUpTo(u"size >= ?"_s, { SqlValue(qint64(*spec.minSize)) }, threshold * 4);
        budget = std::max(budget, large * kStepsPerRow * 4);
        if (large >= threshold && parts.sizeFloorClause >= 0)
            walked.clauses[parts.sizeFloorClause].sql = u"+size >= ?"_s;
    }

    // Names holding the needle, read down the date index. Their test stands in for the
    // needle's whole clause (see above).
    // A two-character needle that few names hold is found through the name index: the
    // walk is given the budget of a common name first, that being the usual case.
    std::optional<QList<Row>> named;
    // With a filter besides the needle ("pdfs fr") the walk passes over every row
    // the filter rejects too, and a pair that no such file holds costs a walk of the
    // whole index: a pair few names hold is then looked up through the name index
    // before any walk.
    if (!expression && parts.clauses.size() > 1) {
        if (const auto among = shortNeedleAmong(parts, needle, threshold)) {
            return readAmong<Row>(*m_db, among->first, among->second, compiled.whereSQL,
                compiled.arguments, compiled.orderSQL, limit, offset);
        }
    }
    if (!expression && budget > threshold * 4 * kStepsPerRow) {
        named = readWithin<Row>(*m_db, walked.rowWhere(parts.firstNeedleClause, *test),
            parts.arguments(parts.firstNeedleClause), newestOrder, wanted, 0,
            threshold * 4 * kStepsPerRow);
        if (!named) {
            if (const auto among = shortNeedleAmong(parts, needle, threshold * 4)) {
                return readAmong<Row>(*m_db, among->first, among->second, compiled.whereSQL,
                    compiled.arguments, compiled.orderSQL, limit, offset);
            }
        }
    }
    if (!named) {
        named = readWithin<Row>(*m_db, walked.rowWhere(parts.firstNeedleClause, *test),
            parts.arguments(parts.firstNeedleClause), newestOrder, wanted, 0, budget);
    }
    if (!named)
        return std::nullopt;
    const qint64 found = named->size();
    QList<Row> rows = named->mid(std::min(found, offset));
    if (found == wanted)
        return rows;
    // Fewer name matches than the page: the other matches follow, newest first. They
    // are first looked for row by row down the same index (a date range or a kind
    // that holds few files ends the read soon), else read as written.
    // The name test comes first, so a row holding the needle is passed over at once.
    const QString notNamed = u"NOT ("_s + *test + u") AND ("_s;
    const qint64 rest = limit - rows.size();
    const qint64 skip = std::max<qint64>(0, offset - found);
    std::optional<QList<Row>> others = readWithin<Row>(*m_db, notNamed + walked.otherWhere() + u')',
        parts.arguments(), newestOrder, rest, skip, budget);
    if (!others) {
        others = readAll<Row>(*m_db, notNamed + compiled.whereSQL + u')', compiled.arguments,
            newestOrder, rest, skip);
    }
    rows << *others;
    return rows;
}

// The candidates are in the query's order, so the rows of each run, read in that order,
// follow those of the run before.
template <class Row>
QList<Row> SearchEngine::amongCandidates(
    const QList<FileKey> &candidates, const Compiled &compiled, qint64 limit, qint64 offset) const
{
    QList<Row> rows;
    qint64 skip = offset;
    qsizetype at = 0;
    qsizetype run = qsizetype(std::max<qint64>(512, 2 * (offset + limit)));
    while (at < candidates.size() && qint64(rows.size()) < limit) {
        const qsizetype end = std::min(candidates.size(), at + run);
        const QString ids = idArray(candidates.begin() + at, candidates.begin() + end);
        QList<Row> found = readAmong<Row>(*m_db, amongIDs, { SqlValue(ids) }, compiled.whereSQL,
            compiled.arguments, compiled.orderSQL, limit - rows.size() + skip, 0);
        const qint64 dropped = std::min<qint64>(skip, found.size());
        skip -= dropped;
        rows << found.mid(dropped);
        at = end;
        run *= 4;
    }
    if (qint64(rows.size()) > limit)
        rows.resize(limit);
    return rows;
}

namespace {

using Bits = std::vector<quint64>;
inline void setBit(Bits &bits, quint32 slot) { bits[slot >> 6] |= quint64(1) << (slot & 63); }
inline bool hasBit(const Bits &bits, quint32 slot) { return (bits[slot >> 6] >> (slot & 63)) & 1; }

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

// The clauses of a query that the catalog tests itself: its kinds, its date range, its
// size bounds, and the sets of ids of its indexed clauses. Each is a condition every
// match holds.
struct MemoryFilter
{
    quint16 kinds = 0; // none tested when 0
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
        if (kinds && !(catalog.kinds(slot) & kinds))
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
        return kinds || dated || within || without || minSize != std::numeric_limits<qint64>::min()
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

MemoryFilter memoryFilter(const QuerySpec &spec)
{
    MemoryFilter filter;
    // The kinds share one clause with the extensions and categories asked for.
    if (!spec.kinds.isEmpty()) {
        if (spec.extensions.isEmpty() && spec.categories.isEmpty()) {
            for (const FileKind &kind : spec.kinds)
                filter.kinds |= quint16(1u << kind.value());
        } else {
            filter.whole = false;
        }
    } else if (!spec.extensions.isEmpty() || !spec.categories.isEmpty()) {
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

} // namespace

std::optional<SearchEngine::NamedMatches> SearchEngine::namedMatches(const QuerySpec &spec,
    const Parts &parts, const QList<qint64> &contentMatches, qint64 wanted,
    qint64 maxCandidates) const
{
    const ResultSort sort = spec.sort.value_or(ResultSort::newest);
    if (sort == ResultSort::name || sort == ResultSort::recentlyOpened)
        return std::nullopt;
    MemoryFilter filter = memoryFilter(spec);
    // Folders, sensitive data, download sources and "never opened" are read as ids
    // through their indexes. A camera's make has no index, and web domains have theirs
    // only beside no other kind of source.
    auto indexClause = [&](qsizetype clause, const QString &among) {
        const Parts::Clause &c = parts.clauses.at(clause);
        filter.indexed.append({ u"SELECT id FROM files WHERE "_s
                + (among.isEmpty() ? QString() : among + u" AND "_s) + c.sql,
            c.arguments, false });
    };
    if (parts.placeClause >= 0)
        indexClause(parts.placeClause, {});
    if (parts.sensitiveClause >= 0)
        indexClause(parts.sensitiveClause, {});
    if (parts.neverOpenedClause >= 0)
        filter.indexed.append({ u"SELECT id FROM files WHERE "_s + openedFiles, {}, true });
    if (parts.sourceClause >= 0) {
        qsizetype domains = 0;
        bool camera = false;
        for (const SourceFilter &source : spec.sources) {
            domains += source.kind() == SourceFilter::Kind::domain ? 1 : 0;
            camera = camera || source.kind() == SourceFilter::Kind::camera;
        }
        if (camera || (domains > 0 && domains < spec.sources.size()))
            filter.whole = false;
        else
            indexClause(parts.sourceClause, domains > 0 ? sourcedFiles : QString());
    }
    const QStringList needles = spec.textNeedles();

    // Each needle's alternatives, as build() writes its clause.
    struct Alternatives
    {
        std::optional<QString> names;
        QList<QByteArray> pieces;
        std::optional<QString> texts;
    };
    QList<Alternatives> alternatives;
    for (const QString &text : needles) {
        Alternatives a;
        a.names = nameMatch(text);
        for (const QString &token : tokens(text)) {
            if (characterCount(token) <= 2)
                a.pieces << NameCatalog::folded(token);
        }
        a.texts = textMatch(text);
        if (!a.names && a.pieces.isEmpty() && !a.texts && contentMatches.isEmpty())
            continue;
        alternatives << a;
    }

    // The first needle when it is read from the name index (a plain token of three or
    // more characters), folded as the names are held; empty otherwise.
    QByteArray indexedNeedle;
    if (alternatives.isEmpty()) {
        // No needle: a query of kinds, dates and sizes alone is read from memory whole,
        // others as written.
        // (A needle of no token still orders the names holding it first.)
        if (!needles.isEmpty() || parts.firstNeedleClause >= 0 || !filter.whole)
            return std::nullopt;
        // Screenshots and screen recordings have an index of their own (see
        // newestInFewFiles()).
        if (parts.flaggedKindsOnly)
            return std::nullopt;
    } else {
        if (parts.firstNeedleClause < 0)
            return std::nullopt;
        // The first needle is one piece of one or two characters as typed, letter case
        // aside: a name holds it exactly where the relevance order's test holds. Or it is
        // one plain token of three or more (see isPlainToken()): the name index matches a
        // name holding it, and only a name with some other character besides can match
        // without holding it, so the index's matches are read as ids and the names held
        // tell which of them rank first.
        const QString &needle = needles.first();
        if (isPlainToken(needle) && characterCount(needle) > 2) {
            if (!alternatives.first().names || !alternatives.first().pieces.isEmpty())
                return std::nullopt;
            indexedNeedle = NameCatalog::folded(needle);
        } else {
            const QStringList firstTokens = tokens(needle);
            if (firstTokens.size() != 1 || characterCount(firstTokens.first()) > 2
                || firstTokens.first() != needle.toLower())
                return std::nullopt;
            for (QChar c : needle) {
                if (c.unicode() < 0x20 || (c.unicode() > 0x7e && c != c.toLower()))
                    return std::nullopt;
            }
            if (alternatives.first().pieces.size() != 1 || alternatives.first().names)
                return std::nullopt;
        }
    }
    // With no clause beside the needles and those the catalog tests, the matches are
    // found in memory exactly; otherwise they are candidates for the database to test.
    const bool exact = filter.whole;
    const bool relevance = !alternatives.isEmpty() && sort == ResultSort::newest;

    std::optional<NamedMatches> result;
    m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &db) {
        const size_t n = size_t(catalog.size());
        const size_t words = (n + 63) / 64;
        NamedMatches matches;
        matches.exact = exact;
        // The indexed clauses' files: in every set read, out of every excluded one.
        thread_local Bits within;
        thread_local Bits without;
        filter.within = nullptr;
        filter.without = nullptr;
        for (const IndexedClause &clause : std::as_const(filter.indexed)) {
            thread_local Bits read;
            read.assign(words, 0);
            SqlStatement &statement = db.cached(clause.sql);
            statement.bindAll(clause.arguments);
            qint64 rows = 0;
            while (statement.step()) {
                if (++rows > kNameIndexIDs) {
                    statement.reset();
                    return;
                }
                const quint32 slot = catalog.slotOf(statement.int64(0));
                if (slot != NameCatalog::dead)
                    setBit(read, slot);
            }
            Bits &into = clause.excluded ? without : within;
            const Bits *&set = clause.excluded ? filter.without : filter.within;
            if (!set) {
                into.swap(read);
                set = &into;
            } else {
                for (size_t w = 0; w < words; ++w)
                    into[w] = clause.excluded ? into[w] | read[w] : into[w] & read[w];
            }
        }
        // A count wants no keys.
        const bool keyed = !exact || wanted != 0;
        const std::vector<quint32> &order = catalog.byDate();
        auto inOrder = [&](qsizetype i) {
            return sort == ResultSort::oldest ? order[order.size() - 1 - size_t(i)]
                                              : order[size_t(i)];
        };
        auto before = [&catalog, sort](quint32 left, quint32 right) {
            switch (sort.value()) {
            case ResultSort::oldest:
                return catalog.newer(right, left);
            case ResultSort::largest: {
                const qint64 a = catalog.fileSize(left);
                const qint64 b = catalog.fileSize(right);
                return a != b ? a > b : catalog.id(left) > catalog.id(right);
            }
            case ResultSort::smallest: {
                const qint64 a = catalog.fileSize(left);
                const qint64 b = catalog.fileSize(right);
                return a != b ? a < b : catalog.id(left) < catalog.id(right);
            }
            default:
                return catalog.newer(left, right);
            }
        };
        const bool dated = sort == ResultSort::newest || sort == ResultSort::oldest;
        // The first `wanted` of a set of slots (all when negative), in the query's order.
        auto sorted = [&](std::vector<quint32> &chosen) {
            size_t end = chosen.size();
            if (wanted >= 0 && size_t(wanted) < end) {
                end = size_t(wanted);
                if (end > 0)
                    std::nth_element(
                        chosen.begin(), chosen.begin() + qsizetype(end - 1), chosen.end(), before);
                chosen.resize(end);
            }
            std::sort(chosen.begin(), chosen.end(), before);
        };
        // The list is made once, at its length at most: growing it would copy it into
        // fresh memory, a page fault every 4 KiB.
        if (keyed && wanted > 0)
            matches.keys.reserve(qsizetype(std::min<qint64>(wanted, qint64(n))));
        auto take = [&](quint32 slot) { matches.keys.append(catalog.key(slot)); };
        auto full = [&] { return wanted >= 0 && qint64(matches.keys.size()) >= wanted; };
        // The live slots passing the filter, tested in slot order (the fields read in
        // turn), as a set; their number.
        thread_local Bits passing;
        qint64 passingBytes = 0;
        auto pass = [&] {
            passing.assign(words, 0);
            qint64 count = 0;
            passingBytes = 0;
            for (quint32 slot = 0; slot < quint32(n); ++slot) {
                if (catalog.isLive(slot) && filter.passes(catalog, slot)) {
                    setBit(passing, slot);
                    ++count;
                    passingBytes += catalog.fileSize(slot);
                }
            }
            return count;
        };

        if (alternatives.isEmpty()) {
            // Kinds, dates and sizes. A date range is a stretch of the date order, found
            // by its ends; the files outside it are passed over.
            qsizetype first = 0;
            qsizetype last = qsizetype(order.size());
            if (filter.dated) {
                first = std::partition_point(order.begin(), order.end(), [&](quint32 slot) {
                    return catalog.dateMs(slot) >= filter.to;
                }) - order.begin();
                last = std::partition_point(order.begin(), order.end(), [&](quint32 slot) {
                    return catalog.dateMs(slot) >= filter.from;
                }) - order.begin();
                last = std::max(first, last);
            }
            const bool narrow = (last - first) * 4 < qsizetype(n);
            // A count tests every file in slot order (the fields read in turn), or the
            // stretch of a narrow date range.
            if (!keyed) {
                auto count = [&](quint32 slot) {
                    if (filter.passes(catalog, slot)) {
                        matches.totals.count += 1;
                        matches.totals.bytes += catalog.fileSize(slot);
                    }
                };
                if (narrow) {
                    for (qsizetype i = first; i < last; ++i)
                        count(order[size_t(i)]);
                } else {
                    for (quint32 slot = 0; slot < quint32(n); ++slot) {
                        if (catalog.isLive(slot))
                            count(slot);
                    }
                }
                result = std::move(matches);
                return;
            }
            // The stretch in the order walked (the oldest first from its end).
            const qsizetype from
                = sort == ResultSort::oldest ? qsizetype(order.size()) - last : first;
            const qsizetype to
                = sort == ResultSort::oldest ? qsizetype(order.size()) - first : last;
            // A list of common files is found after a few steps down the date order; past
            // a few thousand steps, the files are tested in slot order first and the few
            // found sorted, or the many walked in the date order.
            qsizetype i = from;
            if (dated) {
                const qsizetype steps
                    = std::min(to, from + std::max<qsizetype>(4096, qsizetype(n) / 64));
                for (; i < steps && !full(); ++i) {
                    const quint32 slot = inOrder(i);
                    if (filter.passes(catalog, slot))
                        take(slot);
                }
                if (full() || i == to) {
                    result = std::move(matches);
                    return;
                }
            }
            const qint64 found = pass();
            matches.totals = { found, passingBytes };
            matches.counted = true;
            if (dated && qint64(n) < found * 16) {
                for (; i < to && !full(); ++i) {
                    const quint32 slot = inOrder(i);
                    if (hasBit(passing, slot))
                        take(slot);
                }
            } else {
                thread_local std::vector<quint32> chosen;
                chosen.clear();
                for (size_t w = 0; w < words; ++w) {
                    quint64 word = passing[w];
                    while (word) {
                        chosen.push_back(quint32(w * 64 + size_t(__builtin_ctzll(word))));
                        word &= word - 1;
                    }
                }
                matches.keys.clear();
                sorted(chosen);
                for (quint32 slot : chosen)
                    take(slot);
            }
            result = std::move(matches);
            return;
        }

        // The live files among ids read from a full-text index; false past `cap`.
        auto readIDs = [&](const QString &sql, const QString &expression, Bits &bits, qint64 cap) {
            SqlStatement &statement = db.cached(sql);
            statement.bindText(1, expression);
            qint64 read = 0;
            while (statement.step()) {
                if (++read > cap) {
                    statement.reset();
                    return false;
                }
                const quint32 slot = catalog.slotOf(statement.int64(0));
                if (slot != NameCatalog::dead)
                    setBit(bits, slot);
            }
            return true;
        };
        // The sets are buffers of the thread's own, kept from one read to the next:
        // fresh memory costs a page fault every 4 KiB.
        thread_local Bits contentBits;
        contentBits.assign(words, 0);
        for (qint64 id : contentMatches) {
            const quint32 slot = catalog.slotOf(id);
            if (slot != NameCatalog::dead)
                setBit(contentBits, slot);
        }
        const QString textIDs = u"SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?"_s;
        const QString nameIDs = u"SELECT rowid FROM files_fts WHERE files_fts MATCH ?"_s;

        // The first needle's alternatives beside the name: its recognised text, the
        // content matches.
        thread_local Bits unnamed;
        unnamed = contentBits;
        if (alternatives.first().texts)
            readIDs(
                textIDs, *alternatives.first().texts, unnamed, std::numeric_limits<qint64>::max());
        // A needle read from the name index: its matches join the alternatives, and the
        // names holding it are found among them (every such name is one). A page newest
        // first needs them only when the names holding it do not fill it.
        const bool indexed = !indexedNeedle.isEmpty();
        bool indexRead = !indexed;
        auto readIndex = [&] {
            indexRead = true;
            return readIDs(nameIDs, *alternatives.first().names, unnamed, kNameIndexIDs);
        };
        const bool walked = exact && keyed && dated && wanted > 0 && wanted <= kWalkedNames;
        if (indexed && !(walked && relevance) && !readIndex())
            return;
        // Each other needle: the files matching one of its alternatives through an index
        // (the names are tested as the candidates come).
        thread_local std::vector<Bits> others;
        others.resize(size_t(alternatives.size() - 1));
        for (qsizetype i = 1; i < alternatives.size(); ++i) {
            const Alternatives &a = alternatives.at(i);
            Bits &matching = others[size_t(i - 1)];
            matching = contentBits;
            if (a.names && !readIDs(nameIDs, *a.names, matching, kNameIndexIDs))
                return;
            if (a.texts)
                readIDs(textIDs, *a.texts, matching, std::numeric_limits<qint64>::max());
        }
        auto matchesOthers = [&](quint32 slot) {
            for (qsizetype i = 1; i < alternatives.size(); ++i) {
                if (hasBit(others[size_t(i - 1)], slot))
                    continue;
                bool holds = false;
                for (const QByteArray &piece : alternatives.at(i).pieces)
                    holds = holds || catalog.holds(slot, piece);
                if (!holds)
                    return false;
            }
            return true;
        };
        const QByteArray &piece = indexed ? indexedNeedle : alternatives.first().pieces.first();

        // The names holding the first needle come first, newest first (oldest first, the
        // matches in one order): a common needle fills a page after a few names down the
        // date order, tested one by one. The walk is given up for a scan of every name
        // after about the time a scan takes; a long list needs the scan anyway.
        if (walked) {
            qint64 budget = std::max<qint64>(2048, qint64(n) / 128) * 8;
            qsizetype i = 0;
            for (; i < qsizetype(order.size()) && !full() && budget > 0; ++i) {
                const quint32 slot = inOrder(i);
                budget -= 1;
                if (!filter.passes(catalog, slot))
                    continue;
                budget -= 7;
                if ((catalog.holds(slot, piece) || (!relevance && hasBit(unnamed, slot)))
                    && matchesOthers(slot))
                    take(slot);
            }
            if (full() || i == qsizetype(order.size())) {
                if (!full() && !indexRead && !readIndex())
                    return;
                if (relevance && !full()) {
                    // The other matches, newest first: files whose name does not hold
                    // the needle.
                    thread_local std::vector<quint32> rest;
                    rest.clear();
                    for (size_t w = 0; w < words; ++w) {
                        quint64 word = unnamed[w];
                        while (word) {
                            const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                            word &= word - 1;
                            if (!catalog.holds(slot, piece) && filter.passes(catalog, slot)
                                && matchesOthers(slot))
                                rest.push_back(slot);
                        }
                    }
                    std::sort(rest.begin(), rest.end(), before);
                    for (size_t r = 0; r < rest.size() && !full(); ++r)
                        take(rest[r]);
                }
                result = std::move(matches);
                return;
            }
            matches.keys.clear();
            if (!indexRead && !readIndex())
                return;
        }

        // Every name holding the first needle: found by a scan of the names, or, when
        // the filters leave few files, by testing the names of those alone.
        thread_local Bits isNamed;
        isNamed.assign(words, 0);
        thread_local Bits candidates;
        if (indexed) {
            candidates = unnamed;
            for (size_t w = 0; w < words; ++w) {
                quint64 word = unnamed[w];
                while (word) {
                    const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                    word &= word - 1;
                    if (catalog.holds(slot, piece))
                        setBit(isNamed, slot);
                }
            }
        } else if (filter.testsAny() && qint64(n) > pass() * 8) {
            candidates.assign(words, 0);
            for (size_t w = 0; w < words; ++w) {
                quint64 word = passing[w];
                while (word) {
                    const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                    word &= word - 1;
                    if (catalog.holds(slot, piece)) {
                        setBit(isNamed, slot);
                        setBit(candidates, slot);
                    }
                }
                candidates[w] |= unnamed[w] & passing[w];
            }
        } else {
            thread_local std::vector<quint32> named;
            named.clear();
            catalog.slotsHolding(piece, named);
            for (quint32 slot : named)
                setBit(isNamed, slot);
            candidates = isNamed;
            for (size_t w = 0; w < words; ++w)
                candidates[w] |= unnamed[w];
        }
        qint64 found = 0;
        for (size_t w = 0; w < words; ++w) {
            quint64 word = candidates[w];
            while (word) {
                const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                word &= word - 1;
                if (!filter.passes(catalog, slot) || !matchesOthers(slot)) {
                    candidates[w] &= ~(quint64(1) << (slot & 63));
                    continue;
                }
                found += 1;
                matches.totals.bytes += catalog.fileSize(slot);
            }
        }
        matches.totals.count = found;
        matches.counted = exact;
        if (!exact && found > maxCandidates)
            return;
        if (!keyed) {
            result = std::move(matches);
            return;
        }
        auto relevanceBefore = [&](quint32 left, quint32 right) {
            const bool namedLeft = hasBit(isNamed, left);
            const bool namedRight = hasBit(isNamed, right);
            if (namedLeft != namedRight)
                return namedLeft;
            return catalog.newer(left, right);
        };
        const qint64 want = exact ? wanted : -1;
        if (dated && qint64(n) < found * 16) {
            // Many matches: the date order walked, names first when they rank first.
            auto walk = [&](int part) {
                for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
                    if (want >= 0 && qint64(matches.keys.size()) >= want)
                        return;
                    const quint32 slot = inOrder(i);
                    if (!hasBit(candidates, slot))
                        continue;
                    if (part == 0 || (part == 1) == hasBit(isNamed, slot))
                        take(slot);
                }
            };
            if (relevance) {
                walk(1);
                walk(2);
            } else {
                walk(0);
            }
        } else {
            thread_local std::vector<quint32> ranked;
            ranked.clear();
            for (size_t w = 0; w < words; ++w) {
                quint64 word = candidates[w];
                while (word) {
                    ranked.push_back(quint32(w * 64 + size_t(__builtin_ctzll(word))));
                    word &= word - 1;
                }
            }
            size_t end = ranked.size();
            if (want >= 0 && size_t(want) < end)
                end = size_t(want);
            if (relevance) {
                if (end < ranked.size() && end > 0)
                    std::nth_element(ranked.begin(), ranked.begin() + qsizetype(end - 1),
                        ranked.end(), relevanceBefore);
                ranked.resize(end);
                std::sort(ranked.begin(), ranked.end(), relevanceBefore);
            } else {
                if (end < ranked.size() && end > 0)
                    std::nth_element(
                        ranked.begin(), ranked.begin() + qsizetype(end - 1), ranked.end(), before);
                ranked.resize(end);
                std::sort(ranked.begin(), ranked.end(), before);
            }
            matches.keys.reserve(ranked.size());
            for (quint32 slot : ranked)
                take(slot);
        }
        result = std::move(matches);
    });
    return result;
}

// The files that may match the first needle when it is one token of two characters,
// found through the indexes: names holding it before their last two characters hold
// a piece of the name index beginning with it; names ending with it have an extension
// ending with it, or none; and the needle's other alternatives (recognised text,
// content matches). The extensions are the names' own ends in small letters, and the
// index's pieces are folded: only needles whose characters beyond ASCII have no case
// are looked up so. None when the needle is another, or when many pieces begin with
// it or more than `maxNames` names hold them: each candidate's row is read to test it,
// which costs more than testing every name once the candidates are many.
std::optional<std::pair<QString, QList<SqlValue>>> SearchEngine::shortNeedleAmong(
    const Parts &parts, const QString &needle, qint64 maxNames) const
{
    if (parts.firstNeedleClause < 0)
        return std::nullopt;
    const QStringList needleTokens = tokens(needle);
    if (needleTokens.size() != 1 || needleTokens.first().size() != 2
        || characterCount(needleTokens.first()) != 2)
        return std::nullopt;
    const QString &token = needleTokens.first();
    for (QChar c : token) {
        if (c.unicode() >= 0x80 && (c.isSurrogate() || c.toUpper() != c || c.toLower() != c))
            return std::nullopt;
    }
    const auto found = m_db->nameTermsStartingWith(token, kShortNeedleTerms);
    if (!found || found->second > maxNames)
        return std::nullopt;
    const QStringList *terms = &found->first;
    QStringList alternatives;
    QList<SqlValue> arguments;
    if (!terms->isEmpty()) {
        QStringList quotedTerms;
        for (QString term : *terms)
            quotedTerms << u'"' + term.replace(u'"', u"\"\""_s) + u'"';
        alternatives << u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
        arguments << SqlValue(quotedTerms.join(u" OR "_s));
    }
    QSet<QString> endings;
    for (const QString &extension : m_db->extensions()) {
        if (extension.isEmpty() || extension.endsWith(token))
            endings.insert(extension);
    }
    if (!endings.isEmpty())
        alternatives << u"ext IN ("_s + literalList(endings) + u')';
    alternatives << parts.firstNeedleUnnamed;
    arguments << parts.firstNeedleUnnamedArguments;
    return std::pair { u'(' + alternatives.join(u" OR "_s) + u')', arguments };
}

// A size floor is read through the size index (see build()): every file that large is
// fetched and sorted. When many files are that large ("large videos"), a walk down the
// date index (of a kind's, or of all files) testing the size row by row finds a page
// after a few rows; the attempt is bounded, and the query read as written after it.
template <class Row>
std::optional<QList<Row>> SearchEngine::newestLarge(
    const Parts &parts, qint64 threshold, qint64 limit, qint64 offset) const
{
    if (parts.sizeFloorClause < 0 || parts.firstNeedleClause >= 0)
        return std::nullopt;
    const Parts::Clause &floor = parts.clauses.at(parts.sizeFloorClause);
    if (m_db->countUpTo(u"size >= ?"_s, floor.arguments, threshold) < threshold)
        return std::nullopt;
    // "+size" keeps the planner off the size index, on the date-ordered one.
    return readWithin<Row>(*m_db, parts.where(parts.sizeFloorClause, u"+size >= ?"_s),
        parts.arguments(), newestOrder, limit, offset, threshold * 4 * kStepsPerRow);
}

std::optional<std::pair<QString, QList<SqlValue>>> SearchEngine::bareShortNeedleAmong(
    const QuerySpec &spec, const Parts &parts) const
{
    const QStringList needles = spec.textNeedles();
    if (parts.clauses.size() != 1 || parts.firstNeedleClause != 0 || needles.size() != 1)
        return std::nullopt;
    return shortNeedleAmong(
        parts, needles.first(), walkThreshold(50, std::max<qint64>(1, m_db->fileIDBound())));
}

// Counting screenshots or screen recordings as written, the planner walks every image
// or video testing the flag. Their partial index holds every match: when it is the
// query's only narrow condition, or it holds few files, the count reads it instead.

// The rows the query building in SearchEngine.cpp reads through the plans.
template QList<FileItem> SearchEngine::planned<FileItem>(
    const QuerySpec &, const QList<qint64> &, qint64, qint64) const;
template QList<FileKey> SearchEngine::planned<FileKey>(
    const QuerySpec &, const QList<qint64> &, qint64, qint64) const;

} // namespace folby
