/*
 * Measures how long an Engine takes to shut down while it is at work on a real folder. Each run
 * touches some files, builds a new Engine over the same scratch database, starts it, lets it work
 * for a random time and times its destruction. The first run adds the folder as a root and the
 * later ones find it in that database. With --writer, a SyncingWriter keeps the same disk busy
 * through all the runs. One seeded generator supplies both the files to touch and the working
 * times.
 */
#include "QuitBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/FolderTrash.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace folby::bench {

namespace {

// Keeps `dd` writing and syncing in `folder` until stopped: one process at a time, each
// 256 MiB written with a sync at the end, the file removed when done.
class SyncingWriter
{
public:
    explicit SyncingWriter(const QString &folder)
        : m_target(folder + QStringLiteral("/syncing-writer.bin"))
    {
        // Started in the constructor body, when the path, the flag and the counter the thread uses
        // are already set up.
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                QProcess dd;
                dd.start(QStringLiteral("dd"),
                    { QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + m_target,
                        QStringLiteral("bs=1M"), QStringLiteral("count=256"),
                        QStringLiteral("conv=fsync"), QStringLiteral("status=none") });
                if (!dd.waitForStarted()) {
                    out() << "quit: dd could not start\n";
                    return;
                }
                // A process that has ended answers false again: the loop ends on the stop.
                bool stopped = false;
                // The wait is cut into 100 ms steps so that a stop is noticed during a round, not
                // only after it.
                while (!dd.waitForFinished(100)) {
                    if (m_stop.load()) {
                        // The kill is followed by a wait, so dd has ended before its QProcess is
                        // destroyed and before the destructor removes the file.
                        dd.kill();
                        dd.waitForFinished();
                        stopped = true;
                        break;
                    }
                }
                if (stopped)
                    return;
                // Reached only when dd ended by itself; a round cut short by the stop has returned
                // above and is not counted.
                ++m_rounds;
            }
        });
    }
    ~SyncingWriter()
    {
        // The order matters: the flag lets the loop end, the join waits until no dd is writing,
        // and only then can the file be removed for good.
        m_stop = true;
        m_thread.join();
        QFile::remove(m_target);
    }
    int rounds() const { return m_rounds.load(); }

private:
    QString m_target;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_rounds = 0;
    std::thread m_thread;
};

// Gives `count` of the files (picked by `random`) a modification time of now.
int touchSome(const QStringList &files, int count, QRandomGenerator &random)
{
    // Files are drawn with replacement, so one file can be picked and counted twice: the result is
    // the number of successful calls, not of different files.
    int touched = 0;
    for (int i = 0; i < count && !files.isEmpty(); ++i) {
        const QByteArray path = QFile::encodeName(files.at(random.bounded(files.size())));
        // Null times mean "now". With AT_SYMLINK_NOFOLLOW a path that is a link has its own time
        // changed, not its target's.
        if (::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0)
            ++touched;
    }
    return touched;
}

} // namespace

int runQuitBench(const QStringList &args)
{
    if (args.size() < 3 || !QFileInfo(args[2]).isDir()) {
        out() << "usage: folby-bench quit DIR [--runs N] [--touch N] [--writer] [--seed S]\n";
        out().flush();
        return 2;
    }
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("40")).toInt();
    const int touch = option(args, QStringLiteral("--touch"), QStringLiteral("200")).toInt();
    // The same seed repeats the same draws. Since touching uses them up too, another --touch value
    // also changes the working times from the second run on.
    QRandomGenerator random(option(args, QStringLiteral("--seed"), QStringLiteral("1")).toUInt());

    // The data folder beside DIR, on its disk (a temporary folder may be in memory).
    QTemporaryDir scratch(QFileInfo(dir).absolutePath() + QStringLiteral("/quit-bench-XXXXXX"));
    if (!scratch.isValid()) {
        out() << "quit: no scratch folder beside " << dir << "\n";
        out().flush();
        return 1;
    }
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    QStringList files;
    // Listed once before the runs, so a file deleted later can still be picked; its touch then
    // fails and is not counted.
    for (QDirIterator it(dir, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();

    std::unique_ptr<SyncingWriter> writer;
    if (args.contains(QStringLiteral("--writer")))
        writer = std::make_unique<SyncingWriter>(scratch.path());

    QList<double> quits;
    int overASecond = 0;
    for (int run = 0; run < runs; ++run) {
        // The first run has nothing to touch, since the index is still empty and every file is new
        // to it.
        const int touched = run == 0 ? 0 : touchSome(files, touch, random);
        auto engine = std::make_unique<Engine>(DataDirectory::database(),
            std::make_shared<FolderTrash>(scratch.path() + QStringLiteral("/trash")));
        // Waited for, so that the root is in place before start(). Later engines open the same
        // database and need no second call.
        if (run == 0)
            engine->addRoots({ dir }, QStringLiteral("folder")).waitForFinished();
        engine->start(); // not waited for: quitting may come in the middle of the crawl
        // Gives 500 to 2999 ms, so that quits fall at different points of the work.
        const int busyMs = 500 + random.bounded(2500);
        QThread::msleep(busyMs); // a benchmark, not a test: the engine works meanwhile
        // Destroying the engine is the quit being measured; reset() returns once the destructor
        // has finished.
        const double ms = timeMs([&] { engine.reset(); });
        quits << ms;
        if (ms > 1000)
            ++overASecond;
        out() << "quit: run " << run + 1 << " after " << busyMs << " ms of work (" << touched
              << " files touched): " << fmtMs(ms) << "\n";
        out().flush();
    }

    Table table;
    const QString setting = writer ? QStringLiteral("a dd conv=fsync writer beside")
                                   : QStringLiteral("no other writer");
    table.add(QStringLiteral("quit, median of %1 (%2)").arg(runs).arg(setting),
        fmtMs(median(quits)), QString(), QString());
    table.add(QStringLiteral("quit, 95th percentile"), fmtMs(percentile(quits, 95)), QString(),
        QString());
    table.add(QStringLiteral("quit, slowest"),
        fmtMs(*std::max_element(quits.cbegin(), quits.cend())), QString(), QString());
    table.add(QStringLiteral("quits over 1 s"),
        QStringLiteral("%1 of %2").arg(overASecond).arg(runs), QString(), QString());
    // The writer is still running here, so this is the number of rounds completed so far.
    if (writer)
        table.add(QStringLiteral("dd rounds of 256 MiB synced"), QString::number(writer->rounds()),
            QString(), QString());
    out() << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
