#include "CrawlBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyEngine/TreeWalker.h"
#include "FolbyPlatform/Fs.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace folby::bench {

namespace {

qint64 databaseBytes(const QString &dataDir)
{
    qint64 bytes = 0;
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        bytes += QFileInfo(dataDir + QStringLiteral("/Folby.sqlite") + suffix).size();
    return bytes;
}

struct IndexFigures
{
    double ms = -1;
    double searchableMs = -1; // a name search finds every sampled file (else: first change)
    double changedMs = -1; // the first "library changed" of the run
    qint64 rows = 0;
    double peakRss = 0;
    qint64 dbBytes = 0;
    double cpuMs = -1; // processor time (user + system) of the whole child process
};

// Processor time (user + system) of the children waited for so far, in milliseconds.
double childrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double selfCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Runs `folby-bench index` in a child process so that each crawl's peak memory is its own.
// `expect`: a file of paths (one a line) that a name search must find for the crawl to
// count as searchable.
IndexFigures indexInChild(const QString &dir, const QString &dataDir, const QString &expect = {})
{
    QProcess child;
    QStringList arguments { QStringLiteral("index"), dir, QStringLiteral("--data"), dataDir };
    if (!expect.isEmpty())
        arguments << QStringLiteral("--expect") << expect;
    const double cpuBefore = childrenCpuMs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QString text = QString::fromUtf8(child.readAllStandardOutput());
    IndexFigures figures;
    auto number = [&](const QString &key) {
        const auto match = QRegularExpression(key + QStringLiteral(" ([0-9.]+)")).match(text);
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    };
    figures.ms = number(QStringLiteral("crawl_ms"));
    figures.cpuMs = childrenCpuMs() - cpuBefore;
    figures.cpuMs -= std::max(0.0, number(QStringLiteral("searcher_cpu_ms")));
    figures.searchableMs = number(QStringLiteral("searchable_ms"));
    figures.changedMs = number(QStringLiteral("changed_ms"));
    figures.rows = qint64(number(QStringLiteral("rows")));
    figures.peakRss = number(QStringLiteral("peak_rss_mib"));
    figures.dbBytes = qint64(number(QStringLiteral("db_bytes")));
    return figures;
}

// Wall-clock and processor milliseconds of one updatedb run.
std::pair<double, double> updatedbMs(const QString &dir, const QString &output)
{
    const double cpuBefore = childrenCpuMs();
    const double ms = commandMs({ QStringLiteral("updatedb.plocate"), QStringLiteral("-U"), dir,
        QStringLiteral("-o"), output, QStringLiteral("-l"), QStringLiteral("0"),
        QStringLiteral("--prunepaths"), QString(), QStringLiteral("--prunenames"), QString(),
        QStringLiteral("--prunefs"), QString() });
    return { ms, childrenCpuMs() - cpuBefore };
}

// The files a name search must find: `count` of the files the crawl records, spread
// evenly over them in path order, the first and the last included.
QStringList sampleFiles(const QString &dir, int count)
{
    TreeWalker walker(QDir::homePath(), CrawlFilter::dataDirectory());
    std::mutex mutex;
    QStringList paths;
    walker.walk(dir, [&](TreeWalker::Entry &&entry, int) {
        std::lock_guard lock(mutex);
        paths << entry.path;
    });
    paths.sort();
    if (paths.size() <= count)
        return paths;
    QStringList sample;
    for (int i = 0; i < count; ++i)
        sample << paths.at(qsizetype(double(paths.size() - 1) * i / (count - 1)));
    return sample;
}

double findMs(const QString &dir)
{
    return commandMs(
        { QStringLiteral("find"), dir, QStringLiteral("-printf"), QStringLiteral("%s %T@ %i\\n") });
}

} // namespace

// Indexes one folder through the real engine, as the application does: the data
// directory prepared by DataDirectory::ensure (mode 0700) and kept out of the crawl,
// the root recorded under its real path, one indexing run (watchers started, the
// day's size snapshot recorded), enrichment paused unless asked for.
int runIndex(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    const QString dataDir = option(args, QStringLiteral("--data"));
    if (dataDir.isEmpty()) {
        out() << "usage: folby-bench index DIR --data DATADIR [--enrich]\n";
        return 2;
    }
    const QFileInfo folder(args[2]);
    if (!folder.isDir()) {
        out() << "not a folder: " << args[2] << "\n";
        out().flush();
        return 2;
    }
    const QString dir = folder.canonicalFilePath();
    qputenv("FOLBY_DATA_DIR", QFileInfo(dataDir).absoluteFilePath().toLocal8Bit());
    qputenv("FOLBY_FAKE_TRASH", "1"); // file actions never reach the desktop's Trash
    try {
        Engine engine(DataDirectory::database(), Engine::defaultTrash());
        const bool enrich = args.contains(QStringLiteral("--enrich"));
        if (!enrich)
            engine.setPaused(true).waitForFinished();
        engine.addRoots({ dir }, QStringLiteral("folder")).waitForFinished();
        // The first "library changed" of the run: a first crawl's rows became searchable
        // by name and date (the rest of the indexes follow), or the crawl ended.
        engine.events().takeAll();
        std::atomic<bool> indexed = false;
        double searchableMs = -1;
        QElapsedTimer clock;
        clock.start();
        // --kill-at N: the process is killed (SIGKILL) once the crawl has met N files,
        // as a crash or a kill in the middle of a first crawl would stop it.
        const qint64 killAt
            = option(args, QStringLiteral("--kill-at"), QStringLiteral("-1")).toLongLong();
        // --expect FILE: paths (one a line) that a search for each one's name must find;
        // the run is searchable once every one of them is found, asked every 50 ms; their own
        // processor time is left out of the crawl's.
        QStringList expected;
        if (const QString expect = option(args, QStringLiteral("--expect")); !expect.isEmpty()) {
            QFile file(expect);
            if (file.open(QIODevice::ReadOnly))
                expected = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        }
        double changedMs = -1;
        double searcherCpuMs = 0; // the searches' own processor time, not the crawl's
        std::thread searcher([&] {
            if (expected.isEmpty())
                return;
            struct Spent
            {
                double &ms;
                ~Spent()
                {
                    rusage usage {};
                    getrusage(RUSAGE_THREAD, &usage);
                    ms = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
                        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
                }
            } spent { searcherCpuMs };
            const SearchEngine search(engine.db(), QDir::homePath());
            QStringList missing = expected;
            while (!missing.isEmpty()) {
                const double at = double(clock.nsecsElapsed()) / 1e6;
                try {
                    while (!missing.isEmpty()) {
                        QuerySpec spec;
                        spec.phrases = { QFileInfo(missing.first()).fileName() };
                        // Asked of the name index first: while the rows stream in without
                        // their indexes a whole search would read the table each time and
                        // slow the crawl it times.
                        const auto match = SearchEngine::nameMatch(spec.phrases.first());
                        if (match && engine.db().writer().read([&](SqlConnection &c) {
                                SqlStatement &named = c.cached(QStringLiteral(
                                    "SELECT 1 FROM files_fts WHERE files_fts MATCH ? LIMIT 1"));
                                named.bindText(1, *match);
                                const bool any = named.step();
                                named.reset();
                                return !any;
                            }))
                            break;
                        bool found = false;
                        for (const FileItem &item : search.page(spec, {}, 5000))
                            found = found || item.path == missing.first();
                        if (!found)
                            break;
                        missing.removeFirst();
                    }
                } catch (const std::exception &) {
                    // Not readable yet (the schema changing under the load): asked again.
                }
                if (missing.isEmpty()) {
                    searchableMs = at;
                    break;
                }
                if (indexed && at > 0 && double(clock.nsecsElapsed()) / 1e6 > at + 60000)
                    break; // never found: reported as never searchable
                QThread::msleep(50);
            }
        });
        std::thread listener([&] {
            while (!indexed) {
                const auto event = engine.events().next(std::chrono::milliseconds(50));
                if (event && event->kind() == EngineEvent::Kind::LibraryChanged && changedMs < 0)
                    changedMs = double(clock.nsecsElapsed()) / 1e6;
                if (event && killAt >= 0 && event->kind() == EngineEvent::Kind::Indexing
                    && event->found() >= killAt)
                    ::raise(SIGKILL);
            }
        });
        const double ms = timeMs([&] { engine.indexer().indexAll().waitForFinished(); });
        const double cpuMs = selfCpuMs();
        indexed = true;
        listener.join();
        searcher.join();
        FolbyDatabase &db = engine.db();
        // The peak of the run itself, before the bench's own count reads the file.
        const double peakRss = peakRssMiB();
        if (expected.isEmpty())
            searchableMs = changedMs < 0 ? ms : changedMs;
        out() << "crawl_ms " << ms << "\nsearchable_ms " << searchableMs << "\nchanged_ms "
              << (changedMs < 0 ? ms : changedMs) << "\ncpu_ms " << cpuMs << "\nsearcher_cpu_ms "
              << searcherCpuMs << "\nrows " << db.totalCount() << "\npeak_rss_mib " << peakRss
              << "\nwatch_issues " << engine.indexer().watchIssues().size() << "\nsnapshots "
              << db.snapshots(Indexer::dayKey(QDate::currentDate())).size() << "\n";
        if (enrich) {
            const double enrichMs = timeMs([&] {
                engine.enricher().poke();
                QThread::msleep(50);
                while (engine.enricher().isRunning())
                    QThread::msleep(50);
            });
            out() << "enrich_ms " << enrichMs << "\n";
        }
        engine.indexer().stopAll().waitForFinished();
    } catch (const std::exception &error) {
        out() << "could not index " << dir << ": " << error.what() << "\n";
        out().flush();
        return 1;
    }
    out() << "db_bytes " << databaseBytes(dataDir) << "\n";
    out().flush();
    return 0;
}

namespace {

// Gives `count` files of the tree (the first in path order) a new modification time, so a
// re-crawl finds them changed.
qint64 touchFiles(const QString &dir, qint64 count)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600);
    qint64 touched = 0;
    for (const QString &file : std::as_const(files)) {
        if (touched >= count)
            break;
        QFile f(file);
        if (f.open(QIODevice::ReadWrite)
            && f.setFileTime(when.addSecs(touched % 3000), QFileDevice::FileModificationTime))
            ++touched;
    }
    return touched;
}

QString fmtList(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 0);
    return parts.join(QStringLiteral(", "));
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace

// Through the real engine in child processes, as the application runs it: a first crawl
// from nothing; a first crawl killed (SIGKILL) after N files and the next start's crawl
// that completes it; and a re-crawl of the first library after M files changed.
int runFirstCrawlResumeBench(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const qint64 after
        = option(args, QStringLiteral("--after"), QStringLiteral("7000")).toLongLong();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const qint64 changed
        = option(args, QStringLiteral("--changed"), QStringLiteral("20000")).toLongLong();
    QTemporaryDir scratch;
    QList<double> fresh, completing, recrawl, stoppedAt, freshRss, completingRss, recrawlRss;
    QStringList loads;
    qint64 rows = 0;
    qint64 touched = 0;
    for (int run = 0; run < std::max(runs, 1); ++run) {
        loads << loadAverage();
        const QString first = scratch.path() + QStringLiteral("/first%1").arg(run);
        const IndexFigures a = indexInChild(dir, first);
        fresh << a.ms;
        freshRss << a.peakRss;
        rows = a.rows;

        const QString killed = scratch.path() + QStringLiteral("/killed%1").arg(run);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("index"), dir, QStringLiteral("--data"), killed,
                QStringLiteral("--kill-at"), QString::number(after) });
        child.waitForFinished(-1);
        {
            // Read as it is: opening it as the library would finish the cut load here,
            // outside the next start that is measured.
            SqlConnection db(
                killed + QStringLiteral("/Folby.sqlite"), SqlConnection::Mode::ReadOnly);
            stoppedAt << db.queryText(QStringLiteral("SELECT COUNT(*) FROM files")).toDouble();
        }
        const IndexFigures b = indexInChild(dir, killed);
        completing << b.ms;
        completingRss << b.peakRss;

        touched = touchFiles(dir, changed);
        const IndexFigures c = indexInChild(dir, first);
        recrawl << c.ms;
        recrawlRss << c.peakRss;
    }
    Table table;
    table.add(QStringLiteral("first crawl, %1 rows").arg(rows), fmtMs(median(fresh)), {}, {});
    table.add(
        QStringLiteral("completing a first crawl killed at %1 rows").arg(qint64(median(stoppedAt))),
        fmtMs(median(completing)), {}, {});
    table.add(QStringLiteral("re-crawl with %1 files changed").arg(touched), fmtMs(median(recrawl)),
        {}, {});
    table.add(QStringLiteral("peak RSS: first crawl / completing / re-crawl"),
        QStringLiteral("%1 / %2 / %3 MiB")
            .arg(median(freshRss), 0, 'f', 0)
            .arg(median(completingRss), 0, 'f', 0)
            .arg(median(recrawlRss), 0, 'f', 0),
        {}, {});
    out() << table.markdown();
    out() << "runs (ms): first " << fmtList(fresh) << "; completing " << fmtList(completing)
          << "; re-crawl " << fmtList(recrawl)
          << "\nload average at each run: " << loads.join(QStringLiteral(" | ")) << "\n";
    out().flush();
    return 0;
}

int runCrawlBench(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const bool cold = args.contains(QStringLiteral("--cold"));
    if (cold && !dropCaches()) {
        out() << "--cold needs root (to drop the page cache)\n";
        return 2;
    }
    QTemporaryDir scratch;
    // The files a search by name must find before the crawl counts as searchable.
    const QString expect = scratch.path() + QStringLiteral("/expected.txt");
    {
        QFile file(expect);
        if (!file.open(QIODevice::WriteOnly)) {
            out() << "cannot write " << expect << "\n";
            return 1;
        }
        file.write(sampleFiles(dir, 64).join(u'\n').toUtf8() + '\n');
    }
    Table table;
    QList<double> first, searchable, changed, cpu, again, finds, updFirst, updCpu, updAgain;
    QList<double> searchableRatio, cpuRatio;
    IndexFigures last;
    IndexFigures lastAgain;
    QStringList perRun;
    for (int run = 0; run < runs; ++run) {
        const QString data = scratch.path() + QStringLiteral("/run%1").arg(run);
        const QString plocateDb = scratch.path() + QStringLiteral("/plocate%1.db").arg(run);
        const QString load = loadAverage();
        // The two first crawls side by side, in turn first: each ratio is of one moment.
        std::pair<double, double> upd;
        auto ours = [&] {
            if (cold)
                dropCaches();
            last = indexInChild(dir, data, expect);
        };
        auto theirs = [&] {
            if (cold)
                dropCaches();
            upd = updatedbMs(dir, plocateDb);
        };
        if (run % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
        first << last.ms;
        searchable << last.searchableMs;
        changed << last.changedMs;
        cpu << last.cpuMs;
        updFirst << upd.first;
        updCpu << upd.second;
        searchableRatio << last.searchableMs / upd.first;
        cpuRatio << last.cpuMs / upd.second;
        perRun << QStringLiteral("run %1 (load %2): searchable %3 ms, every index %4 ms, "
                                 "processor %5 ms; updatedb %6 ms, processor %7 ms; "
                                 "%8× and %9× the processor")
                      .arg(run + 1)
                      .arg(load)
                      .arg(last.searchableMs, 0, 'f', 0)
                      .arg(last.ms, 0, 'f', 0)
                      .arg(last.cpuMs, 0, 'f', 0)
                      .arg(upd.first, 0, 'f', 0)
                      .arg(upd.second, 0, 'f', 0)
                      .arg(last.searchableMs / upd.first, 0, 'f', 2)
                      .arg(last.cpuMs / upd.second, 0, 'f', 2);
        if (cold)
            dropCaches();
        lastAgain = indexInChild(dir, data);
        again << lastAgain.ms;
        if (cold)
            dropCaches();
        finds << findMs(dir);
        if (cold)
            dropCaches();
        updAgain << updatedbMs(dir, plocateDb).first;
    }
    const QString mode = cold ? QStringLiteral("cold") : QStringLiteral("warm");
    const double rows = double(std::max<qint64>(1, last.rows));
    const double ours = median(first);
    table.add(QStringLiteral("first crawl, %1, searchable: a name search finds every sampled file")
                  .arg(mode),
        fmtMs(median(searchable)), fmtMs(median(updFirst)), QStringLiteral("updatedb.plocate"),
        QString::number(median(searchableRatio), 'f', 2) + QStringLiteral("× (median of runs)"));
    table.add(QStringLiteral("first crawl, %1, first \"library changed\"").arg(mode),
        fmtMs(median(changed)), fmtMs(median(updFirst)), QStringLiteral("updatedb.plocate"),
        ratio(median(changed), median(updFirst)));
    table.add(QStringLiteral("first crawl, %1, every index (%2 rows)").arg(mode).arg(last.rows),
        fmtMs(ours), fmtMs(median(updFirst)), QStringLiteral("updatedb.plocate"),
        ratio(ours, median(updFirst)));
    table.add(QStringLiteral("processor time of the first crawl (user + system)"),
        fmtMs(median(cpu)), fmtMs(median(updCpu)), QStringLiteral("updatedb.plocate"),
        QString::number(median(cpuRatio), 'f', 2) + QStringLiteral("× (median of runs)"));
    table.add(QStringLiteral("first crawl, %1").arg(mode), fmtMs(ours), fmtMs(median(finds)),
        QStringLiteral("find -printf"), ratio(ours, median(finds)));
    table.add(QStringLiteral("re-crawl unchanged, %1").arg(mode), fmtMs(median(again)),
        fmtMs(median(updAgain)), QStringLiteral("updatedb.plocate"),
        ratio(median(again), median(updAgain)));
    table.add(QStringLiteral("files/second, first crawl"),
        QString::number(rows / ours * 1000.0, 'f', 0),
        QString::number(rows / median(updFirst) * 1000.0, 'f', 0),
        QStringLiteral("updatedb.plocate"));
    table.add(QStringLiteral("peak RSS of the crawl"),
        QString::number(last.peakRss, 'f', 0) + QStringLiteral(" MiB"), QString(), QString());
    table.add(QStringLiteral("peak RSS of the re-crawl"),
        QString::number(lastAgain.peakRss, 'f', 0) + QStringLiteral(" MiB"), QString(), QString());
    table.add(QStringLiteral("index bytes per entry"),
        QString::number(double(last.dbBytes) / rows, 'f', 0), QString(), QString());
    out() << table.markdown();
    out() << perRun.join(u'\n') << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
