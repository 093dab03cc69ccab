/*
 * Checks the search engine against a SQLite file table, from the tokens of a typed needle up to
 * sorted pages of files. The first tests compare the SQL text, bound arguments and ORDER BY that a
 * QuerySpec compiles to, then run such queries on ten files that initTestCase stores. The later
 * tests take the compiled query, run directly on the database, as the reference: pages, keys,
 * counts and totals from the engine must equal it, with or without the names loaded in memory.
 * They use larger databases of their own, two of them built once and kept for the data rows that
 * follow. The last tests check parts of the in-memory route alone: the folding of names and the
 * sorting of long lists.
 */
#include "FolbyEngine/RankedOrder.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlStatement.h"
#include "tests/support/TempDatabase.h"

#include <sqlite3.h>

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

// QTest data columns carry their values by meta type, so the types given to addColumn and QFETCH
// are declared here, at global scope, where the macro can specialise Qt's template.
Q_DECLARE_METATYPE(folby::QuerySpec)
Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(std::optional<folby::ResultSort>)

namespace {

// Fixture paths are built from this folder and the engine receives it too, so a place such as the
// desktop resolves to "/home/u/Desktop/" and meets the stored rows.
const QString home = u"/home/u"_s;

// Noon serves both file dates and filter bounds, so the two can be exactly equal: a file of
// utc(2024, 3, 1) lies on an end bound of the same day and has to be left out.
QDateTime utc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), Qt::UTC); }

// Arguments as text: integers "#n", texts as they are (dates bind as their text).
QStringList describe(const QList<SqlValue> &values)
{
    // The "#" keeps the integer 5 apart from the text "5", which would look alike in a list of
    // strings. A value that is neither integer nor text becomes "<other>", so a wrongly typed
    // argument shows up in the comparison.
    QStringList result;
    for (const SqlValue &value : values) {
        const auto &storage = value.storage();
        if (const auto *integer = std::get_if<qint64>(&storage))
            result << u'#' + QString::number(*integer);
        else if (const auto *text = std::get_if<QString>(&storage))
            result << *text;
        else
            result << u"<other>"_s;
    }
    return result;
}

// Every other field keeps its default, so a caller can add a kind, a folder or a sort to the
// returned spec and know that nothing else restricts the query.
QuerySpec terms(const QStringList &words)
{
    QuerySpec spec;
    spec.terms = words;
    return spec;
}

// A file's date is the first of the three columns that is not NULL. The id settles equal dates,
// which makes the order total and lets pages be cut from it; undated files come last, since SQLite
// sorts NULL lowest.
const QString byDate = u"COALESCE(added_at, created_at, modified_at) DESC, id DESC"_s;
// The raw string holds ("tax"*), the FTS5 form for words starting with "tax". The outer brackets
// are the group that each typed word gets in a text expression.
const QString tax = uR"(("tax"*))"_s;

} // namespace

// QTest runs the private slots in the order declared, with initTestCase first, and calls a slot
// ending in _data to fill the rows of the test it is named after. A pair must therefore keep
// matching names.
class SearchEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tokens_data();
    void tokens();
    void textMatch_data();
    void textMatch();
    void compile_data();
    void compile();
    void order_data();
    void order();

    void run_data();
    void run();
    void count();
    void hostileText();
    void plansUseIndexes_data();
    void plansUseIndexes();
    void pagesMatchTheQueryAsWritten_data();
    void pagesMatchTheQueryAsWritten();
    void pagesFollowOneAnother_data();
    void pagesFollowOneAnother();
    void namesInMemoryFollowTheTable();
    void namesFoldAsTheNameIndexDoes();
    void longListsFromMemory_data();
    void longListsFromMemory();
    void longListsAreSortedAsPairsCompare_data();
    void longListsAreSortedAsPairsCompare();

private:
    qint64 idOf(const QString &path) const;

    // Filled once by initTestCase and then shared. The tests reading it rely on exactly ten files,
    // so one that adds, renames or removes files needs a database of its own.
    test::TempDatabase m_db;
};

void SearchEngineTest::initTestCase()
{
    m_db = test::temporaryDatabase();
    const qint64 root = *m_db->addRoot(home, u"local"_s, u"folder"_s).id;
    // The id is left empty for the database to give, and the modification date is the one that the
    // date order and date filters see for these files.
    auto file = [&](const QString &path, qint64 size, const QDateTime &modified,
                    bool screenshot = false) {
        return FileItem(std::nullopt, root, u"local"_s, home + path, 1, size, std::nullopt,
            modified, std::nullopt, std::nullopt, false, screenshot, false, 0);
    };
    // The rows are picked to tell near misses apart: "Desktopper" beside "Desktop", a name
    // starting with an emoji, one with a quote, and one with an underscore before a 2 among others
    // with another character there. Sizes and dates are quoted by the expectations below, so
    // changing one changes several tests.
    m_db->upsert({
        file(u"/Desktop/Invoice-2024.pdf"_s, 2'000'000, utc(2024, 3, 1)),
        file(u"/Desktop/😀 notes.txt"_s, 10, utc(2024, 2, 1)),
        file(u"/Desktopper/tax plan.txt"_s, 500, utc(2024, 1, 10)),
        file(u"/Pictures/IMG_0001.jpg"_s, 3'000'000, utc(2023, 12, 24)),
        file(u"/Pictures/Screenshot from 2024.png"_s, 400'000, utc(2024, 4, 2), true),
        file(u"/Downloads/ab-report.docx"_s, 50'000, utc(2024, 3, 20)),
        file(u"/Downloads/receipt.png"_s, 20'000, utc(2024, 1, 5)),
        file(u"/Documents/taxes_2024.xlsx"_s, 7'000, utc(2023, 11, 11)),
        file(u"/Documents/o'brien.txt"_s, 3, utc(2022, 6, 1)),
        file(u"/Downloads/video.mkv"_s, 900, utc(2024, 5, 1)),
    });
    // The make "Apple" is what a camera filter of "app" has to find, by prefix and without regard
    // to case.
    m_db->saveFacts(idOf(u"/Pictures/IMG_0001.jpg"_s), 10, 10, std::nullopt, std::nullopt,
        u"Apple"_s, std::nullopt);
    // The text holds "Receipt", a synonym of "invoice", and accented words, so the same file
    // serves the synonym row and the one searching for "RESUME".
    m_db->saveOCR(idOf(u"/Downloads/receipt.png"_s), u"Café Résumé\nReceipt no 7, total 42"_s);
    m_db->saveSensitive(idOf(u"/Documents/taxes_2024.xlsx"_s), { SensitiveKind::password });
    // The source is written straight into the column, because the helper above builds its files
    // without one.
    m_db->writer().write([](SqlConnection &db) {
        db.execute(u"UPDATE files SET source_kind = 'gmail' WHERE name = 'ab-report.docx'"_s);
    });
}

// Takes a path below the home folder. A path without a row gives -1 instead of reading an empty
// optional.
qint64 SearchEngineTest::idOf(const QString &path) const
{
    const auto item = m_db->file(home + path);
    return item ? item->id.value_or(-1) : -1;
}

void SearchEngineTest::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The dot separates while dash and underscore stay inside a token, and capitals are lowered:
    // "Tax-2024_v2.PDF" becomes "tax-2024_v2" and "pdf".
    QTest::newRow("dots split, dash and underscore join")
        << u"Tax-2024_v2.PDF"_s << QStringList { u"tax-2024_v2"_s, u"pdf"_s };
    QTest::newRow("slash") << u"a/c"_s << QStringList { u"a"_s, u"c"_s };
    QTest::newRow("quotes and backslash")
        << uR"(back\slash "it's")"_s << QStringList { u"back"_s, u"slash"_s, u"it"_s, u"s"_s };
    QTest::newRow("only separators") << u"!!! ..."_s << QStringList {};
    QTest::newRow("other scripts")
        << u"Ünïcödé 日本語 Δοκιμή"_s << QStringList { u"ünïcödé"_s, u"日本語"_s, u"δοκιμή"_s };
    // The accent is a combining character of its own, U+0301. It neither splits the word nor is
    // composed with the "e", so the token keeps the same code points as the input.
    QTest::newRow("decomposed accent stays in its word")
        << u"Cafe\u0301 bar"_s << QStringList { u"cafe\u0301"_s, u"bar"_s };
    QTest::newRow("emoji separates") << u"a😀b"_s << QStringList { u"a"_s, u"b"_s };
    // Digits outside ASCII count as token characters, and so does the fraction sign, which
    // therefore stays joined to the letters after it.
    QTest::newRow("other digits") << u"٣٤ ½off"_s << QStringList { u"٣٤"_s, u"½off"_s };
}

void SearchEngineTest::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(SearchEngine::tokens(text), expected);
}

void SearchEngineTest::textMatch_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("nameExpression");
    QTest::addColumn<QString>("textExpression");

    // The name expression holds just the typed word, while the text expression also offers its
    // synonyms. One-word synonyms match as prefixes; "tax invoice" has two tokens, so it becomes a
    // phrase without a star.
    QTest::newRow("synonyms, phrase last")
        << u"invoice"_s << uR"("invoice")"_s
        << uR"(("invoice"* OR "bill"* OR "receipt"* OR "tax invoice"))"_s;
    // The synonym is split by the same separators as typed text: the slash leaves the tokens "a"
    // and "c", which must then stand side by side as a phrase.
    QTest::newRow("separator inside a synonym makes a phrase")
        << u"account"_s << uR"("account")"_s << uR"(("account"* OR "a c" OR "acct"*))"_s;
    // A trigram index cannot find fewer than three characters, so "ab" is missing from the name
    // expression. The text index works by words and keeps it; compile covers such a token in names
    // with LIKE.
    QTest::newRow("short and long tokens")
        << u"ab tax"_s << uR"("tax")"_s << uR"(("ab"*) AND ("tax"*))"_s;
    // A one-character token gets no star, since as a prefix it would match every word starting
    // with that letter.
    QTest::newRow("one character: quoted word, no prefix") << u"x"_s << QString() << uR"(("x"))"_s;
    QTest::newRow("only separators") << u"!!!"_s << QString() << QString();
    // The quote ends a token, so it cannot reach the expression as FTS5 syntax: big"deal turns
    // into two quoted words joined by AND.
    QTest::newRow("double quote separates")
        << uR"(big"deal)"_s << uR"("big" AND "deal")"_s << uR"(("big"*) AND ("deal"*))"_s;
    // Emoji are separators, so no token is left and neither expression exists.
    QTest::newRow("grapheme count, not UTF-16 units") << u"😀😀"_s << QString() << QString();
    // Each letter takes two UTF-16 units. Counted in units the token would have length four and
    // pass for a trigram; counted in characters it has two, so it is left out of the name
    // expression but still long enough for a prefix.
    QTest::newRow("two letters of four units") << u"𝒜𝒷"_s << QString() << uR"(("𝒜𝒷"*))"_s;
}

void SearchEngineTest::textMatch()
{
    QFETCH(QString, needle);
    QFETCH(QString, nameExpression);
    QFETCH(QString, textExpression);
    // A needle that yields nothing to match gives no expression, which is compared as an empty
    // string, the form the rows use for it.
    QCOMPARE(SearchEngine::nameMatch(needle).value_or(QString()), nameExpression);
    QCOMPARE(SearchEngine::textMatch(needle).value_or(QString()), textExpression);
}

void SearchEngineTest::compile_data()
{
    QTest::addColumn<QuerySpec>("spec");
    QTest::addColumn<QList<qint64>>("matches");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("arguments");

    // The two subqueries search names and recognised text. Both give file ids, so they can be
    // joined by OR inside one group of the WHERE clause.
    const QString fts = u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s;
    const QString ocr = u"id IN (SELECT rowid FROM ocr_fts WHERE ocr_fts MATCH ?)"_s;

    // A spec without restrictions compiles to the constant 1, which keeps "WHERE 1" valid for
    // callers that always write a WHERE.
    QTest::newRow("empty") << QuerySpec() << QList<qint64>() << u"1"_s << QStringList();
    {
        // Different fields are joined by AND in a fixed order, and the arguments follow the
        // question marks from left to right: the size, then the name expression, then the text
        // expression. The kind is written into the SQL and binds nothing.
        QuerySpec spec;
        spec.kinds = { FileKind::pdf };
        spec.minSize = 1'000'000;
        spec.terms = { u"tax"_s };
        QTest::newRow("kind, size and a word")
            << spec << QList<qint64>()
            << u"(ext IN ('pdf')) AND size >= ? AND (%1 OR %2)"_s.arg(fts, ocr)
            << QStringList { u"#1000000"_s, uR"("tax")"_s, tax };
    }
    {
        // The brackets stay even around one kind, so the group has the same form when a second
        // kind adds an OR and a neighbouring AND cannot bind tighter than that OR.
        QuerySpec spec;
        spec.kinds = { FileKind::image };
        QTest::newRow("one kind still wrapped")
            << spec << QList<qint64>() << u"(category = 'images')"_s << QStringList();
        spec.kinds.insert(FileKind::app);
        QTest::newRow("two kinds share one group")
            << spec << QList<qint64>() << u"(category = 'images' OR ext IN ('app','appimage'))"_s
            << QStringList();
    }
    {
        // Kinds, extensions and categories widen each other, so they share one OR group. The kinds
        // appear as photo, video, screen recording and the categories as images, documents,
        // neither in the order given here. Extensions are written as literals, so the quote in
        // "o'k" is doubled.
        QuerySpec spec;
        spec.kinds = { FileKind::video, FileKind::photo, FileKind::screenRecording };
        spec.extensions = { u"mkv"_s, u"o'k"_s };
        spec.categories = { FileCategory::documents, FileCategory::images };
        QTest::newRow("kinds, extensions and categories in one group")
            << spec << QList<qint64>()
            << u"((is_screenshot = 0 AND (camera_make IS NOT NULL OR ext IN "
               "('arw','avif','cr2','cr3','dng','heic','heif','jpeg','jpg','nef','raw'))) OR "
               "category = 'videos' OR (is_screenshot = 1 AND category = 'videos') OR "
               "ext IN ('mkv','o''k') OR category IN ('images','documents'))"_s
            << QStringList();
    }
    {
        // The start is compared with >= and the end with <, so ranges that meet at a bound do not
        // share a file. Dates bind as text, whose fixed layout sorts in time order.
        QuerySpec spec;
        spec.date = DateFilter(utc(2024, 1, 1), utc(2024, 2, 1), u"January"_s);
        spec.maxSize = 5;
        QTest::newRow("date range and largest size")
            << spec << QList<qint64>()
            << u"COALESCE(added_at, created_at, modified_at) >= ? AND "
               "COALESCE(added_at, created_at, modified_at) < ? AND size <= ?"_s
            << QStringList { u"2024-01-01 12:00:00.000"_s, u"2024-02-01 12:00:00.000"_s, u"#5"_s };
        // A missing bound drops its comparison instead of binding a NULL, since a comparison with
        // NULL is never true and would match no file.
        spec.date = DateFilter(std::nullopt, utc(2024, 2, 1), u"Before"_s);
        spec.maxSize.reset();
        QTest::newRow("end bound only")
            << spec << QList<qint64>() << u"COALESCE(added_at, created_at, modified_at) < ?"_s
            << QStringList { u"2024-02-01 12:00:00.000"_s };
    }
    {
        // Sources keep the order given. A domain binds three values: the host itself, its
        // subdomains by "%.example.com", and a URL holding it. With one each for the brand and the
        // camera, and none for any download, that makes five arguments.
        QuerySpec spec;
        spec.sources = { SourceFilter::domain(u"example.com"_s), SourceFilter::brand(u"gmail"_s),
            SourceFilter::camera(u"Canon"_s), SourceFilter::anyDownload() };
        QTest::newRow("sources in array order")
            << spec << QList<qint64>()
            << u"((source_domain = ? OR source_domain LIKE ? OR source_url LIKE ?) OR "
               "source_kind = ? OR camera_make LIKE ? OR source_kind IS NOT NULL)"_s
            << QStringList { u"example.com"_s, u"%.example.com"_s, u"%example.com%"_s, u"gmail"_s,
                   u"Canon%"_s };
    }
    {
        // The character after "/" is "0", so the range from "Desktop/" up to "Desktop0" takes in
        // every path below the folder, whatever its name starts with. "Desktopper/" falls outside,
        // as "p" sorts above "0". Unlike a pattern, the range can be read from an index on the
        // path.
        QuerySpec spec;
        spec.places = { Place(Place::desktop) };
        QTest::newRow("one place: a range closed by the character after the slash")
            << spec << QList<qint64>() << u"((path >= ? AND path < ?))"_s
            << QStringList { u"/home/u/Desktop/"_s, u"/home/u/Desktop0"_s };
        // The external place stands for three mount folders, so with the folder before it there
        // are four ranges and eight arguments, in the order of the ranges.
        spec.places = { Place::folderAt(u"/data/x"_s), Place(Place::external) };
        QTest::newRow("a folder, then every removable-media mount")
            << spec << QList<qint64>()
            << u"((path >= ? AND path < ?) OR (path >= ? AND path < ?) OR (path >= ? AND path < ?)"
               " OR (path >= ? AND path < ?))"_s
            << QStringList { u"/data/x/"_s, u"/data/x0"_s, u"/media/"_s, u"/media0"_s,
                   u"/run/media/"_s, u"/run/media0"_s, u"/mnt/"_s, u"/mnt0"_s };
    }
    {
        // A file whose finding was dismissed must not count as sensitive, so the flag is tested
        // along with the kinds, here and in the row naming particular kinds.
        QuerySpec spec;
        spec.neverOpened = true;
        spec.anySensitive = true;
        QTest::newRow("never opened, any sensitive data")
            << spec << QList<qint64>()
            << u"last_opened_at IS NULL AND (sensitive_kinds IS NOT NULL AND sensitive_dismissed = 0)"_s
            << QStringList();
        spec.neverOpened = false;
        // The kinds are given as password, apiKey, aadhaar but bound sorted by their raw values.
        // The same set thus compiles to the same SQL and arguments however it was put together.
        spec.sensitiveKinds
            = { SensitiveKind::password, SensitiveKind::apiKey, SensitiveKind::aadhaar };
        QTest::newRow("sensitive kinds bound in raw-value order")
            << spec << QList<qint64>()
            << u"(sensitive_kinds IS NOT NULL AND sensitive_dismissed = 0 AND (sensitive_kinds "
               "LIKE ? OR sensitive_kinds LIKE ? OR sensitive_kinds LIKE ?))"_s
            << QStringList { u"%aadhaar%"_s, u"%apiKey%"_s, u"%password%"_s };
    }
    // The name index can look for "tax" but not for "ab", so LIKE covers the short token. The
    // parts are joined by OR, so a name holding either satisfies this needle, while the text
    // expression asks for both words.
    QTest::newRow("short token falls back to LIKE")
        << terms({ u"ab tax"_s }) << QList<qint64>()
        << u"(%1 OR name LIKE ? ESCAPE '\\' OR %2)"_s.arg(fts, ocr)
        << QStringList { uR"("tax")"_s, u"%ab%"_s, uR"(("ab"*) AND ("tax"*))"_s };
    // A needle without tokens adds no clause at all, so it leaves the list as it was instead of
    // emptying it.
    QTest::newRow("separators only: no clause")
        << terms({ u"!!!"_s }) << QList<qint64>() << u"1"_s << QStringList();
    // Ids found by content still form a clause when the needle has no tokens. They are sorted and
    // stripped of duplicates: 9, 2, 9 becomes 2, 9.
    QTest::newRow("separators only, with content matches")
        << terms({ u"!!!"_s }) << QList<qint64> { 9, 2, 9 } << u"(id IN (2,9))"_s << QStringList();
    // Content ids widen a needle's group; with no needle there is no group to widen, so they must
    // not restrict the list either.
    QTest::newRow("content matches without needles change nothing")
        << QuerySpec() << QList<qint64> { 1 } << u"1"_s << QStringList();
    {
        // Each needle has its own group and the groups are joined by AND, so the ids are repeated
        // in both: left out of one, a file found by content alone would fail there.
        QuerySpec spec;
        spec.phrases = { u"q4 plan"_s };
        spec.terms = { u"tax"_s };
        QTest::newRow("phrases before terms, ids in every group")
            << spec << QList<qint64> { 7 }
            << u"(%1 OR name LIKE ? ESCAPE '\\' OR %2 OR id IN (7)) AND (%1 OR %2 OR id IN (7))"_s
                   .arg(fts, ocr)
            << QStringList { uR"("plan")"_s, u"%q4%"_s, uR"(("q4"*) AND ("plan"*))"_s,
                   uR"("tax")"_s, tax };
    }
}

void SearchEngineTest::compile()
{
    QFETCH(QuerySpec, spec);
    QFETCH(QList<qint64>, matches);
    QFETCH(QString, where);
    QFETCH(QStringList, arguments);

    const SearchEngine::Compiled compiled = SearchEngine::compile(spec, matches, home);
    QCOMPARE(compiled.whereSQL, where);
    QCOMPARE(describe(compiled.arguments), arguments);
    // Values are bound by position, so each question mark needs exactly one argument. The check
    // also shows that no literal written into the SQL brought a question mark of its own.
    QCOMPARE(compiled.whereSQL.count(u'?'), compiled.arguments.size());
}

void SearchEngineTest::order_data()
{
    QTest::addColumn<std::optional<ResultSort>>("sort");
    QTest::addColumn<QStringList>("needles");
    QTest::addColumn<QString>("order");

    const auto none = std::optional<ResultSort>();
    QTest::newRow("no sort, no needles") << none << QStringList() << byDate;
    // Names holding the needle sort first (0 before 1), with dates deciding inside each half. Of
    // "Tax" and "x" just "Tax" appears in the CASE.
    QTest::newRow("newest with a needle: name hits first")
        << std::optional<ResultSort>(ResultSort::newest) << QStringList { u"Tax"_s, u"x"_s }
        << u"(CASE WHEN name LIKE '%Tax%' ESCAPE '\\' THEN 0 ELSE 1 END), "_s + byDate;
    QTest::newRow("percent removed, underscore and backslash matched as themselves")
        << none << QStringList { u"50%_off\\"_s }
        << u"(CASE WHEN name LIKE '%50\\_off\\\\%' ESCAPE '\\' THEN 0 ELSE 1 END), "_s + byDate;
    QTest::newRow("quote doubled")
        << none << QStringList { u"it's"_s }
        << u"(CASE WHEN name LIKE '%it''s%' ESCAPE '\\' THEN 0 ELSE 1 END), "_s + byDate;
    // Oldest first is a plain date order: although a needle is given, no CASE term comes before
    // the date. The id turns with the date, so equal dates are listed lower id first.
    QTest::newRow("oldest") << std::optional<ResultSort>(ResultSort::oldest)
                            << QStringList { u"x"_s }
                            << u"COALESCE(added_at, created_at, modified_at) ASC, id ASC"_s;
    QTest::newRow("largest") << std::optional<ResultSort>(ResultSort::largest) << QStringList()
                             << u"size DESC, id DESC"_s;
    QTest::newRow("smallest") << std::optional<ResultSort>(ResultSort::smallest) << QStringList()
                              << u"size ASC, id ASC"_s;
    // NOCASE folds the ASCII letters alone, so names differing in ASCII case sort as equal and the
    // id decides between them.
    QTest::newRow("name") << std::optional<ResultSort>(ResultSort::name) << QStringList()
                          << u"name COLLATE NOCASE ASC, id ASC"_s;
    // The IS NULL test is 0 for files that were opened and 1 for the others, which puts files
    // never opened at the end.
    QTest::newRow("recently opened")
        << std::optional<ResultSort>(ResultSort::recentlyOpened) << QStringList()
        << u"last_opened_at IS NULL, last_opened_at DESC, id DESC"_s;
}

void SearchEngineTest::order()
{
    QFETCH(std::optional<ResultSort>, sort);
    QFETCH(QStringList, needles);
    QFETCH(QString, order);
    QuerySpec spec = terms(needles);
    spec.sort = sort;
    QCOMPARE(SearchEngine::orderClause(spec), order);
    // The compiled arguments belong to the WHERE clause. A question mark in the order would shift
    // the count of values to bind, so needles have to stand there as literals.
    QVERIFY(!SearchEngine::compile(spec, {}, home).orderSQL.contains(u'?'));
}

void SearchEngineTest::run_data()
{
    QTest::addColumn<QuerySpec>("spec");
    QTest::addColumn<QStringList>("matchPaths");
    QTest::addColumn<QStringList>("expected");

    {
        // The file in "Desktopper" must be absent and the emoji name present. The upper bound
        // differs from the folder's paths at the slash, before the name starts, so a character
        // beyond U+FFFF cannot pass it.
        QuerySpec spec;
        spec.places = { Place(Place::desktop) };
        QTest::newRow("desktop holds a name that starts beyond U+FFFF")
            << spec << QStringList() << QStringList { u"Invoice-2024.pdf"_s, u"😀 notes.txt"_s };
    }
    // "Invoice-2024.pdf" matches by name. "receipt.png" matches because its recognised text holds
    // "Receipt", which the text expression offers as a synonym, so it falls into the second half
    // of the order.
    QTest::newRow("name hit first, then the synonym found in recognised text")
        << terms({ u"invoice"_s }) << QStringList()
        << QStringList { u"Invoice-2024.pdf"_s, u"receipt.png"_s };
    // The recognised text holds "Résumé", so this finds the file only if the text index ignores
    // both accents and case.
    QTest::newRow("recognised text without accents or case")
        << terms({ u"RESUME"_s }) << QStringList() << QStringList { u"receipt.png"_s };
    QTest::newRow("two letters through LIKE")
        << terms({ u"ab"_s }) << QStringList() << QStringList { u"ab-report.docx"_s };
    // Unescaped, the underscore in a LIKE pattern would stand for one character of any kind, and
    // "Invoice-2024.pdf" would match through its dash.
    QTest::newRow("an underscore is a character of the name, not any one")
        << terms({ u"_2"_s }) << QStringList() << QStringList { u"taxes_2024.xlsx"_s };
    // Terms are joined by AND: "taxes_2024.xlsx" holds "tax" but not "plan", so it stays out.
    QTest::newRow("every word must match")
        << terms({ u"tax"_s, u"plan"_s }) << QStringList() << QStringList { u"tax plan.txt"_s };
    {
        // The default order writes the needle into the SQL as a literal. An undoubled quote would
        // end that literal early and make the statement fail.
        QuerySpec spec = terms({ u"o'brien"_s });
        spec.places = { Place(Place::documents) };
        QTest::newRow("quote in the relevance order")
            << spec << QStringList() << QStringList { u"o'brien.txt"_s };
    }
    // No name or text holds "zzzz"; the file appears because its id is passed in as a content
    // match.
    QTest::newRow("content matches join the words")
        << terms({ u"zzzz"_s }) << QStringList { u"/Desktopper/tax plan.txt"_s }
        << QStringList { u"tax plan.txt"_s };
    {
        QuerySpec spec;
        spec.kinds = { FileKind::screenshot };
        QTest::newRow("screenshot")
            << spec << QStringList() << QStringList { u"Screenshot from 2024.png"_s };
        spec.kinds = { FileKind::photo };
        QTest::newRow("photo") << spec << QStringList() << QStringList { u"IMG_0001.jpg"_s };
        // The kind and the extension widen each other, so a video and a pdf come back together,
        // newest first: May before March.
        spec.kinds = { FileKind::video };
        spec.extensions = { u"pdf"_s };
        QTest::newRow("kind or extension")
            << spec << QStringList() << QStringList { u"video.mkv"_s, u"Invoice-2024.pdf"_s };
    }
    {
        // "Invoice-2024.pdf" is dated 1 March at noon, exactly the end bound, and must be missing.
        // The three files listed lie inside the range.
        QuerySpec spec;
        spec.date = DateFilter(utc(2024, 1, 1), utc(2024, 3, 1), u"x"_s);
        QTest::newRow("date: start included, end excluded")
            << spec << QStringList()
            << QStringList { u"😀 notes.txt"_s, u"tax plan.txt"_s, u"receipt.png"_s };
    }
    {
        // By date the invoice of March 2024 would precede the picture of December 2023. Their
        // sizes, 2,000,000 and 3,000,000, ask for the opposite order, so the row fails if the sort
        // is ignored.
        QuerySpec spec;
        spec.minSize = 1'000'000;
        spec.sort = ResultSort::largest;
        QTest::newRow("size, largest first")
            << spec << QStringList() << QStringList { u"IMG_0001.jpg"_s, u"Invoice-2024.pdf"_s };
    }
    {
        QuerySpec spec;
        spec.sources = { SourceFilter::brand(u"gmail"_s) };
        QTest::newRow("source") << spec << QStringList() << QStringList { u"ab-report.docx"_s };
        spec.sources = { SourceFilter::camera(u"app"_s) };
        QTest::newRow("camera make prefix, any case")
            << spec << QStringList() << QStringList { u"IMG_0001.jpg"_s };
    }
    {
        QuerySpec spec;
        spec.sensitiveKinds = { SensitiveKind::password };
        QTest::newRow("sensitive") << spec << QStringList() << QStringList { u"taxes_2024.xlsx"_s };
    }
}

void SearchEngineTest::run()
{
    QFETCH(QuerySpec, spec);
    QFETCH(QStringList, matchPaths);
    QFETCH(QStringList, expected);

    // The rows name paths because the database gives the ids; they are looked up here to form the
    // list of content matches.
    QList<qint64> matches;
    for (const QString &path : matchPaths)
        matches << idOf(path);
    const SearchEngine engine(*m_db, home);
    QStringList names;
    for (const FileItem &item : engine.run(spec, matches, 50))
        names << item.name;
    // A query that wrongly matches everything would fill the failure message. The cut keeps one
    // name too many, so the lengths still differ and the comparison still fails.
    if (names.size() > expected.size())
        names = names.mid(0, expected.size() + 1); // show one extra on failure
    QCOMPARE(names, expected);
}

void SearchEngineTest::count()
{
    const SearchEngine engine(*m_db, home);
    QuerySpec spec;
    spec.kinds = { FileKind::image };
    // The images are IMG_0001.jpg, the screenshot and receipt.png: 3,000,000 + 400,000 + 20,000 =
    // 3,420,000 bytes. The brackets keep the macro from splitting its arguments at the comma
    // inside the braces.
    QCOMPARE(engine.count(spec), (FileTotals { 3, 3'420'000 }));
    QCOMPARE(engine.count(QuerySpec()).count, 10);
    // The limit cuts the list read, while the count above covers all ten files.
    QCOMPARE(engine.run(QuerySpec(), {}, 2).size(), 2);
}

// Hostile text never changes the statement: it only ever matches, or fails to.
void SearchEngineTest::hostileText()
{
    const SearchEngine engine(*m_db, home);
    const QStringList hostile = {
        u"x' OR 1=1 --"_s,
        uR"(" OR "a)"_s,
        u"NEAR(a b)"_s,
        u"*"_s,
        u"a\u0000b"_s,
        u"%"_s,
        u"'); DROP TABLE files; --"_s,
        u"AND"_s,
    };
    for (const QString &text : hostile) {
        // The same text is used as a word, an extension and a folder, so it passes through a match
        // expression, a quoted literal, a bound range and the ORDER BY in one statement.
        QuerySpec spec = terms({ text });
        spec.extensions = { text };
        spec.places = { Place::folderAt(text) };
        QList<FileItem> items;
        // A text that broke the SQL or the match syntax would throw. Catching it here lets the
        // failure name the text that caused it.
        try {
            items = engine.run(spec, {}, 50);
        } catch (const Error &error) {
            QFAIL(qPrintable(text + u": "_s + error.message()));
        }
        // No stored file lies in a folder of such a name, and the folder is joined to the rest by
        // AND. One row coming back would mean that the text had changed the condition.
        QVERIFY2(items.isEmpty(), qPrintable(text));
    }
    // The ten files are counted once more after the loop, to show that no text ran as a statement
    // that deletes rows or drops the table.
    QCOMPARE(engine.count(QuerySpec()).count, 10);
}

void SearchEngineTest::plansUseIndexes_data()
{
    QTest::addColumn<QuerySpec>("spec");
    QTest::addColumn<QString>("expected");

    // The expected strings are pieces of SQLite's own plan text, which prints > for the clause's
    // >= as well. A range on the path shows that the folder is looked up instead of testing each
    // file.
    QuerySpec spec;
    spec.places = { Place(Place::desktop) };
    QTest::newRow("place") << spec << u"(path>? AND path<?)"_s;
    spec = QuerySpec();
    spec.kinds = { FileKind::pdf };
    QTest::newRow("extension kind") << spec << u"USING INDEX files_ext_effective (ext=?)"_s;
    spec.kinds = { FileKind::image };
    QTest::newRow("category kind")
        << spec << u"USING INDEX files_category_effective (category=?)"_s;
    // One OR group holds a category test and an extension test. SQLite can serve it by index only
    // if both sides have one, which it reports as a multi-index OR; a side without one would turn
    // the whole group into a scan.
    spec.kinds = { FileKind::image, FileKind::pdf };
    QTest::newRow("kinds of both shapes") << spec << u"MULTI-INDEX OR"_s;
    spec = terms({ u"report"_s });
    QTest::newRow("words") << spec << u"VIRTUAL TABLE INDEX"_s;
}

void SearchEngineTest::plansUseIndexes()
{
    QFETCH(QuerySpec, spec);
    QFETCH(QString, expected);

    const SearchEngine::Compiled compiled = SearchEngine::compile(spec, {}, home);
    // The plan is asked for on the writer's connection, whose handle the statement is prepared on,
    // so the statement must live and end inside this callback.
    const QString plan = m_db->writer().read([&](SqlConnection &db) {
        SqlStatement statement(db.handle(),
            u"EXPLAIN QUERY PLAN SELECT files.* FROM files WHERE "_s + compiled.whereSQL
                + u" ORDER BY "_s + compiled.orderSQL);
        statement.bindAll(compiled.arguments);
        QStringList lines;
        // EXPLAIN QUERY PLAN returns four columns, and the last, number 3 counted from zero, holds
        // the readable step.
        while (statement.step())
            lines << statement.text(3);
        return lines.join(u'\n');
    });
    QVERIFY2(plan.contains(expected), qPrintable(plan));
    // Only a line ending right after "SCAN files" is refused: a plain walk of the table. A scan
    // through an index has more text on its line, and so do steps on tables whose names start with
    // "files".
    QVERIFY2(
        !plan.contains(u"SCAN files\n"_s) && !plan.endsWith(u"SCAN files"_s), qPrintable(plan));
}

void SearchEngineTest::pagesMatchTheQueryAsWritten_data()
{
    QTest::addColumn<QuerySpec>("spec");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("offset");
    // Says whether a row loads the name catalogue first. Rows without it are added first, because
    // the fixture is shared and nothing in this test drops a catalogue once a row has loaded it.
    QTest::addColumn<bool>("inMemory");

    QuerySpec pdfs = terms({ u"report"_s });
    pdfs.kinds = { FileKind::pdf };
    QuerySpec oldest = terms({ u"report"_s });
    oldest.sort = ResultSort::oldest;
    // Names and texts that match a common needle without holding it as written.
    QuerySpec foldedPdfs = terms({ u"notes"_s });
    foldedPdfs.kinds = { FileKind::pdf };
    QuerySpec pictures = terms({ u"report"_s });
    pictures.kinds = { FileKind::image };
    // Of the folders used here, "g" has four files and "none" has no files, so one row checks a
    // short list and the other an empty page with zero totals.
    QuerySpec folder;
    folder.places = { Place::folderAt(home + u"/f/g"_s) };
    QuerySpec emptyFolder;
    emptyFolder.places = { Place::folderAt(home + u"/f/none"_s) };
    QuerySpec folderPdfs = terms({ u"report"_s });
    folderPdfs.kinds = { FileKind::pdf };
    folderPdfs.places = folder.places;
    QuerySpec shortPdfs = terms({ u"re"_s });
    shortPdfs.kinds = { FileKind::pdf };
    QuerySpec shortTwice = terms({ u"re"_s, u"t"_s });
    QuerySpec rarePairPdfs = terms({ u"zq"_s });
    rarePairPdfs.kinds = { FileKind::pdf };
    QuerySpec largeRarePair = terms({ u"zq"_s });
    largeRarePair.kinds = { FileKind::video };
    largeRarePair.minSize = 100'000'000;
    // Taken from the rare pair, this keeps its kind and size floor and changes just the needle:
    // "li" stands in every "clip" name, where "zq" stands in few names of any kind.
    QuerySpec largePair = largeRarePair;
    largePair.terms = { u"li"_s };
    QuerySpec pairPdfs = rarePairPdfs;
    pairPdfs.terms = { u"ta"_s };
    QuerySpec screenshots;
    screenshots.kinds = { FileKind::screenshot };
    QuerySpec screenCaptures;
    screenCaptures.kinds = { FileKind::screenshot, FileKind::screenRecording };
    QuerySpec largeVideos;
    largeVideos.kinds = { FileKind::video };
    // The fixture has 60 clips, of which every fifth has 1,000 bytes, so 48 of them reach this
    // floor.
    largeVideos.minSize = 100'000'000;
    QuerySpec largeFiles;
    largeFiles.minSize = 100'000'000;
    QuerySpec hugeFiles;
    // Above the 200,000,000 bytes of the large clips, so "scan archive.pdf" with 300,000,000 is
    // the one file that passes.
    hugeFiles.minSize = 250'000'000;
    QuerySpec namedScreenshots = terms({ u"sh"_s });
    namedScreenshots.kinds = { FileKind::screenshot };
    const struct
    {
        const char *name;
        QuerySpec spec;
    } queries[] = {
        { "common name", terms({ u"report"_s }) },
        { "common name, other case", terms({ u"REPORT"_s }) },
        { "two words, few whole-needle names", terms({ u"tax report"_s }) },
        { "common name and a kind", pdfs },
        { "common name, two needles", terms({ u"report"_s, u"tax"_s }) },
        { "non-ASCII name", terms({ u"café"_s }) },
        { "oldest first", oldest },
        { "common name, a kind holding it only in a folded letter", foldedPdfs },
        { "common name, a kind holding it only in recognised text", pictures },
        { "a folder of few files", folder },
        { "a folder without files", emptyFolder },
        { "common name and a kind in a folder of few files", folderPdfs },
        { "one letter", terms({ u"r"_s }) },
        { "one digit", terms({ u"3"_s }) },
        { "two letters", terms({ u"re"_s }) },
        { "two letters, other case", terms({ u"RE"_s }) },
        { "two letters and a kind", shortPdfs },
        { "two short needles", shortTwice },
        { "two CJK characters", terms({ u"日本"_s }) },
        { "two letters, an accented capital", terms({ u"Éc"_s }) },
        { "two letters, an accented small letter", terms({ u"éc"_s }) },
        { "two letters held by a few names only", terms({ u"zq"_s }) },
        { "two letters held by a few names only and a kind", rarePairPdfs },
        { "two letters held by a few names only, large videos", largeRarePair },
        { "two letters and a kind, in few names", pairPdfs },
        { "two letters and large videos, in few names", largePair },
        { "two letters and a space", terms({ u"a b"_s }) },
        { "two letters held in recognised text", terms({ u"qu"_s }) },
        { "an underscore and a digit", terms({ u"_1"_s }) },
        { "two CJK characters and a common name", terms({ u"日本 report"_s }) },
        { "a small accented letter and a common name", terms({ u"é report"_s }) },
        { "large videos", largeVideos },
        { "large files", largeFiles },
        { "a size floor one file reaches", hugeFiles },
        { "screenshots", screenshots },
        { "screenshots and screen recordings", screenCaptures },
        { "screenshots with a short needle", namedScreenshots },
    };
    // Each pair is a limit and an offset: a first page, one overlapping it from the fourth row,
    // one deep in the list, and one longer than many of the lists. For lists of 40 rows or fewer
    // the third page has to be empty.
    const std::pair<qint64, qint64> pages[] = { { 5, 0 }, { 5, 3 }, { 4, 40 }, { 50, 0 } };
    for (const auto &query : queries) {
        for (const auto &[limit, offset] : pages)
            QTest::addRow("%s, %lld from %lld", query.name, limit, offset)
                << query.spec << limit << offset << false;
    }

    // The same and more, read through the names held in memory: exactly (needles
    // alone, in each order), or as candidates the database tests (beside filters).
    QuerySpec largest = terms({ u"r"_s });
    largest.sort = ResultSort::largest;
    QuerySpec smallest = terms({ u"日本"_s });
    smallest.sort = ResultSort::smallest;
    QuerySpec oldestPair = terms({ u"re"_s });
    oldestPair.sort = ResultSort::oldest;
    QuerySpec byName = terms({ u"re"_s });
    byName.sort = ResultSort::name;
    QuerySpec dated = terms({ u"e"_s });
    // The fixture dates its files a minute apart from this same start, so the range takes minutes
    // 40 to 199. The end, minute 200, is left out.
    dated.date = DateFilter(
        utc(2024, 1, 1).addSecs(60 * 40), utc(2024, 1, 1).addSecs(60 * 200), u"test"_s);
    QuerySpec folderPair = terms({ u"re"_s });
    folderPair.places = folder.places;
    // Common names and the clauses read through an index of their own.
    QuerySpec sensitive;
    sensitive.anySensitive = true;
    QuerySpec cards = terms({ u"report"_s });
    cards.sensitiveKinds = { SensitiveKind::card, SensitiveKind::password };
    QuerySpec domain;
    domain.sources = { SourceFilter::domain(u"example.com"_s) };
    QuerySpec otherDomain = terms({ u"notes"_s });
    otherDomain.sources = { SourceFilter::domain(u"example.org"_s) };
    QuerySpec brand = terms({ u"report"_s });
    brand.sources = { SourceFilter::brand(u"gmail"_s) };
    QuerySpec downloads;
    downloads.sources = { SourceFilter::anyDownload() };
    downloads.kinds = { FileKind::pdf };
    QuerySpec brandOrDomain;
    // Two sources of different columns in one group: a file passes by its source kind or by its
    // domain, and one that passes both ways must still be listed and counted once.
    brandOrDomain.sources
        = { SourceFilter::brand(u"gmail"_s), SourceFilter::domain(u"example.com"_s) };
    QuerySpec camera;
    camera.sources = { SourceFilter::camera(u"Canon"_s) };
    QuerySpec neverOpened;
    neverOpened.neverOpened = true;
    neverOpened.kinds = { FileKind::pdf };
    QuerySpec neverOpenedNamed = terms({ u"notes"_s });
    neverOpenedNamed.neverOpened = true;
    QuerySpec bigOldReport = terms({ u"report"_s });
    bigOldReport.minSize = 100;
    bigOldReport.date = DateFilter(std::nullopt, utc(2024, 1, 1).addSecs(60 * 300), u"test"_s);
    QuerySpec folderReport = terms({ u"report"_s });
    folderReport.places = folder.places;
    QuerySpec largestReport = terms({ u"report"_s });
    largestReport.sort = ResultSort::largest;
    QuerySpec oldestFolded = terms({ u"keyn"_s });
    oldestFolded.sort = ResultSort::oldest;
    QuerySpec largestFolded = terms({ u"notes"_s });
    largestFolded.sort = ResultSort::largest;
    QuerySpec foldedExtension = terms({ u"notes"_s });
    foldedExtension.extensions = { u"pdf"_s };
    const struct
    {
        const char *name;
        QuerySpec spec;
    } inMemory[] = {
        { "common name", terms({ u"report"_s }) },
        { "common name, other case", terms({ u"REPORT"_s }) },
        { "common name and a kind", pdfs },
        { "common name, two needles", terms({ u"report"_s, u"tax"_s }) },
        { "common name and a short needle", terms({ u"report"_s, u"日本"_s }) },
        { "common name, oldest first", oldest },
        { "common name, largest first", largestReport },
        { "common name, a kind holding it only in a folded letter", foldedPdfs },
        { "common name, a name holding it only in a folded letter", terms({ u"notes"_s }) },
        { "a folded letter, largest first", largestFolded },
        { "a folded letter, an extension", foldedExtension },
        { "a folded capital", terms({ u"keyn"_s }) },
        { "a folded capital, oldest first", oldestFolded },
        { "common name, a kind holding it only in recognised text", pictures },
        { "a name with an underscore", terms({ u"report_1"_s }) },
        { "no name holds a long needle", terms({ u"zqxv"_s }) },
        { "a folder of few files", folder },
        { "a folder without files", emptyFolder },
        { "common name and a kind in a folder", folderPdfs },
        { "common name in a folder", folderReport },
        { "sensitive files", sensitive },
        { "common name, some sensitive kinds", cards },
        { "a web domain", domain },
        { "a web domain no file is from, common name", otherDomain },
        { "a download source, common name", brand },
        { "downloaded pdfs", downloads },
        { "a source or a web domain", brandOrDomain },
        { "a camera", camera },
        { "pdfs never opened", neverOpened },
        { "common name, never opened", neverOpenedNamed },
        { "common name, large and old", bigOldReport },
        { "one letter", terms({ u"r"_s }) },
        { "one capital letter", terms({ u"R"_s }) },
        { "two letters", terms({ u"re"_s }) },
        { "two CJK characters", terms({ u"日本"_s }) },
        { "two letters held by a few names only", terms({ u"zq"_s }) },
        { "two letters held in recognised text", terms({ u"qu"_s }) },
        { "an underscore and a digit", terms({ u"_1"_s }) },
        { "two short needles", shortTwice },
        { "two letters and a space", terms({ u"a b"_s }) },
        { "two CJK characters and a common name", terms({ u"日本 report"_s }) },
        { "a letter and a needle of two tokens", terms({ u"e"_s, u"tax-report"_s }) },
        { "a letter and a needle held in recognised text", terms({ u"q"_s, u"quarterly"_s }) },
        { "no name holds it", terms({ u"qé"_s }) },
        { "one letter, largest first", largest },
        { "two CJK characters, smallest first", smallest },
        { "two letters, oldest first", oldestPair },
        { "two letters, by name", byName },
        { "two letters and a kind", shortPdfs },
        { "one letter and a date range", dated },
        { "two letters in a folder", folderPair },
        { "two letters held by a few names only, large videos", largeRarePair },
        { "screenshots with a short needle", namedScreenshots },
    };
    // Kinds, dates and sizes alone are read from memory whole.
    QList<std::pair<QByteArray, QuerySpec>> kinds;
    // Walking all cases gives a kind added later its rows without a change here. These labels are
    // built at run time, so the list stores them as byte arrays instead of pointers.
    for (const FileKind &kind : FileKind::allCases()) {
        QuerySpec spec;
        spec.kinds = { kind };
        kinds.append({ "kind " + kind.rawValue().toUtf8(), spec });
    }
    QuerySpec pdfsAndImages;
    pdfsAndImages.kinds = { FileKind::pdf, FileKind::image };
    kinds.append({ "two kinds", pdfsAndImages });
    QuerySpec largestDocuments;
    largestDocuments.kinds = { FileKind::document };
    largestDocuments.sort = ResultSort::largest;
    kinds.append({ "documents, largest first", largestDocuments });
    QuerySpec oldestImages;
    oldestImages.kinds = { FileKind::image };
    oldestImages.sort = ResultSort::oldest;
    kinds.append({ "images, oldest first", oldestImages });
    QuerySpec smallestVideos = largeVideos;
    smallestVideos.sort = ResultSort::smallest;
    kinds.append({ "large videos, smallest first", smallestVideos });
    kinds.append({ "large videos", largeVideos });
    QuerySpec datedPdfs;
    datedPdfs.kinds = { FileKind::pdf };
    datedPdfs.date = dated.date;
    kinds.append({ "pdfs in a date range", datedPdfs });
    QuerySpec sinceDate;
    sinceDate.date = DateFilter(utc(2024, 1, 1).addSecs(60 * 300), std::nullopt, u"test"_s);
    kinds.append({ "files since a date", sinceDate });
    QuerySpec smallFiles;
    smallFiles.maxSize = 10;
    kinds.append({ "small files", smallFiles });
    // An empty spec must list every file, undated ones included, which a range on the date would
    // lose.
    kinds.append({ "all files", QuerySpec() });
    QuerySpec kindAndExtension;
    kindAndExtension.kinds = { FileKind::pdf };
    kindAndExtension.extensions = { u"txt"_s };
    kinds.append({ "a kind or an extension", kindAndExtension });
    // Categories, as a sidebar's list asks for them, alone and beside the rest.
    for (const FileCategory &category : FileCategory::allCases()) {
        // The categories column is tested apart from kinds, since a spec can hold both and they
        // then widen each other.
        QuerySpec spec;
        spec.categories = { category };
        kinds.append({ "category " + category.rawValue().toUtf8(), spec });
    }
    QuerySpec categoryOrKind;
    categoryOrKind.categories = { FileCategory::videos };
    categoryOrKind.kinds = { FileKind::pdf };
    kinds.append({ "a category or a kind", categoryOrKind });
    QuerySpec categoryOrExtension;
    categoryOrExtension.categories = { FileCategory::music };
    categoryOrExtension.extensions = { u"txt"_s };
    kinds.append({ "a category or an extension", categoryOrExtension });
    QuerySpec oldestDocuments;
    oldestDocuments.categories = { FileCategory::documents };
    oldestDocuments.sort = ResultSort::oldest;
    kinds.append({ "category documents, oldest first", oldestDocuments });
    QuerySpec smallVideos;
    smallVideos.categories = { FileCategory::videos };
    smallVideos.maxSize = 1'000;
    smallVideos.sort = ResultSort::largest;
    kinds.append({ "category videos, small, largest first", smallVideos });
    QuerySpec namedDocuments = terms({ u"report"_s });
    namedDocuments.categories = { FileCategory::documents };
    kinds.append({ "common name, category documents", namedDocuments });
    QuerySpec letterDocuments = terms({ u"r"_s });
    letterDocuments.categories = { FileCategory::documents, FileCategory::images };
    kinds.append({ "one letter, two categories", letterDocuments });
    // And beside a short needle, tested in memory too.
    QuerySpec letterPdfs = terms({ u"r"_s });
    letterPdfs.kinds = { FileKind::pdf };
    kinds.append({ "one letter and a kind", letterPdfs });
    QuerySpec letterLargeVideos = largeVideos;
    letterLargeVideos.terms = { u"c"_s };
    kinds.append({ "one letter, large videos", letterLargeVideos });
    QuerySpec oldestLetter = terms({ u"qu"_s });
    oldestLetter.sort = ResultSort::oldest;
    kinds.append({ "two letters held in recognised text, oldest first", oldestLetter });
    QuerySpec letterImages = terms({ u"qu"_s });
    // The "qu" comes from the recognised text of a picture whose name lacks it, so names in memory
    // are not enough to answer this row.
    letterImages.kinds = { FileKind::image };
    kinds.append({ "two letters held in recognised text, images", letterImages });
    QuerySpec letterPhotos = terms({ u"c"_s });
    letterPhotos.kinds = { FileKind::photo };
    letterPhotos.sort = ResultSort::smallest;
    kinds.append({ "one letter, photos, smallest first", letterPhotos });
    // The loop reads through a const view, so iterating does not detach the shared list and copy
    // its specs. The "in memory" prefix keeps these labels apart from those of the first loop.
    for (const auto &[name, spec] : std::as_const(kinds)) {
        for (const auto &[limit, offset] : pages)
            QTest::addRow("in memory: %s, %lld from %lld", name.constData(), limit, offset)
                << spec << limit << offset << true;
    }
    for (const auto &query : inMemory) {
        for (const auto &[limit, offset] : pages)
            QTest::addRow("in memory: %s, %lld from %lld", query.name, limit, offset)
                << query.spec << limit << offset << true;
    }
}

namespace {

// Names holding common and rare needles, one file a minute, and two small folders.
const test::TempDatabase &pageFixture()
{
    // Built by the first call and kept until the program ends, because hundreds of rows read it.
    // Tests must treat it as read-only: a changed row would alter what later rows expect.
    static test::TempDatabase db;
    if (!db) {
        db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(home, u"local"_s, u"folder"_s).id;
        QList<FileItem> items;
        int minute = 0;
        // Without a date a file gets the next minute, the first one 12:01. A date passed in leaves
        // the counter alone, and so does an invalid QDateTime, since the optional then holds a
        // value: that is how an undated file is made.
        auto add = [&](const QString &name, std::optional<QDateTime> modified = {},
                       bool screenshot = false, qint64 size = 10) {
            if (!modified)
                modified = utc(2024, 1, 1).addSecs(60 * ++minute);
            items << FileItem(std::nullopt, root, u"local"_s, home + u"/f/"_s + name, 1, size,
                std::nullopt, modified, std::nullopt, std::nullopt, false, screenshot, false, 0);
        };
        // Adds 134 files: three for each of the 40 rounds and one more for the 14 numbers
        // divisible by three. "report" thus becomes common in texts and pdfs, while "notes" stands
        // in texts alone.
        for (int i = 0; i < 40; ++i) {
            add(u"report_%1.txt"_s.arg(i));
            add(u"notes_%1.txt"_s.arg(i));
            if (i % 3 == 0)
                add(u"Report %1.pdf"_s.arg(i));
            add(u"report on tax %1.pdf"_s.arg(i));
        }
        add(u"tax report.txt"_s);
        add(u"TAX REPORT final.pdf"_s);
        add(u"café report.txt"_s);
        add(u"Café menu.pdf"_s);
        // An invalid date leaves the file without one, so the orders and the keys have to handle a
        // missing date.
        add(u"undated report.txt"_s, QDateTime());
        add(u"scan.png"_s);
        // This makes "notes" match one pdf by folding alone, as the plain "notes" names in this
        // fixture belong to no pdf.
        add(u"note\u017F.pdf"_s); // a long s, which the name index folds to "s"
        add(u"\u212Aeynote plan.txt"_s); // a Kelvin sign, which it folds to "k"
        // The plain spelling beside the folded one: a search for "keyn" must return both.
        add(u"Keynote.key"_s);
        // Short needles: CJK, accented capitals, a pair held by two names only.
        for (int i = 0; i < 12; ++i) {
            add(u"日本 %1.txt"_s.arg(i));
            // Three of the twelve names also hold "report", so a short needle and a common one
            // meet in the same file.
            if (i % 4 == 0)
                add(u"日本 report %1.txt"_s.arg(i));
            add(u"École %1.pdf"_s.arg(i));
            add(u"Screenshot %1.png"_s.arg(i), {}, true);
        }
        add(u"Screen recording 1.mov"_s, {}, true);
        // Large files: most of the videos, and one document.
        for (int i = 0; i < 60; ++i)
            add(u"clip %1.mp4"_s.arg(i), {}, false, i % 5 == 0 ? 1'000 : 200'000'000);
        add(u"scan archive.pdf"_s, {}, false, 300'000'000);
        add(u"école.txt"_s);
        add(u"zq one.txt"_s);
        // Names ending with a short needle: in their extension, or without one.
        for (const QString &name :
            { u"notes.zq"_s, u"old.ZQ"_s, u"plain zq"_s, u".zq"_s, u"報告 日本"_s, u"x.日本"_s })
            add(name);
        add(u"a zq.txt"_s);
        add(u"a b c.txt"_s);
        // Folders of a few files: "g", and "h" with three files of one date.
        for (const QString &name : { u"g/b report.pdf"_s, u"g/a report.pdf"_s, u"g/c.txt"_s,
                 u"g/d report.pdf"_s, u"h/d.txt"_s })
            add(name);
        // Three files share the date of minute 30, which leaves their order to the id. A page
        // boundary among them would lose or repeat a file if two reads broke the tie differently.
        for (const QString &name : { u"h/b.txt"_s, u"h/a.txt"_s, u"h/c.pdf"_s })
            add(name, utc(2024, 1, 1).addSecs(60 * 30));
        add(u"h/e.txt"_s);
        // One file or more of each kind, a photo told by its camera alone, a file whose
        // trashing frees less than its size.
        for (const QString &name :
            { u"holiday.jpg"_s, u"portrait.heic"_s, u"camera shot.png"_s, u"song.mp3"_s,
                u"slides.pptx"_s, u"archive.zip"_s, u"sheet.xlsx"_s, u"main.cpp"_s, u"setup.dmg"_s,
                u"tool.AppImage"_s, u"letter.docx"_s, u"Old Photo.JPG"_s, u"no extension"_s })
            add(name);
        // Files once opened, downloads from a few sources and places.
        for (qsizetype i = 0; i < items.size(); i += 7)
            items[i].lastOpenedAt = utc(2024, 6, 1);
        // The branches spread downloads over what a domain filter looks at. Number 3 is from a
        // browser with a URL alone, 14 from gmail with a subdomain, 25 from a browser with the
        // domain itself, and 36 from gmail with neither.
        for (qsizetype i = 3; i < items.size(); i += 11) {
            items[i].sourceKind = i % 2 ? u"browser"_s : u"gmail"_s;
            if (i % 4 == 1)
                items[i].sourceDomain = u"example.com"_s;
            else if (i % 4 == 2)
                items[i].sourceDomain = u"files.example.com"_s;
            else if (i % 4 == 3)
                items[i].sourceURL = u"https://example.com/get?f=1"_s;
        }
        // The facts, texts and findings below are stored by file id, so the rows must exist before
        // them. The names used below must be among those added, as the lookup's result is
        // dereferenced unchecked.
        db->upsert(items);
        // Sensitive data in a few files, one of them dismissed.
        for (const QString &name :
            { u"report_5.txt"_s, u"notes_7.txt"_s, u"Screenshot 2.png"_s, u"g/a report.pdf"_s })
            db->saveSensitive(
                db->file(home + u"/f/"_s + name)->id.value_or(-1), { SensitiveKind::password });
        db->saveSensitive(
            db->file(home + u"/f/report_9.txt"_s)->id.value_or(-1), { SensitiveKind::card });
        // This leaves four files with a live finding. "notes_7.txt" still has its kind recorded,
        // so a read that forgets the dismissal would list a fifth.
        db->dismissSensitive({ db->file(home + u"/f/notes_7.txt"_s)->id.value_or(-1) });
        const qint64 scan = db->file(home + u"/f/scan.png"_s)->id.value_or(-1);
        // Neither "report" nor "qu" is in the name "scan.png", so the file can be found by them
        // through its text alone.
        db->saveOCR(scan, u"quarterly report"_s);
        const qint64 shot = db->file(home + u"/f/camera shot.png"_s)->id.value_or(-1);
        // A png is not among the extensions that make a photo, so the camera make is what turns
        // this file into one.
        db->saveFacts(shot, {}, {}, {}, {}, u"Canon"_s, {}, 1);
        const qint64 clip = db->file(home + u"/f/clip 3.mp4"_s)->id.value_or(-1);
        // The clip has 200,000,000 bytes, so its reclaimable size differs from its size, and a key
        // that mixed the two up would fail the comparison of keys with rows.
        db->saveFacts(clip, {}, {}, {}, {}, {}, 4096, 1);
        db->analyze();
    }

    return db;
}

} // namespace

// However a page is read, it holds the rows of the compiled query read as written.
void SearchEngineTest::pagesMatchTheQueryAsWritten()
{
    QFETCH(QuerySpec, spec);
    QFETCH(qint64, limit);
    QFETCH(qint64, offset);
    QFETCH(bool, inMemory);

    // The first row to run builds the database; those after it find it ready.
    const test::TempDatabase &db = pageFixture();
    if (inMemory)
        QVERIFY(db->loadNameCatalog());
    const SearchEngine engine(*db, home);
    const SearchEngine::Compiled compiled = engine.compile(spec);
    QStringList expected;
    // The reference: the compiled clause, arguments and order go straight to the database with the
    // same limit and offset, so none of the engine's choices of how to read a page take part.
    for (const FileItem &item :
        db->files(compiled.whereSQL, compiled.arguments, compiled.orderSQL, limit, offset))
        expected << item.name;
    QStringList names;
    const QList<FileItem> page = engine.page(spec, {}, limit, offset);
    for (const FileItem &item : page)
        names << item.name;
    QCOMPARE(names, expected);
    // Count and bytes cover every matching file whatever the page, so they are compared with the
    // database's own count and not with the rows read.
    const FileTotals written = db->count(compiled.whereSQL, compiled.arguments);
    const FileTotals counted = engine.count(spec);
    QCOMPARE(counted.count, written.count);
    QCOMPARE(counted.bytes, written.bytes);
    QCOMPARE(engine.matchCount(spec), written.count);

    // The keys of a list read whole are those of the same rows, in the same order.
    const QList<FileKey> keys = engine.keys(spec, {}, offset + limit).mid(offset);
    QCOMPARE(keys.size(), page.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const FileItem &item = page.at(i);
        QCOMPARE(keys.at(i).id, *item.id);
        QCOMPARE(keys.at(i).size, item.size);
        QCOMPARE(keys.at(i).reclaimable, item.reclaimableSize());
        // A key holds milliseconds and has no optional to leave empty, so a file without a date
        // must carry the special value instead.
        const auto date = item.effectiveAddedAt();
        QCOMPARE(keys.at(i).dateMs, date ? date->toMSecsSinceEpoch() : FileKey::noDate);
    }
    // And the whole list, read as a long list is.
    const QList<FileKey> all = engine.keys(spec, {}, 100'000);
    // The limit is far above the number of files in the fixture, so this is the complete list. It
    // also serves below as the source of shorter ones, by cutting it.
    const QList<FileKey> allWritten
        = db->fileKeys(compiled.whereSQL, compiled.arguments, compiled.orderSQL, 100'000);
    QCOMPARE(all, allWritten);
    // The keys read together with the count and size total, a list cut short and whole.
    for (const qint64 length : { offset + limit, qint64(100'000) }) {
        const SearchEngine::Listed listed = engine.list(spec, {}, length);
        QCOMPARE(listed.keys, allWritten.mid(0, length));
        // The totals describe all matching files even when the list was cut at the length, so both
        // rounds expect the same figures.
        QCOMPARE(listed.totals, written);
    }
}

void SearchEngineTest::pagesFollowOneAnother_data()
{
    QTest::addColumn<QuerySpec>("spec");

    // The folder has five files, the three oldest of one date. In pages of two the order is cut
    // after the fourth file, between two files of equal date, where an unsteady order would show.
    QuerySpec folder;
    folder.places = { Place::folderAt(home + u"/f/h"_s) };
    QuerySpec texts = folder;
    texts.extensions = { u"txt"_s };
    QTest::newRow("a folder, three files of one date") << folder;
    QTest::newRow("a folder and a type, two files of one date") << texts;
    QTest::newRow("all files") << QuerySpec();
}

// Pages read one after another, each read its own way, give each file once, in the
// order of the query read as written, equal dates included.
void SearchEngineTest::pagesFollowOneAnother()
{
    QFETCH(QuerySpec, spec);
    const test::TempDatabase &db = pageFixture();
    const SearchEngine engine(*db, home);
    // The limit exceeds the fixture's files, so this one read is the whole list that the small
    // pages must add up to.
    QStringList all;
    for (const FileItem &item : engine.page(spec, {}, 1000))
        all << item.path;
    QStringList paged;
    // Going on to size + 2 adds a read at or beyond the end: with five files the offsets are 0, 2,
    // 4 and 6, and the last must give nothing.
    for (qint64 offset = 0; offset < all.size() + 2; offset += 2) {
        for (const FileItem &item : engine.page(spec, {}, 2, offset))
            paged << item.path;
    }
    QCOMPARE(paged, all);

    // The first comparison shows that the pages agree with each other; this one ties them to the
    // compiled query, so both cannot share the same wrong order.
    const SearchEngine::Compiled compiled = engine.compile(spec);
    QStringList written;
    for (const FileItem &item : db->files(compiled.whereSQL, compiled.arguments, compiled.orderSQL))
        written << item.path;
    QCOMPARE(all, written);
}

// The names, keys and kinds in memory follow every change of the table: files added,
// renamed, moved, redated, resized, flagged as screenshots, told to be photos and
// removed, and a bulk load, each seen by the next read.
void SearchEngineTest::namesInMemoryFollowTheTable()
{
    // The steps below rename, redate and delete files, so this test takes a fresh database instead
    // of the shared ones.
    test::TempDatabase db = test::temporaryDatabase();
    const qint64 root = *db->addRoot(home, u"local"_s, u"folder"_s).id;
    int minute = 0;
    // Each call moves on a minute, so passing an existing path again also makes that file the
    // newest, unless its date is set afterwards.
    auto file = [&](const QString &name, qint64 size = 10, bool screenshot = false) {
        return FileItem(std::nullopt, root, u"local"_s, home + u"/m/"_s + name, 1, size,
            std::nullopt, utc(2024, 1, 1).addSecs(60 * ++minute), std::nullopt, std::nullopt, false,
            screenshot, false, 0);
    };
    QList<FileItem> items;
    for (int i = 0; i < 30; ++i)
        items << file(u"Re %1.txt"_s.arg(i)) << file(u"other %1.txt"_s.arg(i));
    items << file(u"pic.png"_s) << file(u"shot.png"_s) << file(u"report.pdf"_s);
    db->upsert(items);
    // Loaded once, before the changes: from here on the names in memory have to be kept up by the
    // database's own writes. The engine below is also kept throughout.
    QVERIFY(db->loadNameCatalog());
    const SearchEngine engine(*db, home);

    QList<QuerySpec> specs;
    // Needles of three letters or more match the names the name index folds ("ſ" to
    // "s", the Kelvin sign to "k") as they are after each change.
    for (const QString &needle :
        { u"re"_s, u"x"_s, u"R"_s, u"日本"_s, u"other"_s, u"txt"_s, u"key"_s, u"stale"_s })
        specs << terms({ needle });
    for (const FileKind kind :
        { FileKind::pdf, FileKind::text, FileKind::screenshot, FileKind::photo, FileKind::image }) {
        QuerySpec spec;
        spec.kinds = { kind };
        specs << spec;
    }
    // The first files have 10 bytes and stay below the floor of 50, so this list starts empty and
    // grows as later steps store larger files.
    QuerySpec large;
    large.minSize = 50;
    specs << large;
    QuerySpec rePdfs = terms({ u"re"_s });
    rePdfs.kinds = { FileKind::pdf };
    specs << rePdfs;
    QuerySpec oldest = terms({ u"x"_s });
    oldest.sort = ResultSort::oldest;
    specs << oldest;
    for (const FileCategory category :
        { FileCategory::documents, FileCategory::images, FileCategory::archives }) {
        QuerySpec spec;
        spec.categories = { category };
        specs << spec;
    }
    // Each spec is compared with the query as written after every step. A failing QCOMPARE returns
    // from this lambda alone, so the steps after it still run and report.
    auto check = [&](const char *step) {
        for (const QuerySpec &spec : std::as_const(specs)) {
            const SearchEngine::Compiled compiled = engine.compile(spec);
            QList<qint64> expected;
            for (const FileKey &key :
                db->fileKeys(compiled.whereSQL, compiled.arguments, compiled.orderSQL, 10'000))
                expected << key.id;
            // Both limits exceed the number of files, so both must give the complete list; they
            // differ in the length asked for, which the engine may read in different ways.
            for (const qint64 limit : { 1000, 10'000 }) {
                QList<qint64> keys;
                for (const FileKey &key : engine.keys(spec, {}, limit))
                    keys << key.id;
                // The comparison below does not say which spec was running, so the step, the
                // clause and both lists are logged before it fails.
                if (keys != expected)
                    qWarning() << step << compiled.whereSQL << keys << expected;
                QCOMPARE(keys, expected);
            }
            // Seven rows from the third on, compared with the same stretch of the reference ids,
            // so a page is checked against the keys' order too.
            QList<qint64> page;
            for (const FileItem &item : engine.page(spec, {}, 7, 2))
                page << *item.id;
            QCOMPARE(page, expected.mid(2, 7));
            QCOMPARE(engine.count(spec), db->count(compiled.whereSQL, compiled.arguments));
        }
    };
    check("loaded");
    // Each file enters different lists: one matches "日本", one passes the size floor with 99 bytes,
    // and one matches "stale" only through its folded long s.
    db->upsert({ file(u"x 日本.txt"_s), file(u"Re new.txt"_s, 99), file(u"\u017Ftale.txt"_s) });
    check("added");
    db->movePath(home + u"/m/Re 3.txt"_s, home + u"/m/three.txt"_s);
    // The new name leaves the "other" list and joins "key", which it matches only once its first
    // character is folded.
    db->movePath(home + u"/m/other 6.txt"_s, home + u"/m/\u212Aey 6.txt"_s);
    // The reverse case: "tale.txt" no longer holds "stale", so the folded form kept from the
    // former name has to go as well.
    db->movePath(home + u"/m/\u017Ftale.txt"_s, home + u"/m/tale.txt"_s);
    db->movePath(home + u"/m/other 4.txt"_s, home + u"/m/RE four, x.txt"_s);
    // The new extension moves the file from the texts to the pdfs, so a rename has to update the
    // kind in memory and not just the name.
    db->movePath(home + u"/m/other 5.txt"_s, home + u"/m/other 5.pdf"_s);
    check("renamed");
    // An existing path gets 12,345 bytes and a date in 2030. It must pass the size floor and move
    // to the front of the newest-first lists and the end of the oldest-first one.
    FileItem redated = file(u"Re 5.txt"_s, 12345);
    redated.modifiedAt = utc(2030, 1, 1);
    db->upsert({ redated });
    check("redated and resized");
    db->upsert({ file(u"shot.png"_s, 10, true) });
    // Without a camera make "pic.png" is an image but no photo, so this changes a kind without
    // touching the name or extension.
    db->saveFacts(
        db->file(home + u"/m/pic.png"_s)->id.value_or(-1), {}, {}, {}, {}, u"Canon"_s, {}, 1);
    check("a screenshot, a photo");
    // The stored row is read back and saved with one field altered, so size and date stay the same
    // and the check sees the effect of the category alone.
    FileItem recategorised = *db->file(home + u"/m/other 8.txt"_s);
    recategorised.category = FileCategory::archives;
    db->upsert({ recategorised });
    check("a category changed");
    // More changes at once than a few moves of the date order.
    QList<FileItem> redatedMany;
    // Twenty files move to 11 to 30 January 2020, behind all the others when the newest come
    // first. Their sizes of 70 to 89 bytes also bring them over the floor of 50.
    for (int i = 10; i < 30; ++i) {
        FileItem item = file(u"other %1.txt"_s.arg(i), 60 + i);
        item.modifiedAt = utc(2020, 1, 1 + i);
        redatedMany << item;
    }
    db->upsert(redatedMany);
    check("many redated");
    // One removed file matched "re" and the other "日本"; an entry left in memory would show as an
    // extra key.
    db->deleteFiles({ home + u"/m/Re 7.txt"_s, home + u"/m/x 日本.txt"_s });
    check("removed");
    // The files arrive between the two bulk calls. The next check runs before the names are loaded
    // again, so reads must be right at once, by whichever route they go.
    QVERIFY(db->beginBulkLoad(root));
    db->upsert({ file(u"bulk re.txt"_s), file(u"bulk x.pdf"_s) });
    db->finishBulkLoad();
    check("after a bulk load");
    QVERIFY(db->loadNameCatalog());
    check("loaded again");
}

// The names in memory fold to ASCII the characters the name index folds to ASCII, and no
// other: the index matches each character of the Basic Multilingual Plane, written three
// times, for a piece of printable ASCII exactly where the folded name is that piece.
void SearchEngineTest::namesFoldAsTheNameIndexDoes()
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The checks below return early when they fail; the guard closes the connection on each way
    // out.
    const auto closing = qScopeGuard([db] { sqlite3_close(db); });
    auto execute = [db](const char *sql) {
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // The tokenizer is SQLite's own trigram one, whose folding is the standard the catalogue's
    // folding is measured against.
    execute("CREATE VIRTUAL TABLE names USING fts5(name, tokenize='trigram')");
    // One transaction holds the inserts of 63,360 characters, which spares a commit for each.
    execute("BEGIN");
    sqlite3_stmt *insert = nullptr;
    QCOMPARE(sqlite3_prepare_v2(
                 db, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &insert, nullptr),
        SQLITE_OK);
    // Three copies make exactly one trigram, the shortest text the index can find, so a match
    // depends on this character and nothing else.
    auto tripled = [](char32_t c) { return QString::fromUcs4(&c, 1).repeated(3).toUtf8(); };
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        // Surrogates are halves of UTF-16 pairs and no characters, so they have no UTF-8 form to
        // store.
        if (c >= 0xd800 && c < 0xe000)
            continue;
        const QByteArray name = tripled(c);
        // The code point is the row id, so a match gives back the character itself without reading
        // the name.
        sqlite3_bind_int64(insert, 1, c);
        // The buffer belongs to this round of the loop, so SQLite is told to take its own copy of
        // the text.
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execute("COMMIT");
    // A capital's piece is matched as its small letter's.
    QHash<char32_t, char> folds;
    sqlite3_stmt *match = nullptr;
    QCOMPARE(
        sqlite3_prepare_v2(db, "SELECT rowid FROM names WHERE names MATCH ?", -1, &match, nullptr),
        SQLITE_OK);
    for (char a = 0x20; a < 0x7f; ++a) {
        if (a >= 'A' && a <= 'Z')
            continue;
        // FTS5 writes a quote inside a string as two. For the quote itself the three characters
        // become six, and eight with the outer pair.
        const QByteArray piece = '"' + QByteArray(3, a).replace('"', "\"\"") + '"';
        sqlite3_bind_text(match, 1, piece.constData(), int(piece.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(match) == SQLITE_ROW)
            folds.insert(char32_t(sqlite3_column_int64(match, 0)), a);
        sqlite3_reset(match);
    }
    sqlite3_finalize(match);
    // With an empty map the loop below would only prove that names stay unchanged, and it would
    // pass even if the queries had found nothing.
    QVERIFY(!folds.isEmpty());
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xd800 && c < 0xe000)
            continue;
        const QByteArray name = tripled(c);
        // A character the index matched is expected as three copies of its ASCII form, so U+017F
        // gives "sss"; another must keep its bytes exactly, which catches folding too much as well
        // as too little.
        const QByteArray expected = folds.contains(c) ? QByteArray(3, folds.value(c)) : name;
        if (NameCatalog::foldedForIndex(name) != expected)
            QFAIL(qPrintable(u"U+%1 is folded otherwise"_s.arg(uint(c), 4, 16, QChar(u'0'))));
    }
}

void SearchEngineTest::longListsFromMemory_data()
{
    QTest::addColumn<QuerySpec>("spec");
    QuerySpec pdfs;
    pdfs.kinds = { FileKind::pdf };
    QuerySpec videos;
    videos.kinds = { FileKind::video };
    QuerySpec texts;
    texts.kinds = { FileKind::text };
    QuerySpec common = terms({ u"oc"_s });
    QuerySpec rare = terms({ u"zq"_s });
    QuerySpec letter = terms({ u"o"_s });
    QuerySpec rareLetter = terms({ u"Z"_s });
    QuerySpec rareVideos = rare;
    rareVideos.kinds = { FileKind::video };
    QuerySpec range;
    // The files come two a minute, so minutes 100 to 399 hold numbers 200 to 799: 600 files, of
    // which the 60 numbers divisible by ten are pdfs.
    range.date = DateFilter(
        utc(2024, 1, 1).addSecs(60 * 100), utc(2024, 1, 1).addSecs(60 * 400), u"test"_s);
    QuerySpec pdfsInRange = range;
    pdfsInRange.kinds = { FileKind::pdf };
    QuerySpec since;
    // Minutes 2900 to 2999 are the last ones of the data and hold 200 files.
    since.date = DateFilter(utc(2024, 1, 1).addSecs(60 * 2900), std::nullopt, u"test"_s);
    QuerySpec before;
    before.date = DateFilter(std::nullopt, utc(2024, 1, 1).addSecs(60 * 30), u"test"_s);
    // The lists differ in length and in where their files lie. Needle "zq" has 20 matches, all
    // among the oldest, so reading newest first meets them last; "o" stands in 5,980 of the 6,000
    // names.
    const std::pair<const char *, QuerySpec> specs[] = {
        { "a narrow date range", range },
        { "a kind in a narrow date range", pdfsInRange },
        { "the newest files", since },
        { "the oldest files", before },
        { "a tenth of the files", pdfs },
        { "the oldest few files", videos },
        { "most files", texts },
        { "a needle in a tenth of the names", common },
        { "a needle in the oldest few names", rare },
        { "a needle and a kind in the oldest few", rareVideos },
        { "a letter in most names", letter },
        { "a capital letter in the oldest few names", rareLetter },
    };
    for (const auto &[name, spec] : specs) {
        QTest::addRow("%s", name) << spec;
        // Each list is also read from the other end, which turns a match found late into one found
        // at once.
        QuerySpec oldest = spec;
        oldest.sort = ResultSort::oldest;
        QTest::addRow("%s, oldest first", name) << oldest;
    }
}

// Lists of thousands of files read from memory, each the way its length and the share
// of matching files call for, hold the rows of the query as written.
void SearchEngineTest::longListsFromMemory()
{
    QFETCH(QuerySpec, spec);
    // Kept between rows, since storing 6,000 files and loading their names for each one would
    // repeat the same work. The test only reads it after that.
    static test::TempDatabase db;
    if (!db) {
        db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(home, u"local"_s, u"folder"_s).id;
        QList<FileItem> items;
        for (int i = 0; i < 6000; ++i) {
            // Numbers below 20 are videos, then every tenth is a pdf, 598 in all, and the rest are
            // texts. The videos are added first and so are the oldest files.
            const QString name = i < 20 ? u"zq %1.mp4"_s.arg(i)
                : i % 10 == 0           ? u"doc %1.pdf"_s.arg(i)
                                        : u"note %1.txt"_s.arg(i);
            // Half the number, rounded down, is the minute, so files 0 and 1 share a date, as do 2
            // and 3. Ties run through the whole list and have to be broken by id in both
            // directions.
            items << FileItem(std::nullopt, root, u"local"_s, home + u"/l/"_s + name, 1, 10 + i % 7,
                std::nullopt, utc(2024, 1, 1).addSecs(60 * (i / 2)), std::nullopt, std::nullopt,
                false, false, false, 0);
        }
        db->upsert(items);
        QVERIFY(db->loadNameCatalog());
    }
    const SearchEngine engine(*db, home);
    const SearchEngine::Compiled compiled = engine.compile(spec);
    // The limits run from a page to more than all files, so a list of 598 pdfs is cut by the first
    // and read whole by the others, while a long one is cut by three of them.
    for (const qint64 limit : { 50, 1000, 3000, 100'000 }) {
        const QList<FileKey> written
            = db->fileKeys(compiled.whereSQL, compiled.arguments, compiled.orderSQL, limit);
        QCOMPARE(engine.keys(spec, {}, limit), written);
        const SearchEngine::Listed listed = engine.list(spec, {}, limit);
        QCOMPARE(listed.keys, written);
        // The totals must not depend on the limit: the same count and bytes are expected in each
        // round.
        QCOMPARE(listed.totals, db->count(compiled.whereSQL, compiled.arguments));
        QList<qint64> page;
        for (const FileItem &item : engine.page(spec, {}, limit))
            page << *item.id;
        QList<qint64> writtenIDs;
        for (const FileKey &key : written)
            writtenIDs << key.id;
        QCOMPARE(page, writtenIDs);
    }
    QCOMPARE(engine.count(spec), db->count(compiled.whereSQL, compiled.arguments));
}

void SearchEngineTest::longListsAreSortedAsPairsCompare_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("values"); // distinct values drawn from (0: the extremes too)
    QTest::addColumn<bool>("someLater");
    // The label is more than a name here: the test reads its first word to learn the direction, so
    // it must go on starting with "newest" for the descending rows.
    for (const bool descending : { true, false }) {
        const char *way = descending ? "newest first" : "oldest first";
        QTest::addRow("%s: a few", way) << 40 << 1000 << true;
        QTest::addRow("%s: just long enough", way) << 256 << 50 << true;
        // About 700 files share each of the seven values, so most of the order rests on the ids.
        QTest::addRow("%s: many, few values (ties by id)", way) << 5000 << 7 << true;
        // Zero distinct values tells the test to draw from its list of special values instead.
        QTest::addRow("%s: many, undated and extreme values", way) << 5000 << 0 << true;
        QTest::addRow("%s: many, none later", way) << 5000 << 100000 << false;
    }
}

// A long list from memory is sorted a byte of its keys at a time: the order is the one
// comparing pairs gives, ties of value broken by id, the files that come later last,
// with values of either sign, none (undated) and the largest.
void SearchEngineTest::longListsAreSortedAsPairsCompare()
{
    QFETCH(int, files);
    QFETCH(int, values);
    QFETCH(bool, someLater);
    // The direction has no column of its own and is taken from the start of the row's label.
    const bool descending = QString::fromLatin1(QTest::currentDataTag()).startsWith(u"newest"_s);
    // A fixed seed makes each run draw the same values, so a failure can be repeated. The unsigned
    // multiplication wraps by definition.
    quint32 seed = 3;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Negative values, zero and the largest one test the sign: sorting by raw bytes puts negative
    // numbers above positive ones unless the key is adjusted.
    const qint64 extremes[] = { FileKey::noDate, std::numeric_limits<qint64>::max(), -1, 0, 1,
        -86'400'000, 1'700'000'000'000 };
    std::vector<Ranked> ranked;
    for (int i = 0; i < files; ++i) {
        Ranked r;
        // About one file in five is marked to come later, and such files must follow the others in
        // both directions.
        r.later = someLater && next() % 5 == 0;
        // The ordinary values lie whole minutes apart, 60,000 milliseconds, from a common start,
        // so their high bytes are mostly equal and the lower ones decide.
        r.value = values == 0 ? extremes[next() % std::size(extremes)]
                              : 1'600'000'000'000 + qint64(next() % quint32(values)) * 60'000;
        r.id = quint32(i) * 2654435761u; // unique (an odd factor), every byte in use
        // The slot records the place before sorting, so the comparison below can tell that each
        // entry moved as a whole.
        r.slot = quint32(i);
        ranked.push_back(r);
    }
    std::vector<Ranked> expected = ranked;
    // The reference order comes from comparing pairs. As the ids are unique no two entries are
    // equal, so there is one correct result and a sort that is not stable will do.
    std::sort(expected.begin(), expected.end(),
        [descending](const Ranked &a, const Ranked &b) { return rankedBefore(a, b, descending); });
    sortRanked(ranked, descending);
    QCOMPARE(ranked.size(), expected.size());
    for (size_t i = 0; i < ranked.size(); ++i) {
        QCOMPARE(ranked[i].slot, expected[i].slot);
        QCOMPARE(ranked[i].value, expected[i].value);
        QCOMPARE(ranked[i].id, expected[i].id);
        QCOMPARE(ranked[i].later, expected[i].later);
    }
}

// Runs the tests with an application object that needs no display. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(SearchEngineTest)
#include "tst_searchengine.moc"
