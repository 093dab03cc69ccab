#include "FolbyEngine/SearchEngine.h"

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

namespace {

const QString effectiveDate = EffectiveDate::sql();
const QString newestOrder = effectiveDate + u" DESC, id DESC"_s;

// Steps of SQLite's virtual machine spent on each row that a read down the date index
// passes over (measured: about five). Each such row costs one fetch of a table row,
// as each match of the full-text index does when matches are fetched and sorted.
constexpr qint64 kStepsPerRow = 5;

// A short needle's walk down the date index may pass over this share of the library
// (1 / n) before it is given up for a read of every name.
constexpr qint64 kShortNeedleShare = 8;

// The condition of the screenshots' and screen recordings' partial index, which reads
// them from it alone.
const QString flaggedFiles = u"is_screenshot = 1"_s;

// A two-character needle is looked up through the name index when the index's pieces
// beginning with it are at most this many; more, and its names are common.
constexpr qsizetype kShortNeedleTerms = 64;

// A size floor at or above which matches are rare (a few in a hundred files at most).
constexpr qint64 kRareSize = 10'000'000;

// The most candidates of a query with filters beside its needles that the names in
// memory hand to the database to test, for a page and for the whole list and count.
// Each candidate costs the database a read of its row (about 2 µs), where the plans
// for a page of a filtered query read a few thousand rows at most.
constexpr qint64 kPageCandidates = 20'000;
constexpr qint64 kListCandidates = 50'000;

// The most matches of a needle's name-index expression read as ids when another needle
// is looked up in memory; more, and the query is read another way.
constexpr qint64 kNameIndexIDs = 400'000;

// The ids of candidates, as the JSON array that "json_each(?)" reads.
QString idArray(std::vector<FileKey>::const_iterator from, std::vector<FileKey>::const_iterator to)
{
    QString text;
    text.reserve(qsizetype(to - from) * 8 + 2);
    text += u'[';
    for (auto it = from; it != to; ++it) {
        if (it != from)
            text += u',';
        text += QString::number(it->id);
    }
    text += u']';
    return text;
}

const QString amongIDs = u"id IN (SELECT value FROM json_each(?))"_s;

// The database's reads of records (FileItem) or of keys alone (FileKey), one plan for both.
template<class Row>
QList<Row> readAll(const FolbyDatabase &db, const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit, qint64 offset)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.files(where, arguments, order, limit, offset);
    else
        return db.fileKeys(where, arguments, order, limit, offset);
}

template<class Row>
std::optional<QList<Row>> readWithin(const FolbyDatabase &db, const QString &where,
    const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset, qint64 budget)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.filesWithin(where, arguments, order, limit, offset, budget);
    else
        return db.fileKeysWithin(where, arguments, order, limit, offset, budget);
}

template<class Row>
QList<Row> readAmong(const FolbyDatabase &db, const QString &among, const QList<SqlValue> &amongArguments,
    const QString &where, const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.filesAmong(among, amongArguments, where, arguments, order, limit, offset);
    else
        return db.fileKeysAmong(among, amongArguments, where, arguments, order, limit, offset);
}

// The most files one content search considers.
constexpr qint64 contentCandidates = 20'000;

// The literals of a set of texts, sorted so that one spec always compiles to one text.
QString literalList(const QSet<QString> &values)
{
    QStringList sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList literals;
    literals.reserve(sorted.size());
    for (const QString &value : std::as_const(sorted))
        literals << SearchEngine::quoted(value);
    return literals.join(u',');
}

QString kindPart(FileKind kind)
{
    switch (kind.value()) {
    case FileKind::image:
        return u"category = 'images'"_s;
    case FileKind::photo:
        return u"(is_screenshot = 0 AND (camera_make IS NOT NULL OR ext IN ("_s
            + literalList(kind.extensions()) + u")))"_s;
    case FileKind::screenshot:
        return u"(is_screenshot = 1 AND category = 'images')"_s;
    case FileKind::video:
        return u"category = 'videos'"_s;
    case FileKind::screenRecording:
        return u"(is_screenshot = 1 AND category = 'videos')"_s;
    case FileKind::audio:
        return u"category = 'music'"_s;
    default:
        // An AppImage counts wherever the extension "app" does, so the app kind
        // lists its extensions like the other kinds.
        return u"ext IN ("_s + literalList(kind.extensions()) + u')';
    }
}

// Reading down a date-ordered index finds a page of `wanted` rows after about
// wanted × files / matches rows; fetching the matches and sorting them costs about one
// row per match. The walk pays once the matches outnumber √(wanted × files).
qint64 walkThreshold(qint64 wanted, qint64 files)
{
    return std::max<qint64>(wanted * 4, qint64(std::sqrt(double(wanted) * double(files))));
}

// Whether a needle is a single token of printable ASCII: the name index then matches a
// name of printable ASCII exactly where "name LIKE '%needle%'" does (both ignore the
// case of ASCII letters only there).
bool isPlainToken(const QString &needle)
{
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return SearchTokens::of(needle) == QStringList { needle.toLower() };
}

QString placeUpperBound(const QString &prefix)
{
    // Every path that starts with "folder/" sorts at or above "folder/" and below
    // "folder0" ("0" follows "/" in every encoding), whatever character comes next.
    return prefix.chopped(1) + u'0';
}

} // namespace

SearchEngine::SearchEngine(const FolbyDatabase &db)
    : SearchEngine(db, DataDirectory::home())
{ }

SearchEngine::SearchEngine(const FolbyDatabase &db, QString home)
    : m_db(&db)
    , m_home(std::move(home))
{ }

QString SearchEngine::quoted(const QString &text)
{
    QString body = text;
    // A NUL would end the statement text early; no stored name holds one.
    body.replace(QChar(0), QChar::ReplacementCharacter);
    body.replace(u'\'', u"''"_s);
    return u'\'' + body + u'\'';
}

QStringList SearchEngine::tokens(const QString &text) { return SearchTokens::of(text); }

qsizetype SearchEngine::characterCount(const QString &text)
{
    return SearchTokens::characterCount(text);
}

std::optional<QString> SearchEngine::nameMatch(const QString &needle)
{
    QStringList strings;
    for (const QString &token : tokens(needle)) {
        // The trigram index cannot match anything shorter than three characters.
        if (characterCount(token) > 2)
            strings << u'"' + token + u'"';
    }
    if (strings.isEmpty())
        return std::nullopt;
    return strings.join(u" AND "_s);
}

std::optional<QString> SearchEngine::textMatch(const QString &needle)
{
    const QStringList needleTokens = tokens(needle);
    if (needleTokens.isEmpty())
        return std::nullopt;
    QStringList groups;
    for (const QString &token : needleTokens) {
        QStringList terms;
        for (const QString &alternative : Synonyms::alternatives(token)) {
            const QStringList words = tokens(alternative.toLower());
            if (words.size() == 1 && characterCount(words.first()) >= 2)
                terms << u'"' + words.first() + u"\"*"_s;
            else
                terms << u'"' + words.join(u' ') + u'"';
        }
        groups << u'(' + terms.join(u" OR "_s) + u')';
    }
    return groups.join(u" AND "_s);
}

// Equal keys are ordered by id, the way an index on the key reads them (its entries end
// with the id), so that every plan gives one order and pages follow one another.
QString SearchEngine::orderClause(const QuerySpec &spec)
{
    const ResultSort sort = spec.sort.value_or(ResultSort::newest);
    switch (sort.value()) {
    case ResultSort::oldest:
        return effectiveDate + u" ASC, id ASC"_s;
    case ResultSort::largest:
        return u"size DESC, id DESC"_s;
    case ResultSort::smallest:
        return u"size ASC, id ASC"_s;
    case ResultSort::name:
        return u"name COLLATE NOCASE ASC, id ASC"_s;
    case ResultSort::recentlyOpened:
        return u"last_opened_at IS NULL, last_opened_at DESC, id DESC"_s;
    case ResultSort::newest:
        break;
    }
    const std::optional<QString> first = relevanceTest(spec);
    if (!first)
        return newestOrder;
    return u"(CASE WHEN "_s + *first + u" THEN 0 ELSE 1 END), "_s + newestOrder;
}

std::optional<QString> SearchEngine::relevanceTest(const QuerySpec &spec)
{
    const QStringList needles = spec.textNeedles();
    if (needles.isEmpty())
        return std::nullopt;
    QString first = needles.first();
    first.remove(u'%');
    first.remove(QChar(0));
    first = likeLiteral(first);
    first.replace(u'\'', u"''"_s);
    return u"name LIKE '%"_s + first + u"%' ESCAPE '\\'"_s;
}

SearchEngine::Compiled SearchEngine::compile(
    const QuerySpec &spec, const QList<qint64> &contentMatches) const
{
    return compile(spec, contentMatches, m_home);
}

SearchEngine::Compiled SearchEngine::compile(
    const QuerySpec &spec, const QList<qint64> &contentMatches, const QString &home)
{
    return joined(spec, build(spec, contentMatches, home));
}

SearchEngine::Compiled SearchEngine::joined(const QuerySpec &spec, const Parts &parts)
{
    Compiled compiled;
    compiled.whereSQL = parts.where();
    compiled.arguments = parts.arguments();
    compiled.orderSQL = orderClause(spec);
    return compiled;
}

QString SearchEngine::Parts::where(qsizetype replaced, const QString &replacement) const
{
    if (clauses.isEmpty())
        return u"1"_s;
    QStringList texts;
    texts.reserve(clauses.size());
    for (qsizetype i = 0; i < clauses.size(); ++i)
        texts << (i == replaced ? replacement : clauses.at(i).sql);
    return texts.join(u" AND "_s);
}

QString SearchEngine::Parts::rowWhere(qsizetype replaced, const QString &replacement) const
{
    if (clauses.isEmpty())
        return u"1"_s;
    QStringList texts;
    texts.reserve(clauses.size());
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        const Clause &clause = clauses.at(i);
        texts << (i == replaced ? replacement : clause.rowTest.isEmpty() ? clause.sql : clause.rowTest);
    }
    return texts.join(u" AND "_s);
}

QString SearchEngine::Parts::otherWhere() const
{
    if (firstNeedleClause < 0)
        return rowWhere();
    return rowWhere(firstNeedleClause, clauses.at(firstNeedleClause).otherTest);
}

QList<SqlValue> SearchEngine::Parts::arguments(qsizetype replaced) const
{
    QList<SqlValue> all;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        if (i != replaced)
            all << clauses.at(i).arguments;
    }
    return all;
}

SearchEngine::Parts SearchEngine::build(
    const QuerySpec &spec, const QList<qint64> &contentMatches, const QString &home)
{
    Parts built;
    // Each clause carries the arguments of its own placeholders.
    QStringList clauses;
    QList<SqlValue> arguments;
    auto close = [&] {
        for (qsizetype i = built.clauses.size(); i < clauses.size(); ++i)
            built.clauses.append({ clauses.at(i), {}, {}, {} });
        if (!built.clauses.isEmpty())
            built.clauses.last().arguments << arguments;
        arguments.clear();
    };

    // Kinds, extensions and categories: one OR group, literals only.
    {
        QStringList parts;
        for (const FileKind &kind : FileKind::allCases()) {
            if (spec.kinds.contains(kind))
                parts << kindPart(kind);
        }
        if (!spec.extensions.isEmpty())
            parts << u"ext IN ("_s + literalList(spec.extensions) + u')';
        if (!spec.categories.isEmpty()) {
            QStringList literals;
            for (const FileCategory &category : FileCategory::allCases()) {
                if (spec.categories.contains(category))
                    literals << quoted(category.rawValue());
            }
            parts << u"category IN ("_s + literals.join(u',') + u')';
        }
        if (!parts.isEmpty())
            clauses << u'(' + parts.join(u" OR "_s) + u')';
        close();
        built.flaggedKindsOnly = !spec.kinds.isEmpty() && spec.extensions.isEmpty()
            && spec.categories.isEmpty()
            && std::all_of(spec.kinds.cbegin(), spec.kinds.cend(), [](const FileKind &kind) {
                   return kind == FileKind::screenshot || kind == FileKind::screenRecording;
               });
    }

    if (spec.date) {
        if (spec.date->start) {
            clauses << effectiveDate + u" >= ?"_s;
            arguments << SqlValue(*spec.date->start);
            close();
        }
        if (spec.date->end) {
            clauses << effectiveDate + u" < ?"_s;
            arguments << SqlValue(*spec.date->end);
            close();
        }
    }
    if (spec.minSize) {
        // Few files are this large, so their size index is read and the few sorted:
        // without the hint the planner would walk the date index for the order and
        // test every file of the library when none is that large.
        clauses << (*spec.minSize >= kRareSize ? u"likelihood(size >= ?, 0.001)"_s : u"size >= ?"_s);
        arguments << SqlValue(qint64(*spec.minSize));
        close();
        if (*spec.minSize >= kRareSize)
            built.sizeFloorClause = built.clauses.size() - 1;
    }
    if (spec.maxSize) {
        clauses << u"size <= ?"_s;
        arguments << SqlValue(qint64(*spec.maxSize));
        close();
    }

    if (!spec.sources.isEmpty()) {
        QStringList parts;
        for (const SourceFilter &source : spec.sources) {
            const QString &value = source.payload();
            switch (source.kind()) {
            case SourceFilter::Kind::brand:
                parts << u"source_kind = ?"_s;
                arguments << SqlValue(value);
                break;
            case SourceFilter::Kind::domain:
                parts << u"(source_domain = ? OR source_domain LIKE ? OR source_url LIKE ?)"_s;
                arguments << SqlValue(value) << SqlValue(u"%."_s + value)
                          << SqlValue(u'%' + value + u'%');
                break;
            case SourceFilter::Kind::camera:
                parts << u"camera_make LIKE ?"_s;
                arguments << SqlValue(value + u'%');
                break;
            case SourceFilter::Kind::anyDownload:
                parts << u"source_kind IS NOT NULL"_s;
                break;
            }
        }
        clauses << u'(' + parts.join(u" OR "_s) + u')';
        close();
    }

    if (!spec.places.isEmpty()) {
        QStringList parts;
        for (const Place &place : spec.places) {
            for (const QString &prefix : place.pathPrefixes(home)) {
                parts << u"(path >= ? AND path < ?)"_s;
                arguments << SqlValue(prefix) << SqlValue(placeUpperBound(prefix));
            }
        }
        if (!parts.isEmpty())
            clauses << u'(' + parts.join(u" OR "_s) + u')';
        close();
        if (!parts.isEmpty())
            built.placeClause = built.clauses.size() - 1;
    }

    if (spec.neverOpened) {
        clauses << u"last_opened_at IS NULL"_s;
        close();
    }

    if (spec.anySensitive || !spec.sensitiveKinds.isEmpty()) {
        QString clause = u"sensitive_kinds IS NOT NULL AND sensitive_dismissed = 0"_s;
        if (!spec.sensitiveKinds.isEmpty()) {
            QStringList raw;
            for (const SensitiveKind &kind : spec.sensitiveKinds)
                raw << kind.rawValue();
            std::sort(raw.begin(), raw.end());
            QStringList likes;
            for (const QString &value : std::as_const(raw)) {
                likes << u"sensitive_kinds LIKE ?"_s;
                arguments << SqlValue(u'%' + value + u'%');
            }
            clause += u" AND ("_s + likes.join(u" OR "_s) + u')';
        }
        clauses << u'(' + clause + u')';
        close();
    }

    QString idList;
    if (!contentMatches.isEmpty()) {
        QList<qint64> ids = contentMatches;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        QStringList texts;
        texts.reserve(ids.size());
        for (qint64 id : std::as_const(ids))
            texts << QString::number(id);
        idList = u"id IN ("_s + texts.join(u',') + u')';
    }

    bool firstNeedle = true;
    for (const QString &needle : spec.textNeedles()) {
        // `group` finds the matches through the full-text indexes; `rowGroup`, with the
        // same arguments, tests one row at a time, for reads that walk another index.
        // `otherGroup` tests the rows whose name does not hold the first needle: there
        // the matches are few, found once in each full-text index ("+id" keeps the
        // planner on the index it walks) rather than looked up again for every row.
        QStringList group;
        QStringList rowGroup;
        QStringList otherGroup;
        // The alternatives that do not test the name, with their arguments.
        QStringList unnamedGroup;
        QList<SqlValue> unnamedArguments;
        if (const auto expression = nameMatch(needle)) {
            group << u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
            rowGroup << u"EXISTS (SELECT 1 FROM files_fts WHERE files_fts MATCH ? AND rowid = files.id)"_s;
            const QString names = u"+id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
            // A needle that is one plain token matches a name of printable ASCII only
            // where the name holds it, letter case aside: only a name with some other
            // character can match it without holding it.
            otherGroup << (isPlainToken(needle) ? u"(name GLOB '*[^ -~]*' AND "_s + names + u')'
                                                : names);
            arguments << SqlValue(*expression);
        }
        for (const QString &token : tokens(needle)) {
            if (characterCount(token) <= 2) {
                group << u"name LIKE ? ESCAPE '\\'"_s;
                rowGroup << group.last();
                otherGroup << group.last();
                arguments << SqlValue(u'%' + likeLiteral(token) + u'%');
            }
        }
        if (const auto expression = textMatch(needle)) {
            group << u"id IN (SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?)"_s;
            rowGroup << u"EXISTS (SELECT 1 FROM ocr_fts WHERE ocr_fts MATCH ? AND rowid = files.id)"_s;
            otherGroup << u"+id IN (SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?)"_s;
            unnamedGroup << group.last();
            arguments << SqlValue(*expression);
            unnamedArguments << arguments.last();
        }
        if (!idList.isEmpty()) {
            group << idList;
            rowGroup << idList;
            otherGroup << idList;
            unnamedGroup << idList;
        }
        if (!group.isEmpty()) {
            clauses << u'(' + group.join(u" OR "_s) + u')';
            close();
            built.clauses.last().rowTest = u'(' + rowGroup.join(u" OR "_s) + u')';
            if (firstNeedle) {
                built.firstNeedleClause = built.clauses.size() - 1;
                built.clauses.last().otherTest = u'(' + otherGroup.join(u" OR "_s) + u')';
                built.firstNeedleUnnamed = unnamedGroup.isEmpty() ? u"0"_s : unnamedGroup.join(u" OR "_s);
                built.firstNeedleUnnamedArguments = unnamedArguments;
            }
        }
        firstNeedle = false;
    }
    return built;
}

QList<FileItem> SearchEngine::run(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const
{
    return page(spec, contentMatches, limit, 0);
}

QList<FileItem> SearchEngine::page(const QuerySpec &spec, const QList<qint64> &contentMatches,
    qint64 limit, qint64 offset) const
{
    return planned<FileItem>(spec, contentMatches, limit, offset);
}

QList<FileKey> SearchEngine::keys(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const
{
    return planned<FileKey>(spec, contentMatches, limit, 0);
}

template<class Row>
QList<Row> SearchEngine::planned(const QuerySpec &spec, const QList<qint64> &contentMatches,
    qint64 limit, qint64 offset) const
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
        const qint64 threshold = walkThreshold(offset + limit, std::max<qint64>(1, m_db->fileIDBound()));
        if (auto rows = newestInFewFiles<Row>(parts, compiled, threshold, limit, offset))
            return *rows;
        if (auto rows = newestByName<Row>(spec, parts, compiled, threshold, limit, offset))
            return *rows;
        if (auto rows = newestLarge<Row>(parts, threshold, limit, offset))
            return *rows;
    }
    return readAll<Row>(*m_db, compiled.whereSQL, compiled.arguments, compiled.orderSQL, limit, offset);
}

// Newest first, the planner walks an index in date order (of a kind's, or of all
// files) and tests the folders row by row: a folder with few files, or none, is passed
// over only at the end of the index. When the folders hold few files, they are read
// through the path index and sorted instead. Screenshots and screen recordings alike:
// the planner walks every image or video in date order testing the flag, while the
// flagged files, when few, are read through their partial index and sorted.
template<class Row>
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
template<class Row>
std::optional<QList<Row>> SearchEngine::newestAmong(const QString &among,
    const QList<SqlValue> &amongArguments, const Compiled &compiled, qint64 threshold,
    qint64 limit, qint64 offset) const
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
template<class Row>
std::optional<QList<Row>> SearchEngine::newestByName(const QuerySpec &spec,
    const Parts &parts, const Compiled &compiled, qint64 threshold, qint64 limit,
    qint64 offset) const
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
        const qint64 large = m_db->countUpTo(
            u"size >= ?"_s, { SqlValue(qint64(*spec.minSize)) }, threshold * 4);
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
        others = readAll<Row>(*m_db,
            notNamed + compiled.whereSQL + u')', compiled.arguments, newestOrder, rest, skip);
    }
    rows << *others;
    return rows;
}

// The candidates are in the query's order, so the rows of each run, read in that order,
// follow those of the run before.
template<class Row>
QList<Row> SearchEngine::amongCandidates(const std::vector<FileKey> &candidates,
    const Compiled &compiled, qint64 limit, qint64 offset) const
{
    QList<Row> rows;
    qint64 skip = offset;
    size_t at = 0;
    size_t run = size_t(std::max<qint64>(512, 2 * (offset + limit)));
    while (at < candidates.size() && qint64(rows.size()) < limit) {
        const size_t end = std::min(candidates.size(), at + run);
        const QString ids = idArray(candidates.begin() + qsizetype(at), candidates.begin() + qsizetype(end));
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
    if (alternatives.isEmpty() || alternatives.first().pieces.size() != 1 || alternatives.first().names)
        return std::nullopt;
    // The needles are the last clauses: with none before them, they are the whole query.
    const bool exact = parts.firstNeedleClause == 0;

    std::optional<NamedMatches> result;
    m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &db) {
        const size_t n = size_t(catalog.size());
        using Bits = std::vector<quint64>;
        auto set = [](Bits &bits, quint32 slot) { bits[slot >> 6] |= quint64(1) << (slot & 63); };
        auto has = [](const Bits &bits, quint32 slot) { return (bits[slot >> 6] >> (slot & 63)) & 1; };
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
            readIDs(textIDs, *alternatives.first().texts, candidates, std::numeric_limits<qint64>::max());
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
                std::nth_element(ranked.begin(), ranked.begin() + qsizetype(sorted - 1), ranked.end(), before);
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
template<class Row>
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

FileTotals SearchEngine::count(const QuerySpec &spec, const QList<qint64> &contentMatches) const
{
    const Parts parts = build(spec, contentMatches, m_home);
    if (auto named = namedMatches(spec, parts, contentMatches, 0, kListCandidates)) {
        if (named->exact)
            return named->totals;
        return m_db->countAmong(amongIDs, { SqlValue(idArray(named->keys.begin(), named->keys.end())) },
            parts.where(), parts.arguments());
    }
    if (countsFlaggedFiles(parts))
        return m_db->countAmong(flaggedFiles, {}, parts.where(), parts.arguments());
    if (const auto among = bareShortNeedleAmong(spec, parts))
        return m_db->countAmong(among->first, among->second, parts.where(), parts.arguments());
    return m_db->count(parts.where(), parts.arguments());
}

// A query that is one short needle alone, counted as written, tests every name.
std::optional<std::pair<QString, QList<SqlValue>>> SearchEngine::bareShortNeedleAmong(
    const QuerySpec &spec, const Parts &parts) const
{
    const QStringList needles = spec.textNeedles();
    if (parts.clauses.size() != 1 || parts.firstNeedleClause != 0 || needles.size() != 1)
        return std::nullopt;
    return shortNeedleAmong(parts, needles.first(),
        walkThreshold(50, std::max<qint64>(1, m_db->fileIDBound())));
}

// Counting screenshots or screen recordings as written, the planner walks every image
// or video testing the flag. Their partial index holds every match: when it is the
// query's only narrow condition, or it holds few files, the count reads it instead.
bool SearchEngine::countsFlaggedFiles(const Parts &parts) const
{
    if (!parts.flaggedKindsOnly)
        return false;
    if (parts.firstNeedleClause < 0 && parts.placeClause < 0)
        return true;
    const qint64 threshold = walkThreshold(50, std::max<qint64>(1, m_db->fileIDBound()));
    return m_db->countUpTo(flaggedFiles, {}, threshold) < threshold;
}

qint64 SearchEngine::matchCount(const QuerySpec &spec, const QList<qint64> &contentMatches) const
{
    const Parts parts = build(spec, contentMatches, m_home);
    // A query that is one needle and nothing else counts from the full-text indexes:
    // the names matching it, plus the files whose recognised text alone matches.
    const QStringList needles = spec.textNeedles();
    if (parts.clauses.size() == 1 && parts.firstNeedleClause == 0 && needles.size() == 1
        && contentMatches.isEmpty()) {
        const QString &needle = needles.first();
        bool longTokensOnly = true;
        for (const QString &token : tokens(needle))
            longTokensOnly = longTokensOnly && characterCount(token) > 2;
        const auto names = nameMatch(needle);
        const auto texts = textMatch(needle);
        if (longTokensOnly && names && texts)
            return m_db->nameOrTextMatchCount(*names, *texts);
    }
    if (auto named = namedMatches(spec, parts, contentMatches, 0, kListCandidates)) {
        if (named->exact)
            return named->totals.count;
        return m_db->countAmong(amongIDs, { SqlValue(idArray(named->keys.begin(), named->keys.end())) },
            parts.where(), parts.arguments()).count;
    }
    if (countsFlaggedFiles(parts))
        return m_db->countAmong(flaggedFiles, {}, parts.where(), parts.arguments()).count;
    if (const auto among = bareShortNeedleAmong(spec, parts))
        return m_db->countAmong(among->first, among->second, parts.where(), parts.arguments()).count;
    return m_db->countOnly(parts.where(), parts.arguments());
}

QStringList SearchEngine::contentSearch(const QStringList &needles, const QStringList &scopes,
    int limit, const std::atomic_bool *cancelled) const
{
    if (ContentSearch::words(needles).isEmpty() || scopes.isEmpty() || limit < 1)
        return {};
    ContentSearch::Options options;
    options.cancelled = cancelled;
    // The search runs on the interface's pool: it leaves two of its threads to the
    // next keystroke's first page and count, which must never queue behind it.
    options.threads = std::max(1, ThreadPools::userInitiatedThreads() - 2);

    QList<SqlValue> arguments { SqlValue(options.largestFile) };
    QStringList ranges;
    for (const QString &scope : scopes) {
        if (scope.isEmpty())
            continue;
        const QString prefix = scope.endsWith(u'/') ? scope : scope + u'/';
        ranges << u"(path >= ? AND path < ?)"_s;
        arguments << SqlValue(prefix) << SqlValue(placeUpperBound(prefix));
    }
    if (ranges.isEmpty())
        return {};
    const QString where = u"ext IN ("_s + literalList(ContentSearch::readableExtensions())
        + u") AND is_cloud_only = 0 AND size <= ? AND ("_s + ranges.join(u" OR "_s) + u')';

    QList<ContentSearch::Candidate> candidates;
    try {
        const QList<FileItem> items
            = m_db->files(where, arguments, effectiveDate + u" DESC"_s, contentCandidates, 0);
        candidates.reserve(items.size());
        for (const FileItem &item : items)
            candidates.append({ item.path, item.ext, item.size });
    } catch (const DatabaseError &error) {
        // A search its caller cancelled is interrupted, not failed.
        if (!error.isInterrupted())
            qCWarning(lcSearch, "content search: reading the candidate files failed: %s", error.what());
        return {};
    } catch (const std::exception &error) {
        qCWarning(lcSearch, "content search: reading the candidate files failed: %s", error.what());
        return {};
    }
    // PDFs cost the most to read, and their leading text is usually in the text
    // index already: they come last.
    std::stable_partition(candidates.begin(), candidates.end(),
        [](const ContentSearch::Candidate &c) { return c.ext != u"pdf"; });
    return ContentSearch::search(needles, scopes, limit, candidates, options);
}

} // namespace folby
