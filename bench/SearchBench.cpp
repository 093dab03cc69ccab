#include "SearchBench.h"

#include "Measure.h"

#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/Fs.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

namespace folby::bench {

namespace {

struct QueryClass
{
    QString name;
    QStringList queries;
    QStringList plocateWords; // the same name words for the baseline, where one exists
};

// About 200 queries over the generator's vocabulary.
QList<QueryClass> queryClasses()
{
    const QStringList common = {QStringLiteral("report"), QStringLiteral("invoice"), QStringLiteral("photo"),
        QStringLiteral("notes"), QStringLiteral("budget"), QStringLiteral("project"), QStringLiteral("summary"),
        QStringLiteral("meeting"), QStringLiteral("receipt"), QStringLiteral("backup")};
    QueryClass rare{QStringLiteral("rare name (≥ 3 characters)"), {}, {}};
    for (int i = 0; i < 40; ++i) {
        const QString word = common[i % common.size()] + QStringLiteral("_%1").arg(1000 + i * 7919 % 50000);
        rare.queries << word;
        rare.plocateWords << word;
    }
    QueryClass frequent{QStringLiteral("common name"), {}, {}};
    for (const QString &w : common) {
        frequent.queries << w << w.left(4) << w.toUpper();
        frequent.plocateWords << w << w.left(4) << w.toUpper();
    }
    QueryClass misses{QStringLiteral("miss"), {}, {}};
    for (int i = 0; i < 30; ++i) {
        const QString word = QStringLiteral("zq%1xv").arg(i * 37);
        misses.queries << word;
        misses.plocateWords << word;
    }
    QueryClass filtered{QStringLiteral("kind and date filters"), {}, {}};
    const QStringList kinds = {QStringLiteral("pdfs"), QStringLiteral("images"), QStringLiteral("videos"),
        QStringLiteral("documents"), QStringLiteral("music")};
    const QStringList dates = {QStringLiteral("last month"), QStringLiteral("this year"), QStringLiteral("last year"),
        QStringLiteral("older than 30 days"), QStringLiteral("in 2025")};
    for (int i = 0; i < 50; ++i)
        filtered.queries << kinds[i % kinds.size()] + QLatin1Char(' ') + common[i % common.size()]
                + QLatin1Char(' ') + dates[(i / 5) % dates.size()];
    QueryClass natural{QStringLiteral("natural-language phrases"), {}, {}};
    natural.queries = {QStringLiteral("screenshots from last week"), QStringLiteral("large videos"),
        QStringLiteral("pdfs from gmail last month"), QStringLiteral("big files older than a year"),
        QStringLiteral("photos from 2024"), QStringLiteral("documents in downloads"),
        QStringLiteral("invoices from last month"), QStringLiteral("music over 10 mb"),
        QStringLiteral("never opened pdfs"), QStringLiteral("zip files in downloads"),
        QStringLiteral("images on desktop"), QStringLiteral("recent documents"),
        QStringLiteral("videos larger than 1 gb"), QStringLiteral("newest photos"),
        QStringLiteral("spreadsheets from this year"), QStringLiteral("presentations")};
    while (natural.queries.size() < 40)
        natural.queries << natural.queries[natural.queries.size() % 16] + QStringLiteral(" report");
    return {rare, frequent, misses, filtered, natural};
}

} // namespace

int runSearchBench(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    QTemporaryDir scratch;
    const QString dataDir = option(args, QStringLiteral("--data"), scratch.path() + QStringLiteral("/data"));
    QDir().mkpath(dataDir);
    FolbyDatabase db(dataDir + QStringLiteral("/Folby.sqlite"));
    if (db.totalCount() == 0) {
        const IndexRoot root = db.addRoot(dir, Fs::system().volumeID(dir), QStringLiteral("folder"));
        const double ms = timeMs([&] { Crawler(db, root, QDir::homePath()).run(); });
        out() << "indexed " << db.totalCount() << " rows in " << fmtMs(ms) << "\n";
    }
    const QString plocateDb = scratch.path() + QStringLiteral("/plocate.db");
    const bool havePlocate = haveCommand(QStringLiteral("plocate"))
        && commandMs({QStringLiteral("updatedb.plocate"), QStringLiteral("-U"), dir, QStringLiteral("-o"),
                      plocateDb, QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("--prunepaths"),
                      QString(), QStringLiteral("--prunenames"), QString()}) >= 0;

    const SearchEngine search(db, QDir::homePath());
    const QueryParser parser = QueryParser::current();
    Table table;
    for (const QueryClass &qc : queryClasses()) {
        QList<double> ours, tool;
        for (int run = 0; run < runs; ++run) {
            for (const QString &text : qc.queries) {
                const QuerySpec spec = parser.parse(text);
                ours << timeMs([&] { search.run(spec, {}, 50); });
            }
            if (havePlocate)
                for (const QString &word : qc.plocateWords)
                    tool << commandMs({QStringLiteral("plocate"), QStringLiteral("-d"), plocateDb,
                                       QStringLiteral("-i"), QStringLiteral("-l"), QStringLiteral("50"), word},
                                       {}, 1);
        }
        const QString what = QStringLiteral("%1, first 50 (%2 queries)").arg(qc.name).arg(qc.queries.size());
        table.add(what + QStringLiteral(", p50"), fmtMs(median(ours)), tool.isEmpty() ? QString() : fmtMs(median(tool)),
                  tool.isEmpty() ? QString() : QStringLiteral("plocate -i -l 50"),
                  tool.isEmpty() ? QString() : ratio(median(ours), median(tool)));
        table.add(what + QStringLiteral(", p95"), fmtMs(percentile(ours, 0.95)),
                  tool.isEmpty() ? QString() : fmtMs(percentile(tool, 0.95)),
                  tool.isEmpty() ? QString() : QStringLiteral("plocate -i -l 50"),
                  tool.isEmpty() ? QString() : ratio(percentile(ours, 0.95), percentile(tool, 0.95)));
    }
    // Counting every match of a common term.
    for (const QString &word : {QStringLiteral("report"), QStringLiteral("photo")}) {
        QList<double> ours, tool;
        qint64 matches = 0;
        const QuerySpec spec = parser.parse(word);
        for (int run = 0; run < runs; ++run) {
            ours << timeMs([&] { matches = search.count(spec).count; });
            if (havePlocate)
                tool << commandMs({QStringLiteral("plocate"), QStringLiteral("-d"), plocateDb, QStringLiteral("-i"),
                                   QStringLiteral("-c"), word},
                                   {}, 1);
        }
        table.add(QStringLiteral("count all matches of “%1” (%2)").arg(word).arg(matches), fmtMs(median(ours)),
                  fmtMs(median(tool)), QStringLiteral("plocate -i -c"), ratio(median(ours), median(tool)));
    }
    out() << "rows in the index: " << db.totalCount() << "\n" << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
