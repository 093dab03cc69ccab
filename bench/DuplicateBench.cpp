/*
 * Times Folby's duplicate finder against jdupes and rdfind on one folder and checks that it finds
 * the same groups as jdupes. Each run crawls the folder into a fresh database, then times a first
 * scan, a second scan over the same database, and the two outside tools. Only the groups of run 0
 * are kept for the comparison, later runs add timings alone. Both sides become sets of (device,
 * inode) keys, so the order of paths and the number of hard links cannot make equal groups look
 * different.
 */
#include "DuplicateBench.h"

#include "Measure.h"

#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyPlatform/Fs.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/stat.h>

#include <set>

namespace folby::bench {

namespace {

// A group as the set of distinct files (device, inode) it holds: hard links are one file.
using FileKey = std::pair<quint64, quint64>;
using GroupKey = std::set<FileKey>;

// Uses lstat, so a symbolic link is judged by itself and not by its target. The result is empty
// when the file cannot be read or is smaller than minSize; a file of exactly minSize counts.
std::optional<FileKey> keyOf(const QString &path, qint64 minSize)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_size < minSize)
        return std::nullopt;
    return FileKey { quint64(st.st_dev), quint64(st.st_ino) };
}

// jdupes prints groups of paths separated by blank lines. Only files the index holds
// (and of the finder's minimum size) are compared.
std::set<GroupKey> jdupesGroups(const QString &dir, const QSet<QString> &indexed,
    QMap<GroupKey, QStringList> *pathsOf = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("jdupes"), { QStringLiteral("-r"), QStringLiteral("-q"), dir });
    // Waits without a time limit, since a large tree can take long; the output is read only after
    // the process ended.
    process.waitForFinished(-1);
    std::set<GroupKey> groups;
    GroupKey current;
    QStringList currentPaths;
    auto flush = [&] {
        // Counts distinct files, not paths. Two hard links of one file give one key, so such a
        // group is dropped, as is one left with a single indexed file.
        if (current.size() > 1) {
            groups.insert(current);
            if (pathsOf)
                pathsOf->insert(current, currentPaths);
        }
        current.clear();
        currentPaths.clear();
    };
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) {
            flush();
            continue;
        }
        const QString path = QString::fromUtf8(line);
        // Folby leaves applications out of duplicate groups.
        const QString ext = QFileInfo(path).suffix().toLower();
        if (!indexed.contains(path) || ext == QLatin1String("app")
            || ext == QLatin1String("appimage"))
            continue;
        if (const auto key = keyOf(path, 1024)) {
            current.insert(*key);
            currentPaths << path;
        }
    }
    // The last group may end without a blank line after it. Flushing an already empty group does
    // nothing.
    flush();
    return groups;
}

} // namespace

int runDuplicateBench(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    // The crawler and jdupes get the same spelling of the folder, so that the paths jdupes prints
    // can be looked up among the indexed ones.
    const QString dir = QFileInfo(args[2]).canonicalFilePath();
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const bool cold = args.contains(QStringLiteral("--cold"));
    if (cold && !dropCaches()) {
        out() << "--cold needs root (to drop the page cache)\n";
        return 2;
    }
    QTemporaryDir scratch;
    QList<double> first, second, jdupes, rdfind;
    std::set<GroupKey> ours;
    qint64 groupCount = 0;
    for (int run = 0; run < runs; ++run) {
        // A new database per run means no hashes are stored yet, which is what makes the next
        // timing a first scan.
        FolbyDatabase db(scratch.path() + QStringLiteral("/run%1.sqlite").arg(run));
        const IndexRoot root
            = db.addRoot(dir, Fs::system().volumeID(dir), QStringLiteral("folder"));
        Crawler(db, root, QDir::homePath()).run();
        const DuplicateFinder finder(db);
        // Every timed scan reads the same files, so in cold mode the page cache is dropped before
        // each one; otherwise the later scans would profit from the earlier.
        if (cold)
            dropCaches();
        QList<DuplicateGroup> groups;
        first << timeMs([&] { groups = finder.exactGroups(); });
        if (cold)
            dropCaches();
        second << timeMs([&] { finder.exactGroups(); });
        if (run == 0) {
            groupCount = groups.size();
            for (const DuplicateGroup &group : groups) {
                GroupKey key;
                // No size limit here: the finder has already chosen these files.
                for (const FileItem &file : group.files)
                    if (const auto k = keyOf(file.path, 0))
                        key.insert(*k);
                ours.insert(key);
            }
        }
        if (cold)
            dropCaches();
        jdupes << commandMs(
            { QStringLiteral("jdupes"), QStringLiteral("-r"), QStringLiteral("-q"), dir });
        if (cold)
            dropCaches();
        // The dry run leaves the tree as it is, and the results file goes to the scratch folder.
        rdfind << commandMs({ QStringLiteral("rdfind"), QStringLiteral("-dryrun"),
                                QStringLiteral("true"), QStringLiteral("-outputname"),
                                scratch.path() + QStringLiteral("/rdfind.txt"), dir },
            scratch.path());
    }
    // Agreement with jdupes over the indexed files.
    QSet<QString> indexed;
    {
        // Run 0 again, because `ours` was filled from that run.
        FolbyDatabase db(scratch.path() + QStringLiteral("/run0.sqlite"));
        for (const FileItem &file :
            db.files(QStringLiteral("1"), {}, QStringLiteral("path"), std::nullopt, 0))
            indexed.insert(file.path);
    }
    QMap<GroupKey, QStringList> theirPaths;
    const std::set<GroupKey> theirs = jdupesGroups(dir, indexed, &theirPaths);
    qint64 both = 0;
    // Whole groups must match. If Folby has {A, B, C} and jdupes {A, B}, nothing is added to
    // `both`, and the jdupes group is printed below.
    for (const GroupKey &g : ours)
        both += theirs.count(g);
    for (const GroupKey &g : theirs)
        if (!ours.count(g))
            out() << "only jdupes: " << theirPaths.value(g).join(QStringLiteral(" | ")) << "\n";

    const QString mode = cold ? QStringLiteral("cold") : QStringLiteral("warm");
    Table table;
    table.add(
        QStringLiteral("exact duplicates, first scan, %1 (%2 groups)").arg(mode).arg(groupCount),
        fmtMs(median(first)), fmtMs(median(jdupes)), QStringLiteral("jdupes -r"),
        ratio(median(first), median(jdupes)));
    table.add(QStringLiteral("exact duplicates, first scan, %1").arg(mode), fmtMs(median(first)),
        fmtMs(median(rdfind)), QStringLiteral("rdfind -dryrun true"),
        ratio(median(first), median(rdfind)));
    // This row sets Folby against itself, to show what the stored hashes save.
    table.add(QStringLiteral("second scan with stored hashes, %1").arg(mode), fmtMs(median(second)),
        fmtMs(median(first)), QStringLiteral("(Folby's first scan)"),
        ratio(median(second), median(first)));
    table.add(QStringLiteral("groups: Folby / jdupes / in both"),
        QStringLiteral("%1 / %2 / %3").arg(ours.size()).arg(theirs.size()).arg(both), QString(),
        QString(), ours == theirs ? QStringLiteral("identical") : QStringLiteral("DIFFERENT"));
    out() << table.markdown();
    out().flush();
    // 0 means identical groups, 1 a difference in either direction, and 2 above that the bench did
    // not run.
    return ours == theirs ? 0 : 1;
}

} // namespace folby::bench
