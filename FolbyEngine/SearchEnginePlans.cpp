// The plans that read a query another way than as written: through the names in
// memory (the read itself is in SearchEngineMemory.cpp), the name index's pieces, the
// date index or a few candidate files.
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

namespace {

// Whether the relevance order's name test can stand in for the first needle's whole
// clause: a name holding the needle must satisfy the clause. With a full-text
// expression (`indexed`) that holds for a needle whose letters beyond ASCII are all
// small: LIKE ignores the case of ASCII letters only, and the name index folds the name
// and the expression alike, one character at a time, so a name holding the needle holds
// the expression's tokens ("日本 report"). A short needle's clause tests its tokens with
// LIKE: a needle that is one token, with no letter whose case LIKE would not ignore, is
// tested alike.
bool nameTestHoldsClause(const QString &needle, bool indexed)
{
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || c == u'%')
            return false;
    }
    if (indexed) {
        QString asciiLower = needle;
        for (QChar &c : asciiLower) {
            if (c.unicode() < 0x80)
                c = c.toLower();
        }
        return asciiLower == needle.toLower();
    }
    const QStringList needleTokens = SearchEngine::tokens(needle);
    if (needleTokens.size() != 1 || SearchEngine::characterCount(needleTokens.first()) > 2
        || needleTokens.first() != needle.toLower())
        return false;
    for (QChar c : needle) {
        if (c.unicode() > 0x7e && c != c.toLower())
            return false;
    }
    return true;
}

} // namespace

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
    if (parts.firstNeedleClause < 0 || !nameTestHoldsClause(needle, expression.has_value()))
        return std::nullopt;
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
