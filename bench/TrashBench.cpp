#include "TrashBench.h"

#include "Measure.h"

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace folby::bench {

namespace {

// Lays out `count` files of a few bytes in `folder` (100 per subfolder).
QStringList layOut(const QString &folder, int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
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
    double ms = -1;
    const double elapsed = timeMs([&] {
        process.start(argv.first(), argv.mid(1));
        if (process.waitForStarted() && process.waitForFinished(-1) && process.exitCode() == 0)
            ms = 0;
    });
    return ms < 0 ? -1 : elapsed;
}

int trashedCount(const QString &dataHome)
{
    return QDir(dataHome + QStringLiteral("/Trash/info")).entryList({QStringLiteral("*.trashinfo")}, QDir::Files).size();
}

} // namespace

int runTrashBench(const QStringList &args)
{
    const int count = option(args, QStringLiteral("--files"), QStringLiteral("10000")).toInt();
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/folby-trash-bench-XXXXXX"));
    if (!work.isValid())
        return 1;
    Table table;

    // Through the file-action service: checks, journal, records, moves, index; then
    // the undo of that batch; then recovery of a batch stopped right after its places
    // were recorded.
    double serviceMs = 0;
    double undoMs = 0;
    double recoveryMs = 0;
    {
        const QString dataHome = work.path() + QStringLiteral("/service-data");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(work.path() + QStringLiteral("/folby")));
        const QString root = work.path() + QStringLiteral("/service");
        const QStringList paths = layOut(root, count);
        FolbyDatabase db(work.path() + QStringLiteral("/index.sqlite"));
        const qint64 rootID = db.addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        QList<FileItem> files;
        files.reserve(count);
        for (const QString &path : paths) {
            const auto st = FileFacts::stat(path);
            files.append(FileItem(std::nullopt, rootID, QStringLiteral("local"), path, st ? st->inode : 0,
                                  st ? st->size : 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                  false, false, 1));
        }
        db.upsert(files);
        EventHub events;
        FileActions actions(db, events, std::make_shared<SystemTrash>(), [root] { return QStringList{root}; });
        ActionOutcome outcome;
        serviceMs = timeMs([&] { outcome = actions.trash(files, QStringLiteral("bench"), QStringLiteral("you")).result(); });
        out() << "service: " << outcome.done << " trashed, " << outcome.failed.size() << " failed, "
              << trashedCount(dataHome) << " records\n";
        if (outcome.batchID) {
            FileActions::RestoreOutcome back;
            undoMs = timeMs([&] { back = actions.restore(*outcome.batchID).result(); });
            out() << "undo: " << back.restored << " put back, " << back.failed.size() << " failed, "
                  << trashedCount(dataHome) << " records left\n";
        }

        // The state a crash leaves once every place is reserved and recorded, no file moved.
        SystemTrash reserving;
        QList<PlannedActionItem> planned;
        for (const QString &path : paths)
            planned.append({QStringLiteral("trash"), path, 9});
        const BegunBatch begun = db.beginBatch(QStringLiteral("trash"), QStringLiteral("bench"), QStringLiteral("you"), planned);
        QList<QPair<qint64, QString>> intents;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            try {
                const FileMover::Folder folder = FileMover::Folder::open(QFileInfo(paths[i]).path());
                intents.append({begun.items.value(i), reserving.reserve(folder, QFileInfo(paths[i]).fileName())});
            } catch (...) {
            }
        }
        reserving.syncReservations();
        db.intendItems(intents);
        recoveryMs = timeMs([&] { actions.recoverPending().waitForFinished(); });
        out() << "recovery: " << intents.size() << " reserved, " << db.pendingItems().size() << " still pending, "
              << trashedCount(dataHome) << " records left\n";
    }

    // The trash back-end alone.
    double backendMs = 0;
    {
        const QString dataHome = work.path() + QStringLiteral("/backend-data");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const QStringList paths = layOut(work.path() + QStringLiteral("/backend"), count);
        SystemTrash trash;
        int failed = 0;
        backendMs = timeMs([&] {
            for (const QString &path : paths) {
                try {
                    trash.trash(path);
                } catch (...) {
                    ++failed;
                }
            }
        });
        out() << "back-end: " << failed << " failed, " << trashedCount(dataHome) << " records\n";
    }

    auto tool = [&](const QString &name, const QStringList &command) {
        if (!haveCommand(command.first())) {
            out() << name << " is not installed\n";
            return -1.0;
        }
        const QString dataHome = work.path() + QStringLiteral("/%1-data").arg(name);
        QDir().mkpath(dataHome);
        const QStringList paths = layOut(work.path() + QLatin1Char('/') + name, count);
        const double ms = toolMs(command + paths, dataHome);
        out() << name << ": " << trashedCount(dataHome) << " records\n";
        return ms;
    };
    const double trashPutMs = tool(QStringLiteral("trash-put"), {QStringLiteral("trash-put")});
    const double gioMs = tool(QStringLiteral("gio"), {QStringLiteral("gio"), QStringLiteral("trash")});

    const QString what = QStringLiteral("trash %1 files").arg(count);
    table.add(what + QStringLiteral(", file-action service"), fmtMs(serviceMs), fmtMs(gioMs), QStringLiteral("gio trash"),
              ratio(serviceMs, gioMs));
    table.add(what + QStringLiteral(", file-action service"), fmtMs(serviceMs), fmtMs(trashPutMs),
              QStringLiteral("trash-put"), ratio(serviceMs, trashPutMs));
    table.add(what + QStringLiteral(", trash back-end alone"), fmtMs(backendMs), fmtMs(gioMs), QStringLiteral("gio trash"),
              ratio(backendMs, gioMs));
    table.add(QStringLiteral("undo of that trash, %1 files").arg(count), fmtMs(undoMs), fmtMs(5000),
              QStringLiteral("goal"), ratio(undoMs, 5000));
    table.add(QStringLiteral("recovery of %1 reserved, unmoved trash items").arg(count), fmtMs(recoveryMs),
              fmtMs(2000), QStringLiteral("goal"), ratio(recoveryMs, 2000));
    out() << "\n" << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
