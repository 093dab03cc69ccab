#pragma once

// What the search engine's query building and its plans share: the cost constants the
// plans weigh, and small helpers that read rows and write SQL pieces. Internal to
// SearchEngine.cpp, SearchEnginePlans.cpp and SearchEngineMemory.cpp.

#include "FolbyEngine/SearchEngine.h"

#include "FolbyCore/SearchTokens.h"
#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/FolbyDatabase.h"

#include <vector>

namespace folby::searchengine {

using namespace Qt::StringLiterals;

inline const QString effectiveDate = EffectiveDate::sql();
inline const QString newestOrder = effectiveDate + u" DESC, id DESC"_s;

// Steps of SQLite's virtual machine spent on each row that a read down the date index
// passes over (measured: about five). Each such row costs one fetch of a table row,
// as each match of the full-text index does when matches are fetched and sorted.
inline constexpr qint64 kStepsPerRow = 5;

// A short needle's walk down the date index may pass over this share of the library
// (1 / n) before it is given up for a read of every name.
inline constexpr qint64 kShortNeedleShare = 8;

// The condition of the screenshots' and screen recordings' partial index, which reads
// them from it alone.
inline const QString flaggedFiles = u"is_screenshot = 1"_s;

// The conditions of the partial indexes of the files with a download origin's domain or
// address, and of the files ever opened: a query's web domains hold only for the former.
inline const QString sourcedFiles = u"(source_domain IS NOT NULL OR source_url IS NOT NULL)"_s;
inline const QString openedFiles = u"last_opened_at IS NOT NULL"_s;

// A two-character needle is looked up through the name index when the index's pieces
// beginning with it are at most this many; more, and its names are common.
inline constexpr qsizetype kShortNeedleTerms = 64;

// A size floor at or above which matches are rare (a few in a hundred files at most).
inline constexpr qint64 kRareSize = 10'000'000;

// The most candidates of a query with filters beside its needles that the names in
// memory hand to the database to test, for a page and for the whole list and count.
// Each candidate costs the database a read of its row (about 2 µs), where the plans
// for a page of a filtered query read a few thousand rows at most.
inline constexpr qint64 kPageCandidates = 20'000;
inline constexpr qint64 kListCandidates = 50'000;

// The most matches of a needle's name-index expression read as ids when another needle
// is looked up in memory; more, and the query is read another way.
inline constexpr qint64 kNameIndexIDs = 400'000;

// The longest list of a short needle read from memory by walking the date order and
// testing names one by one; a longer one scans every name first.
inline constexpr qint64 kWalkedNames = 2'000;

// The ids of candidates, as the JSON array that "json_each(?)" reads.
inline QString idArray(QList<FileKey>::const_iterator from, QList<FileKey>::const_iterator to)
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

inline const QString amongIDs = u"id IN (SELECT value FROM json_each(?))"_s;

// The database's reads of records (FileItem) or of keys alone (FileKey), one plan for both.
template <class Row>
inline QList<Row> readAll(const FolbyDatabase &db, const QString &where,
    const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.files(where, arguments, order, limit, offset);
    else
        return db.fileKeys(where, arguments, order, limit, offset);
}

template <class Row>
inline std::optional<QList<Row>> readWithin(const FolbyDatabase &db, const QString &where,
    const QList<SqlValue> &arguments, const QString &order, qint64 limit, qint64 offset,
    qint64 budget)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.filesWithin(where, arguments, order, limit, offset, budget);
    else
        return db.fileKeysWithin(where, arguments, order, limit, offset, budget);
}

template <class Row>
inline QList<Row> readAmong(const FolbyDatabase &db, const QString &among,
    const QList<SqlValue> &amongArguments, const QString &where, const QList<SqlValue> &arguments,
    const QString &order, qint64 limit, qint64 offset)
{
    if constexpr (std::is_same_v<Row, FileItem>)
        return db.filesAmong(among, amongArguments, where, arguments, order, limit, offset);
    else
        return db.fileKeysAmong(among, amongArguments, where, arguments, order, limit, offset);
}

// The most files one content search considers.
inline constexpr qint64 contentCandidates = 20'000;

// The literals of a set of texts, sorted so that one spec always compiles to one text.
inline QString literalList(const QSet<QString> &values)
{
    QStringList sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList literals;
    literals.reserve(sorted.size());
    for (const QString &value : std::as_const(sorted))
        literals << SearchEngine::quoted(value);
    return literals.join(u',');
}

inline QString kindPart(FileKind kind)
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
inline qint64 walkThreshold(qint64 wanted, qint64 files)
{
    return std::max<qint64>(wanted * 4, qint64(std::sqrt(double(wanted) * double(files))));
}

// Whether a needle is a single token of printable ASCII: the name index then matches a
// name of printable ASCII exactly where "name LIKE '%needle%'" does (both ignore the
// case of ASCII letters only there).
inline bool isPlainToken(const QString &needle)
{
    for (QChar c : needle) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return SearchTokens::of(needle) == QStringList { needle.toLower() };
}

inline QString placeUpperBound(const QString &prefix)
{
    // Every path that starts with "folder/" sorts at or above "folder/" and below
    // "folder0" ("0" follows "/" in every encoding), whatever character comes next.
    return prefix.chopped(1) + u'0';
}

} // namespace folby::searchengine
