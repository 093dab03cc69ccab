#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyStore/FileKey.h"
#include "FolbyStore/FileTotals.h"
#include "FolbyStore/Sql/SqlValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

namespace folby {

class FolbyDatabase;

// Turns a parsed query into SQL over table "files": a condition, its positional
// arguments and an ORDER BY list. Compiling is pure string building; run() and
// count() compile and then read the index.
//
// User text reaches the SQL only as a bound argument, as a single-quoted literal
// with quotes doubled (extensions, the relevance order), or inside an FTS5
// expression as double-quoted strings. A plain value: copy it freely and use it
// from any thread (the database is shared by reference and must outlive it).
class SearchEngine
{
public:
    struct Compiled
    {
        QString whereSQL; // follows "WHERE"; never empty ("1" at least)
        QList<SqlValue> arguments; // one per "?" of whereSQL, in order
        QString orderSQL; // follows "ORDER BY"; holds no "?"

        friend bool operator==(const Compiled &, const Compiled &) = default;
    };

    // `home` is the folder against which the standard places are resolved.
    explicit SearchEngine(const FolbyDatabase &db);
    SearchEngine(const FolbyDatabase &db, QString home);

    const FolbyDatabase &db() const { return *m_db; }
    const QString &home() const { return m_home; }

    Compiled compile(const QuerySpec &spec, const QList<qint64> &contentMatches = {}) const;
    static Compiled compile(
        const QuerySpec &spec, const QList<qint64> &contentMatches, const QString &home);

    // Throw the database's error.
    QList<FileItem> run(
        const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const;
    // The files of the compiled query in its order, `offset` of them skipped: the same
    // rows as reading the compiled parts with files(where:…), read the fastest way
    // (a common name newest first is read down the date index). Use it for pages.
    QList<FileItem> page(const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit,
        qint64 offset = 0) const;
    // The keys of the first `limit` files of the query, in its order: the same rows as
    // run() and page() give, without their records.
    QList<FileKey> keys(
        const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const;
    FileTotals count(const QuerySpec &spec, const QList<qint64> &contentMatches = {}) const;
    // The keys of the first `limit` files, as keys() gives them, with the count and size
    // total of every match, as count() gives them: from one pass over the names in memory
    // where the query is answered there, else the keys and then the count.
    struct Listed
    {
        QList<FileKey> keys;
        FileTotals totals;
    };
    Listed list(const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit) const;
    // The number of matches alone, without their size total: a query of one name
    // is counted from the full-text indexes without reading the file rows.
    qint64 matchCount(const QuerySpec &spec, const QList<qint64> &contentMatches = {}) const;

    // The content search over the index: the paths of indexed, local files below
    // the scopes whose text holds every word of the needles (words of three or more
    // characters, case and accents ignored), at most `limit` of them, newest first
    // within each reading cost. Blocks for up to the search's time budget; call it
    // from background work. Never throws: a failing read of the index finds nothing.
    QStringList contentSearch(const QStringList &needles, const QStringList &scopes, int limit,
        const std::atomic_bool *cancelled = nullptr) const;

    // Lower-cased maximal runs of letters, digits (any script), "-" and "_"; any
    // other character separates runs. "Tax-2024_v2.PDF" gives "tax-2024_v2", "pdf".
    static QStringList tokens(const QString &text);
    // The number of user-perceived characters (grapheme clusters).
    static qsizetype characterCount(const QString &text);

    // The files_fts expression for a needle: its tokens of three or more
    // characters, each quoted, joined with AND. None when there is no such token.
    static std::optional<QString> nameMatch(const QString &needle);
    // The ocr_fts expression for a needle: per token, its synonyms as prefix
    // terms (single words of two or more characters) or quoted phrases, OR-ed in
    // parentheses; the groups joined with AND. None when the needle has no token.
    static std::optional<QString> textMatch(const QString &needle);
    static QString orderClause(const QuerySpec &spec);

    // "'" + text with each "'" doubled + "'".
    static QString quoted(const QString &text);

private:
    // The clauses of a compiled condition, each with its own arguments.
    struct Parts
    {
        struct Clause
        {
            QString sql;
            QList<SqlValue> arguments;
            // The same test of one row at a time (a needle's, with the same arguments),
            // for reads down another index; empty when `sql` is that already.
            QString rowTest;
            // The first needle's test of a row whose name does not hold the needle, with
            // the same arguments: each full-text index read once per statement rather
            // than once per row. Empty for the other clauses.
            QString otherTest;
        };
        QList<Clause> clauses;
        qsizetype firstNeedleClause = -1; // the first needle's clause, if it has one
        // The first needle's alternatives that do not test the name (its recognised
        // text, content matches; "0" when none), with their arguments.
        QString firstNeedleUnnamed;
        QList<SqlValue> firstNeedleUnnamedArguments;
        qsizetype placeClause = -1; // the folders' clause, if the query has one
        qsizetype sourceClause = -1; // the download sources' clause, if the query has one
        qsizetype sensitiveClause = -1; // the sensitive data's clause, if the query has one
        qsizetype neverOpenedClause = -1; // "never opened", if the query asks it
        qsizetype sizeFloorClause = -1; // a size floor few files reach, if the query has one
        // Whether every kind asked for is a flagged one (screenshots, screen recordings):
        // the flagged files, few in most libraries, have a partial index of their own.
        bool flaggedKindsOnly = false;

        // Adds a clause; its index.
        qsizetype add(const QString &sql, const QList<SqlValue> &arguments = {});
        // The clauses of each part of a query, in the order of the condition.
        void addKinds(const QuerySpec &spec);
        void addDatesAndSizes(const QuerySpec &spec);
        void addSources(const QuerySpec &spec);
        void addPlaces(const QuerySpec &spec, const QString &home);
        void addSensitive(const QuerySpec &spec);
        void addNeedles(const QuerySpec &spec, const QList<qint64> &contentMatches);
        // One needle's clause; `idList` tests the content matches ("id IN (…)"), if any.
        void addNeedle(const QString &needle, const QString &idList, bool first);

        // The clauses joined with " AND " ("1" when none), one of them replaced.
        QString where(qsizetype replaced = -1, const QString &replacement = {}) const;
        QList<SqlValue> arguments(qsizetype replaced = -1) const;
        // As where(), with each clause's row test where it has one.
        QString rowWhere(qsizetype replaced = -1, const QString &replacement = {}) const;
        // As rowWhere(), with the first needle's test of rows not holding it.
        QString otherWhere() const;
    };
    static Parts build(
        const QuerySpec &spec, const QList<qint64> &contentMatches, const QString &home);
    // The parts joined into one condition, ordered as the query asks.
    static Compiled joined(const QuerySpec &spec, const Parts &parts);
    // "name LIKE '%<first needle>%'", the test of the relevance order.
    static std::optional<QString> relevanceTest(const QuerySpec &spec);
    // Plans for a newest-first page (`compiled` is `parts` joined); none when the query
    // is better read as written. `threshold` is walkThreshold() for the page. Each reads
    // the rows' records (FileItem) or their keys alone (FileKey).
    template <class Row>
    QList<Row> planned(const QuerySpec &spec, const QList<qint64> &contentMatches, qint64 limit,
        qint64 offset) const;
    // The plans that do not read the names in memory.
    template <class Row>
    QList<Row> plannedInDatabase(const QuerySpec &spec, const Parts &parts,
        const Compiled &compiled, qint64 limit, qint64 offset) const;
    template <class Row>
    std::optional<QList<Row>> newestInFewFiles(const Parts &parts, const Compiled &compiled,
        qint64 threshold, qint64 limit, qint64 offset) const;
    template <class Row>
    std::optional<QList<Row>> newestAmong(const QString &among,
        const QList<SqlValue> &amongArguments, const Compiled &compiled, qint64 threshold,
        qint64 limit, qint64 offset) const;
    template <class Row>
    std::optional<QList<Row>> newestLarge(
        const Parts &parts, qint64 threshold, qint64 limit, qint64 offset) const;
    std::optional<std::pair<QString, QList<SqlValue>>> shortNeedleAmong(
        const Parts &parts, const QString &needle, qint64 maxNames) const;
    std::optional<std::pair<QString, QList<SqlValue>>> bareShortNeedleAmong(
        const QuerySpec &spec, const Parts &parts) const;
    // The files matching the query, found through the names, keys and kinds held in
    // memory (NameCatalog) when the first needle is one piece of one or two characters,
    // which the name index cannot find, or one plain token of more (the names in memory
    // tell the index's matches: one scan of them finds, counts and orders the matches),
    // or when the query has no needle: the rows whose
    // name holds it, with the needles' other alternatives (their name-index and
    // recognised-text matches, content matches), as exact sets of ids, tested against
    // the query's kinds, date range and size bounds. `exact` when the query has no other
    // clause: the keys are then the matches, the first `wanted` of them in the query's
    // order (all of them when `wanted` is negative; none for a count, `wanted` 0), and
    // `totals` counts them all when `wanted` is 0. Otherwise every match is among the
    // keys (all of them, in the query's order), and the rest of the query is for the
    // database to test; none when they are more than `maxCandidates`. A query with no
    // needle is read here only when exact. `counted` when `totals` counts every match
    // besides the keys listed (an exact list read whole once).
    struct NamedMatches
    {
        QList<FileKey> keys;
        FileTotals totals;
        bool exact = false;
        bool counted = false;
    };
    std::optional<NamedMatches> namedMatches(const QuerySpec &spec, const Parts &parts,
        const QList<qint64> &contentMatches, qint64 wanted, qint64 maxCandidates) const;
    // The rows of a page from the matches in memory: the matches themselves when exact
    // (their list moved out of `named` when whole), else the rows of the query among them.
    template <class Row>
    QList<Row> fromNamedMatches(
        NamedMatches &named, const Compiled &compiled, qint64 limit, qint64 offset) const;
    // The rows of the compiled query among ordered candidates, read in growing runs
    // until `offset` + `limit` are found.
    template <class Row>
    QList<Row> amongCandidates(const QList<FileKey> &candidates, const Compiled &compiled,
        qint64 limit, qint64 offset) const;
    // Whether the query is best counted over the flagged files' partial index.
    bool countsFlaggedFiles(const Parts &parts) const;
    template <class Row>
    std::optional<QList<Row>> newestByName(const QuerySpec &spec, const Parts &parts,
        const Compiled &compiled, qint64 threshold, qint64 limit, qint64 offset) const;

    const FolbyDatabase *m_db;
    QString m_home;
};

} // namespace folby
