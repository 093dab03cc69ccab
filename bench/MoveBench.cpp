/*
 * Times moving many files into one folder, once with all names equal and once with all names
 * different, for each count in --files. Each run builds its own files, index and trash in a
 * subfolder of one temporary folder, reads the indexed rows back and hands them to FileActions.
 * Only the move itself is timed. The table sets the two runs side by side, so the ratio shows what
 * the name clashes cost.
 */
#include "MoveBench.h"

#include "Measure.h"

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace folby::bench {

namespace {

// Moves `count` files, each in a folder of its own, into one folder; all named alike
// when `sameName`. Milliseconds of the move, negative when not every file moved.
double moveRun(const QString &folder, int count, bool sameName)
{
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(folder + QStringLiteral("/folby")));
    const QString root = folder + QStringLiteral("/files");
    QDir().mkpath(root);
    FolbyDatabase db(folder + QStringLiteral("/index.sqlite"));
    const qint64 rootID
        = db.addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
    QList<FileItem> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A folder per file lets files of the same name exist side by side before the move.
        const QString sub = root + QStringLiteral("/d%1").arg(i);
        QDir().mkpath(sub);
        const QString path = sub
            + (sameName ? QStringLiteral("/photo.jpg") : QStringLiteral("/photo %1.jpg").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("photo\n");
        file.close();
        // The row carries the real inode and size of the file just written, or zero for both when
        // stat fails.
        const auto st = FileFacts::stat(path);
        files.append(FileItem(std::nullopt, rootID, QStringLiteral("local"), path,
            st ? st->inode : 0, st ? st->size : 0, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, false, false, 1));
    }
    db.upsert(files);
    // The items built above have no id. Reading them back yields the rows as the index holds them;
    // the condition "1" matches every row.
    files = db.files(QStringLiteral("1"), {}, QStringLiteral("id"));
    EventHub events;
    FileActions actions(db, events,
        std::make_shared<FolderTrash>(folder + QStringLiteral("/trash")),
        [root] { return QStringList { root }; });
    ActionOutcome outcome;
    // Waiting for the result belongs inside the timing, because move() returns a future and the
    // call alone would not cover the work.
    const double ms = timeMs([&] {
        outcome = actions
                      .move(files, root + QStringLiteral("/Together"), QStringLiteral("bench"),
                          QStringLiteral("you"))
                      .result();
    });
    out() << "  " << count << (sameName ? " of one name: " : " of distinct names: ") << outcome.done
          << " moved, " << outcome.failed.size() << " failed, " << fmtMs(ms) << "\n";
    out().flush();
    // One file left behind makes the whole run negative, and both its time and the ratio then show
    // as "n/a".
    return outcome.done == count ? ms : -1;
}

} // namespace

int runMoveBench(const QStringList &args)
{
    const QStringList counts
        = option(args, QStringLiteral("--files"), QStringLiteral("250,500,1000,2000"))
              .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/folby-move-bench-XXXXXX"));
    if (!work.isValid())
        return 1;
    Table table;
    for (const QString &text : counts) {
        // Text that is not a number converts to 0 and is skipped like a zero or negative count.
        const int count = text.toInt();
        if (count <= 0)
            continue;
        const double same
            = moveRun(work.path() + QStringLiteral("/same%1").arg(count), count, true);
        const double distinct
            = moveRun(work.path() + QStringLiteral("/distinct%1").arg(count), count, false);
        // The tool column holds the run with distinct names, not another program: 300 ms against
        // 200 ms gives "1.50×".
        table.add(QStringLiteral("move %1 files of one name into one folder").arg(count),
            fmtMs(same), fmtMs(distinct), QStringLiteral("%1 distinct names").arg(count),
            ratio(same, distinct));
        // Clearing both folders keeps only one count's files on disk at a time, and a count listed
        // twice starts from an empty folder again.
        QDir(work.path() + QStringLiteral("/same%1").arg(count)).removeRecursively();
        QDir(work.path() + QStringLiteral("/distinct%1").arg(count)).removeRecursively();
    }
    out() << "\n" << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
