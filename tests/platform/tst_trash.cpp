/*
 * Moves real files and folders into the desktop trash and into a plain folder used as trash, then
 * checks where they land and what is recorded about them. Setup points XDG_DATA_HOME into a
 * private temporary folder before the first case runs, and the home trash of the later cases
 * depends on that. A case typically builds originals in a TempTree, trashes them, then compares
 * the returned place, the record in the sibling info folder and the original path read back from
 * it. The home trash is shared between cases, so those that expect exact names remove their items
 * and records when done. Where trash-cli is installed, its commands serve as an independent reader
 * of the same trash.
 */
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/SystemTrash.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace folby;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

// Works on the path text alone, so it still names the record after the item has left the trash.
// For example .../Trash/files/a.txt gives .../Trash/files/../info/a.txt.trashinfo; the ".." stays
// in the string and the file system resolves it.
QString infoOf(const QString &trashedPath)
{
    const QFileInfo fi(trashedPath);
    return fi.dir().absoluteFilePath(
        QStringLiteral("../info/") + fi.fileName() + QStringLiteral(".trashinfo"));
}

// Returns the first Path value still percent-encoded, so callers compare it with encoded bytes,
// not with a plain path. The result is empty if no line starts with "Path=".
QByteArray recordedPath(const QString &trashedPath)
{
    for (const QByteArray &line : readAll(infoOf(trashedPath)).split('\n'))
        if (line.startsWith("Path="))
            return line.mid(5);
    return {};
}

// Runs a trash-cli command with our data folder; returns its standard output.
QString trashCli(const QString &program, const QStringList &args, const QByteArray &input = {},
    const QString &workingDir = {})
{
    // The child inherits this process's environment, including the XDG_DATA_HOME set in
    // initTestCase; that is how the command finds the private trash.
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    // A command that can't start gives an empty string, the same as one that prints nothing, so
    // callers look for the executable first.
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing the channel gives the command an end of input after the given answer, so one that
    // reads on doesn't wait for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT
private:
    // A member rather than a local, so the folder outlives every case and is deleted with the test
    // object.
    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        // The home trash of these tests lives in a private data folder that does
        // not exist yet, so the trash has to create it.
        QVERIFY(m_data.isValid());
        // Only the parent exists at this point; "share" and the trash below it are left for the
        // first trashing to create.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path() + QStringLiteral("/share")));
        QCOMPARE(SystemTrash::homeTrash(), m_data.path() + QStringLiteral("/share/Trash"));
    }

    // encodedName is the expected last part of the recorded path: the UTF-8 bytes of the name,
    // percent-encoded. A blank becomes %20, a percent sign %25, and é, being two bytes, %C3%A9.
    void homeTrashRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encodedName");
        QTest::newRow("plain") << "Report.pdf" << QByteArray("Report.pdf");
        QTest::newRow("blanks and percent")
            << "Q3 report 100%.txt" << QByteArray("Q3%20report%20100%25.txt");
        QTest::newRow("accents") << "café.txt" << QByteArray("caf%C3%A9.txt");
        QTest::newRow("folder") << "Old project" << QByteArray("Old%20project");
    }
    void homeTrashRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encodedName);
        TempTree tree;
        // The name alone decides the kind: a row without a dot is made as a folder, so a new file
        // row needs a dot in its name.
        const bool folder = !name.contains(QLatin1Char('.'));
        const QString original = folder ? tree.mkdir(name) : tree.write(name, "content");
        if (folder)
            tree.write(name + QStringLiteral("/inside.txt"), "inside");

        SystemTrash trash;
        const QString trashed = trash.trash(original);
        QVERIFY(!FileMover::exists(original));
        QCOMPARE(QFileInfo(trashed).dir().absolutePath(),
            SystemTrash::homeTrash() + QStringLiteral("/files"));
        // Slashes are excluded from the encoding, so the recorded path keeps its separators while
        // every other reserved byte is escaped.
        QCOMPARE(recordedPath(trashed),
            QFile::encodeName(tree.root()).toPercentEncoding("/") + '/' + encodedName);
        QVERIFY(readAll(infoOf(trashed)).contains("DeletionDate="));
        QCOMPARE(SystemTrash::originalPath(trashed), original);

        // Other desktop tools see it under its original path.
        if (QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
            QSKIP("trash-list (trash-cli) is not installed");
        // The blank before and the newline after pin the match to a whole path at the end of a
        // line, so a longer path containing this one doesn't count.
        QVERIFY(trashCli(QStringLiteral("trash-list"), {})
                    .contains(QLatin1Char(' ') + original + QLatin1Char('\n')));

        // Taking it back out drops its record.
        FileMover::move(trashed, original);
        // A fresh object is used on purpose: forgetting has to work from the trashed path alone,
        // without state from the object that did the trashing.
        SystemTrash().forget(trashed);
        QVERIFY(!QFile::exists(infoOf(trashed)));
        QVERIFY(!trashCli(QStringLiteral("trash-list"), {}).contains(original));
    }

    void nameCollisionInTrash()
    {
        TempTree tree;
        const QString first = tree.write(QStringLiteral("one/a.txt"), "1");
        const QString second = tree.write(QStringLiteral("two/a.txt"), "2");
        const QString third = tree.write(QStringLiteral("three/a.txt"), "3");
        SystemTrash trash;
        const QString t1 = trash.trash(first);
        const QString t2 = trash.trash(second);
        const QString t3 = trash.trash(third);
        // The first item keeps its name and later ones are numbered from 2, before the extension.
        // This holds only while no other a.txt is in the home trash, hence the cleanup at the end.
        QCOMPARE(QFileInfo(t1).fileName(), QStringLiteral("a.txt"));
        QCOMPARE(QFileInfo(t2).fileName(), QStringLiteral("a 2.txt"));
        QCOMPARE(QFileInfo(t3).fileName(), QStringLiteral("a 3.txt"));
        QCOMPARE(readAll(t2), QByteArray("2"));
        QCOMPARE(SystemTrash::originalPath(t1), first);
        QCOMPARE(SystemTrash::originalPath(t2), second);
        QCOMPARE(SystemTrash::originalPath(t3), third);
        for (const QString &t : { t1, t2, t3 }) {
            QFile::remove(t);
            SystemTrash().forget(t);
        }
    }

    void trashRestoreTakesOurItemsBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty())
            QSKIP("trash-restore (trash-cli) is not installed");
        TempTree tree;
        const QString original = tree.write(QStringLiteral("put back me.txt"), "back");
        const QString trashed = SystemTrash().trash(original);
        QVERIFY(!QFile::exists(original));
        // The "0" answers the prompt with the first entry offered. Only one item was trashed from
        // this tree, so limiting the command to its root leaves no other choice.
        trashCli(QStringLiteral("trash-restore"), { tree.root() }, "0\n", tree.root());
        QCOMPARE(readAll(original), QByteArray("back"));
        QVERIFY(!QFile::exists(trashed));
        QVERIFY(!QFile::exists(infoOf(trashed)));
    }

    void otherMountUsesItsTopDirectoryTrash()
    {
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        struct stat shmStat, devStat, homeStat;
        QDir().mkpath(m_data.path());
        // The case needs /dev/shm to be the top of its own mount. The same device as the data
        // folder would make it part of the home trash's file system, and the same device as /dev
        // would put the top directory higher up.
        if (::stat("/dev/shm", &shmStat) != 0 || ::stat("/dev", &devStat) != 0
            || ::stat(QFile::encodeName(m_data.path()).constData(), &homeStat) != 0
            || shmStat.st_dev == homeStat.st_dev || shmStat.st_dev == devStat.st_dev)
            QSKIP("/dev/shm is not a mount of its own here");
        // The mount's trash folder is shared with whatever else runs: it is left in place.
        const QString trashDir = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());

        const QString original = shm.path() + QStringLiteral("/on tmpfs.txt");
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tmpfs");
        f.close();
        const QString trashed = SystemTrash().trash(original);
        QCOMPARE(QFileInfo(trashed).absolutePath(), trashDir + QStringLiteral("/files"));
        QCOMPARE(readAll(trashed), QByteArray("tmpfs"));
        // Masking with the two read flags and comparing with an empty set requires that neither
        // the group nor others can read the trash folder.
        QCOMPARE(QFileInfo(trashDir).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFile::Permissions());
        // The record is relative to the top of the mount, so it survives a remount.
        const QByteArray recorded = recordedPath(trashed);
        QVERIFY(!recorded.startsWith('/'));
        // For example /dev/shm/folby-test-abc/on tmpfs.txt is recorded as
        // folby-test-abc/on%20tmpfs.txt. originalPath() then has to put the mount's top directory
        // back in front.
        QCOMPARE(recorded,
            QFile::encodeName(original.mid(QStringLiteral("/dev/shm/").size()))
                .toPercentEncoding("/"));
        QCOMPARE(SystemTrash::originalPath(trashed), original);
        if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
            QVERIFY(trashCli(QStringLiteral("trash-list"), {}).contains(original));

        // Back at its original place the file lies inside the temporary folder again and is
        // deleted with it, so nothing of this case stays in the shared trash.
        FileMover::move(trashed, original);
        SystemTrash().forget(trashed);
        QVERIFY(!QFile::exists(infoOf(trashed)));
    }

    void orphanRecordsAreDropped()
    {
        TempTree tree;
        const QString original = tree.write(QStringLiteral("again.txt"), "first");
        const QString trashed = SystemTrash().trash(original); // a real trashed copy
        // The original path is occupied again while its earlier copy is in the trash, so two
        // records will name the same path and only one of them has an item.
        tree.write(QStringLiteral("again.txt"), "second");
        // A record written just before the program stopped: its item never moved.
        const QString orphan
            = SystemTrash::homeTrash() + QStringLiteral("/info/again.txt 9.trashinfo");
        QFile f(orphan);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Trash Info]\nPath=" + QFile::encodeName(original).toPercentEncoding("/")
            + "\nDeletionDate=2026-01-01T00:00:00\n");
        f.close();

        // The path given matches both records, so the choice between them must rest on whether an
        // item stands beside the record in the files folder.
        SystemTrash::dropOrphanRecords({ original });
        QVERIFY(!QFile::exists(orphan));
        QCOMPARE(SystemTrash::originalPath(trashed), original); // the real one stays
        QCOMPARE(readAll(trashed), QByteArray("first"));
    }

    void refusesWhenNoTrashCanTakeIt()
    {
        TempTree tree;
        const QString original = tree.write(QStringLiteral("stays.txt"), "stays");
        // A data folder under a plain file can never be created.
        const QString blocker = tree.write(QStringLiteral("blocker"), "x");
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/share")));
        bool threw = false;
        try {
            SystemTrash().trash(original);
        } catch (const Error &e) {
            threw = true;
            QVERIFY(!e.message().isEmpty());
        }
        // Restored before the checks below, because a failing QVERIFY returns at once and the
        // later cases need the private data folder.
        qputenv("XDG_DATA_HOME", saved);
        QVERIFY(threw);
        QCOMPARE(readAll(original), QByteArray("stays"));
    }

    // Many items of one name find their places without trying every taken name,
    // each with its own complete record.
    void manyItemsOfOneName()
    {
        TempTree tree;
        SystemTrash trash;
        QSet<QString> places;
        for (int i = 0; i < 300; ++i) {
            // Each file holds its own number, so an item stored over another or paired with the
            // wrong record shows up in the comparisons below.
            const QString original
                = tree.write(QStringLiteral("d%1/same.txt").arg(i), QByteArray::number(i));
            const QString trashed = trash.trash(original);
            QVERIFY(!places.contains(trashed));
            places.insert(trashed);
            QCOMPARE(SystemTrash::originalPath(trashed), original);
            QCOMPARE(readAll(trashed), QByteArray::number(i));
        }
        // No partial record is ever left in the info folder.
        const QStringList info = QDir(SystemTrash::homeTrash() + QStringLiteral("/info"))
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(info.filter(QStringLiteral(".folby-partial")), QStringList {});
        for (const QString &t : std::as_const(places)) {
            QFile::remove(t);
            trash.forget(t);
        }
    }

    // Names too long to take the record's suffix get a shortened place in the
    // trash; the record keeps the full path.
    void longNamesAreShortened_data()
    {
        // The length of the whole name in encoded bytes, extension included.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("extension");
        // The suffix ".trashinfo" takes 10 bytes, so 246 is the shortest name that no longer fits:
        // 246 + 10 = 256, one more than the 255 allowed for a file name.
        QTest::newRow("246 bytes") << 246 << ".pdf";
        QTest::newRow("255 bytes") << 255 << ".pdf";
        QTest::newRow("255 bytes of two-byte letters") << 254 << "";
        QTest::newRow("255 bytes, no extension") << 255 << "";
    }
    void longNamesAreShortened()
    {
        QFETCH(int, bytes);
        QFETCH(QString, extension);
        TempTree tree;
        // The row's tag selects the letter, so renaming that row changes what is tested.
        const bool twoByte
            = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("two-byte"));
        // The extension is taken off the byte count first: 246 bytes with ".pdf" gives 242 letters
        // n. For é the count is halved, so 254 bytes become 127 letters.
        QString name = QString(twoByte ? (bytes - extension.size()) / 2 : bytes - extension.size(),
                           twoByte ? QChar(0x00E9) : QLatin1Char('n'))
            + extension;
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        SystemTrash trash;
        QStringList trashedPaths;
        // Two files of the same long name come from different folders, so the shortened places
        // must also be kept apart from each other.
        for (int i = 0; i < 2; ++i) {
            const QString original = tree.write(QStringLiteral("d%1/").arg(i) + name, "long");
            const QString trashed = trash.trash(original);
            trashedPaths.append(trashed);
            QVERIFY(QFile::encodeName(QFileInfo(infoOf(trashed)).fileName()).size() <= 255);
            // Shortening has to cut the stem and not the extension. Rows with an empty extension
            // pass this check trivially.
            QVERIFY(QFileInfo(trashed).fileName().endsWith(extension));
            QCOMPARE(SystemTrash::originalPath(trashed), original);
            QCOMPARE(readAll(trashed), QByteArray("long"));
            if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
                QVERIFY(trashCli(QStringLiteral("trash-list"), {}).contains(original));
        }
        QVERIFY(trashedPaths[0] != trashedPaths[1]);
        for (const QString &t : std::as_const(trashedPaths)) {
            QFile::remove(t);
            trash.forget(t);
        }
    }

    // Another program's item in a place of the trash has another stamp than ours.
    void stampTellsItemsApart()
    {
        TempTree tree;
        SystemTrash trash;
        const QString original = tree.write(QStringLiteral("x/report.pdf"), "x");
        const QString trashed = trash.trash(original);
        const QString stamp = trash.stamp(trashed);
        QVERIFY(!stamp.isEmpty());
        // Reading the stamp twice must give the same value, otherwise a stored stamp could not be
        // compared later.
        QCOMPARE(trash.stamp(trashed), stamp);
        FileMover::move(trashed, original);
        trash.forget(trashed);
        QVERIFY(trash.stamp(trashed).isEmpty());
        const QString again = trash.trash(tree.write(QStringLiteral("y/report.pdf"), "y"));
        // The place is free again, so the second report.pdf lands on exactly the same path. The
        // path therefore can't tell the two items apart, and only the differing stamp does.
        QCOMPARE(again, trashed);
        QVERIFY(trash.stamp(again) != stamp);
        QFile::remove(again);
        trash.forget(again);
    }

    void folderTrashNumbersTakenNames()
    {
        TempTree tree;
        // None of the three nested folders exists yet; the first trashing has to create them all.
        FolderTrash trash(tree.path(QStringLiteral("not/yet/there")));
        const QString a1 = tree.write(QStringLiteral("x/a.txt"), "1");
        const QString a2 = tree.write(QStringLiteral("y/a.txt"), "2");
        const QString n1 = tree.write(QStringLiteral("x/notes"), "n1");
        const QString n2 = tree.write(QStringLiteral("y/notes"), "n2");
        QCOMPARE(trash.trash(a1), tree.path(QStringLiteral("not/yet/there/a.txt")));
        QCOMPARE(trash.trash(a2), tree.path(QStringLiteral("not/yet/there/a 2.txt")));
        QCOMPARE(trash.trash(n1), tree.path(QStringLiteral("not/yet/there/notes")));
        // Without an extension the number goes at the end of the name.
        QCOMPARE(trash.trash(n2), tree.path(QStringLiteral("not/yet/there/notes 2")));
        QCOMPARE(readAll(tree.path(QStringLiteral("not/yet/there/a 2.txt"))), QByteArray("2"));
        // A missing source is reported by an exception, not by an empty path.
        QVERIFY_THROWS_EXCEPTION(FsError, trash.trash(tree.path(QStringLiteral("missing"))));
    }
};

// Runs the cases with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
