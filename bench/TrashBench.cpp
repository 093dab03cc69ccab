/*
 * Times moving many small files to the trash, undoing that, and recovering a batch that was
 * recorded but not moved, with `gio trash` as the yardstick. Each run lays out fresh files in its
 * own folder, points XDG_DATA_HOME there and yields three figures, where a negative one means no
 * valid result. The figures collect in lists over all runs, and the summary helpers drop the
 * negative ones before the table is built. With `--all`, the back-end alone and `trash-put` are
 * measured as well, after the runs.
 */
#include "TrashBench.h"

#include "Measure.h"

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace folby::bench {

namespace {

// Lays out `count` files of a few bytes in `folder` (100 per subfolder).
QStringList layOut(const QString &folder, int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Integer division groups the files: number 250 goes to d2, and the folder is made when
        // the first file of each hundred comes up.
        const QString sub = folder + QStringLiteral("/d%1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(sub);
        const QString path = sub + QStringLiteral("/file %1.txt").arg(i);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("trash me\n");
        paths.append(path);
    }
    return paths;
}

// Runs a command with `XDG_DATA_HOME` pointing at a private folder; milliseconds.
double toolMs(const QStringList &argv, const QString &dataHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Serves only as a success flag. It stays -1 unless the tool starts, ends and exits with 0, so
    // a quick failure is not taken for a fast run.
    double ms = -1;
    const double elapsed = timeMs([&] {
        process.start(argv.first(), argv.mid(1));
        // The -1 removes the default 30 second limit, which a large batch could exceed.
        if (process.waitForStarted() && process.waitForFinished(-1) && process.exitCode() == 0)
            ms = 0;
    });
    return ms < 0 ? -1 : elapsed;
}

// Counts the record files in the trash, one per trashed item under the desktop trash layout. A
// folder that does not exist yet gives 0.
int trashedCount(const QString &dataHome)
{
    return QDir(dataHome + QStringLiteral("/Trash/info"))
        .entryList({ QStringLiteral("*.trashinfo") }, QDir::Files)
        .size();
}

// One run of the file-action service in its own folder: trash, the undo of that
// batch, then recovery of a batch stopped right after its places were recorded.
struct ServiceRun
{
    // The figures start at -1, so a stage that is skipped stays out of the medians.
    double trashMs = -1;
    double undoMs = -1;
    double recoveryMs = -1;
};

// The stages build on each other: the undo needs the batch number from the trash, and the recovery
// reuses the paths the undo put back. Both environment variables stay changed for the whole
// process after the return.
ServiceRun serviceRun(const QString &folder, int count)
{
    ServiceRun run;
    const QString dataHome = folder + QStringLiteral("/data");
    // Must come before the SystemTrash objects are made below, so that this run's records land in
    // its own folder, where trashedCount looks for them.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(folder + QStringLiteral("/folby")));
    const QString root = folder + QStringLiteral("/files");
    const QStringList paths = layOut(root, count);
    FolbyDatabase db(folder + QStringLiteral("/index.sqlite"));
    const qint64 rootID
        = db.addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
    QList<FileItem> files;
    files.reserve(count);
    for (const QString &path : paths) {
        // A file that cannot be read by stat still gets an item, with inode and size 0, so the
        // list keeps one entry per path.
        const auto st = FileFacts::stat(path);
        files.append(FileItem(std::nullopt, rootID, QStringLiteral("local"), path,
            st ? st->inode : 0, st ? st->size : 0, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, false, false, 1));
    }
    db.upsert(files);
    EventHub events;
    FileActions actions(
        db, events, std::make_shared<SystemTrash>(), [root] { return QStringList { root }; });
    ActionOutcome outcome;
    // The call to result() blocks until the batch is finished, so the time covers the whole batch
    // and not just its launch.
    run.trashMs = timeMs([&] {
        outcome = actions.trash(files, QStringLiteral("bench"), QStringLiteral("you")).result();
    });
    out() << "  Folby: " << outcome.done << " trashed, " << outcome.failed.size() << " failed, "
          << trashedCount(dataHome) << " records\n";
    // A partial batch did less work and would look too fast. With 10000 files and 9999 done, the
    // figure is dropped.
    if (outcome.done != count)
        run.trashMs = -1;
    if (outcome.batchID) {
        FileActions::RestoreOutcome back;
        run.undoMs = timeMs([&] { back = actions.restore(*outcome.batchID).result(); });
        out() << "  undo: " << back.restored << " put back, " << back.failed.size() << " failed, "
              << trashedCount(dataHome) << " records left\n";
    }

    // The state a crash leaves once every place is reserved and recorded, no file moved.
    SystemTrash reserving;
    // Planned items are added in the order of `paths`, which lets the loop below pair the item at
    // index i with the path at index i.
    QList<PlannedActionItem> planned;
    for (const QString &path : paths)
        planned.append({ QStringLiteral("trash"), path, 9 });
    const BegunBatch begun = db.beginBatch(
        QStringLiteral("trash"), QStringLiteral("bench"), QStringLiteral("you"), planned);
    QList<QPair<qint64, QString>> intents;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A path that cannot be reserved is reported and left out of `intents`; the others go on.
        try {
            const FileMover::Folder opened = FileMover::Folder::open(QFileInfo(paths[i]).path());
            intents.append({ begun.items.value(i),
                reserving.reserve(opened, QFileInfo(paths[i]).fileName()) });
        } catch (const std::exception &e) {
            out() << "  not reserved: " << paths[i] << " (" << e.what() << ")\n";
        }
    }
    // Reservations are synced before the journal is told of them. Both steps stay outside the
    // timer, so recoveryMs covers recoverPending alone.
    reserving.syncReservations();
    db.intendItems(intents);
    run.recoveryMs = timeMs([&] { actions.recoverPending().waitForFinished(); });
    out() << "  recovery: " << intents.size() << " reserved, " << db.pendingItems().size()
          << " still pending, " << trashedCount(dataHome) << " records left\n";
    return run;
}

// The machine's load average over the last minute, as the kernel reports it.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The line starts with the one-minute figure, so "0.52 0.58 0.59 1/467 12345" gives "0.52".
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

// The median of the runs that gave a figure; negative when none did.
double validMedian(const QList<double> &values)
{
    QList<double> valid;
    for (double v : values) {
        if (v >= 0)
            valid.append(v);
    }
    return valid.isEmpty() ? -1 : median(valid);
}

// Negative entries are left out first: -1, 12, 10 and 20 give a minimum of 10 and a median of 12.
// With nothing left the text is "n/a", which also keeps min_element off an empty list.
QString minMedian(const QList<double> &values)
{
    QList<double> valid;
    for (double v : values) {
        if (v >= 0)
            valid.append(v);
    }
    if (valid.isEmpty())
        return QStringLiteral("n/a");
    return fmtMs(*std::min_element(valid.begin(), valid.end())) + QStringLiteral(" / ")
        + fmtMs(median(valid));
}

} // namespace

// Returns 1 when no working folder can be made and 0 otherwise; a failed stage shows in the
// output, not in the exit code.
int runTrashBench(const QStringList &args)
{
    const int count = option(args, QStringLiteral("--files"), QStringLiteral("10000")).toInt();
    // Text that is no number converts to 0, and qMax turns that into one run.
    const int runs = qMax(1, option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const bool extras = args.contains(QStringLiteral("--all"));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/folby-trash-bench-XXXXXX"));
    if (!work.isValid())
        return 1;
    const bool haveGio = haveCommand(QStringLiteral("gio"));
    if (!haveGio)
        out() << "gio is not installed: Folby's figures only\n";

    // Folby and gio take turns on fresh files of the same layout, Folby first in odd
    // runs and gio first in even ones, so a change of the machine's load falls on
    // both alike; each run's own ratio is printed.
    QList<double> folbyMs, gioMs, undoMs, recoveryMs, ratios;
    for (int r = 0; r < runs; ++r) {
        const QString folder = work.path() + QStringLiteral("/run%1").arg(r);
        out() << "run " << (r + 1) << " of " << runs << ", load " << loadAverage() << "\n";
        ServiceRun service;
        // Stays negative when gio is absent or fails, which keeps this run out of the gio median
        // and the ratios.
        double gio = -1;
        auto runGio = [&] {
            if (!haveGio)
                return;
            const QString dataHome = folder + QStringLiteral("/gio-data");
            QDir().mkpath(dataHome);
            const QStringList paths = layOut(folder + QStringLiteral("/gio"), count);
            // One process gets every path on its command line, so the length of that line grows
            // with `--files`. The files are laid out beforehand and do not count in the time.
            gio = toolMs(
                QStringList { QStringLiteral("gio"), QStringLiteral("trash") } + paths, dataHome);
            out() << "  gio: " << trashedCount(dataHome) << " records\n";
        };
        // The index starts at 0 while the printed number starts at 1: r = 1 is "run 2", where gio
        // goes first.
        if (r % 2 == 1)
            runGio();
        service = serviceRun(folder, count);
        if (r % 2 == 0)
            runGio();
        folbyMs.append(service.trashMs);
        gioMs.append(gio);
        undoMs.append(service.undoMs);
        recoveryMs.append(service.recoveryMs);
        // Both figures must be valid, and gio's above zero since it is the divisor. 300 ms against
        // 200 ms adds 1.5.
        if (service.trashMs >= 0 && gio > 0)
            ratios.append(service.trashMs / gio);
        out() << "  trash: Folby " << fmtMs(service.trashMs) << ", gio " << fmtMs(gio) << ", ratio "
              << ratio(service.trashMs, gio) << "; undo " << fmtMs(service.undoMs) << ", recovery "
              << fmtMs(service.recoveryMs) << "; load " << loadAverage() << "\n";
        // Frees the run's files before the next one starts, so the disk does not fill up with
        // every round.
        QDir(folder).removeRecursively();
    }

    Table table;
    const QString what = QStringLiteral("trash %1 files, file-action service, min / median of %2")
                             .arg(count)
                             .arg(runs);
    QString ratioText = QStringLiteral("n/a");
    // This is the median of the per-run ratios, not the ratio of the two medians, since each pair
    // ran under similar load. Ratios of 0.8, 1.1 and 1.5 read "1.10× (0.80–1.50×)".
    if (!ratios.isEmpty()) {
        ratioText = QString::number(median(ratios), 'f', 2) + QStringLiteral("× (")
            + QString::number(*std::min_element(ratios.begin(), ratios.end()), 'f', 2)
            + QStringLiteral("–")
            + QString::number(*std::max_element(ratios.begin(), ratios.end()), 'f', 2)
            + QStringLiteral("×)");
    }
    table.add(what, minMedian(folbyMs), minMedian(gioMs), QStringLiteral("gio trash"), ratioText);
    // The goal is a fixed 5000 ms and does not scale with `--files`; the recovery row below does
    // the same with 2000 ms.
    table.add(QStringLiteral("undo of that trash, %1 files").arg(count), minMedian(undoMs),
        fmtMs(5000), QStringLiteral("goal"), ratio(validMedian(undoMs), 5000));
    table.add(QStringLiteral("recovery of %1 reserved, unmoved trash items").arg(count),
        minMedian(recoveryMs), fmtMs(2000), QStringLiteral("goal"),
        ratio(validMedian(recoveryMs), 2000));

    if (extras) {
        // The trash back-end alone, one synced record per file, and trash-put.
        const QString dataHome = work.path() + QStringLiteral("/backend-data");
        // The variable still names the last run's folder, which has been removed, so it is set
        // anew before SystemTrash is constructed.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const QStringList paths = layOut(work.path() + QStringLiteral("/backend"), count);
        SystemTrash trash;
        int failed = 0;
        const double backendMs = timeMs([&] {
            for (const QString &path : paths) {
                try {
                    trash.trash(path);
                } catch (...) {
                    // A throw counts as one failure and the loop goes on, so the time includes the
                    // failed attempts too.
                    ++failed;
                }
            }
        });
        out() << "back-end: " << failed << " failed, " << trashedCount(dataHome) << " records\n";
        double trashPutMs = -1;
        if (haveCommand(QStringLiteral("trash-put"))) {
            const QString putHome = work.path() + QStringLiteral("/trash-put-data");
            QDir().mkpath(putHome);
            // Arguments are evaluated before the call, so laying out these files is finished when
            // toolMs starts its clock.
            trashPutMs = toolMs(QStringList { QStringLiteral("trash-put") }
                    + layOut(work.path() + QStringLiteral("/trash-put"), count),
                putHome);
        }
        // The gio figure is reused from the runs above and not measured again here.
        table.add(QStringLiteral("trash %1 files, trash back-end alone").arg(count),
            fmtMs(backendMs), fmtMs(validMedian(gioMs)), QStringLiteral("gio trash (median)"),
            ratio(backendMs, validMedian(gioMs)));
        table.add(QStringLiteral("trash %1 files, file-action service (median)").arg(count),
            fmtMs(validMedian(folbyMs)), fmtMs(trashPutMs), QStringLiteral("trash-put"),
            ratio(validMedian(folbyMs), trashPutMs));
    }
    out() << "\n" << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
