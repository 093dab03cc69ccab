/*
 * Moves files and folders and undoes the moves, checking the outcome's counts and messages, the
 * journal and the real content on disk. The tests cover name clashes, destinations that are
 * refused, copies between file systems, failures halfway and changes made by others during or
 * after a move. Each builds a fresh Library, runs the action to its result and looks at both ends,
 * source and destination. Tests that need an immutable file, a tmpfs or a loop volume skip where
 * the system doesn't offer it, and they lift the immutable flag before their checks or through a
 * guard.
 */
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempTree.h"

#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace folby;
using folby::test::chattr;
using folby::test::drain;
using folby::test::finishedEvents;
using folby::test::listing;
using folby::test::LoopVolume;
using folby::test::onlyItem;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

class TestMoveAction : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    void moveIntoFolder()
    {
        Library lib;
        const FileItem a1 = lib.file(QStringLiteral("one/a.txt"), "1");
        const FileItem a2 = lib.file(QStringLiteral("two/a.txt"), "2");
        const FileItem here = lib.file(QStringLiteral("dest/here.txt"), "here");
        // Paths given to lib.tree start at the tree, so "root/dest/a.txt" here is
        // lib.path("dest/a.txt"). This file takes the name that both moved files want.
        lib.tree.write(QStringLiteral("root/dest/a.txt"), "already");
        // Given through ".." and a symbolic link: judged and used as the real folder.
        QVERIFY(QFile::link(lib.path(QStringLiteral("dest")), lib.path(QStringLiteral("link"))));
        const QString destination = lib.path(QStringLiteral("one/../link"));

        const ActionOutcome outcome
            = lib.actions
                  ->move({ a1, a2, here }, destination, QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        // Two of the three count as done. The one already in dest is skipped with a reason, which
        // works only if the link is resolved before the folders are compared.
        QCOMPARE(outcome.done, 2);
        QCOMPARE(outcome.skipped,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("here.txt"), QStringLiteral("It's already in that folder.") } }));
        QVERIFY(outcome.failed.isEmpty());
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a.txt"))), QByteArray("already"));
        // The taken name is never overwritten: the first file gets "a (restored).txt", and the
        // second finds that taken as well and gets "a (restored 2).txt", in the order they were
        // given.
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a (restored).txt"))), QByteArray("1"));
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a (restored 2).txt"))), QByteArray("2"));
        QCOMPARE(readAll(here.path), QByteArray("here")); // already there: left as it is
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("dest/here (restored).txt"))));
        const QList<ActionItem> items = lib.db->items(*outcome.batchID);
        // The skipped file has no item in the journal, so undo has nothing to do for it.
        QCOMPARE(items.size(), 2);
        // The recorded path names the real folder, not the link or the ".." the destination was
        // given through.
        QCOMPARE(*items[0].resultPath, lib.path(QStringLiteral("dest/a (restored).txt")));
        QVERIFY(lib.db->file(lib.path(QStringLiteral("dest/a (restored 2).txt"))));
        // The database follows the move: the new path has a row and the old one has none, until
        // the undo below brings it back.
        QVERIFY(!lib.db->file(a1.path));
        QCOMPARE(drain(lib.events), finishedEvents(*outcome.batchID));

        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 2);
        QCOMPARE(readAll(a1.path), QByteArray("1"));
        QCOMPARE(readAll(a2.path), QByteArray("2"));
        QVERIFY(lib.db->file(a1.path));
    }

    void moveDestinationIsJudged_data()
    {
        using R = SafetyPolicy::Refusal;
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("reason");
        // The expected text is taken from the policy itself, so these rows check which refusal
        // applies and not its wording. The $ marks stand for paths known only once the Library
        // exists.
        QTest::newRow("system folder") << "/usr/share/folby-test" << R(R::systemLocation).reason();
        QTest::newRow("Folby's data") << "$DATA/inbox" << R(R::folbyData).reason();
        QTest::newRow("Folby's data through ..")
            << "$ROOT/../../$DATAREL/inbox" << R(R::folbyData).reason();
        QTest::newRow("Folby's data through a link")
            << "$ROOT/datalink/inbox" << R(R::folbyData).reason();
        // An empty reason means the move must go through. The folder lies in the tree but beside
        // the root.
        QTest::newRow("outside the roots: the user's choice") << "$TREE/outside"
                                                              << "";
    }

    void moveDestinationIsJudged()
    {
        QFETCH(QString, destination);
        QFETCH(QString, reason);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"));
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        // $DATAREL must be replaced before $DATA, which is its beginning; the other way round
        // would leave the data path with "REL" stuck to it. The path is relative to the folder
        // that holds the tree, because "$ROOT/../.." climbs from root to the tree and on to that
        // folder. With the tree at /tmp/T and the data at /tmp/E/data it becomes "E/data".
        destination.replace(
            QStringLiteral("$DATAREL"), QFileInfo(lib.tree.root()).dir().relativeFilePath(data));
        destination.replace(QStringLiteral("$DATA"), data);
        // The data folder is made above so that this link leads somewhere. It is there in each
        // row, though one row uses it.
        QVERIFY(QFile::link(data, lib.path(QStringLiteral("datalink"))));
        destination.replace(QStringLiteral("$ROOT"), lib.root());
        destination.replace(QStringLiteral("$TREE"), lib.tree.root());
        const ActionOutcome outcome
            = lib.actions->move({ a }, destination, QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        if (reason.isEmpty()) {
            QCOMPARE(outcome.done, 1);
            QVERIFY(QFile::exists(destination + QStringLiteral("/a.txt")));
        } else {
            // A refused destination is settled before anything is touched: no batch, the file
            // reported as skipped and not failed, and no "inbox" folder made.
            QVERIFY(!outcome.batchID);
            QCOMPARE(outcome.skipped,
                (QList<ActionOutcome::Entry> { { QStringLiteral("a.txt"), reason } }));
            QVERIFY(QFile::exists(a.path));
            QVERIFY(!QFileInfo::exists(destination));
        }
    }

    void moveAcrossFileSystemsKeepsOrigin()
    {
        // A rename can't cross file systems, so with the Library on another one the move has to
        // copy the content and then remove the source.
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        Library lib;
        const FileItem a = lib.file(QStringLiteral("download.pdf"), QByteArray(70000, 'p'));
        const QByteArray url = "https://example.com/download.pdf";
        // Not each file system takes user attributes. Where the source can't be tagged, the
        // attribute check below is left out and the rest of the test still counts.
        const bool tagged = ::setxattr(QFile::encodeName(a.path).constData(), "user.xdg.origin.url",
                                url.constData(), size_t(url.size()), 0)
            == 0;
        const ActionOutcome outcome = lib.actions
                                          ->move({ a }, shm.path() + QStringLiteral("/Taxes"),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        QCOMPARE(outcome.done, 1);
        const QString moved = shm.path() + QStringLiteral("/Taxes/download.pdf");
        QCOMPARE(readAll(moved).size(), 70000);
        QVERIFY(!QFile::exists(a.path));
        if (tagged) {
            char value[256];
            const ssize_t n = ::getxattr(
                QFile::encodeName(moved).constData(), "user.xdg.origin.url", value, sizeof value);
            // getxattr gives -1 when the attribute is missing. Raised to 0 it makes an empty
            // value, so the comparison fails cleanly instead of using a negative length.
            QCOMPARE(QByteArray(value, int(qMax<ssize_t>(n, 0))), url);
        }
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path).size(), 70000);
    }

    // A move none of whose files could go leaves no folder it made for them.
    void failedMoveTakesItsNewFoldersAway()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("Locked/a.txt"), "a");
        const QString locked = lib.path(QStringLiteral("Locked"));
        // Entries can't be taken out of an immutable folder, so the file can't leave although its
        // destination can be made.
        if (!chattr(QStringLiteral("+i"), locked))
            QSKIP("chattr +i is not permitted here");
        auto unlock = qScopeGuard([&] { chattr(QStringLiteral("-i"), locked); });
        const ActionOutcome outcome = lib.actions
                                          ->move({ a }, lib.path(QStringLiteral("New/Deeper")),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.failed.size(), 1);
        // Checking "New" covers both levels the move would have made, as "Deeper" lies inside it.
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("New"))));
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    // A file system without modes (exFAT, FAT) gives everything its own: the modes
    // the items had come back with them when the move is undone.
    void undoPutsBackModesTheDestinationLost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("exFAT") << int(LoopVolume::Kind::ExFat);
        QTest::newRow("FAT") << int(LoopVolume::Kind::Fat);
    }
    void undoPutsBackModesTheDestinationLost()
    {
        QFETCH(int, kind);
        // The volume's file system has no place for Unix modes, so the modes can't be read back
        // from the moved files and must come from what was kept at the time of the move.
        LoopVolume volume { LoopVolume::Kind(kind) };
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        Library lib;
        const FileItem file = lib.file(QStringLiteral("notes.txt"), "notes");
        lib.tree.write(QStringLiteral("root/Project/plan.txt"), "plan");
        lib.tree.write(QStringLiteral("root/Project/deep/key.txt"), "key");
        const QString folder = lib.path(QStringLiteral("Project"));
        // Five different modes, so one mode given to everything could match at most one of them.
        // They cover a file moved by itself, a moved folder and what lies deeper inside it.
        const QList<QPair<QString, mode_t>> modes { { file.path, 0640 }, { folder, 0750 },
            { folder + QStringLiteral("/plan.txt"), 0604 },
            { folder + QStringLiteral("/deep"), 0700 },
            { folder + QStringLiteral("/deep/key.txt"), 0600 } };
        for (const auto &[path, mode] : modes)
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        const ActionOutcome moved = lib.actions
                                        ->move({ file, lib.indexed(folder) }, volume.root(),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        // Two and not five: the folder counts as one item, with its content going along.
        QCOMPARE(moved.done, 2);
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 2);
        for (const auto &[path, mode] : modes) {
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
            // Compared as octal text, so a mismatch reads as "644" against "640". The mask keeps
            // the permission bits and drops the file type.
            QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
        }
        QCOMPARE(readAll(folder + QStringLiteral("/deep/key.txt")), QByteArray("key"));
    }

    void crossDeviceFolderThatCannotBeRemovedStaysWhole_data()
    {
        QTest::addColumn<bool>("toTrash");
        QTest::newRow("move to another volume") << false;
        QTest::newRow("trash into the home trash by copy") << true;
    }

    void crossDeviceFolderThatCannotBeRemovedStaysWhole()
    {
        QFETCH(bool, toTrash);
        Library lib(toTrash);
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        std::unique_ptr<LoopVolume> volume;
        QString folder = lib.path(QStringLiteral("Project"));
        if (toTrash) {
            // On a volume whose own trash cannot be made, so the home trash takes it by copy.
            volume = std::make_unique<LoopVolume>();
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->skipReason()));
            // The volume lies outside the Library's own root, so it's added as another root before
            // the folder on it is used.
            lib.extraRoots.append(volume->root());
            // A plain file takes the name that the volume's trash folder for this user would have,
            // so that folder can't be made.
            QFile blocker(volume->path(QStringLiteral(".Trash-%1").arg(::getuid())));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            folder = volume->path(QStringLiteral("Project"));
        }
        QDir().mkpath(folder + QStringLiteral("/Locked"));
        for (int i = 1; i <= 5; ++i) {
            QFile a(folder + QStringLiteral("/f%1.txt").arg(i)),
                b(folder + QStringLiteral("/Locked/g%1.txt").arg(i));
            QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
            a.write("f");
            b.write("g");
        }
        const QStringList before = listing(folder);
        // An immutable file can still be read, so the copy can succeed and the trouble comes when
        // the source is removed. Being one of five in a subfolder, it may be reached after others
        // have gone, and those must then come back.
        if (!chattr(QStringLiteral("+i"), folder + QStringLiteral("/Locked/g3.txt")))
            QSKIP("chattr +i is not permitted here");
        const FileItem item = lib.indexed(folder);

        const ActionOutcome outcome = toTrash
            ? lib.actions->trash({ item }, QStringLiteral("t"), QStringLiteral("you")).result()
            : lib.actions->move({ item }, shm.path(), QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        // Lifted before the checks, because a failed check returns at once and the flag would stop
        // the folder from being cleaned up.
        chattr(QStringLiteral("-i"), folder + QStringLiteral("/Locked/g3.txt"));

        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.failed,
            (QList<ActionOutcome::Entry> { { QStringLiteral("Project"),
                QStringLiteral("Folby doesn't have permission to move it.") } }));
        // The source has its full listing again, and below the other side holds no copy: the home
        // trash has just its two bare folders, or the tmpfs is empty.
        QCOMPARE(listing(folder), before);
        QCOMPARE(readAll(folder + QStringLiteral("/f1.txt")), QByteArray("f"));
        if (toTrash) {
            QCOMPARE(listing(SystemTrash::homeTrash()).join(u','), QStringLiteral("files,info"));
        } else {
            QVERIFY(listing(shm.path()).isEmpty());
        }
        // Unlike a refused destination, this move was tried, so its batch stays in the journal
        // with the item marked as failed.
        QCOMPARE(ActionItem::rawValue(onlyItem(*lib.db, *outcome.batchID).status),
            QStringLiteral("failed"));
    }

    // A destination swapped for a link after it was checked: the file still goes
    // into the folder that was checked.
    void moveIntoFolderSwappedMidway()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString dest = lib.tree.mkdir(QStringLiteral("root/dest"));
        const QString elsewhere = lib.tree.mkdir(QStringLiteral("elsewhere"));
        bool swapped = false;
        // The callback acts at the first FileIntended, when the destination has been checked and
        // the file hasn't moved yet. It renames dest to "moved-away" and puts a link to
        // "elsewhere" under the old name; the flag keeps later calls from doing it again.
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            if (point != FileActions::Checkpoint::FileIntended || swapped)
                return;
            swapped = ::rename(QFile::encodeName(dest).constData(),
                          QFile::encodeName(lib.path(QStringLiteral("moved-away"))).constData())
                    == 0
                && QFile::link(elsewhere, dest);
        });
        const ActionOutcome outcome
            = lib.actions->move({ a }, dest, QStringLiteral("m"), QStringLiteral("you")).result();
        // Without this the test could pass with no swap made. The file then has to turn up in
        // "moved-away", the same folder under its new name, which a move that looked the path up
        // again would miss.
        QVERIFY(swapped);
        QCOMPARE(outcome.done, 1);
        QVERIFY(listing(elsewhere).isEmpty());
        QCOMPARE(readAll(lib.path(QStringLiteral("moved-away/a.txt"))), QByteArray("a"));
    }

    // Undo of a move puts back the file that was moved, not another file saved
    // under its name since.
    void undoOfAMoveLeavesAnotherFileAlone()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "moved");
        const ActionOutcome moved = lib.actions
                                        ->move({ a }, lib.path(QStringLiteral("dest")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        const QString there = lib.path(QStringLiteral("dest/a.txt"));
        // The moved file is gone for good and a different one has its exact path, so the name
        // alone can't tell undo what it may put back.
        QVERIFY(QFile::remove(there));
        lib.tree.write(QStringLiteral("root/dest/a.txt"), "another");

        const FileActions::RestoreOutcome back = lib.actions->restore(*moved.batchID).result();
        QCOMPARE(back.restored, 0);
        // Reported as gone rather than failed, and the original place stays empty.
        QCOMPARE(back.gone, 1);
        QCOMPARE(readAll(there), QByteArray("another"));
        QVERIFY(!QFile::exists(a.path));
    }
};

QTEST_GUILESS_MAIN(TestMoveAction)
#include "tst_actionmove.moc"
