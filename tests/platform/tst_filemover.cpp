/*
 * Moves files and writes zip archives in real temporary folders, then inspects the disk with
 * system calls, Qt and libzip. The tests that touch the disk each build a fresh TempTree, so no
 * state passes between them and their order does not matter. A second folder under /dev/shm
 * supplies the other file system for moves that cannot be a plain rename. The checks share one
 * theme: a name already taken keeps its content, the result goes to a name derived from it, and no
 * half-made item stays beside it. Tests that need a feature the machine lacks skip themselves.
 */
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/ZipWriter.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>

using namespace folby;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

bool setXattr(const QString &path, const char *name, const QByteArray &value)
{
    // Flags of 0 let the call create the attribute or replace it. A false result usually means the
    // file system holds no user attributes, so callers treat it as "not supported here" and not as
    // a failure.
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
               size_t(value.size()), 0)
        == 0;
}

QByteArray getXattr(const QString &path, const char *name)
{
    // A value longer than 1024 bytes makes getxattr fail, and the result is then empty, just as
    // for a missing attribute. Keep test values shorter than that.
    char buffer[1024];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// Uses lstat, so a symbolic link is described itself and not its target; the link check after the
// cross-device move depends on this. If the path is missing, the zeroed struct comes back, which
// matches no file type.
struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Entry names of a zip archive, in archive order.
QStringList zipEntries(const QString &path)
{
    QStringList names;
    int err = 0;
    // An archive that cannot be opened gives an empty list, so a comparison with the expected
    // names fails without a separate error check.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive)
        return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_close(archive);
    return names;
}

} // namespace

class TestFileMover : public QObject
{
    Q_OBJECT
private slots:
    void candidates_data()
    {
        // k counts the attempts at a free name, and 0 stands for the wanted path unchanged. The
        // two styles number differently: with Restored, k = 2 gives "(restored 2)", while with
        // Numbered, k = 1 already gives "2", since the unnumbered file counts as the first.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("itself") << "/a/Report.pdf" << 0 << true << "/a/Report.pdf";
        QTest::newRow("restored") << "/a/Report.pdf" << 1 << true << "/a/Report (restored).pdf";
        QTest::newRow("restored 2") << "/a/Report.pdf" << 2 << true << "/a/Report (restored 2).pdf";
        QTest::newRow("restored no ext")
            << "/a/Makefile" << 3 << true << "/a/Makefile (restored 3)";
        // The suffix goes before the last dot only, so "x.tar.gz" splits into "x.tar" and ".gz".
        QTest::newRow("last dot only") << "/a/x.tar.gz" << 1 << true << "/a/x.tar (restored).gz";
        // A leading dot does not start an extension. Otherwise ".profile" would have an empty base
        // and become " (restored).profile", which is no longer a hidden name.
        QTest::newRow("hidden name") << "/a/.profile" << 1 << true << "/a/.profile (restored)";
        QTest::newRow("numbered") << "/a/a.txt" << 1 << false << "/a/a 2.txt";
        QTest::newRow("numbered 3") << "/a/a.txt" << 2 << false << "/a/a 3.txt";
        QTest::newRow("numbered no ext") << "/a/notes" << 1 << false << "/a/notes 2";
    }
    void candidates()
    {
        QFETCH(QString, path);
        QFETCH(int, k);
        QFETCH(bool, restored);
        QFETCH(QString, expected);
        QCOMPARE(FileMover::candidate(
                     path, k, restored ? FileMover::Naming::Restored : FileMover::Naming::Numbered),
            expected);
    }

    void moveNeverReplaces_data()
    {
        QTest::addColumn<bool>("acrossDevices");
        QTest::newRow("same file system") << false;
        QTest::newRow("across file systems") << true;
    }
    void moveNeverReplaces()
    {
        QFETCH(bool, acrossDevices);
        TempTree tree;
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        // Only the second row needs the shared-memory folder, so its absence must not skip the
        // first.
        if (acrossDevices && !shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        const QString destFolder = acrossDevices ? shm.path() : tree.mkdir(QStringLiteral("dest"));
        const QString source = tree.write(QStringLiteral("a.txt"), "new");
        QFile existing(destFolder + QStringLiteral("/a.txt"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();

        try {
            FileMover::move(source, destFolder + QStringLiteral("/a.txt"));
            // QFAIL records the failure and returns from the test; it does not throw, so the catch
            // below cannot swallow it.
            QFAIL("a taken name must be refused");
        } catch (const FsError &e) {
            QCOMPARE(e.code(), EEXIST);
        }
        // The refused move must leave both sides as they were. The source also has to survive
        // because the next step moves the same file again.
        QCOMPARE(readAll(source), QByteArray("new"));
        QCOMPARE(readAll(destFolder + QStringLiteral("/a.txt")), QByteArray("old"));

        // With alternatives the first free "(restored)" name is taken, then the next.
        const QString first = FileMover::moveToFreeName(
            source, destFolder + QStringLiteral("/a.txt"), FileMover::Naming::Restored);
        // Attempt 0 is "a.txt", which is taken, so attempt 1 gives "a (restored).txt".
        QCOMPARE(first, destFolder + QStringLiteral("/a (restored).txt"));
        QCOMPARE(readAll(first), QByteArray("new"));
        QVERIFY(!FileMover::exists(source));
        // The earlier move freed the source name, so it can be written again. Now attempts 0 and 1
        // are both taken and attempt 2 gives "a (restored 2).txt".
        const QString again = tree.write(QStringLiteral("a.txt"), "third");
        QCOMPARE(FileMover::moveToFreeName(
                     again, destFolder + QStringLiteral("/a.txt"), FileMover::Naming::Restored),
            destFolder + QStringLiteral("/a (restored 2).txt"));
        QCOMPARE(readAll(destFolder + QStringLiteral("/a.txt")), QByteArray("old"));
    }

    void crossDeviceMoveKeepsMetadata()
    {
        TempTree tree;
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        // Comparing device numbers keeps the test honest: on one file system the move could be a
        // rename, which keeps all metadata without any copying.
        if (statOf(shm.path()).st_dev == statOf(tree.root()).st_dev)
            QSKIP("/dev/shm is on the same file system as the temporary folder");

        const QString folder = tree.mkdir(QStringLiteral("Trip"));
        const QString photo = tree.write(QStringLiteral("Trip/photo.jpg"), QByteArray(300000, 'x'));
        tree.write(QStringLiteral("Trip/nested/notes.txt"), "notes");
        QVERIFY(QFile::link(QStringLiteral("photo.jpg"), tree.path(QStringLiteral("Trip/link"))));
        // The result is remembered and not asserted, because attributes are checked after the move
        // only if they could be set before it.
        const bool xattrs = setXattr(photo, "user.xdg.origin.url", "https://example.com/photo.jpg");
        QVERIFY(::chmod(QFile::encodeName(photo).constData(), 0640) == 0);
        const QDateTime mtime
            = QDateTime::fromString(QStringLiteral("2020-05-04T03:02:01Z"), Qt::ISODate);
        QVERIFY(TempTree::setTimes(photo, mtime));
        // The folder's time is set last. Adding the photo, the nested folder or the link changes
        // the folder's modification time, so setting it earlier would lose the value.
        QVERIFY(TempTree::setTimes(folder, mtime));

        const QString moved = FileMover::moveToFreeName(
            folder, shm.path() + QStringLiteral("/Trip"), FileMover::Naming::Restored);
        QCOMPARE(moved, shm.path() + QStringLiteral("/Trip"));
        QVERIFY(!FileMover::exists(folder));
        const QString movedPhoto = moved + QStringLiteral("/photo.jpg");
        QCOMPARE(readAll(movedPhoto).size(), 300000);
        QCOMPARE(readAll(moved + QStringLiteral("/nested/notes.txt")), QByteArray("notes"));
        // The link must arrive as a link. Had the copy followed it, a second full photo would
        // stand here.
        QVERIFY(S_ISLNK(statOf(moved + QStringLiteral("/link")).st_mode));
        // The mask 07777 drops the file type bits and keeps the permission, set-id and sticky
        // bits.
        QCOMPARE(statOf(movedPhoto).st_mode & 07777, mode_t(0640));
        QCOMPARE(qint64(statOf(movedPhoto).st_mtim.tv_sec), mtime.toSecsSinceEpoch());
        // This holds only if the folder's time is applied after its contents are copied, since
        // each entry created inside it moves the time to now.
        QCOMPARE(qint64(statOf(moved).st_mtim.tv_sec), mtime.toSecsSinceEpoch());
        if (xattrs)
            QCOMPARE(getXattr(movedPhoto, "user.xdg.origin.url"),
                QByteArray("https://example.com/photo.jpg"));
        // No temporary copy is left beside the destination.
        QCOMPARE(QDir(shm.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Trip") });
    }

    void immutableFileIsRefusedAndKept()
    {
        TempTree tree;
        const QString file = tree.write(QStringLiteral("locked.txt"), "keep");
        // Setting the flag needs a privilege that ordinary users lack. A missing chattr program
        // also gives a non-zero result, so both cases end in the skip.
        if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), file }) != 0)
            QSKIP("chattr +i is not permitted here");
        // Stays 0 if the move does not throw, so the comparison with EPERM then fails.
        int code = 0;
        try {
            FileMover::move(file, tree.path(QStringLiteral("moved.txt")));
        } catch (const FsError &e) {
            code = e.code();
        }
        // The flag is cleared before any check. A failed check returns at once, and a file still
        // immutable could not be deleted with the temporary tree.
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), file });
        QCOMPARE(code, EPERM);
        QVERIFY(FsError::isPermission(code));
        QCOMPARE(readAll(file), QByteArray("keep"));
        QVERIFY(!FileMover::exists(tree.path(QStringLiteral("moved.txt"))));
    }

    void zipNamesFoldersAndCounts()
    {
        TempTree tree;
        const QString a1 = tree.write(QStringLiteral("one/a.txt"), "first");
        const QString a2 = tree.write(QStringLiteral("two/a.txt"), "second");
        tree.write(QStringLiteral("Album/p1.jpg"), "p1");
        tree.write(QStringLiteral("Album/deep/p2.jpg"), "p2");
        const QString archive = tree.path(QStringLiteral("out/Photos.zip"));
        tree.mkdir(QStringLiteral("out"));
        tree.write(QStringLiteral("out/Photos.zip"), "not a zip, must stay");

        const ZipWriter::Written written
            = ZipWriter::write(archive, { a1, a2, tree.path(QStringLiteral("Album")) });
        // The wanted archive name is taken by a file, so the writer turns to the first
        // "(restored)" name.
        QCOMPARE(written.path, tree.path(QStringLiteral("out/Photos (restored).zip")));
        // Counts files and not entries: two called a.txt plus p1.jpg and p2.jpg make 4, while the
        // archive has 6 entries because "Album/" and "Album/deep/" are stored too.
        QCOMPARE(written.files, 4);
        QCOMPARE(readAll(archive), QByteArray("not a zip, must stay"));
        QStringList entries = zipEntries(written.path);
        // Sorting frees the test from the archive's own order. "a 2.txt" comes before "a.txt"
        // because a space sorts before a dot; it is the second a.txt, renamed in the Numbered
        // style.
        entries.sort();
        QCOMPARE(entries,
            (QStringList { QStringLiteral("Album/"), QStringLiteral("Album/deep/"),
                QStringLiteral("Album/deep/p2.jpg"), QStringLiteral("Album/p1.jpg"),
                QStringLiteral("a 2.txt"), QStringLiteral("a.txt") }));
        // Exactly the old file and the new archive. Hidden files are listed as well, so a leftover
        // temporary archive would raise the count.
        QCOMPARE(
            QDir(tree.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Names that are not UTF-8 are stored as their own bytes, each its own entry.
    void zipKeepsRawNames()
    {
        TempTree tree;
        const QString folder = tree.mkdir(QStringLiteral("Scans"));
        const QByteArray base = QFile::encodeName(folder);
        // In UTF-8 the bytes e9 and ef must be followed by continuation bytes, but here a dot and
        // a "v" follow, so neither name is valid. The files are created with open() to put these
        // exact bytes on disk.
        for (const QByteArray &name :
            { QByteArray("caf\xe9.txt"), QByteArray("na\xefve.txt"), QByteArray("plain.txt") }) {
            const int fd
                = ::open((base + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::write(fd, "x", 1) == 1);
            ::close(fd);
        }
        const ZipWriter::Written written
            = ZipWriter::write(tree.path(QStringLiteral("Scans.zip")), { folder });
        QCOMPARE(written.files, 3);
        int err = 0;
        zip_t *archive = zip_open(QFile::encodeName(written.path).constData(), ZIP_RDONLY, &err);
        QVERIFY(archive);
        QList<QByteArray> names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
            names.append(QByteArray(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW)));
        std::sort(names.begin(), names.end());
        QCOMPARE(names,
            (QList<QByteArray> {
                "Scans/", "Scans/caf\xe9.txt", "Scans/na\xefve.txt", "Scans/plain.txt" }));
        zip_close(archive);
    }

    // A partial item left by an interrupted copy is recognised and removed.
    void partialsAreRecognised()
    {
        TempTree tree;
        const QString name = FileMover::partialName();
        QVERIFY(FileMover::isPartialName(name));
        // The bare word is not enough to be recognised, so a user's own item of that name is not
        // taken for a leftover.
        QVERIFY(!FileMover::isPartialName(QStringLiteral("folby-partial")));
        // Makes the partial item a folder with content, so removal has to go through it; the count
        // of 1 is for the item, not for what it holds.
        tree.write(name + QStringLiteral("/inside.txt"), "half");
        tree.write(QStringLiteral("keep.txt"), "keep");
        QCOMPARE(FileMover::removePartials(tree.root()), 1);
        QCOMPARE(
            QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("keep.txt") });
    }

    void zipOfNothingLeavesNothing()
    {
        TempTree tree;
        const QString archive = tree.path(QStringLiteral("Empty.zip"));
        // With no existing source there is nothing to store, so the writer must throw and leave
        // neither an empty archive nor a temporary one.
        QVERIFY_THROWS_EXCEPTION(
            Error, ZipWriter::write(archive, { tree.path(QStringLiteral("missing")) }));
        QVERIFY(QDir(tree.root())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    }
};

// Provides a main() without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestFileMover)
#include "tst_filemover.moc"
