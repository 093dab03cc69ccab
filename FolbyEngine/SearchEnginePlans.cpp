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
        if (auto named = namedMatches(spec, parts, contentMatches, offset + limit, candidates)) {
            if (!named->exact)
                return amongCandidates<Row>(named->keys, compiled, limit, offset);
            const qint64 end = std::min<qint64>(offset + limit, qint64(named->keys.size()));
            if constexpr (std::is_same_v<Row, FileItem>) {
                QList<qint64> ids;
                for (qint64 i = offset; i < end; ++i)
                    ids << named->keys[size_t(i)].id;
                return m_db->files(ids);
            } else {
                if (offset >= end)
                    return {};
                return QList<FileKey>(named->keys.begin() + offset, named->keys.begin() + end);
            }
        }
    }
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
QList<Row> SearchEngine::amongCandidates(const std::vector<FileKey> &candidates,
    const Compiled &compiled, qint64 limit, qint64 offset) const
{
    QList<Row> rows;
    qint64 skip = offset;
    size_t at = 0;
    size_t run = size_t(std::max<qint64>(512, 2 * (offset + limit)));
    while (at < candidates.size() && qint64(rows.size()) < limit) {
        const size_t end = std::min(candidates.size(), at + run);
        const QString ids
            = idArray(candidates.begin() + qsizetype(at), candidates.begin() + qsizetype(end));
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

std::optional<SearchEngine::NamedMatches> SearchEngine::namedMatches(const QuerySpec &spec,
    const Parts &parts, const QList<qint64> &contentMatches, qint64 wanted,
    qint64 maxCandidates) const
{
    if (parts.firstNeedleClause < 0)
        return std::nullopt;
    const ResultSort sort = spec.sort.value_or(ResultSort::newest);
    if (sort == ResultSort::name || sort == ResultSort::recentlyOpened)
        return std::nullopt;
    const QStringList needles = spec.textNeedles();
    if (needles.isEmpty())
        return std::nullopt;
    // The first needle is one piece of one or two characters as typed, letter case
    // aside: a name holds it exactly where the relevance order's test holds.
    const QString &needle = needles.first();
    const QStringList firstTokens = tokens(needle);
    if (firstTokens.size() != 1 || characterCount(firstTokens.first()) > 2
        || firstTokens.first() != needle.toLower())
        return std::nullopt;
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || (c.unicode() > 0x7e && c != c.toLower()))
            return std::nullopt;
    }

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
    if (alternatives.isEmpty() || alternatives.first().pieces.size() != 1
        || alternatives.first().names)
        return std::nullopt;
    // The needles are the last clauses: with none before them, they are the whole query.
    const bool exact = parts.firstNeedleClause == 0;

    std::optional<NamedMatches> result;
    m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &db) {
        const size_t n = size_t(catalog.size());
        using Bits = std::vector<quint64>;
        auto set = [](Bits &bits, quint32 slot) { bits[slot >> 6] |= quint64(1) << (slot & 63); };
        auto has
            = [](const Bits &bits, quint32 slot) { return (bits[slot >> 6] >> (slot & 63)) & 1; };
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
                    set(bits, slot);
            }
            return true;
        };
        // The sets are buffers of the thread's own, kept from one read to the next.
        thread_local Bits contentBits;
        contentBits.assign((n + 63) / 64, 0);
        for (qint64 id : contentMatches) {
            const quint32 slot = catalog.slotOf(id);
            if (slot != NameCatalog::dead)
                set(contentBits, slot);
        }
        const QString textIDs = u"SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?"_s;
        const QString nameIDs = u"SELECT rowid FROM files_fts WHERE files_fts MATCH ?"_s;

        // The first needle: the names holding it, then its other alternatives.
        thread_local std::vector<quint32> named;
        named.clear();
        catalog.slotsHolding(alternatives.first().pieces.first(), named);
        thread_local Bits isNamed;
        isNamed.assign((n + 63) / 64, 0);
        for (quint32 slot : named)
            set(isNamed, slot);
        thread_local Bits candidates;
        candidates = isNamed;
        if (alternatives.first().texts)
            readIDs(textIDs, *alternatives.first().texts, candidates,
                std::numeric_limits<qint64>::max());
        for (size_t w = 0; w < candidates.size(); ++w)
            candidates[w] |= contentBits[w];

        // Each other needle: the candidates matching one of its alternatives.
        for (qsizetype i = 1; i < alternatives.size(); ++i) {
            const Alternatives &a = alternatives.at(i);
            thread_local Bits matching;
            matching = contentBits;
            if (a.names && !readIDs(nameIDs, *a.names, matching, kNameIndexIDs))
                return;
            if (a.texts)
                readIDs(textIDs, *a.texts, matching, std::numeric_limits<qint64>::max());
            for (size_t w = 0; w < candidates.size(); ++w) {
                quint64 word = candidates[w] & ~matching[w];
                while (word) {
                    const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                    word &= word - 1;
                    bool holds = false;
                    for (const QByteArray &piece : a.pieces)
                        holds = holds || catalog.holds(slot, piece);
                    if (!holds)
                        candidates[w] &= ~(quint64(1) << (slot & 63));
                }
            }
        }

        NamedMatches matches;
        matches.exact = exact;
        // The matches' slots, the relevance order's first part (newest first) being
        // the names holding the first needle. A buffer of the thread's own, kept from
        // one read to the next: fresh memory costs a page fault every 4 KiB.
        thread_local std::vector<quint32> ranked;
        ranked.clear();
        if (!exact) {
            qint64 found = 0;
            for (quint64 word : candidates)
                found += __builtin_popcountll(word);
            if (found > maxCandidates)
                return;
        }
        // A count wants no keys.
        const bool keyed = !exact || wanted != 0;
        for (size_t w = 0; w < candidates.size(); ++w) {
            quint64 word = candidates[w];
            while (word) {
                const quint32 slot = quint32(w * 64 + size_t(__builtin_ctzll(word)));
                word &= word - 1;
                const FileKey &key = catalog.entry(slot).key;
                if (keyed)
                    ranked.push_back(slot);
                matches.totals.count += 1;
                matches.totals.bytes += key.size;
            }
        }
        if (!exact && qint64(ranked.size()) > maxCandidates)
            return;
        auto before = [&catalog, &isNamed, &has, sort](quint32 left, quint32 right) {
            const FileKey &a = catalog.entry(left).key;
            const FileKey &b = catalog.entry(right).key;
            switch (sort.value()) {
            case ResultSort::oldest:
                return a.dateMs != b.dateMs ? a.dateMs < b.dateMs : a.id < b.id;
            case ResultSort::largest:
                return a.size != b.size ? a.size > b.size : a.id > b.id;
            case ResultSort::smallest:
                return a.size != b.size ? a.size < b.size : a.id < b.id;
            default: {
                const bool namedA = has(isNamed, left) != 0;
                const bool namedB = has(isNamed, right) != 0;
                if (namedA != namedB)
                    return namedA;
                return a.dateMs != b.dateMs ? a.dateMs > b.dateMs : a.id > b.id;
            }
            }
        };
        size_t sorted = ranked.size();
        if (exact && wanted >= 0 && size_t(wanted) < ranked.size()) {
            sorted = size_t(wanted);
            if (sorted > 0) {
                std::nth_element(
                    ranked.begin(), ranked.begin() + qsizetype(sorted - 1), ranked.end(), before);
                std::sort(ranked.begin(), ranked.begin() + qsizetype(sorted), before);
            }
        } else {
            std::sort(ranked.begin(), ranked.end(), before);
        }
        matches.keys.reserve(sorted);
        for (size_t i = 0; i < sorted; ++i)
            matches.keys.push_back(catalog.entry(ranked[i]).key);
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
