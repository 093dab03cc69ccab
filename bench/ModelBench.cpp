/*
 * Fills a scratch index with generated rows, or reuses a kept one, and drives an AppModel over it
 * as a user typing searches would. The calling thread sets each search text and runs the event
 * loop until the model's signals report the first page and then the whole list, while a 1 ms
 * ticker on the same thread records the longest gap. After that the overview load, each of its
 * reads, and each query's parse and first page are timed on worker threads that the caller waits
 * for. The summary goes into one table and the single parts into a second. The environment
 * variables are set before DataDirectory is asked for any path.
 */
#include "ModelBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/VolumeSpace.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/OverviewLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace folby::bench {

using namespace Qt::StringLiterals;

namespace {

// Builds rows `from` to `from + count - 1` from the row number and a fixed date alone, so equal
// arguments give equal rows. The lists of 5 folders, 7 names and 9 extensions share no common
// factor, so their combination repeats only after 315 rows.
QList<FileItem> makeRows(qint64 root, qint64 from, qint64 count, const QString &home)
{
    const QDateTime base(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    static const QStringList names = { u"Invoice"_s, u"Screenshot 2024-03-05 at 10.00.00"_s,
        u"IMG_"_s, u"report-final"_s, u"notes"_s, u"Tax return"_s, u"holiday"_s };
    static const QStringList exts = { u"pdf"_s, u"png"_s, u"jpg"_s, u"docx"_s, u"txt"_s, u"mp4"_s,
        u"zip"_s, u"mp3"_s, u"dmg"_s };
    static const QStringList folders
        = { u"Documents"_s, u"Downloads"_s, u"Pictures"_s, u"Desktop"_s, u"Music"_s };
    QList<FileItem> items;
    items.reserve(count);
    for (qint64 i = from; i < from + count; ++i) {
        // Row 1 becomes "Downloads/f0/Screenshot 2024-03-05 at 10.00.00 1.png" under `home`. The
        // row number in the name keeps each path unique, and i / 300 starts a new set of
        // subfolders every 300 rows.
        const QString path = u"%1/%2/f%3/%4 %5.%6"_s.arg(home, folders.at(i % folders.size()))
                                 .arg(i / 300)
                                 .arg(names.at(i % names.size()))
                                 .arg(i)
                                 .arg(exts.at(i % exts.size()));
        // Sizes run from 1000 to 4,985,003 bytes and repeat every 5000 rows; each row is 37
        // seconds older than the one before. The test i % 7 == 1 is true for exactly the rows that
        // got the "Screenshot" name.
        FileItem item(std::nullopt, root, u"local"_s, path, i, 1000 + (i % 5000) * 997,
            base.addSecs(-i * 37), base.addSecs(-i * 37), std::nullopt, std::nullopt, false,
            i % 7 == 1, false, 0);
        // What was downloaded remembers where from: a few sites, mail and messages.
        if (i % folders.size() == 1) {
            // Index 1 is Downloads, so only those rows get a source. Row 6 takes site 6 / 5 = 1,
            // "files.example.com", with kind "web" and the site as its name; row 11 takes "mail",
            // which becomes the kind and leaves the name unset.
            static const QStringList sites
                = { u"example.org"_s, u"files.example.com"_s, u"mail"_s, u"messages"_s };
            const QString &site = sites.at((i / 5) % sites.size());
            item.sourceKind = site.contains(u'.') ? u"web"_s : site;
            if (site.contains(u'.'))
                item.sourceName = site;
        }
        items.append(item);
    }
    return items;
}

// Runs the event loop until `done` turns true or 60 s pass.
void spinUntil(const std::function<bool()> &done)
{
    // Running out of time is not reported: the caller carries on, and a sample taken around this
    // wait then reads about 60 s. `done` is tested again after each round of events, with sleeps
    // of at most 5 ms between rounds.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60'000)
        waitForEvents(5);
}

} // namespace

int runModelBench(const QStringList &args)
{
    const qint64 count = option(args, u"--files"_s, u"1000000"_s).toLongLong();
    const int runs = option(args, u"--runs"_s, u"3"_s).toInt();
    // --keep DIR keeps the generated index in DIR, and a later run with the same DIR and
    // row count reuses it instead of filling it again.
    const QString kept = option(args, u"--keep"_s);
    // Declared before the engine and so destroyed after it: the folder is removed only once the
    // engine is gone. With --keep it stays empty and the index goes to the kept folder.
    QTemporaryDir temporary;
    const QString scratchPath = kept.isEmpty() ? temporary.path() : QDir(kept).absolutePath();
    QDir().mkpath(scratchPath);
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(scratchPath + u"/data"_s));
    qputenv("FOLBY_HOME", QFile::encodeName(scratchPath + u"/home"_s));
    qputenv("FOLBY_REDUCE_MOTION", "1");
    qputenv("FOLBY_COLOR_SCHEME", "light");
    const QString home = DataDirectory::home();
    Engine engine(
        DataDirectory::database(), std::make_shared<FolderTrash>(scratchPath + u"/trash"_s));
    Settings settings(scratchPath + u"/settings.json"_s);

    // A kept index is reused only when its row total equals --files exactly; any other total leads
    // to a fill.
    const bool reuse = !kept.isEmpty() && engine.db().totalCount() == count;
    const double fillMs = reuse ? 0 : timeMs([&] {
        QtConcurrent::run([&] {
            const qint64 root = *engine.db().addRoot(home, u"local"_s, u"folder"_s).id;
            // Rows go in batches of 5000, so only one batch is in memory at a time. The last may
            // be shorter: 12,000 rows go in as 5000, 5000 and 2000.
            for (qint64 done = 0; done < count; done += 5000)
                engine.db().upsert(
                    makeRows(root, done, std::min<qint64>(5000, count - done), home));
        }).waitForFinished();
    });
    out() << "Application model over " << count << " generated rows ("
          << (reuse ? u"reused"_s : u"filled in "_s + fmtMs(fillMs)) << ")\n\n";

    AppModel model(engine, settings);
    // The GUI thread's longest stall: the largest gap between ticks of a 1 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // The ticker can fire only when this thread returns to its event loop, so blocking work shows
    // up as a long gap. Ticks at 10, 11 and 48 ms give a stall of 37 ms. A lastTick of zero means
    // no tick yet, so the start-up time is not taken for a gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick)
            longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    const QStringList queries = { u"invoice"_s, u"pdfs"_s, u"screenshots"_s, u"tax return"_s,
        u"holiday mp4"_s, u"notes from last week"_s, u"large files"_s, u"report final docx"_s,
        u"dmg older than 30 days"_s, u"music"_s };
    QList<double> firstPage;
    QList<double> whole;
    QMap<QString, QList<double>> perQuery;
    bool pageSeen = false;
    bool loaded = false;
    QObject::connect(&model, &AppModel::filesChanged, [&] { pageSeen = true; });
    QObject::connect(&model, &AppModel::filesLoaded, [&] { loaded = true; });
    ticker.start();
    for (int run = 0; run < runs; ++run) {
        for (const QString &q : queries) {
            // Each query starts from an empty search that has finished loading, so no sample
            // includes work left over from the query before.
            model.setSearchText(QString());
            spinUntil([&] { return !model.isLoadingFiles(); });
            // Cleared only after that wait, since the emptied search sends the same signals and
            // would otherwise end the next waits at once.
            pageSeen = loaded = false;
            QElapsedTimer t;
            t.start();
            // On odd runs a trailing space makes the text differ from the run before while the
            // words stay the same.
            model.setSearchText(q + (run % 2 ? u" "_s : QString()));
            // Either signal ends this wait, so a list that reports only its completion is still
            // measured.
            spinUntil([&] { return pageSeen || loaded; });
            firstPage.append(t.nsecsElapsed() / 1e6);
            perQuery[q].append(firstPage.last());
            spinUntil([&] { return loaded; });
            // The timer was not restarted, so this figure includes the first page.
            whole.append(t.nsecsElapsed() / 1e6);
        }
    }
    ticker.stop();

    QList<double> overview;
    // At least three runs unless the option says otherwise: --runs 1 gives 3, --runs 5 gives 5.
    const int overviewRuns
        = option(args, u"--overview-runs"_s, QString::number(std::max(3, runs))).toInt();
    for (int run = 0; run < overviewRuns; ++run) {
        overview.append(timeMs([&] {
            QtConcurrent::run([&] {
                return OverviewLoader::load(engine.db(), home, QDateTime::currentDateTime());
            }).waitForFinished();
        }));
    }

    // Where the overview's time goes: each of its reads alone, median of three.
    QList<std::pair<QString, double>> parts;
    // Called only inside the worker below, which alone appends to `parts`; the calling thread
    // reads the list after waitForFinished.
    const auto part = [&](const QString &what, const std::function<void()> &read) {
        QList<double> times;
        for (int i = 0; i < 3; ++i)
            times.append(timeMs(read));
        parts.append({ what, median(times) });
    };
    // A row without added_at is ordered by created_at, and without that by modified_at.
    const QString newest = u"COALESCE(added_at, created_at, modified_at) DESC"_s;
    QtConcurrent::run([&] {
        const FolbyDatabase &db = engine.db();
        part(u"loadOverview: category totals"_s, [&] { db.categoryStats(); });
        part(u"loadOverview: download sources"_s, [&] { db.sourceStats(); });
        part(u"loadOverview: shelf samples (6 × 3)"_s, [&] {
            for (FileCategory shelf : FileCategory::shelves())
                db.files(u"category = ? AND is_cloud_only = 0"_s, { SqlValue(shelf.rawValue()) },
                    newest, 3, 0);
        });
        part(u"loadOverview: recent photos, videos, documents"_s, [&] {
            db.files(u"category = 'images' AND is_cloud_only = 0"_s, {}, newest, 18, 0);
            db.files(u"category = 'videos' AND is_cloud_only = 0"_s, {}, newest, 12, 0);
            db.files(u"category = 'documents' AND is_cloud_only = 0"_s, {}, newest, 12, 0);
        });
        part(u"loadOverview: screenshot count"_s, [&] { db.count(u"is_screenshot = 1"_s); });
        part(u"loadOverview: large file count"_s, [&] { db.count(u"size >= 100000000"_s); });
        part(u"loadOverview: sensitive count"_s, [&] { db.sensitiveCount(); });
        part(u"loadOverview: name suggestion count"_s, [&] { db.nameSuggestionCount(); });
        part(u"loadOverview: size snapshots"_s, [&] { db.snapshots(u"2000-01-01"_s); });
        part(u"loadOverview: disk capacity"_s, [&] { VolumeSpace::of(home); });
        // A changed query's parts: parsing, and its first page read alone.
        for (const QString &q : queries) {
            // Filled by the parse part and read by the page part and the SQL print after it, so
            // parsing has to come first.
            QuerySpec spec;
            part(u"parse \u201c"_s + q + u"\u201d"_s,
                [&] { spec = QueryParser::current().parse(q); });
            // Asks the search engine directly for up to 200 rows, leaving out the model, its
            // signals and the event loop.
            part(u"first page read alone, \u201c"_s + q + u"\u201d"_s,
                [&] { engine.search().page(spec, {}, 200); });
            if (qEnvironmentVariableIsSet("FOLBY_BENCH_SQL")) {
                const auto compiled = engine.search().compile(spec);
                out() << q << ": WHERE " << compiled.whereSQL << " ORDER BY " << compiled.orderSQL
                      << "\n";
            }
        }
    }).waitForFinished();

    Table table;
    // The default 3 runs of 10 queries give 30 samples, so p95 is index 28 (0.95 * 29 + 0.5, cut
    // to a whole number), the second slowest.
    const auto p = [](const QList<double> &v) {
        return fmtMs(percentile(v, 0.5)) + u" / "_s + fmtMs(percentile(v, 0.95));
    };
    table.add(
        u"changed query, first page applied, p50 / p95"_s, p(firstPage), QString(), QString());
    table.add(u"changed query, whole list applied (≤ 100,000 rows), p50 / p95"_s, p(whole),
        QString(), QString());
    table.add(u"GUI thread, longest stall while searching"_s,
        QString::number(longestStall) + u" ms"_s, QString(), QString());
    table.add(u"loadOverview, p50 / p95"_s, p(overview), QString(), QString());
    out() << table.markdown() << "\n";
    Table breakdown;
    // Walks `queries` rather than the map, so the rows keep the order in which the queries ran.
    for (const QString &q : queries)
        breakdown.add(u"first page of \u201c"_s + q + u"\u201d, slowest"_s,
            fmtMs(*std::max_element(perQuery[q].cbegin(), perQuery[q].cend())), QString(),
            QString());
    for (const auto &[what, ms] : parts)
        breakdown.add(what, fmtMs(ms), QString(), QString());
    out() << breakdown.markdown() << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
