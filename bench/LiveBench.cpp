/*
 * Measures how quickly changes on disk reach the index while the real indexer follows a folder,
 * and whether any get lost. After a full indexing run it makes single changes and waits for each,
 * then fires a burst at a fixed rate while a second thread times sampled files. Once the burst is
 * over it compares the index with the disk until they agree or a minute has passed. Processor use,
 * watches and memory of the whole process are read at the end, and the exit status tells only
 * whether index and disk agreed.
 */
#include "LiveBench.h"

#include "Measure.h"

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace folby::bench {

namespace {

// Creates or empties the file and writes one byte. It is closed on return, so a caller's clock
// started afterwards does not include the write.
bool touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("x");
    return true;
}

// Waits until the index agrees with `present` for the path; milliseconds, or -1.
double waitFor(const FolbyDatabase &db, const QString &path, bool present, double timeoutMs = 10000)
{
    // Asks the database every 2 ms, so figures are no finer than that plus one lookup.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (db.file(path).has_value() == present)
            return double(timer.nsecsElapsed()) / 1e6;
        QThread::msleep(2);
    }
    return -1;
}

// The kernel lists each watch as one line in the fdinfo of its inotify descriptor; other
// descriptors have no such line. A descriptor that closed since the listing is skipped.
int inotifyWatches()
{
    int watches = 0;
    QDir fdinfo(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &fd : fdinfo.entryList(QDir::Files)) {
        QFile file(fdinfo.filePath(fd));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("inotify wd:"))
                ++watches;
    }
    return watches;
}

// User plus system time of all threads in the process, the bench's own included. Only differences
// between two calls are of use.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
        + usage.ru_stime.tv_usec / 1e3;
}

QSet<QString> filesOnDisk(const QString &root)
{
    QSet<QString> paths;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.insert(it.next());
    return paths;
}

} // namespace

int runLiveBench(const QStringList &args)
{
    const int ops = option(args, QStringLiteral("--ops"), QStringLiteral("30")).toInt();
    const int rate = option(args, QStringLiteral("--rate"), QStringLiteral("5000")).toInt();
    const int seconds = option(args, QStringLiteral("--seconds"), QStringLiteral("10")).toInt();
    QTemporaryDir scratch;
    // With --root, the changes happen in a work folder inside a large indexed tree
    // (its index kept in --data between runs), so every write meets a large index.
    const QString large = option(args, QStringLiteral("--root"));
    const QString dataDir
        = option(args, QStringLiteral("--data"), scratch.path() + QStringLiteral("/data"));
    // A library another Folby works on stops the run before anything is written.
    const auto lock = lockLibrary(dataDir);
    // canonicalFilePath() gives an empty string for a folder that does not exist, which the next
    // check turns into exit status 2.
    const QString root = large.isEmpty() ? scratch.path() + QStringLiteral("/tree")
                                         : QFileInfo(large).canonicalFilePath();
    if (root.isEmpty()) {
        out() << "not a folder: " << large << "\n";
        return 2;
    }
    const QString work = large.isEmpty() ? root : root + QStringLiteral("/live-bench-work");
    // Made before the indexing run, so that the folders are known when the changes start. Both
    // phases below put their files in these 50 folders.
    for (int i = 0; i < 50; ++i)
        QDir().mkpath(work + QStringLiteral("/folder%1/sub").arg(i));
    FolbyDatabase db(dataDir + QStringLiteral("/Folby.sqlite"));
    EventHub hub;
    Indexer::Options options;
    options.dataDir = dataDir;
    Indexer indexer(
        db, hub, [] {}, options);
    // The root must be registered before indexAll() is timed, hence the wait. With an index kept
    // from an earlier run, the timing covers a repeated crawl.
    indexer.addRoot(root, QStringLiteral("folder")).waitForFinished();
    const double crawlMs = timeMs([&] { indexer.indexAll().waitForFinished(); });
    const qint64 rows = db.totalCount();
    // `0` is the character right after `/`. With work = /tree, the range from /tree/ up to /tree0
    // holds /tree/a but neither /tree-old/a nor /tree2/a.
    const QString workEnd = work + QLatin1Char('0'); // just past every path below work + "/"

    // 1. One change at a time, spaced like a person's saves.
    std::mt19937 rng(7);
    QList<double> created, renamed, removed;
    for (int i = 0; i < ops; ++i) {
        // Names carry the running number, so none repeats: change 51 is folder1/file51.txt.
        const QString a = work + QStringLiteral("/folder%1/file%2.txt").arg(i % 50).arg(i);
        const QString b = work + QStringLiteral("/folder%1/sub/moved%2.txt").arg(i % 50).arg(i);
        touch(a);
        // Each change is waited for before the next begins, so a latency belongs to one change
        // alone.
        created << waitFor(db, a, true);
        // Pauses of 0 to 299 ms, the same in each run because of the fixed seed.
        QThread::msleep(rng() % 300);
        QFile::rename(a, b);
        renamed << waitFor(db, b, true);
        QThread::msleep(rng() % 300);
        QFile::remove(b);
        removed << waitFor(db, b, false);
        QThread::msleep(rng() % 300);
    }

    // 2. A burst: creates, renames and deletes at `rate` per second. Every 50th create
    // makes a file that stays put, and a monitor thread times its arrival in the index.
    struct Sample
    {
        QString path;
        QElapsedTimer since;
    };
    // Guards `pending`, which both threads use. burstLatency needs no lock: the monitor alone
    // writes it, and it is read after the join.
    std::mutex mutex;
    QList<Sample> pending;
    QList<double> burstLatency;
    std::atomic<bool> burstDone = false;
    std::thread monitor([&] {
        for (;;) {
            QList<Sample> now;
            {
                std::lock_guard lock(mutex);
                // Takes the whole batch in one step, so the lookups run without the lock and do
                // not hold up the burst.
                now.swap(pending);
            }
            QList<Sample> still;
            for (Sample &s : now) {
                // A sample not found within 30 seconds is dropped without a figure, so the monitor
                // is sure to end.
                if (db.file(s.path).has_value())
                    burstLatency << double(s.since.nsecsElapsed()) / 1e6;
                else if (s.since.elapsed() < 30000)
                    still << s;
            }
            {
                std::lock_guard lock(mutex);
                pending += still;
                // burstDone is set after the last sample was added, so with both conditions true
                // none can still come.
                if (burstDone && pending.isEmpty())
                    return;
            }
            QThread::msleep(5);
        }
    });
    const double cpuBefore = cpuMs();
    QStringList live;
    qint64 done = 0;
    QElapsedTimer clock;
    clock.start();
    // Widened before multiplying, so a high rate over a long time does not overflow an int.
    const qint64 total = qint64(rate) * seconds;
    while (done < total) {
        // Keep to the rate: never run ahead of the clock.
        const qint64 due = clock.elapsed() * rate / 1000;
        // At 5000 per second, 50 operations are due after 10 ms. A loop that fell behind catches
        // up without sleeping.
        if (done >= due) {
            QThread::usleep(200);
            continue;
        }
        // Of five operations three create, one renames and one deletes, so the tree grows during
        // the burst: the default 50000 leave 20000 files.
        const int kind = int(done % 5);
        const QString folder = work + QStringLiteral("/folder%1").arg(done % 50);
        if (kind < 3 || live.isEmpty()) {
            const QString path = folder + QStringLiteral("/burst%1.dat").arg(done);
            touch(path);
            // 50 is a multiple of 5, so this number always falls on a create. The sampled file
            // stays out of `live`, else a later rename or delete could take its path away before
            // the monitor sees it.
            if (done % 50 == 0) {
                std::lock_guard lock(mutex);
                pending << Sample { path, {} };
                // Started under the same lock, so the monitor never meets a sample whose timer is
                // not running.
                pending.last().since.start();
            } else {
                live << path;
            }
        } else if (kind == 3) {
            // The oldest file is taken and goes to the end under its new name, so it can come up
            // again: burst1.dat is renamed at operation 3 and once more at operation 8.
            const QString from = live.takeFirst();
            const QString to = from + QStringLiteral(".renamed");
            QFile::rename(from, to);
            live << to;
        } else {
            QFile::remove(live.takeFirst());
        }
        ++done;
    }
    const double burstMs = double(clock.nsecsElapsed()) / 1e6;
    burstDone = true;
    // The join comes first, so all samples are settled and nothing changes the tree while the disk
    // is listed.
    monitor.join();

    // Nothing lost: once quiet, the index holds exactly the files on disk.
    const QSet<QString> disk = filesOnDisk(work);
    QElapsedTimer settle;
    settle.start();
    QSet<QString> indexed;
    while (settle.elapsed() < 60000) {
        indexed.clear();
        for (const FileItem &item : db.files(QStringLiteral("path >= ? AND path < ?"),
                 { work + QLatin1Char('/'), workEnd }, QStringLiteral("path"), -1, 0))
            indexed.insert(item.path);
        // Comparing whole sets catches both files the index missed and rows left over from deleted
        // or renamed ones.
        if (indexed == disk)
            break;
        QThread::msleep(50);
    }
    const double settleMs = double(settle.nsecsElapsed()) / 1e6;
    const int watches = inotifyWatches();
    // Also the end point of the burst's CPU figure, which therefore includes the wait for the
    // index to settle.
    const double cpuIdleStart = cpuMs();
    QThread::sleep(5);
    const double idleCpu = cpuMs() - cpuIdleStart;

    Table table;
    auto row = [&](const QString &what, const QList<double> &v) {
        table.add(what + QStringLiteral(", p50 / p95"),
            fmtMs(median(v)) + QStringLiteral(" / ") + fmtMs(percentile(v, 0.95)), QString(),
            QString());
    };
    table.add(QStringLiteral("rows in the index / first indexing run"),
        QStringLiteral("%1 / %2").arg(rows).arg(fmtMs(crawlMs)), QString(), QString());
    row(QStringLiteral("create reaches the index"), created);
    row(QStringLiteral("rename reaches the index"), renamed);
    row(QStringLiteral("delete reaches the index"), removed);
    row(QStringLiteral("burst: %1 ops/s for %2 s (%3 ops in %4), sampled create")
            .arg(rate)
            .arg(seconds)
            .arg(done)
            .arg(fmtMs(burstMs)),
        burstLatency);
    table.add(
        QStringLiteral("burst: index equals disk after the burst (%1 files)").arg(disk.size()),
        indexed == disk ? fmtMs(settleMs) : QStringLiteral("NOT EQUAL after 60 s"), QString(),
        QString());
    table.add(QStringLiteral("burst: CPU used while bursting"), fmtMs(cpuIdleStart - cpuBefore),
        QString(), QString());
    table.add(QStringLiteral("inotify watches / max_user_watches"),
        QStringLiteral("%1 / %2").arg(watches).arg(QString::fromLatin1([] {
            QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
            f.open(QIODevice::ReadOnly);
            return f.readAll().trimmed();
        }())),
        QString(), QString());
    table.add(QStringLiteral("peak RSS"),
        QString::number(peakRssMiB(), 'f', 0) + QStringLiteral(" MiB"), QString(), QString());
    table.add(QStringLiteral("CPU over 5 s idle afterwards"), fmtMs(idleCpu), QString(), QString());
    out() << table.markdown();
    out().flush();
    // Stopped before the work folder is deleted, so the indexer is not following the tree
    // meanwhile. In a tree given with --root only that folder is removed.
    indexer.stopAll().waitForFinished();
    if (!large.isEmpty())
        QDir(work).removeRecursively();
    return indexed == disk ? 0 : 1;
}

} // namespace folby::bench
