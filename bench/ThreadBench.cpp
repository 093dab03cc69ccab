/*
 * Counts the process's threads by name at four moments: before an engine exists, right after it
 * has started, after an idle wait, and once it is destroyed. It first builds small folders in a
 * temporary directory and hands them to the engine as roots. Each census becomes one row of a
 * table that is printed at the end.
 */
#include "ThreadBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/ProcFs.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

namespace folby::bench {

namespace {

// Adds up the counts and lists the names in map order, so a census of a: 1 and b: 3 reads "4 (a, b
// ×3)".
QString describe(const QMap<QString, int> &census)
{
    int total = 0;
    QStringList parts;
    for (auto it = census.cbegin(); it != census.cend(); ++it) {
        total += it.value();
        parts << (it.value() > 1 ? QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value())
                                 : it.key());
    }
    return QStringLiteral("%1 (%2)").arg(total).arg(parts.join(QStringLiteral(", ")));
}

} // namespace

int runThreadBench(const QStringList &args)
{
    const int roots = option(args, QStringLiteral("--roots"), QStringLiteral("20")).toInt();
    const int idle = option(args, QStringLiteral("--idle"), QStringLiteral("35")).toInt();
    QTemporaryDir scratch;
    // Set before DataDirectory and the engine are first used, so code that reads the variable
    // there finds the scratch folder.
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(scratch.path() + QStringLiteral("/data")));
    QStringList folders;
    for (int i = 0; i < roots; ++i) {
        const QString folder = scratch.path() + QStringLiteral("/root%1").arg(i);
        QDir().mkpath(folder + QStringLiteral("/sub"));
        QFile file(folder + QStringLiteral("/sub/note.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        folders << folder;
    }
    const QMap<QString, int> before = ProcFs::threadNames();
    Table table;
    {
        // The braces bound the engine's life: its destructor has run before the last census below.
        Engine engine(DataDirectory::database(),
            std::make_shared<FolderTrash>(scratch.path() + QStringLiteral("/trash")));
        // Both futures are waited for, so the roots are added before the start and the start is
        // over before threads are counted.
        engine.addRoots(folders, QStringLiteral("folder")).waitForFinished();
        engine.start().waitForFinished();
        const int watched = int(engine.indexer().watchedRoots().size());
        table.add(
            QStringLiteral("threads before the engine"), describe(before), QString(), QString());
        table.add(QStringLiteral("threads right after start, %1 roots watched").arg(watched),
            describe(ProcFs::threadNames()), QString(), QString());
        QThread::sleep(idle); // a benchmark, not a test: let idle pool threads expire
        table.add(
            QStringLiteral("threads after %1 s idle, %2 roots watched").arg(idle).arg(watched),
            describe(ProcFs::threadNames()), QString(), QString());
    }
    table.add(QStringLiteral("threads after the engine is gone"), describe(ProcFs::threadNames()),
        QString(), QString());
    out() << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
