/*
 * Makes archives with the file actions' zip and takes them back with restore, checking the names
 * inside, the permissions, a refused target and what undo may remove. A zip is stored as a batch
 * with a single created item, the archive, however many files went in. Restore therefore works on
 * the archive and leaves the sources alone. The libraries here trash into a .trash folder in the
 * test's own tree, where the result is looked up by path.
 */
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileMover.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/TempTree.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace folby;
using folby::test::listing;
using folby::test::onlyItem;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

class TestZipAction : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    void zipAndTakeBack()
    {
        Library lib;
        // Two files of one name from different folders. Files passed singly lose their folder in
        // the archive, so the second is stored as "a 2.txt".
        const FileItem a1 = lib.file(QStringLiteral("x/a.txt"), "first");
        const FileItem a2 = lib.file(QStringLiteral("y/a.txt"), "second");
        lib.tree.write(QStringLiteral("root/Album/p1.jpg"), "p1");
        lib.tree.write(QStringLiteral("root/Album/sub/p2.jpg"), "p2");
        const FileItem album = lib.indexed(lib.path(QStringLiteral("Album")));
        FileItem cloud = lib.file(QStringLiteral("cloud.txt"));
        // Set by hand on a file that does exist on disk, so only the flag can keep it out of the
        // archive.
        cloud.isCloudOnly = true;
        // Paths for tree.write start at the tree, those for lib.path at its root folder, so this
        // occupies the very path asked for below.
        lib.tree.write(QStringLiteral("root/Photos.zip"), "taken");

        const ActionOutcome outcome
            = lib.actions
                  ->zip({ a1, cloud, a2, album }, lib.path(QStringLiteral("Photos.zip")),
                      QStringLiteral("z"), QStringLiteral("you"))
                  .result();
        QCOMPARE(outcome.done, 4); // a.txt, a 2.txt and the two photos
        QVERIFY(outcome.failed.isEmpty());
        // The name asked for is taken, so the archive gets a free one and the file already there
        // is not overwritten.
        const QString archive = lib.path(QStringLiteral("Photos (restored).zip"));
        const ActionItem item = onlyItem(*lib.db, *outcome.batchID);
        QCOMPARE(item.action, QStringLiteral("create"));
        QCOMPARE(item.originalPath, archive);
        QCOMPARE(item.status, ActionItem::Status::done);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        QVERIFY(z);
        // With flags 0 libzip compares the full entry name, so a match also shows that no folder
        // stands before it. A name not found gives -1.
        QVERIFY(zip_name_locate(z, "a 2.txt", 0) >= 0);
        QVERIFY(zip_name_locate(z, "Album/sub/p2.jpg", 0) >= 0);
        QVERIFY(zip_name_locate(z, "cloud.txt", 0) < 0);
        zip_close(z);
        QCOMPARE(readAll(lib.path(QStringLiteral("Photos.zip"))), QByteArray("taken"));

        // Taking a zip back sends the archive to the trash; the archived files stay.
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QVERIFY(!QFile::exists(archive));
        QVERIFY(QFile::exists(lib.tree.path(QStringLiteral(".trash/Photos (restored).zip"))));
        QVERIFY(QFile::exists(a1.path) && QFile::exists(a2.path));
    }

    // The archive is as private as its most private file, and its folder is judged.
    void zipIsPrivateAndJudged()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        // Both modes are set outright, so the umask has no say in them. From 0600 and 0644 the
        // archive must come out as 0600.
        QVERIFY(::chmod(QFile::encodeName(a.path).constData(), 0600) == 0);
        QVERIFY(::chmod(QFile::encodeName(b.path).constData(), 0644) == 0);
        const ActionOutcome made = lib.actions
                                       ->zip({ a, b }, lib.path(QStringLiteral("Private.zip")),
                                           QStringLiteral("z"), QStringLiteral("you"))
                                       .result();
        QCOMPARE(made.done, 2);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(lib.path(QStringLiteral("Private.zip"))).constData(), &st)
            == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        // Made first so that both listings read a folder that exists.
        QDir().mkpath(data);
        const QStringList dataBefore = listing(data);
        const ActionOutcome refused = lib.actions
                                          ->zip({ a }, data + QStringLiteral("/x.zip"),
                                              QStringLiteral("z"), QStringLiteral("you"))
                                          .result();
        // No batch is recorded, so there is nothing to undo. The failure is listed under "zip" and
        // not under a.txt, as the target was refused and not the source.
        QVERIFY(!refused.batchID);
        QCOMPARE(refused.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("zip"), QStringLiteral("It's Folby's own data.") } }));
        QCOMPARE(listing(data), dataBefore);
    }

    // Undo of a zip trashes the archive zip made and nothing else; a folder made for
    // it goes too when empty.
    void zipUndoTrashesOnlyItsArchive_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("untouched") << "untouched";
        QTest::newRow("folder swapped for a link to a file of that name") << "link";
        QTest::newRow("archive deleted, another saved under its name") << "replaced";
    }

    // Zips into a folder that zip has to make, rearranges the disk as the row says, then restores.
    // In both altered cases the recorded path still leads to an a.zip, but to a different file, so
    // undo can't go by the name alone.
    void zipUndoTrashesOnlyItsArchive()
    {
        QFETCH(QString, situation);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString archive = lib.path(QStringLiteral("Archives/a.zip"));
        const ActionOutcome outcome
            = lib.actions->zip({ a }, archive, QStringLiteral("z"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 1);
        QString other;
        if (situation == QLatin1String("link")) {
            other = lib.tree.write(QStringLiteral("root/elsewhere/a.zip"), "someone else's");
            // From here Archives/a.zip leads to elsewhere/a.zip, while the archive that zip made
            // lies in Archives-moved.
            QVERIFY(QDir().rename(
                lib.path(QStringLiteral("Archives")), lib.path(QStringLiteral("Archives-moved"))));
            QVERIFY(QFile::link(
                lib.path(QStringLiteral("elsewhere")), lib.path(QStringLiteral("Archives"))));
        } else if (situation == QLatin1String("replaced")) {
            QVERIFY(QFile::remove(archive));
            other
                = lib.tree.write(QStringLiteral("root/Archives/a.zip"), "a download of that name");
        }

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        if (situation == QLatin1String("untouched")) {
            QCOMPARE(back.restored, 1);
            QVERIFY(!FileMover::exists(
                lib.path(QStringLiteral("Archives")))); // made by the zip, empty now
            QVERIFY(QFile::exists(lib.tree.path(QStringLiteral(".trash/a.zip"))));
        } else {
            // An archive no longer found in its place counts as gone and not as failed, and the
            // file now under its name stays.
            QCOMPARE(back.restored, 0);
            QCOMPARE(back.gone, 1);
            QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status, ActionItem::Status::gone);
            QVERIFY(QFile::exists(other));
            QVERIFY(!QFile::exists(lib.tree.path(QStringLiteral(".trash/a.zip"))));
        }
        // Holds in all three situations, since undo doesn't touch the source.
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }
};

QTEST_GUILESS_MAIN(TestZipAction)
#include "tst_actionzip.moc"
