// Crashes of file actions between file systems and of recovery itself: a process is
// stopped dead at a checkpoint, and the next start must remove only what Folby made,
// recognise what it placed, and finish what an interrupted recovery began.

#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/CrashHelper.h"
#include "tests/support/FileFixture.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace folby;
using folby::test::LoopVolume;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

// The scratch library with the system trash, and the crash helper run on it.
struct Library : test::ActionLibrary
{
    Library()
        : ActionLibrary(true)
    { }

    // Runs the crash helper on this library; true when it stopped at its checkpoint.
    bool crash(
        const QString &action, FileActions::Checkpoint point, int reached, const QStringList &extra)
    {
        test::CrashRun run = crashRun(action, int(point), extra);
        run.stopAfter = reached;
        return run.crashes();
    }
};

// Every entry below `folder`, relative, sorted (hidden ones included), each with its
// content for files.
QStringList contents(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isFile())
            entry += QLatin1Char('=') + QString::fromUtf8(readAll(path));
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

// A copy as `cp -a` makes it: same content, mode and times.
bool copyAsUserDoes(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), from, to }) == 0;
}

// The trash records (in the home trash) that name a file below `folder`.
QStringList trashRecordsFor(const QString &folder)
{
    QStringList names;
    const QString info = SystemTrash::homeTrash() + QStringLiteral("/info");
    for (const QString &record :
        QDir(info).entryList({ QStringLiteral("*.trashinfo") }, QDir::Files | QDir::Hidden)) {
        QFile file(info + QLatin1Char('/') + record);
        if (file.open(QIODevice::ReadOnly)
            && file.readAll().contains(QFile::encodeName(folder).toPercentEncoding("/")))
            names.append(record);
    }
    return names;
}

dev_t deviceOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

} // namespace

class TestActionCrashes : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(test::useScratchEnvironment(m_env)); }

    // A backup the user made at the destination (`cp -a`: same name, content, mode
    // and times) is never taken for Folby's copy: a move across file systems, or an
    // undo across them, killed before its copy is placed leaves the backup alone.
    void backupAtTheDestinationIsKept_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("checkpoint");
        const int intended = int(FileActions::Checkpoint::FileIntended);
        const int made = int(FileActions::Checkpoint::CopyMade);
        QTest::newRow("file moved, killed before the copy") << "move" << false << intended;
        QTest::newRow("file moved, killed with the copy made") << "move" << false << made;
        QTest::newRow("folder moved, killed before the copy") << "move" << true << intended;
        QTest::newRow("folder moved, killed with the copy made") << "move" << true << made;
        QTest::newRow("undo onto the user's copy, killed before the copy")
            << "restore" << false << intended;
        QTest::newRow("undo onto the user's copy, killed with the copy made")
            << "restore" << false << made;
        QTest::newRow("folder undo onto the user's copy, killed before the copy")
            << "restore" << true << intended;
    }
    void backupAtTheDestinationIsKept()
    {
        QFETCH(QString, action);
        QFETCH(bool, folder);
        QFETCH(int, checkpoint);
        QTemporaryDir other(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!other.isValid())
            QSKIP("no tmpfs at /dev/shm");
        Library lib;
        QString original;
        if (folder) {
            original = lib.tree.mkdir(QStringLiteral("root/report"));
            for (int i = 0; i < 6; ++i)
                lib.tree.write(QStringLiteral("root/report/page-%1.txt").arg(i),
                    "page " + QByteArray::number(i));
        } else {
            original = lib.tree.write(QStringLiteral("root/report.txt"), "the report");
        }
        QVERIFY(TempTree::setTimes(original,
            QDateTime::fromString(QStringLiteral("2024-03-04T05:06:07.123Z"), Qt::ISODateWithMs)));
        const FileItem item = lib.indexed(original);
        const QString dest = other.path() + QStringLiteral("/dest");
        QVERIFY(QDir().mkpath(dest));
        const QString there = dest + QLatin1Char('/') + item.name;

        QString backup; // the user's own copy, where the interrupted action was to put the item
        QString itemAt; // where the item lies when the action is killed
        QStringList extra;
        if (action == QLatin1String("move")) {
            QVERIFY(copyAsUserDoes(original, dest + QLatin1Char('/')));
            backup = there;
            itemAt = original;
            extra = QStringList { dest, original };
        } else {
            const ActionOutcome moved
                = lib.actions->move({ item }, dest, QStringLiteral("m"), QStringLiteral("you"))
                      .result();
            QCOMPARE(moved.done, 1);
            QVERIFY(copyAsUserDoes(there, lib.root() + QLatin1Char('/')));
            backup = original;
            itemAt = there;
            extra = QStringList { QString::number(*moved.batchID) };
        }
        const QStringList backupContents
            = folder ? contents(backup) : QStringList { QString::fromUtf8(readAll(backup)) };
        const QStringList itemContents
            = folder ? contents(itemAt) : QStringList { QString::fromUtf8(readAll(itemAt)) };

        QVERIFY(lib.crash(action, FileActions::Checkpoint(checkpoint), 1, extra));
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QVERIFY(lib.db->itemsBeingUndone().isEmpty());

        // The backup is as the user made it, the item whole where it was, and no
        // partial copy is left on either side.
        QCOMPARE(folder ? contents(backup) : QStringList { QString::fromUtf8(readAll(backup)) },
            backupContents);
        QCOMPARE(folder ? contents(itemAt) : QStringList { QString::fromUtf8(readAll(itemAt)) },
            itemContents);
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { item.name });
        QCOMPARE(QDir(lib.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { item.name });

        // Undo, or the undo tried again, leaves the backup and brings the item back
        // beside it.
        const qint64 batch = lib.db->batches(1).first().id;
        const FileActions::RestoreOutcome back = lib.actions->restore(batch).result();
        if (action == QLatin1String("move")) {
            QCOMPARE(back.restored, 0);
            QCOMPARE(lib.db->items(batch).first().status, ActionItem::Status::skipped);
        } else {
            QCOMPARE(back.restored, 1);
            const QString restoredAs = lib.root() + QLatin1Char('/') + back.renamed.value(0);
            QCOMPARE(folder ? contents(restoredAs)
                            : QStringList { QString::fromUtf8(readAll(restoredAs)) },
                itemContents);
        }
        QCOMPARE(folder ? contents(backup) : QStringList { QString::fromUtf8(readAll(backup)) },
            backupContents);
    }

    // A copy placed under its final name, on a file system with whole-second times,
    // without birth times or without modes, and killed before the journal knew it
    // complete, is recognised as Folby's own and dropped: one copy is left.
    // So is one found after the volume was mounted again under another device number
    // (the next loop device, a new FUSE session that numbers its items anew).
    void placedCopyIsRecognisedOnCoarseFileSystems_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("remount");
        const QList<QPair<const char *, LoopVolume::Kind>> kinds {
            { "ext4 -I 128", LoopVolume::Kind::Ext4WholeSeconds },
            { "exFAT", LoopVolume::Kind::ExFat },
            { "FAT", LoopVolume::Kind::Fat },
        };
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, a file", name) << int(kind) << false << false;
            QTest::addRow("%s, a folder of 6", name) << int(kind) << true << false;
            QTest::addRow("%s, a file, mounted again", name) << int(kind) << false << true;
            QTest::addRow("%s, a folder of 6, mounted again", name) << int(kind) << true << true;
        }
    }
    void placedCopyIsRecognisedOnCoarseFileSystems()
    {
        QFETCH(int, kind);
        QFETCH(bool, folder);
        QFETCH(bool, remount);
        LoopVolume volume { LoopVolume::Kind(kind) };
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        Library lib;
        QString original;
        if (folder) {
            original = lib.tree.mkdir(QStringLiteral("root/shots"));
            for (int i = 0; i < 6; ++i)
                lib.tree.write(QStringLiteral("root/shots/shot-%1.png").arg(i),
                    "shot " + QByteArray::number(i));
        } else {
            original = lib.tree.write(QStringLiteral("root/notes.txt"), "notes");
        }
        QVERIFY(::chmod(QFile::encodeName(original).constData(), folder ? 0750 : 0640) == 0);
        QVERIFY(TempTree::setTimes(original,
            QDateTime::fromString(QStringLiteral("2024-03-04T05:06:07.123Z"), Qt::ISODateWithMs)));
        const FileItem item = lib.indexed(original);
        const QStringList before
            = folder ? contents(original) : QStringList { QString::fromUtf8(readAll(original)) };
        const QString dest = volume.path(QStringLiteral("dest"));
        QVERIFY(QDir().mkpath(dest));

        QVERIFY(lib.crash(
            QStringLiteral("move"), FileActions::Checkpoint::CopyPlaced, 1, { dest, original }));
        QVERIFY(FileMover::exists(
            dest + QLatin1Char('/') + item.name)); // placed, not yet recorded complete
        if (remount) {
            const dev_t device = deviceOf(volume.root());
            QVERIFY2(volume.mountAgainElsewhere(), qPrintable(volume.skipReason()));
            QVERIFY(deviceOf(volume.root()) != device);
        }
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        const qint64 batch = lib.db->batches(1).first().id;
        QCOMPARE(lib.db->items(batch).first().status, ActionItem::Status::skipped);
        QCOMPARE(folder ? contents(original) : QStringList { QString::fromUtf8(readAll(original)) },
            before);
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {});

        // And the move done again, then undone, ends with the one item where it began.
        const ActionOutcome moved = lib.actions
                                        ->move({ lib.indexed(original) }, dest, QStringLiteral("m"),
                                            QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        QVERIFY(!FileMover::exists(original));
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 1);
        QCOMPARE(folder ? contents(original) : QStringList { QString::fromUtf8(readAll(original)) },
            before);
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {});
    }

    // A folder going onto FAT through FUSE (no no-replace rename, and a renamed folder
    // loses what it holds) is made under its name there and filled in place. Killed at
    // any point before the journal knows it complete, the next start removes the folder
    // Folby made, and only that one, and the original is whole; killed after, it
    // finishes the move. Either way the move done (again) and undone ends with the
    // folder whole where it began.
    void folderFilledOnFatIsSettled_data()
    {
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<int>("reached");
        QTest::addColumn<bool>("usersFolder");
        const auto row = [](const char *name, FileActions::Checkpoint point, int reached,
                             bool usersFolder = false) {
            QTest::newRow(name) << int(point) << reached << usersFolder;
        };
        row("killed with its name recorded, nothing made", FileActions::Checkpoint::FolderAhead, 1);
        row("killed with its name recorded, the user's folder made there since",
            FileActions::Checkpoint::FolderAhead, 1, true);
        row("killed with the folder and its marker made", FileActions::Checkpoint::FolderMade, 1);
        row("killed with 1 of 7 items copied", FileActions::Checkpoint::EntryCopied, 1);
        row("killed with 4 of 7 items copied", FileActions::Checkpoint::EntryCopied, 4);
        row("killed with all copied, not yet recorded complete",
            FileActions::Checkpoint::CopyPlaced, 1);
        row("killed recorded complete, the original not yet removed",
            FileActions::Checkpoint::FileCopied, 1);
    }
    void folderFilledOnFatIsSettled()
    {
        QFETCH(int, checkpoint);
        QFETCH(int, reached);
        QFETCH(bool, usersFolder);
        LoopVolume volume { LoopVolume::Kind::Fat };
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        Library lib;
        const QString original = lib.tree.mkdir(QStringLiteral("root/shots"));
        for (int i = 0; i < 6; ++i)
            lib.tree.write(
                QStringLiteral("root/shots/shot-%1.png").arg(i), "shot " + QByteArray::number(i));
        lib.tree.write(QStringLiteral("root/shots/deep/key.txt"), "key");
        lib.indexed(original);
        const QStringList before = contents(original);
        const QString dest = volume.path(QStringLiteral("dest"));
        QVERIFY(QDir().mkpath(dest));
        const QString there = dest + QStringLiteral("/shots");
        const bool complete
            = FileActions::Checkpoint(checkpoint) == FileActions::Checkpoint::FileCopied;

        QVERIFY(lib.crash(QStringLiteral("move"), FileActions::Checkpoint(checkpoint), reached,
            { dest, original }));
        QStringList theirs;
        if (usersFolder) {
            QVERIFY(QDir().mkpath(there));
            QFile mine(there + QStringLiteral("/mine.txt"));
            QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
            mine.close();
            theirs = contents(there);
        }
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        const qint64 batch = lib.db->batches(1).first().id;
        QCOMPARE(lib.db->items(batch).first().status,
            complete ? ActionItem::Status::done : ActionItem::Status::skipped);
        QCOMPARE(contents(complete ? there : original), before);
        QCOMPARE(FileMover::exists(original), !complete);
        if (usersFolder)
            QCOMPARE(contents(there), theirs);
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            usersFolder || complete ? QStringList { QStringLiteral("shots") } : QStringList {});

        qint64 undo = batch;
        if (!complete) {
            const ActionOutcome moved = lib.actions
                                            ->move({ lib.indexed(original) }, dest,
                                                QStringLiteral("m"), QStringLiteral("you"))
                                            .result();
            QCOMPARE(moved.done, 1);
            QVERIFY(!FileMover::exists(original));
            QCOMPARE(contents(*lib.db->items(*moved.batchID).first().resultPath), before);
            undo = *moved.batchID;
        }
        QCOMPARE(lib.actions->restore(undo).result().restored, 1);
        QCOMPARE(contents(original), before);
        QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            usersFolder ? QStringList { QStringLiteral("shots") } : QStringList {});
        if (usersFolder)
            QCOMPARE(contents(there), theirs);
    }

    // The undo of a folder moved off FAT through FUSE fills the folder in place there
    // too: killed before the journal knows it complete, the next start removes the
    // half-filled folder and the item is still where the move left it, to be put back
    // by the next undo; killed after, it finishes putting it back.
    void undoOntoFatIsSettled_data()
    {
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<int>("reached");
        QTest::newRow("killed with the folder and its marker made")
            << int(FileActions::Checkpoint::FolderMade) << 1;
        QTest::newRow("killed with 3 of 7 items copied")
            << int(FileActions::Checkpoint::EntryCopied) << 3;
        QTest::newRow("killed with all copied, not yet recorded complete")
            << int(FileActions::Checkpoint::CopyPlaced) << 1;
        QTest::newRow("killed recorded complete, the moved folder not yet removed")
            << int(FileActions::Checkpoint::FileCopied) << 1;
    }
    void undoOntoFatIsSettled()
    {
        QFETCH(int, checkpoint);
        QFETCH(int, reached);
        LoopVolume volume { LoopVolume::Kind::Fat };
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        QTemporaryDir other(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!other.isValid())
            QSKIP("no tmpfs at /dev/shm");
        const QString root = volume.root();
        test::TempDatabase db = test::temporaryDatabase();
        const qint64 rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        const QString original = volume.path(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(original + QStringLiteral("/deep")));
        for (const QString &name : { QStringLiteral("shot-0.png"), QStringLiteral("shot-1.png"),
                 QStringLiteral("shot-2.png"), QStringLiteral("shot-3.png"),
                 QStringLiteral("shot-4.png"), QStringLiteral("shot-5.png"),
                 QStringLiteral("deep/key.txt") }) {
            QFile file(original + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) > 0);
        }
        const QStringList before = contents(original);
        EventHub events;
        FileActions actions(
            *db, events, std::make_shared<SystemTrash>(), [root] { return QStringList { root }; });
        const ActionOutcome moved
            = actions
                  .move({ test::indexFile(*db, rootID, original) }, other.path(),
                      QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        QCOMPARE(moved.done, 1);
        const QString away = *db->items(*moved.batchID).first().resultPath;
        const bool complete
            = FileActions::Checkpoint(checkpoint) == FileActions::Checkpoint::FileCopied;

        const test::CrashRun undo { db->path(), root, QStringLiteral("system"),
            QStringLiteral("restore"), FileActions::Checkpoint(checkpoint), reached,
            { QString::number(*moved.batchID) } };
        QVERIFY(undo.crashes());
        actions.recoverPending().waitForFinished();
        QVERIFY(db->itemsBeingUndone().isEmpty());
        QCOMPARE(db->items(*moved.batchID).first().status,
            complete ? ActionItem::Status::restored : ActionItem::Status::done);
        QCOMPARE(contents(complete ? original : away), before);
        QCOMPARE(FileMover::exists(original), complete);
        QCOMPARE(FileMover::exists(away), !complete);

        if (!complete) {
            QCOMPARE(actions.restore(*moved.batchID).result().restored, 1);
            QCOMPARE(contents(original), before);
            QVERIFY(!FileMover::exists(away));
        }
    }

    // Where renames cannot refuse to replace (FAT and exFAT through FUSE), the empty
    // placeholder that claims the name is recorded before it is made: killed with it
    // made, the next start removes it, and the name is free again.
    void placeholderIsRemovedByRecovery_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folder");
        QTest::newRow("FAT, a file") << int(LoopVolume::Kind::Fat) << false;
        QTest::newRow("exFAT, a file") << int(LoopVolume::Kind::ExFat) << false;
        QTest::newRow("exFAT, a folder") << int(LoopVolume::Kind::ExFat) << true;
    }
    void placeholderIsRemovedByRecovery()
    {
        QFETCH(int, kind);
        QFETCH(bool, folder);
        LoopVolume volume { LoopVolume::Kind(kind) };
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        const QString root = volume.root();
        test::TempDatabase db = test::temporaryDatabase();
        const qint64 rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        QVERIFY(QDir().mkpath(volume.path(QStringLiteral("from/report"))));
        QVERIFY(QDir().mkpath(volume.path(QStringLiteral("to"))));
        const QString original = volume.path(
            folder ? QStringLiteral("from/report") : QStringLiteral("from/report.txt"));
        const QString content = folder ? original + QStringLiteral("/page.txt") : original;
        {
            QFile file(content);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("report") == 6);
        }
        const FileItem item = test::indexFile(*db, rootID, original);
        const QString there = volume.path(QStringLiteral("to/")) + item.name;

        const test::CrashRun move { db->path(), root, QStringLiteral("system"),
            QStringLiteral("move"), FileActions::Checkpoint::PlaceholderMade, 1,
            { volume.path(QStringLiteral("to")), original } };
        QVERIFY(move.crashes());
        QVERIFY(FileMover::exists(there)); // the placeholder

        EventHub events;
        FileActions actions(
            *db, events, std::make_shared<SystemTrash>(), [root] { return QStringList { root }; });
        actions.recoverPending().waitForFinished();
        QVERIFY(db->pendingItems().isEmpty());
        QVERIFY(!FileMover::exists(there));
        QCOMPARE(readAll(content), QByteArray("report"));
        // The name is free: the move done again takes it, not a "(restored)" one.
        const ActionOutcome moved
            = actions
                  .move({ test::indexFile(*db, rootID, original) },
                      volume.path(QStringLiteral("to")), QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        QCOMPARE(moved.done, 1);
        QCOMPARE(*db->items(*moved.batchID).first().resultPath, there);
    }

    // Recovery is itself interruptible: killed after it dropped the trash records of
    // files that never moved and before it settled the items, the next start finishes
    // it, and no record is left for a file that is still in its folder.
    void interruptedRecoveryIsFinishedLater()
    {
        Library lib;
        QStringList paths;
        for (int i = 0; i < 20; ++i) {
            const QString path = lib.tree.write(
                QStringLiteral("root/batch/file-%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                "file " + QByteArray::number(i));
            lib.indexed(path);
            paths.append(path);
        }
        QVERIFY(
            lib.crash(QStringLiteral("trash"), FileActions::Checkpoint::FileChanged, 10, paths));
        QCOMPARE(
            trashRecordsFor(lib.path(QStringLiteral("batch"))).size(), 20); // 10 moved, 10 reserved
        QVERIFY(
            lib.crash(QStringLiteral("recover"), FileActions::Checkpoint::RecoveryHalfway, 1, {}));

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        const qint64 batch = lib.db->batches(1).first().id;
        int done = 0;
        for (const ActionItem &item : lib.db->items(batch)) {
            if (item.status == ActionItem::Status::done)
                ++done;
            else
                QCOMPARE(item.status, ActionItem::Status::skipped);
        }
        QCOMPARE(done, 10);
        QCOMPARE(trashRecordsFor(lib.path(QStringLiteral("batch"))).size(),
            10); // only the files in the trash
        QCOMPARE(lib.actions->restore(batch).result().restored, 10);
        QCOMPARE(trashRecordsFor(lib.path(QStringLiteral("batch"))), QStringList {});
        for (int i = 0; i < 20; ++i)
            QCOMPARE(readAll(paths[i]), "file " + QByteArray::number(i));
    }

    // A long trash goes in chunks (here of 4 files), each recorded before any of its
    // files moves. Killed between chunks or inside one, what moved is recorded, what
    // didn't is left alone and unrecorded, and the undo of the part done is whole.
    void crashBetweenChunks_data()
    {
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<int>("reached");
        QTest::addColumn<int>("moved"); // files in the trash when killed
        QTest::addColumn<int>("recorded"); // items in the journal when killed
        QTest::addColumn<int>("records"); // trash records when killed
        const int begun = int(FileActions::Checkpoint::BatchBegun);
        const int intended = int(FileActions::Checkpoint::FileIntended);
        const int changed = int(FileActions::Checkpoint::FileChanged);
        QTest::newRow("killed with the second chunk recorded") << begun << 2 << 4 << 8 << 4;
        QTest::newRow("killed with the second chunk's places recorded")
            << intended << 2 << 4 << 8 << 8;
        QTest::newRow("killed inside the second chunk") << changed << 6 << 6 << 8 << 8;
        QTest::newRow("killed inside the last chunk") << changed << 9 << 9 << 10 << 10;
    }
    void crashBetweenChunks()
    {
        QFETCH(int, checkpoint);
        QFETCH(int, reached);
        QFETCH(int, moved);
        QFETCH(int, recorded);
        QFETCH(int, records);
        Library lib;
        // Two depths, the deeper files first, so that the undo's chunks (of 3), folders
        // first, run from one depth into the next against the order of the items.
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            const QString path
                = lib.tree.write(i < 4 ? QStringLiteral("root/batch/deeper/file-%1.txt").arg(i)
                                       : QStringLiteral("root/batch/file-%1.txt").arg(i),
                    "file " + QByteArray::number(i));
            lib.indexed(path);
            paths.append(path);
        }
        QVERIFY(lib.crash(
            QStringLiteral("trash-chunked"), FileActions::Checkpoint(checkpoint), reached, paths));

        // The files of the chunks before are in the trash, the others where they were;
        // the journal knows the items of the chunks begun, and no later one.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(FileMover::exists(paths[i]), i >= moved);
        const qint64 batch = lib.db->batches(1).first().id;
        QList<ActionItem> items = lib.db->items(batch);
        QCOMPARE(items.size(), recorded);
        for (int i = 0; i < recorded; ++i)
            QCOMPARE(items[i].originalPath, paths[i]);
        // A whole chunk moved before the one it was killed in has every item "done".
        for (int i = 0; i < (moved / 4) * 4; ++i)
            QCOMPARE(items[i].status, ActionItem::Status::done);
        QCOMPARE(trashRecordsFor(lib.path(QStringLiteral("batch"))).size(), records);

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        items = lib.db->items(batch);
        QCOMPARE(items.size(), recorded);
        for (int i = 0; i < recorded; ++i)
            QCOMPARE(items[i].status,
                i < moved ? ActionItem::Status::done : ActionItem::Status::skipped);
        QCOMPARE(trashRecordsFor(lib.path(QStringLiteral("batch"))).size(), moved);

        lib.actions->setChunkSizeForTesting(3);
        const FileActions::RestoreOutcome back = lib.actions->restore(batch).result();
        QCOMPARE(back.restored, moved);
        QCOMPARE(back.gone, 0);
        QVERIFY(back.failed.isEmpty());
        for (int i = 0; i < 10; ++i)
            QCOMPARE(readAll(paths[i]), "file " + QByteArray::number(i));
        QCOMPARE(trashRecordsFor(lib.path(QStringLiteral("batch"))), QStringList {});
        QVERIFY(lib.db->batches(1).first().undoneAt.has_value());
    }
};

// Runs one action (or recovery) on a library in a separate process (see CrashRun).
static int runCrashHelper(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const test::CrashRun run = test::CrashRun::fromCommandLine(app.arguments());
    FolbyDatabase db(run.database);
    const QString root = run.root;
    const QString &action = run.action;
    const QStringList &extra = run.arguments;
    EventHub events;
    FileActions actions(db, events, run.trashBackend(), [root] { return QStringList { root }; });
    run.stopAt(actions);
    auto filesAt = [&db](const QStringList &paths) {
        QList<FileItem> files;
        for (const QString &path : paths) {
            if (const std::optional<FileItem> file = db.file(path))
                files.append(*file);
        }
        return files;
    };
    if (action == QLatin1String("move"))
        actions
            .move(filesAt(extra.mid(1)), extra.value(0), QStringLiteral("m"), QStringLiteral("you"))
            .waitForFinished();
    else if (action == QLatin1String("restore"))
        actions.restore(extra.value(0).toLongLong()).waitForFinished();
    else if (action == QLatin1String("trash"))
        actions.trash(filesAt(extra), QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
    else if (action == QLatin1String("trash-chunked")) {
        // By id, the records read a chunk at a time as the action goes.
        QList<qint64> ids;
        for (const FileItem &file : filesAt(extra))
            ids.append(file.id.value_or(0));
        actions.setChunkSizeForTesting(4);
        actions.trashByID(ids, QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
    } else if (action == QLatin1String("recover"))
        actions.recoverPending().waitForFinished();
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && QLatin1String(argv[1]) == test::CrashRun::flag)
        return runCrashHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestActionCrashes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actioncrashes.moc"
