/*
 * Checks the metadata reported for paths: type, size, timestamps, extended attributes, disk usage
 * and volume id, and that opening a file for its content leaves its access time alone. Qt Test
 * runs each function that has a matching _data function once per row, and QFETCH picks up the
 * row's columns by name. Tests that need files build them in a fresh TempTree, so they do not
 * depend on each other. Where a real file system cannot be relied on to produce a case, the input
 * is made up instead, as a filled statx structure or a written mount table. Tests that need
 * extended attributes or access time updates probe for them first and skip if they are lacking.
 */
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/Fs.h"
#include "tests/support/TempTree.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace folby;
using folby::test::TempTree;

namespace {

// Sets the attribute on the path itself, without following a symbolic link. Flags of 0 create the
// attribute or replace an existing one, and the length is passed separately, so a value may
// contain NUL bytes. A false result doubles as the probe for file systems without user attributes.
bool setXattr(const QString &path, const char *name, const QByteArray &value)
{
    return ::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(),
               size_t(value.size()), 0)
        == 0;
}

// Each call reads the clock anew, so a test that compares against a time later has to keep it in a
// variable.
QDateTime now() { return QDateTime::currentDateTimeUtc(); }

} // namespace

class TestFileFacts : public QObject
{
    Q_OBJECT
private slots:
    void statDescribesThePathItself_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<bool>("isSymlink");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "a.txt" << true << false << false << qint64(5);
        // -1 switches the size check off, because the size of a folder depends on the file system.
        QTest::newRow("folder") << "dir" << true << true << false << qint64(-1);
        QTest::newRow("link to file") << "link" << true << false << true << qint64(5); // "a.txt"
        QTest::newRow("link to folder") << "dirlink" << true << false << true << qint64(3);
        // The size of a link is the length of its target text, here the 7 characters of "missing".
        // The row also shows that a link whose target does not exist still has facts of its own.
        QTest::newRow("dangling link") << "dangling" << true << false << true << qint64(7);
        QTest::newRow("missing") << "nothing" << false << false << false << qint64(0);
    }
    void statDescribesThePathItself()
    {
        QFETCH(QString, entry);
        QFETCH(bool, exists);
        QFETCH(bool, isDirectory);
        QFETCH(bool, isSymlink);
        QFETCH(qint64, size);
        TempTree tree;
        tree.write(QStringLiteral("a.txt"), "hello");
        tree.mkdir(QStringLiteral("dir"));
        // The targets are relative so that their lengths are fixed; an absolute one would vary
        // with the temporary folder.
        QVERIFY(QFile::link(QStringLiteral("a.txt"), tree.path(QStringLiteral("link"))));
        QVERIFY(QFile::link(QStringLiteral("dir"), tree.path(QStringLiteral("dirlink"))));
        QVERIFY(QFile::link(QStringLiteral("missing"), tree.path(QStringLiteral("dangling"))));

        const auto s = FileFacts::stat(tree.path(entry));
        // The missing row must end here, since everything below dereferences the result.
        QCOMPARE(s.has_value(), exists);
        if (!exists)
            return;
        QCOMPARE(s->isDirectory, isDirectory);
        QCOMPARE(s->isSymlink, isSymlink);
        QVERIFY(!s->isDataless);
        if (size >= 0)
            QCOMPARE(s->size, size);
        QVERIFY(s->inode > 0);
        QVERIFY(s->modified.isValid());
        QCOMPARE(s->modified.timeSpec(), Qt::UTC);
    }

    // The file is born during the test, and setTimes then moves only its modification back to
    // 2019. created has to take the earlier of the two, while birth still reports the real one.
    void creationIsNeverLaterThanModification()
    {
        TempTree tree;
        const QString file = tree.write(QStringLiteral("old.txt"), "x");
        // The 250 milliseconds show that the fraction of a second survives, since the comparisons
        // below are exact.
        const QDateTime past
            = QDateTime::fromString(QStringLiteral("2019-06-01T10:20:30.250Z"), Qt::ISODate);
        QVERIFY(TempTree::setTimes(file, past));
        const auto s = FileFacts::stat(file);
        QVERIFY(s);
        QCOMPARE(s->modified, past);
        QCOMPARE(s->created, past); // birth is today, modification is older
        // Not every file system reports a birth time, so this check is conditional.
        if (s->birth.isValid())
            QVERIFY(s->birth > past);
    }

    void birthTimes_data()
    {
        QTest::addColumn<qint64>("birth"); // seconds since 1970; -1: not reported
        QTest::addColumn<qint64>("created");
        QTest::addColumn<bool>("hasBirth");
        const qint64 modified = 1600000000;
        QTest::newRow("born before the last change") << modified - 50 << modified - 50 << true;
        // With birth at 1600000050 and modification at 1600000000, created is 1600000000, yet the
        // birth itself stays valid.
        QTest::newRow("copied: born after it") << modified + 50 << modified << true;
        QTest::newRow("not kept by the file system") << qint64(-1) << modified << false;
        // Here the birth time is flagged as present but is 0, which must count as not recorded, so
        // created falls back to the modification time.
        QTest::newRow("zero from an image without one") << qint64(0) << modified << false;
    }
    void birthTimes()
    {
        QFETCH(qint64, birth);
        QFETCH(qint64, created);
        QFETCH(bool, hasBirth);
        struct statx raw = {};
        // STATX_BTIME in the mask says that stx_btime was filled in. Leaving it out for -1
        // imitates a file system that keeps no birth times.
        raw.stx_mask = STATX_BASIC_STATS | (birth >= 0 ? STATX_BTIME : 0);
        raw.stx_mode = S_IFREG | 0644;
        raw.stx_mtime.tv_sec = 1600000000;
        raw.stx_atime.tv_sec = 1600000000;
        if (birth >= 0)
            raw.stx_btime.tv_sec = birth;
        const FileFacts::Stat s = FileFacts::fromStatx(raw);
        QCOMPARE(s.created.toSecsSinceEpoch(), created);
        QCOMPARE(s.birth.isValid(), hasBirth);
        QVERIFY(!s.isDirectory && !s.isSymlink);
    }

    // lastUsed is reported only if the access is later than both the modification and the birth,
    // and the birth is the moment the test writes the file. An access at +3600 with a modification
    // at -86400 passes both. An access at -3600 is later than that modification but earlier than
    // the birth, so there is no value.
    void lastUsedNeedsAnAccessAfterWriteAndBirth_data()
    {
        QTest::addColumn<qint64>("modifiedOffset"); // seconds from now
        QTest::addColumn<qint64>("accessedOffset");
        QTest::addColumn<bool>("present");
        QTest::newRow("never read since written") << qint64(-86400) << qint64(-86400) << false;
        QTest::newRow("read after birth") << qint64(-86400) << qint64(3600) << true;
        QTest::newRow("read before birth") << qint64(-86400) << qint64(-3600) << false;
        // Both times lie an hour ahead, well after the birth, so only their closeness to each
        // other can rule the access out.
        QTest::newRow("within a second of a change") << qint64(3600) << qint64(3600) << false;
        QTest::newRow("access older than change") << qint64(7200) << qint64(3600) << false;
    }
    void lastUsedNeedsAnAccessAfterWriteAndBirth()
    {
        QFETCH(qint64, modifiedOffset);
        QFETCH(qint64, accessedOffset);
        QFETCH(bool, present);
        TempTree tree;
        const QString file = tree.write(QStringLiteral("f.txt"), "x");
        // Kept in a variable because the expected value below must come from the same clock
        // reading.
        const QDateTime accessed = now().addSecs(accessedOffset);
        QVERIFY(TempTree::setTimes(file, now().addSecs(modifiedOffset), accessed));
        const auto attrs = FileFacts::attributes(file);
        QCOMPARE(attrs.lastUsed.has_value(), present);
        if (present)
            QCOMPARE(attrs.lastUsed->toSecsSinceEpoch(), accessed.toSecsSinceEpoch());
    }

    void originAttributesGiveWhereFroms_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("referrer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QByteArray() << QByteArray() << QStringList();
        QTest::newRow("both") << QByteArray("https://dl.example.com/a.zip")
                              << QByteArray("https://example.com/")
                              << QStringList { QStringLiteral("https://dl.example.com/a.zip"),
                                     QStringLiteral("https://example.com/") };
        QTest::newRow("empty origin dropped")
            << QByteArray("") << QByteArray("https://example.com/")
            << QStringList { QStringLiteral("https://example.com/") };
        // The URL has 16 characters, and the length 17 takes in the NUL after it, which a plain C
        // string constructor would drop. The NUL must not reach the result.
        QTest::newRow("trailing nul") << QByteArray("https://a.test/x\0", 17) << QByteArray()
                                      << QStringList { QStringLiteral("https://a.test/x") };
    }
    void originAttributesGiveWhereFroms()
    {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, referrer);
        QFETCH(QStringList, expected);
        TempTree tree;
        const QString file = tree.write(QStringLiteral("dl.zip"), "zip");
        // The probe decides whether the test can run at all, and it stays on the file for the name
        // and value checks at the end.
        if (!setXattr(file, "user.probe", "1"))
            QSKIP("this file system refuses user extended attributes");
        // A null array means the attribute is not set at all. isEmpty() would not do here, as it
        // could not tell that from an attribute set with no bytes.
        if (!origin.isNull())
            QVERIFY(setXattr(file, "user.xdg.origin.url", origin));
        if (!referrer.isNull())
            QVERIFY(setXattr(file, "user.xdg.referrer.url", referrer));

        const auto attrs = FileFacts::attributes(file);
        QCOMPARE(attrs.whereFroms, expected);
        QVERIFY(!attrs.quarantineAgent);
        QVERIFY(!attrs.isScreenCapture);
        QVERIFY(FileFacts::xattrNames(file).contains(QStringLiteral("user.probe")));
        QCOMPARE(FileFacts::xattr(file, QStringLiteral("user.probe")), QByteArray("1"));
        // An attribute that does not exist gives no value, as opposed to an empty one.
        QVERIFY(!FileFacts::xattr(file, QStringLiteral("user.absent")));
    }

    void linksAreReadThemselvesNotTheirTargets()
    {
        TempTree tree;
        const QString target = tree.write(QStringLiteral("t.zip"), "zip");
        if (!setXattr(target, "user.xdg.origin.url", "https://a.test/t.zip"))
            QSKIP("this file system refuses user extended attributes");
        const QString link = tree.path(QStringLiteral("l.zip"));
        QVERIFY(QFile::link(target, link));
        // Linux does not allow user attributes on symbolic links, so anything found here would
        // have come from the target, which does report one entry below.
        QVERIFY(FileFacts::attributes(link).whereFroms.isEmpty());
        QVERIFY(FileFacts::xattrNames(link).isEmpty());
        QCOMPARE(FileFacts::attributes(target).whereFroms.size(), 1);
        // A missing path gives default attributes rather than an error.
        QCOMPARE(FileFacts::attributes(tree.path(QStringLiteral("gone"))), FileFacts::Attributes());
    }

    // The prefix must stand at the start of the name and match in case. After "Screenshot" a space
    // or an underscore is accepted but a further letter is not, while "Shottr" needs no separator.
    void screenshotPrefixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("gnome") << QStringLiteral("Screenshot from 2024-05-01 10-00-00.png") << true;
        QTest::newRow("kde") << QStringLiteral("Screenshot_20240501_100000.png") << true;
        QTest::newRow("lower case") << QStringLiteral("screenshot 1.png") << false;
        QTest::newRow("no separator") << QStringLiteral("Screenshots.png") << false;
        QTest::newRow("shottr anything") << QStringLiteral("Shottr2024.png") << true;
        QTest::newRow("french nfc") << QStringLiteral("Capture d\u2019\u00e9cran 1.png") << true;
        // Here the accented letter is a plain e followed by the combining accent U+0301, where the
        // row above has the single character U+00E9. Both spellings must match, but the ASCII
        // apostrophe in the next row does not stand in for U+2019.
        QTest::newRow("french nfd") << QStringLiteral("Capture d\u2019e\u0301cran 1.png") << true;
        QTest::newRow("french apostrophe") << QStringLiteral("Capture d'\u00e9cran 1.png") << false;
        QTest::newRow("japanese") << QStringLiteral(
            "\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8 1.png")
                                  << true;
        QTest::newRow("inside the name") << QStringLiteral("My Screenshot 1.png") << false;
    }
    void screenshotPrefixes()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(FileFacts::looksLikeScreenshot(name), expected);
    }

    void sizesOfFoldersAndFiles()
    {
        TempTree tree;
        const QByteArray block(8192, 'x');
        tree.write(QStringLiteral("Tool.app/Contents/bin"), block);
        tree.write(QStringLiteral("Tool.app/.hidden"), block);
        const qint64 size = FileFacts::directorySize(tree.path(QStringLiteral("Tool.app")));
        // The sum must take in nested folders and hidden files: 2 * 8192 = 16384. It is only a
        // lower bound, which leaves room for allocation overhead.
        QVERIFY2(size >= 2 * 8192, qPrintable(QString::number(size)));
        QCOMPARE(FileFacts::directorySize(tree.path(QStringLiteral("missing"))), qint64(0));

        const QString single = tree.write(QStringLiteral("one.bin"), block);
        const auto own = FileFacts::privateSize(single);
        QVERIFY(own);
        QVERIFY(*own >= 8192);
        // This is a hard link, unlike the symbolic links QFile::link makes. With two names for the
        // same data, deleting one would free nothing, so there is no private size any more.
        QVERIFY(::link(QFile::encodeName(single).constData(),
                    QFile::encodeName(tree.path(QStringLiteral("two.bin"))).constData())
            == 0);
        QVERIFY(!FileFacts::privateSize(single)); // shared by two names now
        QVERIFY(!FileFacts::privateSize(tree.path(QStringLiteral("missing"))));
    }

    void volumeIdFromTheMountTable_data()
    {
        QTest::addColumn<bool>("listed"); // the mount table lists the path's device
        QTest::addColumn<bool>("linked"); // a UUID link points at its source device
        QTest::addColumn<QString>("expected");
        QTest::newRow("found") << true << true << QStringLiteral("0a1b-2c3d");
        QTest::newRow("no uuid link") << true << false << QStringLiteral("local");
        QTest::newRow("not mounted") << false << true << QStringLiteral("local");
    }
    // The lookup goes from the path's device number to the mount table line with that number, then
    // to the source device on that line, and last to the link in by-uuid that points at this
    // device; the link's name is the id. If any step finds nothing, the result is "local".
    void volumeIdFromTheMountTable()
    {
        QFETCH(bool, listed);
        QFETCH(bool, linked);
        QFETCH(QString, expected);
        TempTree tree;
        // An ordinary file can play the device, since it only has to be a path that the table
        // names and the link points at.
        const QString device = tree.write(QStringLiteral("dev/vdz1"), "");
        tree.mkdir(QStringLiteral("by-uuid"));
        if (linked)
            QVERIFY(QFile::link(device, tree.path(QStringLiteral("by-uuid/0a1b-2c3d"))));
        // A second link points at another device, so taking whichever entry comes first could give
        // ffff-0000 instead of the right id.
        QVERIFY(QFile::link(tree.path(QStringLiteral("dev/other")),
            tree.path(QStringLiteral("by-uuid/ffff-0000"))));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(tree.root()).constData(), &st) == 0);
        // The table writes device numbers as major:minor, so the real number of the temporary
        // folder is used for a match. 999:999 stands for some other device.
        const QByteArray devNo = listed
            ? QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev))
            : QByteArray("999:999");
        // In mountinfo the third field is the device number, and the file system type and source
        // follow the lone dash. The second line has an optional field, shared:1, that the first
        // lacks, so the source cannot be found by counting fields from the start.
        tree.write(QStringLiteral("mountinfo"),
            "21 27 0:20 / /proc rw,relatime - proc proc rw\n29 1 " + devNo
                + " / / rw,relatime shared:1 - ext4 " + QFile::encodeName(device) + " rw\n");
        QCOMPARE(FileFacts::volumeID(tree.root(), tree.path(QStringLiteral("mountinfo")),
                     tree.path(QStringLiteral("by-uuid"))),
            expected);
        // A path that does not exist has no device number to look up, even when the table and
        // links are complete.
        QCOMPARE(FileFacts::volumeID(tree.path(QStringLiteral("missing")),
                     tree.path(QStringLiteral("mountinfo")), tree.path(QStringLiteral("by-uuid"))),
            QStringLiteral("local"));
        // The id on the running machine is not known in advance, so it is only required not to be
        // empty.
        QVERIFY(!Fs::system().volumeID(tree.root()).isEmpty());
    }

    void readsLeaveTheAccessTimeAlone()
    {
        TempTree tree;
        const QDateTime written = now().addDays(-2);
        const QDateTime seen = now().addDays(-3); // older than the content: relatime updates it
        const QString control = tree.write(QStringLiteral("control.txt"), "control");
        const QString quiet = tree.write(QStringLiteral("quiet.txt"), "quiet");
        QVERIFY(TempTree::setTimes(control, written, seen));
        QVERIFY(TempTree::setTimes(quiet, written, seen));

        QFile plain(control);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("control"));
        plain.close();
        // An ordinary read of control should have moved its access time. If it did not, the check
        // on quiet would pass whatever openForReading does.
        if (FileFacts::stat(control)->accessed.secsTo(seen) == 0)
            QSKIP("this mount never updates access times, so there is nothing to show");

        QFile file;
        QVERIFY(ContentFile::openForReading(file, quiet));
        QCOMPARE(file.readAll(), QByteArray("quiet"));
        file.close();
        // Compared in whole seconds, so differences in the stored fraction do not matter.
        QCOMPARE(FileFacts::stat(quiet)->accessed.toSecsSinceEpoch(), seen.toSecsSinceEpoch());
        // The same QFile is used again, which works because it was closed above.
        QVERIFY(!ContentFile::openForReading(file, tree.path(QStringLiteral("missing"))));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFileFacts)
#include "tst_filefacts.moc"
