/*
 * Performs trash and move actions on real files in temporary folders, then undoes them by batch
 * number and compares the outcome's counts, the files on disk and the statuses in the database.
 * Each test builds its own library, while the scratch environment is set up once and shared. The
 * order within a test carries its meaning: the action finishes first, then the disk or the
 * database is changed behind the engine's back, and only then does restore run. An item that can't
 * come back now stays done and can be retried, while one whose stored copy is lost ends as gone.
 */
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace folby;
using folby::test::listing;
using folby::test::LoopVolume;
using folby::test::onlyItem;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

// Qt Test runs the private slots in the order they are declared. QVERIFY and QCOMPARE leave the
// slot when they fail, so each step may rely on the checks before it, such as a batch number being
// present.
class TestRestoreAction : public QObject
{
    Q_OBJECT
private:
    // QTemporaryDir deletes its folder when it is destroyed. As a member it lasts as long as the
    // test object and so covers all the tests.
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    // One batch ends in two ways: Report.pdf finds its old path occupied and comes back beside it,
    // while gone.txt has no trashed copy left. Of the 2 items done, 1 is restored and 1 is gone.
    void restoreWhenThePlaceIsTaken()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("Report.pdf"), "old");
        const FileItem gone = lib.file(QStringLiteral("gone.txt"), "g");
        const ActionOutcome outcome
            = lib.actions->trash({ a, gone }, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 2);
        // A newer file must keep the path it now holds. The checks below read "new" at the old
        // path and "old" under the changed name, so an overwrite in either direction would show.
        lib.tree.write(QStringLiteral("root/Report.pdf"), "new");
        // The trashed copy of gone.txt is emptied from the trash, and its folder removed.
        QVERIFY(QFile::remove(*lib.db->items(*outcome.batchID)[1].resultPath));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 1);
        QCOMPARE(back.gone, 1);
        // The suffix goes before the extension, so the file still opens as a PDF.
        QCOMPARE(back.renamed, QStringList { QStringLiteral("Report (restored).pdf") });
        QCOMPARE(readAll(a.path), QByteArray("new"));
        QCOMPARE(readAll(lib.path(QStringLiteral("Report (restored).pdf"))), QByteArray("old"));
        QCOMPARE(lib.db->items(*outcome.batchID)[1].status, ActionItem::Status::gone);
        // An item that is gone doesn't keep the batch open: nothing is left to undo, so the batch
        // counts as undone.
        QVERIFY(lib.db->batches(1).first().undoneAt.has_value());
    }

    void restoreRecreatesMissingFolders()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("deep/er/a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const ActionOutcome outcome
            = lib.actions->trash({ a, b }, QStringLiteral("t"), QStringLiteral("you")).result();
        // This takes away both deep and deep/er, so restore has two folder levels to rebuild
        // before a.txt can return.
        QVERIFY(QDir(lib.path(QStringLiteral("deep"))).removeRecursively());

        // Only some items: the others stay done and the batch is not undone.
        const qint64 first = lib.db->items(*outcome.batchID)[0].id;
        QCOMPARE(
            lib.actions->restore(*outcome.batchID, QSet<qint64> { first }).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QVERIFY(!QFile::exists(b.path));
        QVERIFY(!lib.db->batches(1).first().undoneAt);
        // An empty set restores nothing.
        QCOMPARE(lib.actions->restore(*outcome.batchID, QSet<qint64> {}).result().restored, 0);
        // An empty set differs from leaving the argument out, which takes the whole batch. If the
        // two were treated alike, b.txt would come back here and close the batch.
        QVERIFY(!lib.db->batches(1).first().undoneAt);
    }

    // Another program put another item into the trash place of ours after ours was
    // taken out: undo leaves that item alone.
    void restoreLeavesAnotherItemInTheSlot()
    {
        Library lib(true);
        const FileItem x = lib.file(QStringLiteral("x/report.pdf"), "x's");
        // The name matches x's file but the folder differs, so the trash can give it the same
        // place once that place is free.
        const QString y = lib.tree.write(QStringLiteral("root/y/report.pdf"), "y's");
        const ActionOutcome outcome
            = lib.actions->trash({ x }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString slot = *onlyItem(*lib.db, *outcome.batchID).resultPath;

        // Put back by another program: the item moves out, its record goes.
        if (!QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty()) {
            // The tool asks which entry to put back, so the answer goes to its input. Index 0 is
            // the first entry listed for the folder x.
            QProcess restore;
            restore.setWorkingDirectory(lib.path(QStringLiteral("x")));
            restore.start(QStringLiteral("trash-restore"), { lib.path(QStringLiteral("x")) });
            QVERIFY(restore.waitForStarted());
            restore.write("0\n");
            restore.closeWriteChannel();
            QVERIFY(restore.waitForFinished(60000));
        } else {
            // Without the tool the same state is made by hand: the content goes back first, then
            // the record for the slot is dropped.
            FileMover::move(slot, x.path);
            SystemTrash().forget(slot);
        }
        QCOMPARE(readAll(x.path), QByteArray("x's"));
        // Then another file of the same name is trashed into the same place.
        const QString other = SystemTrash().trash(y);
        // The rest of the test depends on this. With a different slot, restore would simply find
        // nothing there, and telling two items apart would go untested.
        QCOMPARE(other, slot);

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 0);
        QCOMPARE(back.gone, 1);
        QCOMPARE(readAll(slot), QByteArray("y's"));
        QCOMPARE(SystemTrash::originalPath(slot), y);
        // x.path is occupied again, so a restore that took y's file by mistake would have left it
        // under this suffixed name.
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("x/report (restored).pdf"))));
        QCOMPARE(readAll(x.path), QByteArray("x's"));
    }

    // The folder a file goes back to, swapped for a link to a place Folby must not
    // write into, does not receive it.
    void restoreIntoFolderSwappedForLink()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("sub/a.txt"), "a");
        const ActionOutcome outcome
            = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        const QStringList dataBefore = listing(data);
        // The real folder has to go before a link can take its name. The path root/sub/a.txt then
        // reads as before but leads into the data folder.
        QVERIFY(QDir(lib.path(QStringLiteral("sub"))).removeRecursively());
        QVERIFY(QFile::link(data, lib.path(QStringLiteral("sub"))));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 0);
        QCOMPARE(back.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("a.txt"), QStringLiteral("It's Folby's own data.") } }));
        QCOMPARE(listing(data), dataBefore);
        QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status,
            ActionItem::Status::done); // still restorable
    }

    // Undo while the file's disk is not connected fails for now and stays possible.
    void restoreWaitsForItsDisk()
    {
        LoopVolume volume;
        // Not every machine can mount a volume, so the test is skipped with the reason given
        // instead of failing.
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        Library lib;
        lib.extraRoots.append(volume.root());
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString onVolume = volume.path(QStringLiteral("stash.txt"));
        QFile f(onVolume);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("s");
        f.close();
        const FileItem s = lib.indexed(onVolume);
        // The two moves cross the mount in opposite directions. Once the volume is unmounted,
        // undoing the first lacks the file to bring back, and undoing the second lacks the place
        // to put it.
        const ActionOutcome moved = lib.actions
                                        ->move({ a }, volume.path(QStringLiteral("Inbox")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        const ActionOutcome back = lib.actions
                                       ->move({ s }, lib.path(QStringLiteral("from-volume")),
                                           QStringLiteral("m"), QStringLiteral("you"))
                                       .result();
        QCOMPARE(moved.done, 1);
        QCOMPARE(back.done, 1);
        QVERIFY(volume.unmount());

        // Both cases must count as failed, not gone: a missing disk looks like a missing file, but
        // marking the item gone would give up a file that still exists.
        for (const qint64 batch : { *moved.batchID, *back.batchID }) {
            const FileActions::RestoreOutcome undo = lib.actions->restore(batch).result();
            QCOMPARE(undo.restored, 0);
            QCOMPARE(undo.gone, 0);
            QCOMPARE(undo.failed.size(), 1);
            QCOMPARE(undo.failed.first().reason, QStringLiteral("The disk isn't connected."));
            QCOMPARE(onlyItem(*lib.db, batch).status, ActionItem::Status::done);
        }
        QVERIFY(listing(volume.root()).isEmpty()); // nothing made under the mount point

        QVERIFY(volume.mount());
        // The same batches work now because their items were left as done while the disk was away.
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 1);
        QCOMPARE(lib.actions->restore(*back.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QCOMPARE(readAll(onVolume), QByteArray("s"));
    }

    // A batch holding a folder and an item of it comes back as one folder, and
    // folders an action made are removed when its undo leaves them empty.
    void undoBringsBackFoldersWhole()
    {
        Library lib;
        // inner.jpg is named in the batch both by itself and through its folder, while other.jpg
        // is covered by the folder alone.
        const FileItem inner = lib.file(QStringLiteral("Album/inner.jpg"), "i");
        lib.tree.write(QStringLiteral("root/Album/other.jpg"), "o");
        const FileItem album = lib.indexed(lib.path(QStringLiteral("Album")));
        const ActionOutcome trashed
            = lib.actions->trash({ inner, album }, QStringLiteral("t"), QStringLiteral("you"))
                  .result();
        QCOMPARE(trashed.done, 2);
        const FileActions::RestoreOutcome back = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(back.restored, 2);
        QVERIFY(back.renamed.isEmpty());
        QCOMPARE(listing(lib.path(QStringLiteral("Album"))),
            (QStringList { QStringLiteral("inner.jpg"), QStringLiteral("other.jpg") }));
        // This folder would appear if inner.jpg came back first and recreated Album, leaving the
        // original place taken when the folder itself followed.
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("Album (restored)"))));

        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const ActionOutcome moved = lib.actions
                                        ->move({ b }, lib.path(QStringLiteral("New/Deeper")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 1);
        // Neither New nor Deeper existed before the move, so checking the upper one covers both.
        QVERIFY(!QFileInfo::exists(lib.path(QStringLiteral("New"))));
        QCOMPARE(readAll(b.path), QByteArray("b"));
    }

    // The file is back although its status could not be written: it counts, and
    // the next restore settles the journal without moving anything twice.
    void restoreCountsTheFileWhenItsStatusCannotBeWritten()
    {
        Library lib(true);
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const ActionOutcome trashed
            = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString slot = *onlyItem(*lib.db, *trashed.batchID).resultPath;
        // The trigger stops only updates that set 'restored'. The file can therefore move back
        // while the write that records it fails.
        lib.inject(QStringLiteral(
            "CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN NEW.status = 'restored' "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        const FileActions::RestoreOutcome back = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(back.restored, 1);
        QVERIFY(back.failed.isEmpty());
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QVERIFY(SystemTrash::originalPath(slot).isEmpty()); // the trash record is gone with it

        lib.inject(QStringLiteral("DROP TRIGGER f"));
        const FileActions::RestoreOutcome again = lib.actions->restore(*trashed.batchID).result();
        // The slot is empty by now, which could pass for gone. The file at its original path
        // settles it as restored, and the listing shows no second copy such as "a (restored).txt".
        QCOMPARE(again.gone, 0);
        QVERIFY(again.renamed.isEmpty());
        QCOMPARE(onlyItem(*lib.db, *trashed.batchID).status, ActionItem::Status::restored);
        QCOMPARE(listing(lib.root()), QStringList { QStringLiteral("a.txt") });
    }
};

// The guiless main uses QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRestoreAction)
#include "tst_actionrestore.moc"
