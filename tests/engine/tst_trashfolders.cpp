/*
 * Checks that moves and zips into trash folders are refused, and that a batch being trashed stays
 * with the folder it opened. All tests share one temporary tree, in which initTestCase builds the
 * trash folders and points the environment at them, so a test or data row that changes the tree
 * has to put it back before the next one runs. Each test opens its own temporary database and
 * event hub, indexes real files and runs FileActions on them. It then compares the reported
 * outcome, the disk and the recorded batches.
 */
#include "FolbyCore/FileItem.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/FileFixture.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

using namespace folby;
using folby::test::listing;
using folby::test::LoopVolume;
using folby::test::TempTree;

// A trash records what it holds: a file moved or zipped into a trash folder by
// anything but the trash itself lies there without a record (and vanishes when the
// trash is emptied). Every trash folder, the home one wherever XDG_DATA_HOME puts it
// and each volume's, is refused as a destination with its own reason.
class TestTrashFolders : public QObject
{
    Q_OBJECT
private:
    TempTree m_tree;
    // Volume trash folders carry the user's numeric ID in their name, so the paths are built at
    // run time; for user 1000 the first is "vol/.Trash-1000".
    QString m_uid = QString::number(::getuid());

    // Used as the library's only root. The two volume trashes lie inside it, while the home trash
    // under "share" lies outside.
    QString volume() const { return m_tree.path(QStringLiteral("vol")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tree.isValid());
        // The environment is set here, before any test body runs, because SystemTrash::homeTrash()
        // is later expected to lead into this tree and not into the real home.
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(m_tree.path(QStringLiteral("data"))));
        // Outside the hidden folders of the home: only its own rule catches it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tree.path(QStringLiteral("share"))));
        // Each trash gets both of its subfolders, "files" for the contents and "info" for the
        // records, so it has the complete layout of a trash.
        for (const QString &trash : { QStringLiteral("vol/.Trash-%1").arg(m_uid),
                 QStringLiteral("vol/.Trash/%1").arg(m_uid), QStringLiteral("share/Trash") }) {
            m_tree.mkdir(trash + QStringLiteral("/files"));
            m_tree.mkdir(trash + QStringLiteral("/info"));
        }
        // The link's own path holds no trash name; only following it shows that it ends in a
        // trash.
        QVERIFY(QFile::link(m_tree.path(QStringLiteral("vol/.Trash-%1/files").arg(m_uid)),
            m_tree.path(QStringLiteral("vol/to-trash"))));
    }

    void refusedAsDestination_data()
    {
        QTest::addColumn<QString>("destination"); // below the test's folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("volume trash files")
            << QStringLiteral("vol/.Trash-%1/files").arg(m_uid) << true;
        QTest::newRow("volume trash itself") << QStringLiteral("vol/.Trash-%1").arg(m_uid) << true;
        // This folder is never created, so the refusal has to come from the folders above it and
        // not from looking at the destination itself.
        QTest::newRow("new folder in a volume trash")
            << QStringLiteral("vol/.Trash-%1/files/new").arg(m_uid) << true;
        QTest::newRow("shared volume trash")
            << QStringLiteral("vol/.Trash/%1/files").arg(m_uid) << true;
        QTest::newRow("home trash files") << QStringLiteral("share/Trash/files") << true;
        QTest::newRow("home trash itself") << QStringLiteral("share/Trash") << true;
        QTest::newRow("link to a trash") << QStringLiteral("vol/to-trash") << true;
        // The counterexample: the name begins like a volume trash, but "me" stands where the
        // user's ID would be, so both actions must go through. The folder doesn't exist beforehand
        // either.
        QTest::newRow("folder merely named like one") << QStringLiteral("vol/.Trash-me") << false;
    }
    void refusedAsDestination()
    {
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        // The expected text is taken from the policy itself, so rewording the reason doesn't break
        // the comparisons below.
        const QString reason = SafetyPolicy::Refusal(SafetyPolicy::Refusal::trashFolder).reason();
        const QString into = m_tree.path(destination);
        // A new database for each row, which lets the check at the end demand that no batch exists
        // at all.
        test::TempDatabase db = test::temporaryDatabase();
        EventHub events;
        const QString root = volume();
        const qint64 rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        FileActions actions(*db, events,
            std::make_shared<FolderTrash>(m_tree.path(QStringLiteral("fake-trash"))),
            [root] { return QStringList { root }; });
        // Writes the file below the volume and indexes it at once, so the item handed to an action
        // matches what is on disk.
        const auto indexed = [&](const QString &relative) {
            const QString path = m_tree.write(QStringLiteral("vol/") + relative, "photo");
            return test::indexFile(*db, rootID, path);
        };
        const FileItem photo = indexed(QStringLiteral("DCIM/photo.jpg"));
        const FileItem note = indexed(QStringLiteral("DCIM/note.txt"));
        // Taken before the actions run, as the baseline for showing that neither trash gained or
        // lost an entry.
        const QStringList trashesBefore
            = listing(m_tree.path(QStringLiteral("vol/.Trash-%1").arg(m_uid)))
            + listing(m_tree.path(QStringLiteral("share/Trash")));

        // The zip goes first because it leaves its sources in place. In the accepted row the move
        // carries both files away, and a zip after it would have nothing left to read.
        const ActionOutcome zipped = actions
                                         .zip({ photo, note }, into + QStringLiteral("/photos.zip"),
                                             QStringLiteral("z"), QStringLiteral("you"))
                                         .result();
        const ActionOutcome moved
            = actions.move({ photo, note }, into, QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        if (!refused) {
            QCOMPARE(moved.done, 2);
            QCOMPARE(zipped.done, 2);
            QVERIFY(QFile::exists(into + QStringLiteral("/photo.jpg")));
            // Takes away the moved files and the archive together with the folder. DCIM stays
            // behind empty, and the files are written anew by the next run that needs them.
            QVERIFY(QDir(into).removeRecursively());
            return;
        }
        QCOMPARE(moved.done, 0);
        // A move reports the refusal once for each item, under skipped. A zip has a single result,
        // so it reports one entry named "zip" under failed.
        QCOMPARE(moved.skipped,
            (QList<ActionOutcome::Entry> { { photo.name, reason }, { note.name, reason } }));
        QVERIFY(!moved.batchID);
        QCOMPARE(zipped.done, 0);
        QCOMPARE(
            zipped.failed, (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), reason } }));
        QVERIFY(!zipped.batchID);
        // Nothing left its place and nothing was made in a trash.
        QVERIFY(QFile::exists(photo.path));
        QVERIFY(QFile::exists(note.path));
        QCOMPARE(listing(m_tree.path(QStringLiteral("vol/.Trash-%1").arg(m_uid)))
                + listing(m_tree.path(QStringLiteral("share/Trash"))),
            trashesBefore);
        QVERIFY(db->batches(10).isEmpty());
        // The tree outlives the row, so the two photos are cleared for the next one to write
        // again.
        QVERIFY(QDir(m_tree.path(QStringLiteral("vol/DCIM"))).removeRecursively());
    }

    // The home trash's "files" folder is opened once for a batch and used by its
    // descriptor: swapped for a link to another folder midway, it redirects nothing.
    // The files not yet moved stay where they were, and leave no record behind.
    void trashFolderSwappedMidBatchRedirectsNothing()
    {
        test::TempDatabase db = test::temporaryDatabase();
        EventHub events;
        const QString root = volume();
        const qint64 rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        // The system trash is used here, not the stand-alone folder trash of the other tests,
        // since the swap concerns the home trash.
        FileActions actions(
            *db, events, std::make_shared<SystemTrash>(), [root] { return QStringList { root }; });
        QList<FileItem> files;
        for (int i = 0; i < 4; ++i)
            files.append(test::indexFile(
                *db, rootID, m_tree.write(QStringLiteral("vol/batch/f%1.txt").arg(i), "f")));
        // Lies below the XDG_DATA_HOME set in initTestCase, and its "files" and "info" folders
        // were made there.
        const QString trash = SystemTrash::homeTrash();
        const QString elsewhere = m_tree.mkdir(QStringLiteral("elsewhere"));
        const QStringList recordsBefore = listing(trash + QStringLiteral("/info"));
        bool swapped = false;
        // Runs on every way out, a failed check included. The link has to be removed before the
        // rename, because the kept folder needs the name "files" back.
        auto restoreTrash = qScopeGuard([&] {
            if (swapped) {
                QFile::remove(trash + QStringLiteral("/files"));
                QDir(trash).rename(QStringLiteral("files.kept"), QStringLiteral("files"));
            }
        });
        // Called by the service while the batch runs. The first FileChanged swaps the folder and
        // sets the flag, so later calls return at once and the swap happens a single time.
        actions.setCheckpointForTesting([&](FileActions::Checkpoint point) {
            if (point != FileActions::Checkpoint::FileChanged || swapped)
                return;
            swapped = QDir(trash).rename(QStringLiteral("files"), QStringLiteral("files.kept"))
                && QFile::link(elsewhere, trash + QStringLiteral("/files"));
        });
        const ActionOutcome outcome
            = actions.trash(files, QStringLiteral("t"), QStringLiteral("you")).result();
        QVERIFY(swapped);
        // With four files, f0 is in the trash before the swap; f1, f2 and f3 come after it and
        // must fail instead of landing in the link's target.
        QCOMPARE(outcome.done, 1);
        QCOMPARE(outcome.failed.size(), 3);
        QCOMPARE(listing(elsewhere), QStringList {});
        // Starts at 1 because file 0 is the one that did reach the trash.
        for (int i = 1; i < 4; ++i)
            QVERIFY(QFile::exists(files[i].path));
        // One record, for the one file that went in before the swap.
        QCOMPARE(listing(trash + QStringLiteral("/info")).size(), recordsBefore.size() + 1);
    }

    // On a file system that ignores case, a trash folder written in another case is
    // the very folder: it is refused as well, and nothing arrives in it.
    void refusedInAnyCase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("destination"); // below the volume's top
        QTest::newRow("FAT, upper case files")
            << int(LoopVolume::Kind::Fat) << QStringLiteral(".TRASH-%1/files").arg(m_uid);
        QTest::newRow("exFAT, lower case trash")
            << int(LoopVolume::Kind::ExFat) << QStringLiteral(".trash-%1").arg(m_uid);
    }
    void refusedInAnyCase()
    {
        QFETCH(int, kind);
        QFETCH(QString, destination);
        LoopVolume volume { LoopVolume::Kind(kind) };
        // Mounting such a volume may not be possible on the machine at hand; the row is then
        // skipped with the reason, not failed.
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        // Created with the spelling ".Trash-"; the rows address the same folder as ".TRASH-" or
        // ".trash-", so a plain comparison of the text would not match.
        const QString trash = volume.path(QStringLiteral(".Trash-%1").arg(m_uid));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
        test::TempDatabase db = test::temporaryDatabase();
        EventHub events;
        const QString root = volume.root();
        const qint64 rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        FileActions actions(*db, events,
            std::make_shared<FolderTrash>(m_tree.path(QStringLiteral("fake-trash"))),
            [root] { return QStringList { root }; });
        QVERIFY(QDir().mkpath(volume.path(QStringLiteral("DCIM"))));
        QFile file(volume.path(QStringLiteral("DCIM/photo.jpg")));
        // The write must report all 5 bytes of "photo", so that a full or failing volume shows up
        // here and not as a puzzling outcome later.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("photo") == 5);
        file.close();
        const FileItem photo = test::indexFile(*db, rootID, file.fileName());
        const QString reason = SafetyPolicy::Refusal(SafetyPolicy::Refusal::trashFolder).reason();
        const QString into = volume.path(destination);

        const ActionOutcome moved
            = actions.move({ photo }, into, QStringLiteral("m"), QStringLiteral("you")).result();
        QCOMPARE(moved.skipped, (QList<ActionOutcome::Entry> { { photo.name, reason } }));
        const ActionOutcome zipped = actions
                                         .zip({ photo }, into + QStringLiteral("/photos.zip"),
                                             QStringLiteral("z"), QStringLiteral("you"))
                                         .result();
        QCOMPARE(
            zipped.failed, (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), reason } }));
        QVERIFY(QFile::exists(photo.path));
        // Listed by the original spelling: still just the two subfolders, so no photo or archive
        // arrived under the other one.
        QCOMPARE(listing(trash), (QStringList { QStringLiteral("files"), QStringLiteral("info") }));
        QVERIFY(db->batches(10).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTrashFolders)
#include "tst_trashfolders.moc"
