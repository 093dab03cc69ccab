/*
 * Turns a QuerySpec into SQL and runs it as pages, keys, counts or a search of file contents.
 * build() fills a Parts with clauses that are joined with AND; Parts also remembers the positions
 * of some clauses, so that one can be swapped for another form. Pages and keys go through
 * planned(), while counts try prepared candidate sets before counting the full condition. SQL text
 * and arguments must be kept in the same order, because the placeholders are bound by position.
 */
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
    // Quotes inside are doubled, so it's becomes 'it''s' and stays one literal.
    body.replace(u'\'', u"''"_s);
    return u'\'' + body + u'\'';
}

QStringList SearchEngine::tokens(const QString &text) { return SearchTokens::of(text); }

qsizetype SearchEngine::characterCount(const QString &text)
{
    return SearchTokens::characterCount(text);
}

// Builds the full-text query for names: each token of three or more characters as a quoted string,
// all of them required. The tokens tax, of and 2024 give "tax" AND "2024"; the short one is left
// to the LIKE test in addNeedle(). Nothing is returned when every token is short.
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

// Builds the full-text query for recognised text: one OR group per token holding its alternatives,
// the groups joined with AND. A file matches when each token has at least one alternative in its
// text.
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
            // A single word of two or more characters is searched as a prefix, so "invo"* finds
            // invoice. An alternative of several words is searched as an exact phrase, and a
            // one-character word as a whole word.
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
        // IS NULL yields 0 or 1, so files that were opened come first and those never opened last.
        return u"last_opened_at IS NULL, last_opened_at DESC, id DESC"_s;
    case ResultSort::newest:
        break;
    }
    // Reached for newest alone, chosen or by default: files whose name holds the first needle come
    // ahead of the rest, each part newest first.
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
    // The test is spliced into ORDER BY as a literal, since Compiled carries arguments for the
    // WHERE text alone. The quotes are therefore doubled here, after likeLiteral() has prepared
    // the text for the ESCAPE clause.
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
    // With no clause the query has to select every file, and 1 is a condition that is always true.
    if (clauses.isEmpty())
        return u"1"_s;
    QStringList texts;
    texts.reserve(clauses.size());
    // The clause at this position gives way to the replacement text. Its arguments must then be
    // left out through arguments(replaced), unless the replacement takes the same ones.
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
        // A row test takes the same arguments in the same order as the clause's own SQL, so
        // arguments() serves both forms.
        const Clause &clause = clauses.at(i);
        texts << (i == replaced            ? replacement
                : clause.rowTest.isEmpty() ? clause.sql
                                           : clause.rowTest);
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

qsizetype SearchEngine::Parts::add(const QString &sql, const QList<SqlValue> &arguments)
{
    // The position returned stays valid because later conditions are appended behind it;
    // placeClause, firstNeedleClause and the like hold such positions.
    clauses.append({ sql, arguments, {}, {} });
    return clauses.size() - 1;
}

// Kinds, extensions and categories: one OR group, literals only.
void SearchEngine::Parts::addKinds(const QuerySpec &spec)
{
    QStringList parts;
    // Walking allCases() instead of the spec's own collection gives one SQL text for one choice of
    // kinds, whatever order they are held in.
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
        add(u'(' + parts.join(u" OR "_s) + u')');
    // True when every file that can match is a screenshot or a screen recording. An extension or a
    // category would let other files in through the OR, so either one rules it out.
    flaggedKindsOnly = !spec.kinds.isEmpty() && spec.extensions.isEmpty()
        && spec.categories.isEmpty()
        && std::all_of(spec.kinds.cbegin(), spec.kinds.cend(), [](const FileKind &kind) {
               return kind == FileKind::screenshot || kind == FileKind::screenRecording;
           });
}

void SearchEngine::Parts::addDatesAndSizes(const QuerySpec &spec)
{
    // The range is half open: a file dated exactly at the end is left out, so two adjacent ranges
    // share no file.
    if (spec.date && spec.date->start)
        add(effectiveDate + u" >= ?"_s, { SqlValue(*spec.date->start) });
    if (spec.date && spec.date->end)
        add(effectiveDate + u" < ?"_s, { SqlValue(*spec.date->end) });
    if (spec.minSize) {
        // Few files are this large, so their size index is read and the few sorted:
        // without the hint the planner would walk the date index for the order and
        // test every file of the library when none is that large.
        const bool rare = *spec.minSize >= kRareSize;
        const qsizetype clause = add(rare ? u"likelihood(size >= ?, 0.001)"_s : u"size >= ?"_s,
            { SqlValue(qint64(*spec.minSize)) });
        if (rare)
            sizeFloorClause = clause;
    }
    if (spec.maxSize)
        add(u"size <= ?"_s, { SqlValue(qint64(*spec.maxSize)) });
}

void SearchEngine::Parts::addSources(const QuerySpec &spec)
{
    if (spec.sources.isEmpty())
        return;
    QStringList parts;
    QList<SqlValue> arguments;
    for (const SourceFilter &source : spec.sources) {
        const QString &value = source.payload();
        switch (source.kind()) {
        case SourceFilter::Kind::brand:
            parts << u"source_kind = ?"_s;
            arguments << SqlValue(value);
            break;
        case SourceFilter::Kind::domain:
            // Three placeholders, so three arguments in this order: the domain itself, a host
            // ending in a dot and the domain, and a source URL holding it anywhere.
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
    sourceClause = add(u'(' + parts.join(u" OR "_s) + u')', arguments);
}

void SearchEngine::Parts::addPlaces(const QuerySpec &spec, const QString &home)
{
    QStringList parts;
    QList<SqlValue> arguments;
    for (const Place &place : spec.places) {
        for (const QString &prefix : place.pathPrefixes(home)) {
            // A half-open range of paths stands for the prefix test: two comparisons that an index
            // on path can serve, with no wildcards to escape.
            parts << u"(path >= ? AND path < ?)"_s;
            arguments << SqlValue(prefix) << SqlValue(placeUpperBound(prefix));
        }
    }
    if (!parts.isEmpty())
        placeClause = add(u'(' + parts.join(u" OR "_s) + u')', arguments);
}

void SearchEngine::Parts::addSensitive(const QuerySpec &spec)
{
    if (!spec.anySensitive && spec.sensitiveKinds.isEmpty())
        return;
    QString clause = u"sensitive_kinds IS NOT NULL AND sensitive_dismissed = 0"_s;
    QList<SqlValue> arguments;
    if (!spec.sensitiveKinds.isEmpty()) {
        QStringList raw;
        for (const SensitiveKind &kind : spec.sensitiveKinds)
            raw << kind.rawValue();
        // Sorted so that the arguments come in one order for one set of kinds.
        std::sort(raw.begin(), raw.end());
        QStringList likes;
        for (const QString &value : std::as_const(raw)) {
            likes << u"sensitive_kinds LIKE ?"_s;
            arguments << SqlValue(u'%' + value + u'%');
        }
        clause += u" AND ("_s + likes.join(u" OR "_s) + u')';
    }
    sensitiveClause = add(u'(' + clause + u')', arguments);
}

void SearchEngine::Parts::addNeedles(const QuerySpec &spec, const QList<qint64> &contentMatches)
{
    QString idList;
    if (!contentMatches.isEmpty()) {
        // Sorting and removing repeats gives one text for one set of ids: 7, 3, 7 becomes id IN
        // (3,7).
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
        // Every needle gets the same id list as an alternative, so a file found by the content
        // search satisfies all the needles at once.
        addNeedle(needle, idList, firstNeedle);
        firstNeedle = false;
    }
}

// A needle's clause: its matches through the full-text indexes (`group`); with the same
// arguments, the test of one row at a time (`rowGroup`), for reads that walk another
// index; and for the first needle the test of the rows whose name does not hold it
// (`otherGroup`): there the matches are few, found once in each full-text index ("+id"
// keeps the planner on the index it walks) rather than looked up again for every row.
void SearchEngine::Parts::addNeedle(const QString &needle, const QString &idList, bool first)
{
    // The three lists grow side by side, and each step that adds a placeholder adds one argument
    // that serves all of them. A placeholder added to one list alone, or in another order, would
    // bind the wrong values.
    QStringList group;
    QStringList rowGroup;
    QStringList otherGroup;
    QList<SqlValue> arguments;
    // The alternatives that do not test the name, with their arguments.
    QStringList unnamedGroup;
    QList<SqlValue> unnamedArguments;
    if (const auto expression = nameMatch(needle)) {
        group << u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
        rowGroup
            << u"EXISTS (SELECT 1 FROM files_fts WHERE files_fts MATCH ? AND rowid = files.id)"_s;
        const QString names = u"+id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
        // A needle that is one plain token matches a name of printable ASCII only where
        // the name holds it, letter case aside: only a name with some other character
        // can match it without holding it.
        otherGroup << (isPlainToken(needle) ? u"(name GLOB '*[^ -~]*' AND "_s + names + u')'
                                            : names);
        arguments << SqlValue(*expression);
    }
    for (const QString &token : tokens(needle)) {
        if (characterCount(token) <= 2) {
            // nameMatch() has left these tokens out, so the name itself is tested. The test
            // already works on one row at a time and serves all three lists as it stands.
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
        // Recognised text and content ids can match a file whatever its name, so they alone form
        // the unnamed group.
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
    // A needle with no usable token and no content ids adds no clause and so does not narrow the
    // result. If it is the first, firstNeedleClause stays unset even when a later needle has a
    // clause.
    if (group.isEmpty())
        return;
    const qsizetype clause = add(u'(' + group.join(u" OR "_s) + u')', arguments);
    clauses[clause].rowTest = u'(' + rowGroup.join(u" OR "_s) + u')';
    if (first) {
        firstNeedleClause = clause;
        clauses[clause].otherTest = u'(' + otherGroup.join(u" OR "_s) + u')';
        // 0 is a condition that is never true: without such alternatives no file matches apart
        // from its name.
        firstNeedleUnnamed = unnamedGroup.isEmpty() ? u"0"_s : unnamedGroup.join(u" OR "_s);
        firstNeedleUnnamedArguments = unnamedArguments;
    }
}

SearchEngine::Parts SearchEngine::build(
    const QuerySpec &spec, const QList<qint64> &contentMatches, const QString &home)
{
    Parts built;
    built.addKinds(spec);
    built.addDatesAndSizes(spec);
    built.addSources(spec);
    built.addPlaces(spec, home);
    if (spec.neverOpened)
        built.neverOpenedClause = built.add(u"last_opened_at IS NULL"_s);
    built.addSensitive(spec);
    built.addNeedles(spec, contentMatches);
    return built;
}

QList<FileItem> SearchEngine::run(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const
{
    return page(spec, contentMatches, limit, 0);
}

QList<FileItem> SearchEngine::page(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit, qint64 offset) const
{
    return planned<FileItem>(spec, contentMatches, limit, offset);
}

QList<FileKey> SearchEngine::keys(
    const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const
{
    return planned<FileKey>(spec, contentMatches, limit, 0);
}

FileTotals SearchEngine::count(const QuerySpec &spec, const QList<qint64> &contentMatches) const
{
    const Parts parts = build(spec, contentMatches, m_home);
    // The ways to count run from prepared candidate sets to the whole condition. An exact answer
    // from namedMatches() already has the totals; otherwise its keys are candidates, which
    // countAmong() tests against every clause.
    if (auto named = namedMatches(spec, parts, contentMatches, 0, kListCandidates)) {
        if (named->exact)
            return named->totals;
        return m_db->countAmong(amongIDs,
            { SqlValue(idArray(named->keys.begin(), named->keys.end())) }, parts.where(),
            parts.arguments());
    }
    if (countsFlaggedFiles(parts))
        return m_db->countAmong(flaggedFiles, {}, parts.where(), parts.arguments());
    if (const auto among = bareShortNeedleAmong(spec, parts))
        return m_db->countAmong(among->first, among->second, parts.where(), parts.arguments());
    return m_db->count(parts.where(), parts.arguments());
}

// A query that is one short needle alone, counted as written, tests every name.
bool SearchEngine::countsFlaggedFiles(const Parts &parts) const
{
    if (!parts.flaggedKindsOnly)
        return false;
    // With neither a needle nor a place to narrow the result, the flagged files are taken without
    // measuring how many there are.
    if (parts.firstNeedleClause < 0 && parts.placeClause < 0)
        return true;
    // countUpTo() is given the threshold as its limit, and reaching it means there are too many
    // flagged files to prefer them. The max keeps the bound at 1 or more for an empty library.
    const qint64 threshold = walkThreshold(50, std::max<qint64>(1, m_db->fileIDBound()));
    return m_db->countUpTo(flaggedFiles, {}, threshold) < threshold;
}

qint64 SearchEngine::matchCount(const QuerySpec &spec, const QList<qint64> &contentMatches) const
{
    const Parts parts = build(spec, contentMatches, m_home);
    // A query that is one needle and nothing else counts from the full-text indexes:
    // the names matching it, plus the files whose recognised text alone matches.
    const QStringList needles = spec.textNeedles();
    // A single clause that is the first needle's means the shortcut loses no other condition.
    // Content matches would add files that the two full-text indexes do not account for.
    if (parts.clauses.size() == 1 && parts.firstNeedleClause == 0 && needles.size() == 1
        && contentMatches.isEmpty()) {
        const QString &needle = needles.first();
        // nameMatch() leaves out short tokens, while the clause tests them with LIKE, so the index
        // count can stand for the clause only when no token is short.
        bool longTokensOnly = true;
        for (const QString &token : tokens(needle))
            longTokensOnly = longTokensOnly && characterCount(token) > 2;
        const auto names = nameMatch(needle);
        const auto texts = textMatch(needle);
        if (longTokensOnly && names && texts)
            return m_db->nameOrTextMatchCount(*names, *texts);
    }
    // The same sequence as in count(), keeping the number alone; a change to one has to be made in
    // the other, or the two could disagree.
    if (auto named = namedMatches(spec, parts, contentMatches, 0, kListCandidates)) {
        if (named->exact)
            return named->totals.count;
        return m_db
            ->countAmong(amongIDs, { SqlValue(idArray(named->keys.begin(), named->keys.end())) },
                parts.where(), parts.arguments())
            .count;
    }
    if (countsFlaggedFiles(parts))
        return m_db->countAmong(flaggedFiles, {}, parts.where(), parts.arguments()).count;
    if (const auto among = bareShortNeedleAmong(spec, parts))
        return m_db->countAmong(among->first, among->second, parts.where(), parts.arguments())
            .count;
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

    // The size limit goes first because its placeholder stands before the path ranges in the text
    // below.
    QList<SqlValue> arguments { SqlValue(options.largestFile) };
    QStringList ranges;
    for (const QString &scope : scopes) {
        // An empty scope would turn into the prefix / and take in the whole disk, so it is passed
        // over.
        if (scope.isEmpty())
            continue;
        // The closing slash keeps siblings out: /a/Doc becomes /a/Doc/, which /a/Documents/x does
        // not start with.
        const QString prefix = scope.endsWith(u'/') ? scope : scope + u'/';
        ranges << u"(path >= ? AND path < ?)"_s;
        arguments << SqlValue(prefix) << SqlValue(placeUpperBound(prefix));
    }
    // Every scope was empty; with no range the last parentheses of the condition would be empty
    // too, which is not valid SQL.
    if (ranges.isEmpty())
        return {};
    const QString where = u"ext IN ("_s + literalList(ContentSearch::readableExtensions())
        + u") AND is_cloud_only = 0 AND size <= ? AND ("_s + ranges.join(u" OR "_s) + u')';

    QList<ContentSearch::Candidate> candidates;
    try {
        // Their places alone: the records' other fields and texts are never read.
        const QList<FilePlace> places
            = m_db->filePlaces(where, arguments, effectiveDate + u" DESC"_s, contentCandidates);
        candidates.reserve(places.size());
        for (const FilePlace &place : places)
            candidates.append({ place.path, place.ext, place.size });
    } catch (const DatabaseError &error) {
        // A search its caller cancelled is interrupted, not failed.
        if (!error.isInterrupted())
            qCWarning(
                lcSearch, "content search: reading the candidate files failed: %s", error.what());
        // An interrupted read and a failed one both end as an empty list, so the caller gets no
        // database exception from here.
        return {};
    } catch (const std::exception &error) {
        qCWarning(lcSearch, "content search: reading the candidate files failed: %s", error.what());
        return {};
    }
    // PDFs cost the most to read, and their leading text is usually in the text
    // index already: they come last.
    std::stable_partition(candidates.begin(), candidates.end(),
        [](const ContentSearch::Candidate &c) { return c.ext != u"pdf"; });
    // The candidates were read newest first, and the stable partition keeps that order among the
    // PDFs and among the other files.
    return ContentSearch::search(needles, scopes, limit, candidates, options);
}

} // namespace folby
