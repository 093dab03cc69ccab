/*
 * Runs chains of moves, renames, trashing and zips over real files on several file systems, undoes
 * every batch and checks that the places look as they did at the start. Volumes sets up the
 * places, the index and the service for one data row; a test must look at its skipReason before
 * using anything else in it. Chain tests take a snapshot, collect the batch ID of each step, hand
 * the list to undoAll and compare a second snapshot. The inode tests instead ask the index about a
 * moved file and then act on what it answers.
 */
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/FileFixture.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Files that Folby moves across file systems and puts back stay the same items: every
// later put-back finds them, and the index knows them by their new inodes. Three file
// systems take part: the temporary folder's, a tmpfs and a small ext4 whose inodes
// have no room for birth times and keep whole seconds.

using namespace folby;
using namespace Qt::StringLiterals;
using folby::test::LoopVolume;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

// Three places on three file systems, each in the library's scope, an index, a trash
// folder (on the first one, so trashing from the other two copies) and the service.
struct Volumes
{
    // The order of these members matters. The trash takes its path from the tree, and the service,
    // declared after the database and the event hub it is given by reference, is destroyed before
    // them.
    TempTree tree;
    QTemporaryDir shm { QStringLiteral("/dev/shm/folby-chain-XXXXXX") };
    LoopVolume coarse { LoopVolume::Kind::Ext4WholeSeconds };
    test::TempDatabase db = test::temporaryDatabase();
    EventHub events;
    std::shared_ptr<TrashBackend> trash
        = std::make_shared<FolderTrash>(tree.path(QStringLiteral(".trash")));
    std::unique_ptr<FileActions> actions;
    qint64 rootID = 0;
    // Empty when everything is ready. Otherwise the constructor stopped early, the service is null
    // and no root was added.
    QString skipReason;

    Volumes()
    {
        if (!shm.isValid())
            skipReason = QStringLiteral("no tmpfs at /dev/shm");
        else if (!coarse.isMounted())
            skipReason = coarse.skipReason();
        if (!skipReason.isEmpty())
            return;
        tree.mkdir(QStringLiteral("home"));
        // Only "home" is added as a root. Files on the other two places are indexed under the same
        // root ID, see item().
        rootID = db->addRoot(top(QStringLiteral("home")), QStringLiteral("local"),
                       QStringLiteral("folder"))
                     .id.value_or(0);
        // The list is copied into the callback, which therefore doesn't depend on this object's
        // address.
        const QStringList roots = tops();
        actions = std::make_unique<FileActions>(*db, events, trash, [roots] { return roots; });
    }

    // The top folder of a place: "home", "shm" or "coarse".
    QString top(const QString &place) const
    {
        if (place == QLatin1String("shm"))
            return shm.path();
        if (place == QLatin1String("coarse"))
            return coarse.root();
        // Any other name falls through to "home" as well, so a misspelt place in a data row ends
        // up there without an error.
        return tree.path(QStringLiteral("home"));
    }
    QStringList tops() const
    {
        return { top(QStringLiteral("home")), top(QStringLiteral("shm")),
            top(QStringLiteral("coarse")) };
    }
    // "coarse/Stick/a.txt" → the path on the coarse volume.
    QString path(const QString &placed) const
    {
        // The slash stays with the second part: "shm/Trip" splits at 3 into the top of "shm" plus
        // "/Trip". A bare "coarse" has no slash and gives the top folder itself.
        const qsizetype slash = placed.indexOf(QLatin1Char('/'));
        return slash < 0 ? top(placed) : top(placed.left(slash)) + placed.mid(slash);
    }

    // Creates the folders above the file and returns its full path, or an empty string when
    // opening or writing fails, which callers check for.
    QString write(const QString &placed, const QByteArray &content)
    {
        const QString full = path(placed);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return full;
    }

    // The file as the index knows it, indexed now when it isn't yet (as the watcher
    // would after a trashed file came back).
    FileItem item(const QString &full)
    {
        // A known row is returned as it is, without a fresh look at the disk. That is what lets
        // the tests notice an index that fell behind a move.
        if (const auto known = db->file(full))
            return *known;
        return test::indexFile(*db, rootID, full);
    }
};

// What lies in the three places: every entry by its path, files with their content
// and modification time in whole seconds (what every one of the three keeps).
QStringList snapshot(const Volumes &v)
{
    QStringList lines;
    for (const QString &place :
        { QStringLiteral("home"), QStringLiteral("shm"), QStringLiteral("coarse") }) {
        const QString top = v.top(place);
        // Hidden entries are included, so a leftover temporary file shows up. The trash is in
        // ".trash" next to "home", not inside it, so trashed files don't appear here.
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString full = it.next();
            // Names start with the place and not with the real mount path, as in "shm/Trip/a.txt".
            const QString name = place + QLatin1Char('/') + QDir(top).relativeFilePath(full);
            struct stat st;
            // lstat doesn't follow links, so only true regular files are read. Everything else is
            // listed by name with a trailing slash, which makes an empty folder left behind count
            // as a difference.
            if (::lstat(QFile::encodeName(full).constData(), &st) == 0 && S_ISREG(st.st_mode))
                lines.append(name + QStringLiteral(" = ")
                    + QString::fromLatin1(readAll(full).toHex()) + QLatin1Char(' ')
                    + QString::number(st.st_mtim.tv_sec));
            else
                lines.append(name + QLatin1Char('/'));
        }
    }
    // The iterator promises no order, and two snapshots are compared line by line.
    lines.sort();
    return lines;
}

// Puts back every batch, newest first; each must come back whole. Empty when all
// did, else what went wrong.
QString undoAll(Volumes &v, const QList<qint64> &batches)
{
    // Newest first, because an older batch recorded paths that later ones may have moved or
    // renamed; they are valid again only once the later ones are undone.
    for (auto it = batches.crbegin(); it != batches.crend(); ++it) {
        const QList<ActionItem> items = v.db->items(*it);
        // Only items that were really carried out can come back; skipped or failed ones in the
        // batch are not expected.
        const auto done = std::count_if(items.begin(), items.end(),
            [](const ActionItem &item) { return item.status == ActionItem::Status::done; });
        const FileActions::RestoreOutcome back = v.actions->restore(*it).result();
        if (!back.failed.isEmpty())
            return QStringLiteral("undo of batch %1: %2 failed: %3")
                .arg(*it)
                .arg(back.failed.first().name, back.failed.first().reason);
        // Without an outright failure a restore can still fall short: an item not found any more,
        // fewer items back than were done, or an item given another name because its own was
        // taken.
        if (back.gone != 0 || back.restored != done || !back.renamed.isEmpty()) {
            // With the variable set, dumps every item from batch 1 up to the one that went wrong,
            // so the paths can be followed through the chain.
            if (qEnvironmentVariableIsSet("FOLBY_CHAIN_DEBUG")) {
                for (qint64 b = 1; b <= *it; ++b)
                    for (const ActionItem &item : v.db->items(b))
                        qWarning().noquote()
                            << b << item.action << ActionItem::rawValue(item.status)
                            << item.originalPath << "->" << item.resultPath.value_or(QString())
                            << "|" << item.stamp.value_or(QString());
            }
            return QStringLiteral("undo of batch %1: %2 of %3 restored, %4 gone, renamed %5")
                .arg(*it)
                .arg(back.restored)
                .arg(done)
                .arg(back.gone)
                .arg(back.renamed.join(u','));
        }
    }
    return {};
}

} // namespace

class TestUndoChain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_env;

private slots:
    // Runs before all tests, so the service works in a scratch environment that lasts as long as
    // the test object.
    void initTestCase() { QVERIFY(test::useScratchEnvironment(m_env)); }

    // One file through a chain of actions, then every batch undone, newest first: the
    // file ends where it began, under its own name, and no undo finds it gone.
    void chainEndsWhereItBegan_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("steps");
        // Steps are separated by "|". In each, the first word is the verb and everything after the
        // first space its argument, so "move shm/Trip" moves the file into the folder Trip on the
        // tmpfs.
        QTest::newRow("rename, then move to another file system")
            << "home/Photos/IMG_1.jpg"
            << QStringLiteral("rename Beach.jpg|move shm/Trip").split(u'|');
        QTest::newRow("move, rename, move across")
            << "home/Inbox/a.txt"
            << QStringLiteral("move home/Docs|rename b.txt|move coarse/Stick").split(u'|');
        QTest::newRow("from the coarse volume out and back by moves")
            << "coarse/Stick/c.txt"
            << QStringLiteral("move home/Docs|rename d.txt|move shm/X|move coarse/Back")
                   .split(u'|');
        QTest::newRow("across twice in a row")
            << "home/Inbox/e.txt"
            << QStringLiteral("rename f.txt|move shm/One|move coarse/Two|rename g.txt").split(u'|');
        // The trash is on the temporary folder's file system and this file on the tmpfs, so
        // trashing has to copy and the undo has to copy back.
        QTest::newRow("rename, then trash by copy")
            << "shm/Stash/h.txt" << QStringLiteral("rename i.txt|trash").split(u'|');
        QTest::newRow("a folder across and back")
            << "coarse/Album"
            << QStringLiteral("rename Holiday|move home/Pictures|move coarse/Old|rename Trip")
                   .split(u'|');
    }
    void chainEndsWhereItBegan()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, steps);
        Volumes v;
        if (!v.skipReason.isEmpty())
            QSKIP(qPrintable(v.skipReason));
        const QString original = v.path(start);
        // A start ending in "Album" stands for a folder and is given two files; any other start is
        // a single file. A new row with a folder must keep to that name.
        if (start.endsWith(QLatin1String("Album"))) {
            v.write(start + QStringLiteral("/one.jpg"), "one");
            v.write(start + QStringLiteral("/two.jpg"), "two");
        } else {
            QVERIFY(!v.write(start, "precious " + start.toUtf8()).isEmpty());
        }
        const QStringList before = snapshot(v);

        QString current = original;
        QList<qint64> batches;
        for (const QString &step : std::as_const(steps)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString argument = step.section(QLatin1Char(' '), 1);
            // Looked up anew for each step by the path the last one left, since name, path and
            // inode may all have changed.
            const FileItem file = v.item(current);
            ActionOutcome outcome;
            if (verb == QLatin1String("rename")) {
                const Result<FileActions::Renamed> renamed
                    = v.actions->rename(file, argument, QStringLiteral("you")).result();
                QVERIFY2(renamed.isOk(), qPrintable(step + QStringLiteral(": ") + renamed.error()));
                // A rename returns its own result type with the batch and the new path, so it
                // skips the common handling of ActionOutcome below.
                batches.append(renamed.value().batchID);
                current = renamed.value().path;
                continue;
            }
            if (verb == QLatin1String("move"))
                outcome = v.actions
                              ->move({ file }, v.path(argument), QStringLiteral("m"),
                                  QStringLiteral("you"))
                              .result();
            else
                outcome = v.actions->trash({ file }, QStringLiteral("t"), QStringLiteral("you"))
                              .result();
            // The reason may be in either list; value(0) gives an empty entry if both are empty,
            // so building the message can't fail.
            if (outcome.done != 1)
                QFAIL(qPrintable(step + QStringLiteral(": ")
                    + (outcome.failed + outcome.skipped).value(0).reason));
            batches.append(*outcome.batchID);
            // The batch holds just this one item, and its result path is where the next step finds
            // the file.
            current = *v.db->items(*outcome.batchID).first().resultPath;
        }
        const QString undone = undoAll(v, batches);
        QVERIFY2(undone.isEmpty(), qPrintable(undone));
        QCOMPARE(snapshot(v), before);
    }

    // Several items through actions that move and rename the folders holding them, on
    // one file system and across: every batch undone, newest first, puts the tree back
    // as it was. Steps: "rename ITEM NAME", "move ITEM FOLDER".
    void foldersCarryTheirItems_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("steps");
        // The undo goes F back from coarse, then x.txt out of F, then b.txt back to a.txt. The
        // first two batches recorded paths in home/F, so they depend on F being back in place.
        QTest::newRow("items of a folder moved to another disk")
            << QStringList { u"home/F/a.txt"_s, u"home/x.txt"_s }
            << QStringList { u"rename home/F/a.txt b.txt"_s, u"move home/x.txt home/F"_s,
                   u"move home/F coarse"_s };
        // The folder shm/Photos/2023 is created by the first step and renamed by the second.
        // Undoing the last step must put a.txt into Trip before Trip becomes 2023 again.
        QTest::newRow("a file out of a renamed folder and back")
            << QStringList { u"home/a.txt"_s }
            << QStringList { u"move home/a.txt shm/Photos/2023"_s, u"rename shm/Photos/2023 Trip"_s,
                   u"move shm/Photos/Trip/a.txt home"_s };
        // The folder H loses c.txt between two moves of its own, so its undo must bring back what
        // it held at each moment and not all it held at first.
        QTest::newRow("a folder across, renamed, and its file out")
            << QStringList { u"home/G/deep/c.txt"_s, u"home/G/d.txt"_s }
            << QStringList { u"move home/G shm"_s, u"rename shm/G H"_s,
                   u"move shm/H/deep/c.txt coarse/Out"_s, u"move shm/H coarse"_s,
                   u"rename coarse/H/d.txt e.txt"_s };
    }
    void foldersCarryTheirItems()
    {
        QFETCH(QStringList, start);
        QFETCH(QStringList, steps);
        Volumes v;
        if (!v.skipReason.isEmpty())
            QSKIP(qPrintable(v.skipReason));
        for (const QString &placed : std::as_const(start))
            QVERIFY(!v.write(placed, placed.toUtf8()).isEmpty());
        // Every item as the index knows it, folders included.
        for (const QString &placed : std::as_const(start)) {
            // Walks up from the file to the place's top, which is left out: for home/G/deep/c.txt
            // it indexes c.txt, deep and G. Actions on a folder then have rows for what lies
            // inside it.
            QString path = v.path(placed);
            while (path != v.top(placed.section(u'/', 0, 0))) {
                v.item(path);
                path = QFileInfo(path).path();
            }
        }
        const QStringList before = snapshot(v);
        QList<qint64> batches;
        for (const QString &step : std::as_const(steps)) {
            // Split at every space, so paths and names in these rows can't contain one, unlike in
            // the chain test above.
            const QStringList words = step.split(u' ');
            // The path in a step is the one valid at that moment, with all earlier steps already
            // applied.
            const FileItem file = v.item(v.path(words[1]));
            if (words[0] == QLatin1String("rename")) {
                const auto renamed = v.actions->rename(file, words[2], u"you"_s).result();
                QVERIFY2(renamed.isOk(), qPrintable(step + u": "_s + renamed.error()));
                batches.append(renamed.value().batchID);
                continue;
            }
            const ActionOutcome outcome
                = v.actions->move({ file }, v.path(words[2]), u"m"_s, u"you"_s).result();
            QVERIFY2(outcome.done == 1,
                qPrintable(step + u": "_s + (outcome.failed + outcome.skipped).value(0).reason));
            batches.append(*outcome.batchID);
        }
        const QString undone = undoAll(v, batches);
        QVERIFY2(undone.isEmpty(), qPrintable(undone));
        QCOMPARE(snapshot(v), before);
    }

    // A file put back across file systems is a new inode, which the index takes: the
    // next action on it as the index knows it goes ahead.
    void indexFollowsTheNewInode_data()
    {
        QTest::addColumn<QString>("elsewhere");
        // False stops after the move, true restores it first, so the index is checked after each
        // of the two copies.
        QTest::addColumn<bool>("undo");
        QTest::newRow("moved to tmpfs") << "shm/Inbox" << false;
        QTest::newRow("moved to tmpfs and put back") << "shm/Inbox" << true;
        QTest::newRow("moved to the coarse volume and put back") << "coarse/Inbox" << true;
    }
    void indexFollowsTheNewInode()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, undo);
        Volumes v;
        if (!v.skipReason.isEmpty())
            QSKIP(qPrintable(v.skipReason));
        const QString original = v.write(QStringLiteral("home/Docs/report.txt"), "report");
        const FileItem file = v.item(original);
        // A second name outside the library holds the file's first inode, so the copy
        // put back cannot be given that number again.
        const QString pin = v.tree.path(QStringLiteral("pin"));
        // A hard link works only within one file system; the pin and "home" are both below the
        // tree.
        QVERIFY(::link(QFile::encodeName(original).constData(), QFile::encodeName(pin).constData())
            == 0);
        const ActionOutcome moved
            = v.actions
                  ->move({ file }, v.path(elsewhere), QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        QCOMPARE(moved.done, 1);
        // Asked of the batch and not put together here, because the service decides the final
        // name.
        QString now = *v.db->items(*moved.batchID).first().resultPath;
        if (undo) {
            QCOMPARE(v.actions->restore(*moved.batchID).result().restored, 1);
            now = original;
        }
        const std::optional<FileItem> known = v.db->file(now);
        QVERIFY(known);
        // The row must carry the inode that the file has on disk now, not the one from before the
        // copy.
        QCOMPARE(known->inode, FileFacts::stat(now)->inode);

        const ActionOutcome trashed
            = v.actions->trash({ *known }, QStringLiteral("t"), QStringLiteral("you")).result();
        // An outdated row would show here: an item that no longer matches its file is not acted
        // on, so the lists must be empty and the count 1.
        QCOMPARE(trashed.skipped, QList<ActionOutcome::Entry> {});
        QCOMPARE(trashed.done, 1);
        QVERIFY(!QFile::exists(now));
    }

    // Every file inside a folder moved to another file system, and put back, keeps its
    // row, which knows it by its inode of the moment: the next action on it goes ahead.
    void indexFollowsAFoldersFiles_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("moved to tmpfs") << false;
        QTest::newRow("moved to tmpfs and put back") << true;
    }
    void indexFollowsAFoldersFiles()
    {
        QFETCH(bool, undo);
        Volumes v;
        if (!v.skipReason.isEmpty())
            QSKIP(qPrintable(v.skipReason));
        const QString folder = v.path(QStringLiteral("home/Docs/Album"));
        QStringList inside;
        for (const QString &name : { QStringLiteral("one.jpg"), QStringLiteral("deep/two.txt") })
            inside.append(v.write(QStringLiteral("home/Docs/Album/") + name, name.toUtf8()));
        // Row IDs noted before the move, to tell a row that was updated from one that was deleted
        // and made again.
        QList<qint64> ids;
        for (const QString &path : std::as_const(inside))
            ids.append(*v.item(path).id);
        // Second names outside the library hold the first inodes, so no copy gets one.
        for (qsizetype i = 0; i < inside.size(); ++i)
            QVERIFY(::link(QFile::encodeName(inside[i]).constData(),
                        QFile::encodeName(v.tree.path(QStringLiteral("pin%1").arg(i))).constData())
                == 0);
        // The folder gets a row of its own for the move; its files are not passed to the action
        // and have to be followed through the folder.
        FileItem album = test::indexFile(*v.db, v.rootID, folder);
        const ActionOutcome moved = v.actions
                                        ->move({ album }, v.path(QStringLiteral("shm/Inbox")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        QString now = *v.db->items(*moved.batchID).first().resultPath;
        if (undo) {
            QCOMPARE(v.actions->restore(*moved.batchID).result().restored, 1);
            now = folder;
        }
        for (qsizetype i = 0; i < inside.size(); ++i) {
            // Puts the part below the folder onto its present path: "/deep/two.txt" is appended to
            // the album in shm/Inbox, or to the original folder after an undo.
            const QString path = now + inside[i].mid(folder.size());
            const std::optional<FileItem> known = v.db->file(path);
            QVERIFY2(known, qPrintable(path));
            QCOMPARE(known->id, std::optional<qint64>(ids[i]));
            QCOMPARE(known->inode, FileFacts::stat(path)->inode);
            // Trashed one by one, which leaves the others in place for the next turns of the loop.
            const ActionOutcome trashed
                = v.actions->trash({ *known }, QStringLiteral("t"), QStringLiteral("you")).result();
            QCOMPARE(trashed.skipped, QList<ActionOutcome::Entry> {});
            QCOMPARE(trashed.done, 1);
        }
    }

    // Fifty actions chosen at random (moves within and across the three file systems,
    // into new folders too, of files and of folders with everything inside, renames of
    // one and of several, trash, zip) and then every batch undone: the three places are
    // as they were, for every seed.
    void randomChainEndsWhereItBegan_data()
    {
        QTest::addColumn<quint32>("seed");
        // Each seed is a row of its own, so a failing one can be run alone by its name, "seed 7"
        // for example.
        for (quint32 seed = 1; seed <= 10; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomChainEndsWhereItBegan()
    {
        QFETCH(quint32, seed);
        Volumes v;
        if (!v.skipReason.isEmpty())
            QSKIP(qPrintable(v.skipReason));
        const QStringList places { QStringLiteral("home"), QStringLiteral("shm"),
            QStringLiteral("coarse") };
        for (const QString &place : places) {
            // Each file's content is its own starting path, so two files that changed places show
            // up in the snapshot even if the names are right.
            for (const QString &name : { QStringLiteral("A/one.txt"), QStringLiteral("A/two.jpg"),
                     QStringLiteral("B/three.pdf"), QStringLiteral("B/Album/x.jpg"),
                     QStringLiteral("B/Album/y.jpg") })
                QVERIFY(!v.write(place + QLatin1Char('/') + name,
                              (place + QLatin1Char('/') + name).toUtf8())
                             .isEmpty());
        }
        const QStringList before = snapshot(v);
        // The same seed repeats the same choices only because the folder listings below are sorted
        // by name.
        QRandomGenerator random(seed);

        // The items actions take: what lies in the folders at the top of each place.
        auto folders = [&] {
            QStringList found;
            for (const QString &place : places) {
                for (const QFileInfo &info :
                    QDir(v.top(place))
                        .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                    // ext4 makes this folder at the top of its volume; it is not part of the
                    // library and must not be moved.
                    if (info.fileName() != QLatin1String("lost+found"))
                        found.append(info.filePath());
                }
            }
            return found;
        };
        auto items = [&] {
            QStringList found;
            // Goes one level down only. Deeper files, such as those in B/Album, travel with their
            // folder until an action brings them up.
            for (const QString &folder : folders()) {
                for (const QFileInfo &info :
                    QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
                    found.append(info.filePath());
            }
            return found;
        };
        // Folders at the top of a place are taken too, and moves take them across file
        // systems with everything inside; never into themselves (`into`).
        auto pick = [&](int most, const QString &into = QString()) {
            // May return fewer items than drawn, or none: the list can run out, and an item rules
            // out its relatives.
            QStringList all = items() + folders();
            all.removeIf([&](const QString &path) {
                // For into = "/h/A/New", both "/h/A/New" and "/h/A" are dropped. For a zip, into
                // is the archive's path, so no folder that would hold the archive is packed into
                // it.
                return into == path || into.startsWith(path + QLatin1Char('/'));
            });
            QList<FileItem> chosen;
            // bounded(most) gives 0 to most - 1, so between 1 and most items are drawn.
            const int n = 1 + int(random.bounded(most));
            for (int i = 0; i < n && !all.isEmpty(); ++i) {
                const QString taken = all.takeAt(random.bounded(int(all.size())));
                chosen.append(v.item(taken));
                // A folder and what lies in it are not taken together.
                all.removeIf([&](const QString &path) {
                    // The slash keeps neighbours apart: taking "/h/A" rules out "/h/A/one.txt" but
                    // not "/h/AB". The second test covers the other direction, a file taken first
                    // and then its folder.
                    return path.startsWith(taken + QLatin1Char('/'))
                        || taken.startsWith(path + QLatin1Char('/'));
                });
            }
            return chosen;
        };
        auto destination = [&](int step) {
            // One time in four, or when no folder is left, the answer is a folder that needn't
            // exist yet; the step number keeps its name from being used before.
            if (random.bounded(4) == 0 || folders().isEmpty())
                return v.top(places[random.bounded(3)]) + QStringLiteral("/New %1").arg(step);
            const QStringList all = folders();
            return all[random.bounded(int(all.size()))];
        };
        auto extension = [](const QString &path) {
            const QString name = QFileInfo(path).fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // No dot, or one at the very start, means no extension: "one.txt" gives ".txt", while
            // "New 3" and ".hidden" give nothing.
            return dot <= 0 ? QString() : name.mid(dot);
        };

        QList<qint64> batches;
        QStringList log;
        for (int step = 0; step < 50; ++step) {
            ActionOutcome outcome;
            // Out of 20 values, 8 move, 3 rename one item, 2 rename several, 3 trash and 4 zip.
            const quint32 kind = random.bounded(20);
            if (kind < 8) {
                // Chosen before the items, because pick() has to know the target to leave out the
                // folders around it.
                const QString to = destination(step);
                const QList<FileItem> files = pick(3, to);
                log.append(QStringLiteral("move %1 item(s) to %2").arg(files.size()).arg(to));
                outcome = v.actions->move(files, to, QStringLiteral("m"), QStringLiteral("you"))
                              .result();
            } else if (kind < 11) {
                const QList<FileItem> one = pick(1);
                if (one.isEmpty())
                    continue;
                const FileItem &file = one.first();
                log.append(QStringLiteral("rename %1").arg(file.path));
                const auto renamed
                    = v.actions
                          ->rename(file,
                              QStringLiteral("r%1%2").arg(step).arg(extension(file.path)),
                              QStringLiteral("you"))
                          .result();
                if (!renamed.isOk())
                    QFAIL(qPrintable(log.join(u'\n') + u'\n' + renamed.error()));
                batches.append(renamed.value().batchID);
                continue;
            } else if (kind < 13) {
                QList<QPair<FileItem, QString>> renames;
                // Two items with the same extension are given the same new name, s7.txt for both
                // in step 7, so the batch also meets name clashes when they share a folder.
                for (const FileItem &file : pick(2))
                    renames.append(
                        { file, QStringLiteral("s%1%2").arg(step).arg(extension(file.path)) });
                log.append(QStringLiteral("rename %1 item(s)").arg(renames.size()));
                outcome
                    = v.actions->renameBatch(renames, QStringLiteral("r"), QStringLiteral("you"))
                          .result();
            } else if (kind < 16) {
                const QList<FileItem> files = pick(1);
                log.append(QStringLiteral("trash %1 item(s)").arg(files.size()));
                outcome
                    = v.actions->trash(files, QStringLiteral("t"), QStringLiteral("you")).result();
            } else {
                // The archive may go into a folder that doesn't exist yet. Its name carries the
                // step number, so no two steps ask for the same one.
                const QString to = destination(step) + QStringLiteral("/Z%1.zip").arg(step);
                const QList<FileItem> files = pick(2, to);
                log.append(QStringLiteral("zip %1 item(s) to %2").arg(files.size()).arg(to));
                outcome = v.actions->zip(files, to, QStringLiteral("z"), QStringLiteral("you"))
                              .result();
            }
            // No action is expected to fail, whatever the seed picked; the log lists the steps up
            // to this one.
            if (!outcome.failed.isEmpty())
                QFAIL(qPrintable(log.join(u'\n') + u'\n' + outcome.failed.first().name + u' '
                    + outcome.failed.first().reason));
            for (const ActionOutcome::Entry &skipped : std::as_const(outcome.skipped)) {
                // The one skip that chance can bring about: pick() may choose something already in
                // the destination. The text must match the service's wording exactly.
                if (skipped.reason != QLatin1String("It's already in that folder."))
                    QFAIL(
                        qPrintable(log.join(u'\n') + u'\n' + skipped.name + u' ' + skipped.reason));
            }
            // A step that changed nothing may come without a batch, and then there is nothing to
            // undo.
            if (outcome.batchID)
                batches.append(*outcome.batchID);
        }
        const QString undone = undoAll(v, batches);
        // The steps are printed only on trouble, since QVERIFY2 and QCOMPARE show the result but
        // not how it came about.
        if (!undone.isEmpty())
            qWarning().noquote() << log.join(u'\n');
        QVERIFY2(undone.isEmpty(), qPrintable(undone));
        const QStringList after = snapshot(v);
        if (after != before)
            qWarning().noquote() << log.join(u'\n');
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestUndoChain)
#include "tst_undochain.moc"
