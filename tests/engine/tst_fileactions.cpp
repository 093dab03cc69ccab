/*
 * Runs moves, renames, trashing, zipping and undo against a scratch library while the journal
 * refuses writes or the process is stopped midway, then compares the files on disk with what the
 * journal says. The executable plays two parts: started with the CrashRun flag it performs one
 * action on an existing library as a helper process, otherwise it runs the tests. A crash test
 * sets up files, lets the helper stop at a checkpoint, calls recoverPending() in its own process
 * and checks that each item is settled and can be undone where it moved. Actions, undo and
 * recovery finish asynchronously, so results are read only after waiting.
 */
#include "FolbyCore/Error.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LibraryLock.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace folby;
using folby::test::drain;
using folby::test::finishedEvents;
using folby::test::listing;
using folby::test::onlyItem;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

class TestFileActions : public QObject
{
    Q_OBJECT
private:
    // Holds the scratch environment. As a member it outlives the single test functions, and its
    // folder is removed with the test object.
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    // Each row is a trigger that makes SQLite refuse one kind of write: creating the batch,
    // marking an item done, or updating the file index. ABORT fails the statement and takes back
    // what that statement changed. The first row's status is empty because no item exists to be
    // read.
    void journalFailures_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("batchStored");
        QTest::addColumn<QString>("expectedStatus");
        QTest::newRow("batch cannot be stored")
            << "CREATE TRIGGER f BEFORE INSERT ON action_batches BEGIN SELECT RAISE(ABORT, 'disk "
               "is full'); END"
            << false << "";
        // Only a change to 'done' is refused. Writing 'failed' still goes through, which is why
        // the item ends as failed although its file has moved.
        QTest::newRow("done cannot be written")
            << "CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN NEW.status = 'done' BEGIN "
               "SELECT RAISE(ABORT, 'disk is full'); END"
            << true << "failed";
        QTest::newRow("index cannot follow") << "CREATE TRIGGER f BEFORE UPDATE ON files BEGIN "
                                                "SELECT RAISE(ABORT, 'disk is full'); END"
                                             << true << "done";
    }

    // Separates the failure that must prevent the move from those that come too late to matter.
    // Without a stored batch there would be no way to undo, so the file must stay where it is;
    // once the batch is stored, the move counts and stays undoable.
    void journalFailures()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, batchStored);
        QFETCH(QString, expectedStatus);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        // Injected after the file has been indexed, so that the move is the first to run into the
        // trigger.
        lib.inject(trigger);

        const ActionOutcome outcome = lib.actions
                                          ->move({ a }, lib.path(QStringLiteral("dest")),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        const QString moved = lib.path(QStringLiteral("dest/a.txt"));
        // No batch means no batch ID, no finished event and an untouched source file; the rest of
        // the test needs a batch, so it ends here.
        if (!batchStored) {
            QVERIFY(!outcome.batchID);
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.failed,
                (QList<ActionOutcome::Entry> {
                    { QStringLiteral("a.txt"), QStringLiteral("Couldn't record the change.") } }));
            QVERIFY(QFile::exists(a.path));
            QVERIFY(drain(lib.events).isEmpty());
            return;
        }
        // The file moved: it counts as done whatever the journal or index said.
        QCOMPARE(outcome.done, 1);
        QVERIFY(outcome.failed.isEmpty());
        QVERIFY(QFile::exists(moved));
        QCOMPARE(drain(lib.events), finishedEvents(*outcome.batchID));
        const ActionItem item = onlyItem(*lib.db, *outcome.batchID);
        QCOMPARE(ActionItem::rawValue(item.status), expectedStatus);
        // The destination is in the journal even when 'done' was refused. The undo below depends
        // on it, as it has to find the file from an item marked failed.
        QCOMPARE(item.resultPath, std::optional<QString>(moved));

        // …and it can still be put back.
        lib.inject(QStringLiteral("DROP TRIGGER f"));
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    // Settles two items of a batch that was begun by hand and never carried out. The first file
    // still lies at its original path, so its item becomes skipped. The second was never created,
    // which looks like a file that moved without its new place being recorded, so its item becomes
    // gone.
    void recoveryOfPendingItems()
    {
        Library lib(true);
        const FileItem still = lib.file(QStringLiteral("still.txt"));
        const BegunBatch begun = lib.db->beginBatch(QStringLiteral("trash"), QStringLiteral("t"),
            QStringLiteral("you"),
            { { QStringLiteral("trash"), still.path, 1 },
                { QStringLiteral("trash"), lib.path(QStringLiteral("moved.txt")), 1 } });
        // Stopped after the trash record was written, before the move: the record
        // must not stay behind for other tools to list.
        const QString infoDir = SystemTrash::homeTrash() + QStringLiteral("/info");
        QDir().mkpath(infoDir);
        QFile orphan(infoDir + QStringLiteral("/still.txt.trashinfo"));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        // Written by hand in the form of a trash record: the path is percent-encoded except for
        // its slashes. There is no matching file in the trash, which is what makes the record an
        // orphan.
        orphan.write("[Trash Info]\nPath=" + QFile::encodeName(still.path).toPercentEncoding("/")
            + "\nDeletionDate=2026-01-01T00:00:00\n");
        orphan.close();

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(!orphan.exists());
        const QList<ActionItem> items = lib.db->items(begun.batch);
        QCOMPARE(items[0].status, ActionItem::Status::skipped);
        QCOMPARE(
            items[0].error, std::optional<QString>(QStringLiteral("Interrupted before it moved.")));
        QCOMPARE(items[1].status, ActionItem::Status::gone);
        QCOMPARE(items[1].error,
            std::optional<QString>(
                QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.")));
        QVERIFY(lib.db->pendingItems().isEmpty());
        // Recovery settles items quietly; it is not reported as a finished action.
        QVERIFY(drain(lib.events).isEmpty());
        QVERIFY(QFile::exists(still.path));
    }

    // A folder moved to another file system whose original cannot be removed
    // entirely stays whole where it was, and leaves no copy behind.
    // An archive whose folder cannot be opened to check it is settled as not made, and
    // why is logged.
    void recoveryLogsAnArchiveItCannotCheck()
    {
        // The archive's folder is never created here, so recovery has nothing to open when it
        // looks for the zip.
        Library lib;
        const QString archive = lib.path(QStringLiteral("gone/Photos.zip"));
        const BegunBatch begun = lib.db->beginBatch(QStringLiteral("zip"), QStringLiteral("z"),
            QStringLiteral("you"), { { QStringLiteral("create"), archive, 0 } });
        // Has to be registered before recovery runs. It also makes the warning compulsory, since
        // Qt Test fails a test whose expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("recovery: the archive .*Photos.zip.* could not be checked")));
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QVERIFY(lib.db->items(begun.batch).first().status != ActionItem::Status::done);
    }

    // When the journal stops taking writes in the middle of a batch, the batch stops
    // before the next file and says so; what moved is recorded.
    void journalStopsTheBatchWhenItCannotRecord()
    {
        // Three files are needed: one that gets through, one that meets the failure and one behind
        // it that must not be tried.
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const FileItem c = lib.file(QStringLiteral("c.txt"), "c");
        // The disk fills once one item is done.
        lib.inject(QStringLiteral("CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN "
                                  "(SELECT COUNT(*) FROM action_items WHERE status = 'done') >= 1 "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        // The trigger looks at the table before each update. While a.txt is worked on, no row is
        // done, so its updates pass, including the one that marks it done. From then on the count
        // is 1 and each update is refused, so b.txt can't be recorded and stays in place, and
        // c.txt is reported with the same reason.
        const ActionOutcome outcome = lib.actions
                                          ->move({ a, b, c }, lib.path(QStringLiteral("dest")),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        QCOMPARE(outcome.done, 1);
        QCOMPARE(outcome.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("b.txt"), QStringLiteral("Couldn't record the change.") },
                { QStringLiteral("c.txt"), QStringLiteral("Couldn't record the change.") } }));
        QVERIFY(QFile::exists(lib.path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFile::exists(b.path) && QFile::exists(c.path));
        // The batch was stored before the journal failed, so it has an ID and its items can be
        // read.
        const QList<ActionItem> items = lib.db->items(*outcome.batchID);
        QCOMPARE(items[0].status, ActionItem::Status::done);

        // At the next start the untouched files are settled as never moved, and the
        // moved one can be put back.
        lib.inject(QStringLiteral("DROP TRIGGER f"));
        lib.actions->recoverPending().waitForFinished();
        QCOMPARE(lib.db->items(*outcome.batchID)[1].status, ActionItem::Status::skipped);
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    // After a crash, recovery removes what Folby left half made: partial copies and
    // archives, trash records reserved for items that never arrived.
    void recoveryRemovesDebris()
    {
        // Plants debris of two kinds, from an interrupted move and from an interrupted trashing,
        // while both source files are still in place. Recovery has to clear the debris, mark both
        // items skipped and leave the sources alone.
        Library lib(true);
        const FileItem still = lib.file(QStringLiteral("still.txt"), "s");
        const QString dest = lib.tree.mkdir(QStringLiteral("root/dest"));
        const BegunBatch moveBatch = lib.db->beginBatch(QStringLiteral("move"), QStringLiteral("m"),
            QStringLiteral("you"), { { QStringLiteral("move"), still.path, 0 } });
        // Records where still.txt was headed without moving it, as if the process had stopped
        // right after noting the place. The half-made copies are planted in that same folder, one
        // as a plain file and one as a folder holding an archive.
        lib.db->intendItem(moveBatch.items[0], dest + QStringLiteral("/still.txt"));
        lib.tree.write(QStringLiteral("root/dest/.folby-partial-0123456789abcdef"), "half a copy");
        lib.tree.write(QStringLiteral("root/dest/.folby-partial-0123456789abcdee/archive.zip"),
            "half an archive");

        const FileItem kept = lib.file(QStringLiteral("kept.txt"), "k");
        const BegunBatch trashBatch
            = lib.db->beginBatch(QStringLiteral("trash"), QStringLiteral("t"),
                QStringLiteral("you"), { { QStringLiteral("trash"), kept.path, 1 } });
        const QString trashDir = SystemTrash::homeTrash();
        QDir().mkpath(trashDir + QStringLiteral("/files"));
        QDir().mkpath(trashDir + QStringLiteral("/info"));
        // Only the place is reserved: nothing is ever written at this path, so the record made for
        // it below describes a file that never arrived.
        const QString reserved = trashDir + QStringLiteral("/files/kept.txt");
        lib.db->intendItem(trashBatch.items[0], reserved);
        QFile record(trashDir + QStringLiteral("/info/kept.txt.trashinfo"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write("[Trash Info]\nPath=" + QFile::encodeName(kept.path)
            + "\nDeletionDate=2026-01-01T00:00:00\n");
        record.close();
        // An empty partial file among the records, as left by a stop before anything was written
        // to it.
        QFile empty(trashDir + QStringLiteral("/info/.folby-partial-00000000000000aa"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        lib.actions->recoverPending().waitForFinished();
        QCOMPARE(listing(dest), QStringList {});
        QVERIFY(!record.exists());
        QVERIFY(!empty.exists());
        QCOMPARE(lib.db->items(moveBatch.batch)[0].status, ActionItem::Status::skipped);
        QCOMPARE(lib.db->items(trashBatch.batch)[0].status, ActionItem::Status::skipped);
        QCOMPARE(readAll(still.path), QByteArray("s"));
        QCOMPARE(readAll(kept.path), QByteArray("k"));
    }

    // Crashes in the middle of a move across file systems and of an undo are
    // settled at the next start: nothing lost, nothing doubled.
    void crashMidwayIsSettled_data()
    {
        // The action names are the ones runCrashHelper() understands. The checkpoint is stored as
        // an int, which is how crashRun() takes it.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("checkpoint");
        QTest::newRow("folder move across devices, copy complete")
            << "move-across" << int(FileActions::Checkpoint::FileCopied);
        QTest::newRow("folder move across devices, before the copy")
            << "move-across" << int(FileActions::Checkpoint::FileIntended);
        QTest::newRow("undo, file back") << "restore" << int(FileActions::Checkpoint::FileRestored);
        QTest::newRow("undo across devices, copy complete")
            << "restore-across" << int(FileActions::Checkpoint::FileCopied);
        QTest::newRow("folder move across devices, copy placed, not recorded")
            << "move-across" << int(FileActions::Checkpoint::CopyPlaced);
        QTest::newRow("undo across devices, copy placed, not recorded")
            << "restore-across" << int(FileActions::Checkpoint::CopyPlaced);
    }

    // Prepares a folder of four files and, for the undo rows, first moves it in this process so
    // that the helper has something to undo. After the crash and recovery, every row must end the
    // same way: the folder whole at its original path and no second copy anywhere.
    void crashMidwayIsSettled()
    {
        QFETCH(QString, action);
        QFETCH(int, checkpoint);
        // A folder in shared memory serves as the other file system. A rename can't reach across
        // file systems, so the move has to copy the folder and then remove the original.
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        Library lib;
        const QString folder = lib.tree.mkdir(QStringLiteral("root/precious"));
        for (int i = 0; i < 4; ++i)
            lib.tree.write(QStringLiteral("root/precious/f%1.txt").arg(i), "precious");
        lib.indexed(folder);
        const QStringList before = listing(folder);
        // The one extra argument for the helper: the target folder for a move, or the number of
        // the batch to undo.
        QString extra = shm.path();
        if (action.startsWith(QLatin1String("restore"))) {
            // "restore" undoes a move made inside the library, while "restore-across" has to fetch
            // the folder back from shared memory.
            const QString to = action == QLatin1String("restore") ? lib.path(QStringLiteral("dest"))
                                                                  : shm.path();
            const ActionOutcome moved = lib.actions
                                            ->move({ *lib.db->file(folder) }, to,
                                                QStringLiteral("m"), QStringLiteral("you"))
                                            .result();
            QCOMPARE(moved.done, 1);
            extra = QString::number(*moved.batchID);
        }

        QVERIFY(lib.crashRun(action, checkpoint, { extra }).crashes());

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        // An undo that was cut short has a state of its own, so empty pending items alone would
        // not show that it was settled.
        QVERIFY(lib.db->itemsBeingUndone().isEmpty());
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        const QString across = shm.path() + QStringLiteral("/precious");
        if (action == QLatin1String("move-across")) {
            // With the complete copy known to the journal, recovery goes forward: the original is
            // removed and the item is done. When the process stopped before copying, or after
            // placing the copy but before recording it, recovery goes back: the item is skipped
            // and the copy is gone.
            if (checkpoint == int(FileActions::Checkpoint::FileCopied)) {
                QCOMPARE(item.status, ActionItem::Status::done);
                QVERIFY(!FileMover::exists(folder));
                QCOMPARE(listing(across), before);
                QCOMPARE(lib.actions->restore(item.batchID).result().restored, 1);
            } else {
                QCOMPARE(item.status, ActionItem::Status::skipped);
                QVERIFY(listing(shm.path()).isEmpty()); // no partial copy left
            }
        } else if (checkpoint == int(FileActions::Checkpoint::CopyPlaced)) {
            // The copy back is dropped; the folder still lies whole where it was
            // moved, and the next undo brings it back under its own name.
            QCOMPARE(item.status, ActionItem::Status::done);
            QVERIFY(!FileMover::exists(folder));
            const FileActions::RestoreOutcome back = lib.actions->restore(item.batchID).result();
            QCOMPARE(back.restored, 1);
            QVERIFY(back.renamed.isEmpty());
        } else {
            // Both remaining undo rows are carried to their end by recovery. The item is already
            // restored, so another undo must return an empty outcome.
            QCOMPARE(item.status, ActionItem::Status::restored);
            // A second undo moves nothing and doubles nothing.
            QCOMPARE(lib.actions->restore(item.batchID).result(), FileActions::RestoreOutcome {});
        }
        // Checked for all rows. By now the folder is back, either through recovery or through the
        // undo in the branches above.
        QCOMPARE(listing(folder), before);
        QCOMPARE(listing(lib.root()).filter(QStringLiteral("restored")), QStringList {});
        QVERIFY(!FileMover::exists(across));
    }

    // A crash at any point leaves every file in place or in the trash, and the
    // journal is settled at the next start.
    void crashLeavesNothingLost_data()
    {
        // Three actions at three checkpoints give nine rows. At the first two checkpoints the file
        // has not been touched, so it stays in place and the item is skipped; at the third it has
        // already moved, so the item must become done.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("status");
        for (const char *action : { "trash", "move", "rename" }) {
            QTest::addRow("%s, after the batch is begun", action)
                << action << int(FileActions::Checkpoint::BatchBegun) << true << "skipped";
            QTest::addRow("%s, after its place was recorded", action)
                << action << int(FileActions::Checkpoint::FileIntended) << true << "skipped";
            QTest::addRow("%s, after the file changed", action)
                << action << int(FileActions::Checkpoint::FileChanged) << false << "done";
        }
    }

    // Looks at the disk twice: right after the crash, to see that the content is in exactly the
    // expected place, and again after recovery and undo.
    void crashLeavesNothingLost()
    {
        QFETCH(QString, action);
        QFETCH(int, checkpoint);
        QFETCH(bool, inPlace);
        QFETCH(QString, status);
        Library lib;
        const FileItem file = lib.file(QStringLiteral("precious.txt"), "precious");

        QVERIFY(lib.crashRun(action, checkpoint).crashes()); // stopped at the checkpoint

        QCOMPARE(QFile::exists(file.path), inPlace);
        if (!inPlace) {
            // These places must match what runCrashHelper() does: it moves into "dest" and renames
            // to "renamed.txt". The trash used here is a folder beside the library's root.
            const QString elsewhere = action == QLatin1String("trash")
                ? lib.tree.path(QStringLiteral(".trash/precious.txt"))
                : action == QLatin1String("move") ? lib.path(QStringLiteral("dest/precious.txt"))
                                                  : lib.path(QStringLiteral("renamed.txt"));
            QCOMPARE(readAll(elsewhere), QByteArray("precious"));
        }
        // The item is pending at all three checkpoints, because it is stored with the batch before
        // the file is touched. That leaves recovery something to work from.
        QCOMPARE(lib.db->pendingItems().size(), 1);
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        const qint64 batch = lib.db->batches(1).first().id;
        QCOMPARE(ActionItem::rawValue(onlyItem(*lib.db, batch).status), status);
        // A file that moved can be put back: the journal knew where it was going.
        if (!inPlace) {
            QCOMPARE(lib.actions->restore(batch).result().restored, 1);
            QCOMPARE(readAll(file.path), QByteArray("precious"));
        }
    }

    // The "done" states of a trash batch are written in groups: a crash after some
    // files moved and before their group was written leaves them pending with their
    // places, and recovery finds them in the trash.
    void crashBeforeGroupedDoneIsSettled_data()
    {
        QTest::addColumn<bool>("systemTrash");
        QTest::newRow("folder trash, place recorded per file") << false;
        QTest::newRow("system trash, places and records reserved together") << true;
    }

    // Stops a trashing of five files at the third one, so that files 0 to 2 are in the trash and
    // files 3 and 4 are still in place, while the journal shows all five as pending.
    void crashBeforeGroupedDoneIsSettled()
    {
        QFETCH(bool, systemTrash);
        Library lib(systemTrash);
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i)
            files.append(lib.file(
                QStringLiteral("grouped-%1.txt").arg(i), "precious " + QByteArray::number(i)));

        test::CrashRun several = lib.crashRun(
            QStringLiteral("trash-several"), int(FileActions::Checkpoint::FileChanged));
        // Set before crashes() starts the helper: the checkpoint is passed once per file, and the
        // run is to stop at its third passing rather than its first.
        several.stopAfter = 3;
        QVERIFY(several.crashes()); // stopped once the third file had moved

        const qint64 batch = lib.db->batches(1).first().id;
        const QList<ActionItem> items = lib.db->items(batch);
        QCOMPARE(items.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // The status is the same for moved and unmoved files, so recovery can't go by it
            // alone. For the first three, the recorded place leads to the content.
            QCOMPARE(items[i].status, ActionItem::Status::pending); // no group written yet
            QCOMPARE(QFile::exists(files[i].path), i >= 3);
            if (i < 3)
                QCOMPARE(readAll(*items[i].resultPath), "precious " + QByteArray::number(i));
        }

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QStringList statuses;
        for (const ActionItem &item : lib.db->items(batch))
            statuses.append(ActionItem::rawValue(item.status));
        QCOMPARE(statuses,
            QStringList({ QStringLiteral("done"), QStringLiteral("done"), QStringLiteral("done"),
                QStringLiteral("skipped"), QStringLiteral("skipped") }));

        // Only the three files that had moved are put back; the skipped ones are not counted,
        // though all five must be readable at their old paths afterwards.
        QCOMPARE(lib.actions->restore(batch).result().restored, 3);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readAll(files[i].path), "precious " + QByteArray::number(i));
        if (systemTrash) {
            // Neither the moved files' records nor the two reserved for files that never
            // moved are left behind.
            const QStringList left
                = QDir(SystemTrash::homeTrash() + QStringLiteral("/info")).entryList(QDir::Files);
            QCOMPARE(left.filter(QStringLiteral("grouped-")), QStringList());
        }
    }

    // Two processes on one library: the second can't open it while the first works
    // on it, and its recovery leaves the first's batch in progress alone.
    void secondProcessLeavesALiveBatchAlone()
    {
        // The two processes are kept in step through the helper's standard streams. It prints a
        // line once it has trashed ten files and waits; this process then tries the lock and
        // recovery, and sends a line to let it finish.
        Library lib(true);
        QList<FileItem> files;
        for (int i = 0; i < 50; ++i)
            files.append(
                lib.file(QStringLiteral("held-%1.txt").arg(i), "held " + QByteArray::number(i)));

        QProcess first;
        test::CrashRun held
            = lib.crashRun(QStringLiteral("trash-held"), int(FileActions::Checkpoint::FileChanged));
        held.stopAfter = 10;
        // Starts the helper without waiting for it to end, as it has to stay alive during the
        // checks below.
        held.start(first);
        QVERIFY(first.waitForStarted());
        // Held after its tenth file went into the trash.
        while (!first.canReadLine())
            QVERIFY(first.waitForReadyRead(60000));
        QCOMPARE(first.readLine(), QByteArray("held\n"));

        try {
            // What the engine (and so the application, a bench, the self-test) takes first.
            LibraryLock::acquire(lib.db->path());
            QFAIL("a second process locked a library another process works on");
        } catch (const Error &e) {
            // The message must name the helper's process number, which shows that the lock records
            // its actual holder.
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Another Folby (process %1) is using this library.")
                             .arg(first.processId())),
                qPrintable(e.message()));
        }
        QVERIFY(LibraryLock::isHeldElsewhere(lib.db->path()));
        lib.actions->recoverPending().waitForFinished();
        // Ten files are already in the trash and forty are not, yet all fifty items must still be
        // pending. Had recovery touched the batch, some would have been marked done or skipped.
        QCOMPARE(lib.db->pendingItems().size(), 50); // its "done" states are written in groups

        // Any line releases the helper, as it waits for input without looking at the text. It then
        // trashes the remaining files and ends, and the lock is free again.
        first.write("go\n");
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!LibraryLock::isHeldElsewhere(lib.db->path()));
        const QList<ActionItem> items = lib.db->items(lib.db->batches(1).first().id);
        QCOMPARE(items.size(), 50);
        for (const ActionItem &item : items) {
            QCOMPARE(item.status, ActionItem::Status::done);
            // Maps the trashed file back to its source through its trash record, so a lost or
            // mixed-up record would show here.
            QCOMPARE(SystemTrash::originalPath(*item.resultPath),
                item.originalPath); // its record is there
        }
    }

    // Files moved to the trash whose "done" the journal can't take are reported, and
    // an undo in the same run puts them back, whether the journal works again or not.
    void unrecordedDoneIsReportedAndUndoable_data()
    {
        QTest::addColumn<bool>("journalBack");
        QTest::newRow("journal writable again") << true;
        QTest::newRow("journal still failing") << false;
    }

    // Lets all five files reach the trash while none of their final statuses can be written. The
    // outcome must not claim success, but the undo still has to bring back every file.
    void unrecordedDoneIsReportedAndUndoable()
    {
        QFETCH(bool, journalBack);
        Library lib(true);
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i)
            files.append(
                lib.file(QStringLiteral("full-%1.txt").arg(i), "full " + QByteArray::number(i)));
        // The disk fills once the places are recorded: no status can be written.
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            // Waiting for this checkpoint lets the batch and the places be stored first. The
            // trigger refuses only the statuses 'done' and 'failed'. Unlike ABORT, FAIL keeps the
            // changes the statement had already made to earlier rows.
            if (point == FileActions::Checkpoint::FileIntended)
                lib.inject(QStringLiteral(
                    "CREATE TRIGGER disk_full BEFORE UPDATE OF status ON action_items "
                    "WHEN NEW.status IN ('done', 'failed') BEGIN SELECT RAISE(FAIL, 'database or "
                    "disk is full'); END"));
        });
        const ActionOutcome outcome
            = lib.actions->trash(files, QStringLiteral("t"), QStringLiteral("you")).result();
        // Nothing counts as done, although the loop below finds all five files gone from their
        // places. In journalFailures() a moved file does count, but there the journal could still
        // store a status for it.
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.bytes, qint64(0));
        QCOMPARE(outcome.failed.size(), 5);
        for (const ActionOutcome::Entry &entry : outcome.failed)
            QCOMPARE(entry.reason, QStringLiteral("Couldn't record the change."));
        for (const FileItem &file : files)
            QVERIFY(!QFile::exists(file.path));
        // The hook is removed before the undo, so that it can't put the trigger in place again.
        lib.actions->setCheckpointForTesting({});
        if (journalBack)
            lib.inject(QStringLiteral("DROP TRIGGER disk_full"));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readAll(files[i].path), "full " + QByteArray::number(i));
        // With the trigger still there, the statuses are left unchecked; only the files and the
        // trash records have to be right.
        if (journalBack) {
            for (const ActionItem &item : lib.db->items(*outcome.batchID))
                QCOMPARE(item.status, ActionItem::Status::restored);
        }
        const QStringList records
            = QDir(SystemTrash::homeTrash() + QStringLiteral("/info")).entryList(QDir::Files);
        QCOMPARE(records.filter(QStringLiteral("full-")), QStringList());
    }

    // Killed once the archive is complete in its place, before its "done": the
    // archive is the zip's, and undo takes it away.
    void crashAfterTheArchiveIsWhole()
    {
        // The stop comes after the archive has reached its final name and before its item is
        // marked done. Recovery must keep the archive and complete the item. Undoing a zip then
        // means deleting the archive, while the file that was packed stays as it was.
        Library lib;
        lib.file(QStringLiteral("precious.txt"), "precious");
        QVERIFY(lib.crashRun(QStringLiteral("zip"), int(FileActions::Checkpoint::FileChanged))
                    .crashes());
        const QString archive = lib.path(QStringLiteral("precious.zip"));
        QVERIFY(QFile::exists(archive));

        lib.actions->recoverPending().waitForFinished();
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        QCOMPARE(item.status, ActionItem::Status::done);
        QCOMPARE(item.resultPath, archive);
        QCOMPARE(lib.actions->restore(item.batchID).result().restored, 1);
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(readAll(lib.path(QStringLiteral("precious.txt"))), QByteArray("precious"));
    }
};

// Runs one action in a separate process (see CrashRun).
static int runCrashHelper(int argc, char **argv)
{
    // The exit code says how the run went: 2 if a file is not in the index, 3 if the input ended
    // while the run was held, 4 if not all fifty files were trashed, and 0 if the action ran to
    // its end without being stopped at a checkpoint.
    QCoreApplication app(argc, argv);
    const test::CrashRun run = test::CrashRun::fromCommandLine(app.arguments());
    const QString root = run.root;
    const QString &action = run.action;
    // The target folder for "move-across" or the batch number for the undo actions; empty when no
    // argument was passed.
    const QString extra = run.arguments.value(0);
    FolbyDatabase db(run.database);
    EventHub events;
    const bool several = action == QLatin1String("trash-several");
    if (action == QLatin1String("trash-held")) {
        // Works on the library as the application does: holding its lock, and held
        // where the run says until told to go on.
        const std::shared_ptr<LibraryLock> lock = LibraryLock::acquire(db.path());
        FileActions actions(
            db, events, run.trashBackend(), [root] { return QStringList { root }; });
        // The counter lives in the lambda, which is why it is mutable. It goes up only when the
        // checkpoint matches, as the second condition is not evaluated otherwise. With a stop
        // after 10, the first nine passings return, the tenth holds, and later ones return again
        // because the counter has moved past 10.
        actions.setCheckpointForTesting([run, reached = 0](FileActions::Checkpoint point) mutable {
            if (point != run.checkpoint || ++reached != run.stopAfter)
                return;
            std::fputs("held\n", stdout);
            // Output to a pipe is buffered, so without the flush the waiting test would not see
            // the line and would time out.
            std::fflush(stdout);
            char line[16];
            // Blocks inside the action, which keeps the batch half done and the lock held. If the
            // input closes before a line arrives, the process ends at once without any cleanup.
            if (!std::fgets(line, sizeof line, stdin))
                ::_exit(3);
        });
        QList<FileItem> files;
        // The names and the count of fifty have to match the files made in
        // secondProcessLeavesALiveBatchAlone().
        for (int i = 0; i < 50; ++i) {
            const std::optional<FileItem> file
                = db.file(root + QStringLiteral("/held-%1.txt").arg(i));
            if (!file)
                return 2;
            files.append(*file);
        }
        return actions.trash(files, QStringLiteral("t"), QStringLiteral("you")).result().done == 50
            ? 0
            : 4;
    }
    FileActions actions(db, events, run.trashBackend(), [root] { return QStringList { root }; });
    // Arms the stop before any action starts, so that even the earliest checkpoint, right after
    // the batch is begun, can be hit.
    run.stopAt(actions);
    if (several) {
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i) {
            const std::optional<FileItem> file
                = db.file(root + QStringLiteral("/grouped-%1.txt").arg(i));
            if (!file)
                return 2;
            files.append(*file);
        }
        // The action runs asynchronously, so returning without waiting could end the process
        // before the checkpoint is reached.
        actions.trash(files, QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
        return 0;
    }
    if (action == QLatin1String("move-across")) {
        const std::optional<FileItem> folder = db.file(root + QStringLiteral("/precious"));
        if (!folder)
            return 2;
        actions.move({ *folder }, extra, QStringLiteral("m"), QStringLiteral("you"))
            .waitForFinished();
        return 0;
    }
    // Covers "restore" and "restore-across" alike. The difference lies in where the test had moved
    // the folder beforehand, and the journal knows that place.
    if (action.startsWith(QLatin1String("restore"))) {
        actions.restore(extra.toLongLong()).waitForFinished();
        return 0;
    }
    // The remaining actions work on this single file; any name not matched below is treated as a
    // rename.
    const std::optional<FileItem> file = db.file(root + QStringLiteral("/precious.txt"));
    if (!file)
        return 2;
    if (action == QLatin1String("trash"))
        actions.trash({ *file }, QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
    else if (action == QLatin1String("zip"))
        actions
            .zip({ *file }, root + QStringLiteral("/precious.zip"), QStringLiteral("z"),
                QStringLiteral("you"))
            .waitForFinished();
    else if (action == QLatin1String("move"))
        actions
            .move({ *file }, root + QStringLiteral("/dest"), QStringLiteral("m"),
                QStringLiteral("you"))
            .waitForFinished();
    else
        actions.rename(*file, QStringLiteral("renamed.txt"), QStringLiteral("you"))
            .waitForFinished();
    return 0;
}

// Written out instead of using Qt Test's macro because the same executable also serves as the
// helper. The flag is checked first, as each branch creates its own application object and only
// one may exist in a process.
int main(int argc, char **argv)
{
    if (argc > 1 && QLatin1String(argv[1]) == test::CrashRun::flag)
        return runCrashHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestFileActions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileactions.moc"
