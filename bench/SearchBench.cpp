/*
 * Measures how fast the engine answers searches over an indexed folder, and checks that its
 * answers agree with a plainer reading of the same index. A fixed set of query classes, or the
 * queries given on the command line, is parsed once per use and handed to one engine. The first
 * pages are compared with the compiled SQL run as it stands before the query timings are taken, so
 * those timings run on an index that has already been read. The results then go into one table as
 * medians and percentiles, with plocate beside them where it is installed and has comparable
 * words.
 */
#include "SearchBench.h"

#include "Measure.h"

#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/Fs.h"
#include "FolbyStore/FileKeyLists.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyStore/Sql/SqlStatement.h"
#include "FolbyUI/Model/FileWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

namespace folby::bench {

namespace {

// One group of queries that is reported as a unit. The two lists need not match in length or
// order: each side is reduced to its own median and 95th percentile, and only those figures are
// set side by side.
struct QueryClass
{
    QString name;
    QStringList queries;
    QStringList plocateWords; // the same name words for the baseline, where one exists
};

// About 200 queries over the generator's vocabulary.
QList<QueryClass> queryClasses()
{
    // Names only: "photo" is read as the photo kind, not as a name.
    const QStringList common = { QStringLiteral("report"), QStringLiteral("invoice"),
        QStringLiteral("draft"), QStringLiteral("notes"), QStringLiteral("budget"),
        QStringLiteral("project"), QStringLiteral("summary"), QStringLiteral("meeting"),
        QStringLiteral("receipt"), QStringLiteral("backup") };
    QueryClass rare { QStringLiteral("rare name (≥ 3 characters)"), {}, {} };
    for (int i = 0; i < 40; ++i) {
        // The product is reduced before 1000 is added, so the numbers run from 1000 to 50999. For
        // i = 7 that is 55433 % 50000 + 1000 = 6433, giving "meeting_6433". The queries are the
        // same in each run, which keeps two runs comparable.
        const QString word
            = common[i % common.size()] + QStringLiteral("_%1").arg(1000 + i * 7919 % 50000);
        rare.queries << word;
        rare.plocateWords << word;
    }
    QueryClass frequent { QStringLiteral("common name"), {}, {} };
    for (const QString &w : common) {
        // Three forms of each word: "report" gives "report", "repo" and "REPORT", so ten words
        // make 30 queries that cover a whole word, a prefix and a change of case.
        frequent.queries << w << w.left(4) << w.toUpper();
        frequent.plocateWords << w << w.left(4) << w.toUpper();
    }
    QueryClass misses { QStringLiteral("miss"), {}, {} };
    for (int i = 0; i < 30; ++i) {
        // Gives "zq0xv", "zq37xv" and so on up to "zq1073xv". "zq37xv" is also counted on its own
        // near the end of the run.
        const QString word = QStringLiteral("zq%1xv").arg(i * 37);
        misses.queries << word;
        misses.plocateWords << word;
    }
    QueryClass filtered { QStringLiteral("kind and date filters"), {}, {} };
    const QStringList kinds = { QStringLiteral("pdfs"), QStringLiteral("images"),
        QStringLiteral("videos"), QStringLiteral("documents"), QStringLiteral("music") };
    const QStringList dates
        = { QStringLiteral("last month"), QStringLiteral("this year"), QStringLiteral("last year"),
              QStringLiteral("older than 30 days"), QStringLiteral("in 2025") };
    // The date moves on after five queries, while the name repeats after ten. For i = 7 the query
    // is "videos meeting this year". Over the 50 steps each name meets each of the five dates
    // once, but a name keeps the same kind throughout.
    for (int i = 0; i < 50; ++i)
        filtered.queries << kinds[i % kinds.size()] + QLatin1Char(' ') + common[i % common.size()]
                + QLatin1Char(' ') + dates[(i / 5) % dates.size()];
    filtered.queries << QStringLiteral("photo") << QStringLiteral("PHOTO"); // the photo kind
    QueryClass natural { QStringLiteral("natural-language phrases"), {}, {} };
    natural.queries = { QStringLiteral("screenshots from last week"),
        QStringLiteral("large videos"), QStringLiteral("pdfs from gmail last month"),
        QStringLiteral("big files older than a year"), QStringLiteral("photos from 2024"),
        QStringLiteral("documents in downloads"), QStringLiteral("invoices from last month"),
        QStringLiteral("music over 10 mb"), QStringLiteral("never opened pdfs"),
        QStringLiteral("zip files in downloads"), QStringLiteral("images on desktop"),
        QStringLiteral("recent documents"), QStringLiteral("videos larger than 1 gb"),
        QStringLiteral("newest photos"), QStringLiteral("spreadsheets from this year"),
        QStringLiteral("presentations") };
    // The modulus must stay at the number of phrases listed above, 16. The index then never
    // reaches an appended entry, so " report" is added once and not twice. From size 32 on, the
    // first eight extended phrases come round again, so the class holds eight duplicates.
    while (natural.queries.size() < 40)
        natural.queries << natural.queries[natural.queries.size() % 16] + QStringLiteral(" report");
    // Needles the name index cannot serve (under three characters): read down the date
    // index with the name tested row by row.
    QueryClass shortNeedles { QStringLiteral("short name (1–2 characters, Latin and digits)"), {},
        {} };
    shortNeedles.queries = { QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("e"),
        QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("7"), QStringLiteral("2"),
        QStringLiteral("re"), QStringLiteral("po"), QStringLiteral("v2"), QStringLiteral("20"),
        QStringLiteral("ta"), QStringLiteral("R"), QStringLiteral("RE"), QStringLiteral("_1"),
        QStringLiteral("zq") };
    shortNeedles.plocateWords = shortNeedles.queries;
    QueryClass cjk { QStringLiteral("CJK name"), {}, {} };
    cjk.queries = { QStringLiteral("日本"), QStringLiteral("日"), QStringLiteral("本"),
        QStringLiteral("日本 report") };
    // The mixed query "日本 report" has no entry here, so the baseline's figures come from three
    // words and the engine's from four queries.
    cjk.plocateWords = { QStringLiteral("日本"), QStringLiteral("日"), QStringLiteral("本") };
    QueryClass bareKinds { QStringLiteral("bare kinds and screenshots"), {}, {} };
    bareKinds.queries = { QStringLiteral("screenshot"), QStringLiteral("screenshots"),
        QStringLiteral("images"), QStringLiteral("videos"), QStringLiteral("pdfs"),
        QStringLiteral("documents"), QStringLiteral("music"), QStringLiteral("photos"),
        QStringLiteral("screen recordings"), QStringLiteral("zip files"),
        QStringLiteral("presentations"), QStringLiteral("screenshots from last week"),
        QStringLiteral("pdfs from last month"), QStringLiteral("large videos"),
        QStringLiteral("r pdfs"), QStringLiteral("screenshots 2") };
    // The application bench's keystrokes, as the search field holds them after each key.
    QueryClass keystrokes { QStringLiteral("app keystrokes"), {}, {} };
    for (const QString &typed : { QStringLiteral("report"), QStringLiteral("screenshot"),
             QStringLiteral("pdfs from last month"), QStringLiteral("large videos") }) {
        // "report" becomes "r", "re", "rep", "repo", "repor" and "report". Prefixes that end in a
        // space, such as "pdfs ", are kept as well.
        for (qsizetype n = 1; n <= typed.size(); ++n)
            keystrokes.queries << typed.left(n);
    }
    // The last four run backwards, as when a word is deleted letter by letter.
    keystrokes.queries << QStringLiteral("日本") << QStringLiteral("invoice")
                       << QStringLiteral("invoic") << QStringLiteral("invoi")
                       << QStringLiteral("invo");
    // Clauses whose files are found through an index of their own (folders, sensitive
    // data, download sources, files ever opened), often matching few files or none.
    QueryClass indexedClauses { QStringLiteral("indexed clauses"), {}, {} };
    indexedClauses.queries = { QStringLiteral("sensitive"), QStringLiteral("from example.com"),
        QStringLiteral("sensitive report"), QStringLiteral("pdfs from example.com"),
        QStringLiteral("never opened"), QStringLiteral("never opened report"),
        QStringLiteral("images on desktop"), QStringLiteral("documents in downloads"),
        QStringLiteral("report in downloads"), QStringLiteral("downloads"),
        QStringLiteral("big files older than a year report"), QStringLiteral("never opened pdfs") };
    return { rare, frequent, misses, filtered, natural, shortNeedles, cjk, bareKinds, keystrokes,
        indexedClauses };
}

} // namespace

// The order of the stages matters. The index has to be filled before the names are loaded, and the
// first pages are checked before the lists, pages and counts are timed. Returns 2 when DIR is
// missing and 0 once the run has gone through.
int runSearchBench(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    // Symbolic links are resolved once here, so the crawl and updatedb are given the same tree
    // under the same path. For a path that does not exist Qt returns an empty string.
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    // Removed with its contents when the function returns. Without --data the index lives here too
    // and is built anew in each run; with --data it can be used again.
    QTemporaryDir scratch;
    const QString dataDir
        = option(args, QStringLiteral("--data"), scratch.path() + QStringLiteral("/data"));
    // Declared ahead of the database, so it is destroyed after it and is held for as long as the
    // database is open.
    const auto lock = lockLibrary(dataDir); // a library another Folby works on stops the run
    FolbyDatabase db(dataDir + QStringLiteral("/Folby.sqlite"));
    // Only an empty index is crawled. With --data pointing at a filled one, the queries run over
    // the rows already there and DIR serves only to build the plocate database, so it should name
    // the tree that index was made from.
    if (db.totalCount() == 0) {
        const IndexRoot root
            = db.addRoot(dir, Fs::system().volumeID(dir), QStringLiteral("folder"));
        const double ms = timeMs([&] { Crawler(db, root, QDir::homePath()).run(); });
        out() << "indexed " << db.totalCount() << " rows in " << fmtMs(ms) << "\n";
    }
    // --queries A,B,… times these queries alone, as one class, without the tool.
    const QStringList given
        = option(args, QStringLiteral("--queries")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString plocateDb = scratch.path() + QStringLiteral("/plocate.db");
    // The baseline's database is built from DIR in each run, and a negative time means the command
    // failed, which leaves plocate out. The empty prune lists replace those in the system's
    // updatedb settings, so folders they would skip are included. "-l 0" turns off the check of
    // whether the user may see each result, work that would otherwise count against plocate.
    const bool havePlocate = given.isEmpty() && haveCommand(QStringLiteral("plocate"))
        && commandMs({ QStringLiteral("updatedb.plocate"), QStringLiteral("-U"), dir,
               QStringLiteral("-o"), plocateDb, QStringLiteral("-l"), QStringLiteral("0"),
               QStringLiteral("--prunepaths"), QString(), QStringLiteral("--prunenames"),
               QString() })
            >= 0;

    const SearchEngine search(db, QDir::homePath());
    const QueryParser parser = QueryParser::current();
    // The names held in memory for needles of one or two characters, read as the
    // application reads them at start (unless --as-written).
    if (!args.contains(QStringLiteral("--as-written"))) {
        // Loaded ahead of the queries and reported by itself, so the cost of this first read does
        // not fall on whichever short query happens to come first.
        const double ms = timeMs([&] { db.loadNameCatalog(); });
        out() << "names in memory: read in " << fmtMs(ms) << ", "
              << QString::number(double(db.nameCatalogBytes()) / (1024.0 * 1024.0), 'f', 1)
              << " MiB\n";
    }
    // --changes N[,N…]: the names in memory brought up to date after N files changed at
    // once, as a crawl's batch or an enrichment pass changes them while the user types
    // (their sizes grown by a byte, then put back: the index is left as it was).
    const QStringList changeCounts
        = option(args, QStringLiteral("--changes")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // There is nothing to bring up to date when no names are held in memory, so the option has no
    // effect then.
    if (!changeCounts.isEmpty() && db.nameCatalogBytes() > 0) {
        // At least 1, because the clamp below needs an upper bound that is not under its lower
        // one, even for an index without rows.
        const qint64 total = std::max<qint64>(1, db.totalCount());
        for (const QString &given : changeCounts) {
            // Text that is not a number converts to 0 and is raised to 1; a count above the number
            // of rows is cut down to it.
            const qint64 count = std::clamp<qint64>(given.toLongLong(), 1, total);
            QList<double> there, back;
            for (int run = 0; run < runs; ++run) {
                for (const qint64 delta : { qint64(1), qint64(-1) }) {
                    db.writer().write([&](SqlConnection &c) {
                        SqlStatement change(c.handle(),
                            QStringLiteral("UPDATE files SET size = size + ? WHERE id IN "
                                           "(SELECT id FROM files WHERE id % ? = 0 LIMIT ?)"));
                        // The step spreads the changed rows over the index instead of taking one
                        // block. With 250,000 rows and a count of 1,000 it is 250, so ids 250,
                        // 500, 750 and so on are changed. Gaps in the ids can make the real number
                        // smaller than the one asked for, and the LIMIT keeps it from being
                        // larger.
                        change.bindAll({ delta, std::max<qint64>(1, total / count), count });
                        change.run();
                    });
                    // The write above is outside the timing. The callback is empty, so the figure
                    // is the cost of getting the names ready for use after the change. It has to
                    // be taken after each single write, or two changes would be caught up in one
                    // go.
                    const double ms = timeMs(
                        [&] { db.withNameCatalog([](const NameCatalog &, SqlConnection &) {}); });
                    (delta > 0 ? there : back) << ms;
                }
            }
            out() << "names in memory after " << count
                  << " files changed at once: " << fmtMs(median(there)) << " (put back "
                  << fmtMs(median(back)) << ")\n";
        }
    }
    // --as-written times the compiled query read as it stands (the reading before the
    // search chose its own plan), for a figure beside the engine's.
    const bool asWritten = args.contains(QStringLiteral("--as-written"));
    // --only WORD[,WORD…] keeps the query classes whose name holds one of the words.
    const QStringList only
        = option(args, QStringLiteral("--only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // --page N times first pages of N files (the comparison reads 50).
    const qint64 pageSize
        = option(args, QStringLiteral("--page"), QStringLiteral("50")).toLongLong();
    // Queries given by --queries form the only class, and --only is not applied to them. They
    // carry no baseline words.
    QList<QueryClass> classes;
    if (!given.isEmpty())
        classes << QueryClass { QStringLiteral("given"), given, {} };
    for (const QueryClass &qc : given.isEmpty() ? queryClasses() : QList<QueryClass>()) {
        if (only.isEmpty() || std::any_of(only.cbegin(), only.cend(), [&](const QString &word) {
                return qc.name.contains(word, Qt::CaseInsensitive);
            }))
            classes << qc;
    }

    // Every query's first page, read the engine's way, beside the compiled query read
    // as written. Files with the same effective date may come in either order, so
    // each run of equal dates is compared as a set (the run cut by the page's end
    // only by its dates).
    int identical = 0, sameButTies = 0, differing = 0;
    // Without --dump the name is empty and the file is never opened. The open happens inside the
    // condition below; if it fails the run goes on, and the isOpen() test further down skips the
    // writing.
    QFile dump(option(args, QStringLiteral("--dump")));
    if (!dump.fileName().isEmpty() && !dump.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out() << "cannot write " << dump.fileName() << "\n";
    for (const QueryClass &qc : std::as_const(classes)) {
        for (const QString &text : qc.queries) {
            const QuerySpec spec = parser.parse(text);
            const SearchEngine::Compiled compiled = search.compile(spec);
            // The check reads 50 files whatever --page says. The same 50 appears in the read below
            // and in the test for a full page inside the lambda, so the three must change
            // together.
            const QList<FileItem> ours = search.run(spec, {}, 50);
            const QList<FileItem> written
                = db.files(compiled.whereSQL, compiled.arguments, compiled.orderSQL, 50, 0);
            // Turns a page into comparable lines of date and path. With sortTies off the order
            // stays as read; with it on, files of one date are sorted by path, so two pages that
            // differ only within a date come out equal.
            auto lines = [](const QList<FileItem> &items, bool sortTies) {
                QList<QStringList> runs;
                QString lastKey;
                for (const FileItem &item : items) {
                    const auto date = item.effectiveAddedAt();
                    // Files without a date share the key "-" and so form a run of their own, in
                    // which order is ignored as for equal dates.
                    const QString key
                        = date ? date->toString(Qt::ISODateWithMs) : QStringLiteral("-");
                    if (runs.isEmpty() || key != lastKey)
                        runs.append(QStringList());
                    runs.last() << key + QLatin1Char('\t') + item.path;
                    lastKey = key;
                }
                QStringList all;
                for (qsizetype i = 0; i < runs.size(); ++i) {
                    QStringList run = runs[i];
                    if (sortTies)
                        run.sort();
                    // A full page may stop in the middle of a date. If nine files share the last
                    // date and four fit, the two reads may rightly show different ones, so only
                    // the dates are kept. With fewer than 50 files the list is complete and the
                    // paths still count. When all 50 share one date, the check comes down to the
                    // dates alone.
                    if (sortTies && i == runs.size() - 1 && items.size() == 50)
                        for (QString &line : run)
                            line = line.section(QLatin1Char('\t'), 0, 0);
                    all << run;
                }
                return all;
            };
            // The strict comparison comes first, because pages that are equal as read are also
            // equal with their ties sorted and would otherwise be counted in the looser group.
            if (lines(ours, false) == lines(written, false))
                ++identical;
            else if (lines(ours, true) == lines(written, true))
                ++sameButTies;
            else {
                ++differing;
                out() << "differs: " << text << "\n";
            }
            // Ties are written in sorted order, so the dump of a normal run and that of an
            // --as-written run can be compared as text without noise from equal dates.
            if (dump.isOpen())
                dump.write((QStringLiteral("## ") + text + QLatin1Char('\n')
                    + lines(asWritten ? written : ours, true).join(QLatin1Char('\n'))
                    + QLatin1Char('\n'))
                               .toUtf8());
        }
    }
    out() << "first pages beside the query as written: " << identical << " identical, "
          << sameButTies << " identical but for the order of equal dates, " << differing
          << " differing\n";

    Table table;
    // --list N times the whole list the application reads after the first page: the
    // keys of the first N files, then the count and size total when there are more.
    const qint64 listSize
        = option(args, QStringLiteral("--list"), QStringLiteral("0")).toLongLong();
    // --repeat N reads each list N times.
    const int repeat
        = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("1")).toInt());
    if (listSize > 0) {
        for (const QueryClass &qc : std::as_const(classes)) {
            QList<double> lists, counts, togethers, rowIndexes;
            QStringList repeated;
            // The repeats of a query follow each other directly, so from the second on they
            // measure a read whose data was just used.
            for (const QString &text : qc.queries)
                for (int i = 0; i < repeat; ++i)
                    repeated << text;
            for (const QString &text : std::as_const(repeated)) {
                const QuerySpec spec = parser.parse(text);
                qsizetype listed = 0;
                FileTotals totals;
                const double ms = timeMs([&] {
                    if (asWritten) {
                        // Compiling is part of the timed work, since the engine's call in the
                        // other branch also starts from the parsed query.
                        const SearchEngine::Compiled c = search.compile(spec);
                        listed = db.fileKeys(c.whereSQL, c.arguments, c.orderSQL, listSize).size();
                    } else {
                        // Handing the storage back is inside the timing here, unlike in the
                        // combined read below, where it comes after the clock has stopped.
                        QList<FileKey> keys = search.keys(spec, {}, listSize);
                        listed = keys.size();
                        FileKeyLists::giveBack(std::move(keys));
                    }
                });
                const double countMs = timeMs([&] {
                    if (asWritten) {
                        const SearchEngine::Compiled c = search.compile(spec);
                        totals = db.count(c.whereSQL, c.arguments);
                    } else {
                        totals = search.count(spec);
                    }
                });
                // The keys and the count as the application reads them: together.
                double togetherMs = ms + countMs;
                double rowsMs = 0;
                if (!asWritten) {
                    SearchEngine::Listed read;
                    togetherMs = timeMs([&] { read = search.list(spec, {}, listSize); });
                    togethers << togetherMs;
                    // Then the id → row index the application makes of them beside the read.
                    std::shared_ptr<FileWindow::RowIndex> rows;
                    // The pointer is declared outside the lambda so that the index is freed after
                    // the timing. It is built from read.keys, so this must come before those keys
                    // are given back.
                    rowsMs = timeMs([&] { rows = FileWindow::rowIndex(read.keys); });
                    rowIndexes << rowsMs;
                    // Dropped as the application drops a list it replaced: its storage is
                    // kept for the next.
                    FileKeyLists::giveBack(std::move(read.keys));
                }
                lists << ms;
                counts << countMs;
                if (args.contains(QStringLiteral("--each")))
                    out() << "list " << fmtMs(ms) << " (" << listed << " keys), count "
                          << fmtMs(countMs) << " (" << totals.count << "), together "
                          << fmtMs(togetherMs) << ", row index " << fmtMs(rowsMs) << "  " << text
                          << "\n";
            }
            // Both this row and the next are left out with --as-written, which has no combined
            // read and builds no row index.
            if (!togethers.isEmpty())
                table.add(
                    QStringLiteral("%1, keys and count together, p50 / p95 / max").arg(qc.name),
                    fmtMs(median(togethers)) + QStringLiteral(" / ")
                        + fmtMs(percentile(togethers, 0.95)) + QStringLiteral(" / ")
                        + fmtMs(percentile(togethers, 1.0)),
                    QString(), QString());
            if (!rowIndexes.isEmpty())
                table.add(QStringLiteral("%1, their row index, p50 / p95 / max").arg(qc.name),
                    fmtMs(median(rowIndexes)) + QStringLiteral(" / ")
                        + fmtMs(percentile(rowIndexes, 0.95)) + QStringLiteral(" / ")
                        + fmtMs(percentile(rowIndexes, 1.0)),
                    QString(), QString());
            table.add(QStringLiteral("%1, keys of the first %2, p50 / p95 / max")
                          .arg(qc.name)
                          .arg(listSize),
                fmtMs(median(lists)) + QStringLiteral(" / ") + fmtMs(percentile(lists, 0.95))
                    + QStringLiteral(" / ") + fmtMs(percentile(lists, 1.0)),
                QString(), QString());
            table.add(QStringLiteral("%1, count and size total, p50 / p95 / max").arg(qc.name),
                fmtMs(median(counts)) + QStringLiteral(" / ") + fmtMs(percentile(counts, 0.95))
                    + QStringLiteral(" / ") + fmtMs(percentile(counts, 1.0)),
                QString(), QString());
        }
    }
    for (const QueryClass &qc : std::as_const(classes)) {
        QList<double> ours, tool;
        // Both sides are timed within the same run, so a change in the machine's load during the
        // bench tends to touch both and not just one.
        for (int run = 0; run < runs; ++run) {
            for (const QString &text : qc.queries) {
                const QuerySpec spec = parser.parse(text);
                const double ms = timeMs([&] {
                    if (asWritten) {
                        const SearchEngine::Compiled c = search.compile(spec);
                        db.files(c.whereSQL, c.arguments, c.orderSQL, pageSize, 0);
                    } else {
                        search.run(spec, {}, pageSize);
                    }
                });
                ours << ms;
                // Details are printed in the first run only. The count has its own clock and stays
                // out of the page time, which was recorded just above.
                if (run == 0 && args.contains(QStringLiteral("--each"))) {
                    // The count the list shows, read as the search counts it.
                    const double countMs = timeMs([&] { search.count(spec); });
                    out() << fmtMs(ms) << "  (count " << fmtMs(countMs) << ")  " << text
                          << "  WHERE " << search.compile(spec).whereSQL << "\n";
                }
            }
            // Each of these times includes starting a process, while the engine is called inside
            // this one. plocate is always asked for 50 results, so the ratio compares pages of
            // equal length only while --page is left at 50.
            if (havePlocate)
                for (const QString &word : qc.plocateWords)
                    tool << commandMs({ QStringLiteral("plocate"), QStringLiteral("-d"), plocateDb,
                                          QStringLiteral("-i"), QStringLiteral("-l"),
                                          QStringLiteral("50"), word },
                        {}, 1);
        }
        // The placeholders are filled by number and not by position: name, number of queries, page
        // size. A row therefore reads "common name, first 50 (30 queries)".
        const QString what = QStringLiteral("%1, first %3 (%2 queries)")
                                 .arg(qc.name)
                                 .arg(qc.queries.size())
                                 .arg(pageSize);
        // The tool's list is empty for classes without baseline words and when plocate is not in
        // use; the cells then stay blank, so no ratio is worked out from missing figures.
        table.add(what + QStringLiteral(", p50"), fmtMs(median(ours)),
            tool.isEmpty() ? QString() : fmtMs(median(tool)),
            tool.isEmpty() ? QString() : QStringLiteral("plocate -i -l 50"),
            tool.isEmpty() ? QString() : ratio(median(ours), median(tool)));
        table.add(what + QStringLiteral(", p95"), fmtMs(percentile(ours, 0.95)),
            tool.isEmpty() ? QString() : fmtMs(percentile(tool, 0.95)),
            tool.isEmpty() ? QString() : QStringLiteral("plocate -i -l 50"),
            tool.isEmpty() ? QString() : ratio(percentile(ours, 0.95), percentile(tool, 0.95)));
    }
    // Counting every match of a name: names against names (plocate -b matches the
    // last path component only, as Folby's name index does).
    for (const QString &word : { QStringLiteral("report"), QStringLiteral("notes"),
             QStringLiteral("zq37xv"), QStringLiteral("r"), QStringLiteral("v2"),
             QStringLiteral("日本"), QStringLiteral("zq") }) {
        QList<double> ours, tool;
        // Overwritten in each run and shown in the row's label, so the figure there is the one
        // from the last run.
        qint64 matches = 0;
        const QuerySpec spec = parser.parse(word);
        for (int run = 0; run < runs; ++run) {
            ours << timeMs([&] {
                if (asWritten) {
                    const SearchEngine::Compiled c = search.compile(spec);
                    matches = db.count(c.whereSQL, c.arguments).count;
                } else {
                    matches = search.matchCount(spec);
                }
            });
            if (havePlocate)
                tool << commandMs(
                    { QStringLiteral("plocate"), QStringLiteral("-d"), plocateDb,
                        QStringLiteral("-i"), QStringLiteral("-b"), QStringLiteral("-c"), word },
                    {}, 1);
        }
        table.add(QStringLiteral("count all name matches of “%1” (%2)").arg(word).arg(matches),
            fmtMs(median(ours)), fmtMs(median(tool)), QStringLiteral("plocate -i -b -c"),
            ratio(median(ours), median(tool)));
    }
    // These two are answered by kind and date and not by a name alone, so they have no baseline.
    // They go through the engine even with --as-written, as does the count below.
    for (const QString &text :
        { QStringLiteral("screenshot"), QStringLiteral("pdfs from last month") }) {
        QList<double> ours;
        qint64 matches = 0;
        const QuerySpec spec = parser.parse(text);
        for (int run = 0; run < runs; ++run)
            ours << timeMs([&] { matches = search.matchCount(spec); });
        table.add(QStringLiteral("count of “%1” (%2)").arg(text).arg(matches), fmtMs(median(ours)),
            QString(), QString());
    }
    {
        // Unlike the match counts above, this one also adds up the sizes, so its time beside that
        // of "report" shows what the total costs.
        QList<double> ours;
        FileTotals totals;
        const QuerySpec spec = parser.parse(QStringLiteral("report"));
        for (int run = 0; run < runs; ++run)
            ours << timeMs([&] { totals = search.count(spec); });
        table.add(QStringLiteral("count and size total of “report” (%1, %2 bytes)")
                      .arg(totals.count)
                      .arg(totals.bytes),
            fmtMs(median(ours)), QString(), QString());
    }
    out() << "rows in the index: " << db.totalCount() << "\n" << table.markdown();
    out().flush();
    // Reached also when some first pages differed; that shows only in the printed counts and in
    // the "differs:" lines.
    return 0;
}

} // namespace folby::bench
