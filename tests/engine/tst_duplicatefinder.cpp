/*
 * Tests DuplicateFinder on real files: a test writes a temporary tree, puts its records into a
 * temporary database, searches, and compares the groups found with those expected. init() builds a
 * new database, tree and settings before each test row and cleanup() drops them, so neither files
 * nor stored digests pass from one row to the next. Contents come from seeded generators, which
 * makes equal files a matter of equal seed and size. Two tests need no search: one does the
 * arithmetic of a group built in memory, the other reads the keeper order from settings. The last
 * one checks the finder against jdupes on a large generated tree.
 */
#include "FolbyCore/Settings.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/ImagePrinter.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/FileFixture.h"
#include "tests/support/IndexedTree.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

// The same size and seed give the same bytes on every call, which is how the tests make copies
// without copying a file.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    random.fillRange(words, size / 4);
    // Fills the bytes left over after the whole 32-bit words. For 1023 bytes, 255 words cover 0 to
    // 1019 and this loop writes 1020 to 1022. The buffer starts uninitialized, so without the loop
    // two files of one seed could differ at the end.
    for (qint64 i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// Returns false when link() fails, for example because the new name exists already, its folder is
// missing or the two paths lie on different file systems.
bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Each group as the sorted names of its members (relative to the root), groups sorted.
// A hard-linked member is named by the first name of its file, whichever link the
// index gave.
QList<QStringList> shape(const QList<DuplicateGroup> &groups, const QString &root)
{
    // Maps an inode to the alphabetically first name of its file. The inode alone is enough as a
    // key as long as the whole tree lies on one volume.
    QHash<qint64, QString> firstName;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(root.size() + 1);
        // operator[] inserts an empty string for an inode met for the first time, so an empty name
        // below means "none yet".
        QString &first = firstName[FileFacts::stat(it.filePath())->inode];
        if (first.isEmpty() || name < first)
            first = name;
    }
    QList<QStringList> out;
    for (const DuplicateGroup &group : groups) {
        QStringList names;
        // If a links to c and the index gave c, the group still lists "a". An inode the walk did
        // not meet falls back to the path in the record.
        for (const FileItem &file : group.files)
            names.append(firstName.value(file.inode, file.path.mid(root.size() + 1)));
        names.sort();
        out.append(names);
    }
    // Sorting the names and then the groups keeps the comparison free of the order in which the
    // finder returns them.
    std::sort(out.begin(), out.end());
    return out;
}

using Shape = QList<QStringList>;

} // namespace

class TestDuplicateFinder : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    std::unique_ptr<TempTree> m_tree;
    std::unique_ptr<Settings> m_settings;

    // Makes a new finder on each call, over the current database and settings. Whatever one search
    // hands on to the next call therefore has to go through the database, which the test of stored
    // digests relies on.
    DuplicateFinder finder()
    {
        return DuplicateFinder(*m_db, ImagePrinter::system(), m_settings.get(), u"/home/nobody"_s);
    }

    // Records come ordered by path, so in a tree of a, b and c the index 1 is b. Tests below pick
    // records by that position.
    QList<FileItem> stored() { return m_db->files(u"1"_s, {}, u"path"_s); }

private slots:
    void init()
    {
        // The tree has to exist before the settings, whose file is placed inside it. Its leading
        // dot keeps it out of the walk in shape(), since QDir::Files without QDir::Hidden passes
        // over hidden files.
        m_db = test::temporaryDatabase();
        m_tree = std::make_unique<TempTree>();
        m_settings = std::make_unique<Settings>(m_tree->path(u".settings.json"_s));
    }

    void cleanup()
    {
        m_db.reset();
        m_tree.reset();
        m_settings.reset();
    }

    // Layouts the size, partial and full stages must tell apart. A file is written as
    // "name=seed:size" (random content from the seed), "name~other" (a hard link) or
    // "name^seed:size" (the content of seed with its middle byte changed).
    void groupsOfLayouts_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<Shape>("expected");
        QTest::newRow("hard links are one file")
            << QStringList { u"a=1:5000"_s, u"b~a"_s, u"c~a"_s } << Shape {};
        // Three names but two files: c shares its inode with a, so the group has two members.
        QTest::newRow("copies and a hard link of the first") << QStringList { u"a=1:5000"_s,
            u"b=1:5000"_s, u"c~a"_s } << Shape { { u"a"_s, u"b"_s } };
        QTest::newRow("same size, other content")
            << QStringList { u"a=1:5000"_s, u"b=2:5000"_s } << Shape {};
        // The files differ in one bit of the byte at 200000, far from both ends, so comparing size
        // and ends is not enough to part them.
        QTest::newRow("same ends, other middle")
            << QStringList { u"a=3:400000"_s, u"b^3:400000"_s } << Shape {};
        // This row and the next fix the lower limit: equal files of 1023 bytes form no group,
        // equal files of 1024 bytes do.
        QTest::newRow("below 1024 bytes")
            << QStringList { u"a=4:1023"_s, u"b=4:1023"_s } << Shape {};
        QTest::newRow("exactly 1024 bytes")
            << QStringList { u"a=4:1024"_s, u"b=4:1024"_s } << Shape { { u"a"_s, u"b"_s } };
        // Equal content is not enough here: files with this extension are left out, in either
        // spelling of its case.
        QTest::newRow("single-file applications")
            << QStringList { u"a.appimage=5:9000"_s, u"b.AppImage=5:9000"_s } << Shape {};
        // r has the size of p and q but another seed, so it passes the size stage and must drop
        // out later.
        QTest::newRow("two groups, one left alone") << QStringList { u"x/a=6:70000"_s,
            u"y/a=6:70000"_s, u"z/a=6:70000"_s, u"p=7:3000"_s, u"q=7:3000"_s,
            u"r=8:3000"_s } << Shape { { u"p"_s, u"q"_s }, { u"x/a"_s, u"y/a"_s, u"z/a"_s } };
    }

    void groupsOfLayouts()
    {
        QFETCH(QStringList, layout);
        QFETCH(Shape, expected);
        for (const QString &entry : layout) {
            // The first of the three marks splits the entry, so a file name in a layout can't
            // contain one. "b^3:400000" gives the name "b" and the rest "3:400000", that is seed 3
            // and 400000 bytes.
            const qsizetype mark = entry.indexOf(QRegularExpression(u"[=~^]"_s));
            const QString name = entry.left(mark);
            const QString rest = entry.mid(mark + 1);
            if (entry[mark] == u'~') {
                // The link's target must be on disk already, so a layout lists a file before the
                // links to it.
                QVERIFY(hardLink(m_tree->path(rest), m_tree->path(name)));
                continue;
            }
            const QStringList parts = rest.split(u':');
            QByteArray content = randomBytes(parts[1].toLongLong(), parts[0].toUInt());
            // XOR with 1 flips the lowest bit, so the byte is certain to change whatever the seed
            // produced; writing a fixed value could hit the same byte.
            if (entry[mark] == u'^')
                content[content.size() / 2] = char(content[content.size() / 2] ^ 1);
            m_tree->write(name, content);
        }
        indexTree(*m_db, m_tree->root());
        const QList<DuplicateGroup> groups = finder().exactGroups();
        QCOMPARE(shape(groups, m_tree->root()), expected);
        for (const DuplicateGroup &group : groups) {
            QVERIFY(!group.isLookAlike);
            QCOMPARE(group.id.size(), 64);
            // The id of an exact group is the full digest of its content, so each group found must
            // have hashFull set on its first file.
            QCOMPARE(group.id, *group.files.first().hashFull);
            QVERIFY(group.keeperID);
            QCOMPARE(group.extraCopies().size(), group.files.size() - 1);
            for (const FileItem &extra : group.extraCopies())
                QVERIFY(extra.id != group.keeperID);
        }
        // Singles out the 1023-byte row by its shape: no group expected, two entries, the first
        // ending in ":1023". Other rows without groups may well leave digests behind, as their
        // files get past the size stage.
        if (expected.isEmpty() && layout.size() == 2 && layout[0].endsWith(u":1023"_s)) {
            for (const FileItem &file : stored())
                QVERIFY(!file.hashPartial && !file.hashFull); // nothing to compare: nothing written
        }
    }

    // A hard link is the same (volume, inode); an equal inode number on another volume
    // is another file.
    void hardLinksAreKnownByVolumeAndInode_data()
    {
        QTest::addColumn<QString>("volumeA");
        QTest::addColumn<QString>("volumeB");
        QTest::addColumn<int>("groups");
        QTest::newRow("same volume, same inode") << u"vol-1"_s << u"vol-1"_s << 0;
        QTest::newRow("two volumes, same inode number") << u"vol-1"_s << u"vol-2"_s << 1;
    }

    void hardLinksAreKnownByVolumeAndInode()
    {
        QFETCH(QString, volumeA);
        QFETCH(QString, volumeB);
        QFETCH(int, groups);
        const QByteArray content = randomBytes(8000, 9);
        const qint64 root = *m_db->addRoot(m_tree->root(), u"local"_s, u"folder"_s).id;
        FileItem a = recordOf(m_tree->write(u"a"_s, content), root, volumeA);
        FileItem b = recordOf(m_tree->write(u"b"_s, content), root, volumeB);
        // On disk these are two files with different inodes. Giving both records the number 4242
        // leaves the volume as the one difference: equal volumes make them one file and no group,
        // different volumes make them two copies. The first row also shows that the finder goes by
        // the inode in the record, not the one on disk.
        a.inode = b.inode = 4242;
        m_db->upsert({ a, b });
        QCOMPARE(finder().exactGroups().size(), groups);
    }

    // Stored digests are used while the file still has the size and modification time
    // of its record; a file that changed since is digested again.
    void storedDigestsAreReusedUntilTheFileChanges()
    {
        const QByteArray content = randomBytes(6000, 11);
        m_tree->write(u"a"_s, content);
        const QString b = m_tree->write(u"b"_s, content);
        m_tree->write(u"c"_s, randomBytes(6000, 12));
        indexTree(*m_db, m_tree->root());
        // This first search fills in the digests that the steps below reuse. The tree is not
        // indexed again after it, so the records keep the old size and time of b throughout.
        QCOMPARE(shape(finder().exactGroups(), m_tree->root()), (Shape { { u"a"_s, u"b"_s } }));
        const QList<FileItem> first = stored();
        QVERIFY(first[0].hashPartial && first[0].hashFull);
        QVERIFY(first[1].hashPartial && first[1].hashFull);
        QVERIFY(first[2].hashPartial && !first[2].hashFull); // alone after the partial stage

        // New content, same size and time: only a reader of the file could notice, and
        // the stored digests still vouch for the old content.
        const QDateTime modified = *first[1].modifiedAt;
        m_tree->write(u"b"_s, randomBytes(6000, 13));
        // Must follow the write, which sets a new modification time of its own. With the old time
        // back, file and record agree again.
        QVERIFY(TempTree::setTimes(b, modified));
        QCOMPARE(finder().exactGroups().size(), 1);

        // A newer time: the stored digests are stale and the file is read again.
        QVERIFY(TempTree::setTimes(b, modified.addSecs(5)));
        // b now holds the content of seed 13, which matches neither a (seed 11) nor c (seed 12),
        // so reading it again dissolves the group.
        QCOMPARE(finder().exactGroups().size(), 0);
        // Digests of content the record does not describe are not stored against it.
        QCOMPARE(stored()[1].hashFull, first[1].hashFull);

        // A file that is gone takes part in nothing.
        QVERIFY(QFile::remove(b));
        // The database still lists b, so the finder itself has to cope with a record whose file no
        // longer exists.
        QCOMPARE(finder().exactGroups().size(), 0);
    }

    // Quitting stops a search at its next file: nothing found, nothing saved, and the
    // same finder searches in full once the flag is down.
    void aStoppedSearchFindsAndSavesNothing()
    {
        const QByteArray content = randomBytes(6000, 21);
        m_tree->write(u"a"_s, content);
        m_tree->write(u"b"_s, content);
        indexTree(*m_db, m_tree->root());
        // Declared before the finder, which is given a pointer to it, so the flag is destroyed
        // after the finder.
        std::atomic_bool stop = true;
        DuplicateFinder stopped = finder();
        stopped.setStopFlag(&stop);
        QVERIFY(stopped.exactGroups().isEmpty());
        QVERIFY(stopped.lookAlikeGroups(1.0, 100).isEmpty());
        for (const FileItem &file : stored())
            QVERIFY(!file.hashPartial && !file.hashFull);
        // The finder sees the change through its pointer; the flag needn't be set on it again.
        stop = false;
        QCOMPARE(shape(stopped.exactGroups(), m_tree->root()), (Shape { { u"a"_s, u"b"_s } }));
    }

    void reclaimableAndExtraCopies_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<std::optional<qint64>>("keeper");
        QTest::addColumn<qint64>("reclaimable");
        QTest::addColumn<QList<qint64>>("extras");
        const QList<qint64> three = { 10000000, 10000000, 10000000 };
        // With one of three files of 10000000 bytes kept, two can go: 20000000 bytes. The extras
        // are the ids of the others, in the order of the group.
        QTest::newRow("three copies, first kept")
            << three << std::optional<qint64>(1) << qint64(20000000) << QList<qint64> { 2, 3 };
        QTest::newRow("middle kept")
            << three << std::optional<qint64>(2) << qint64(20000000) << QList<qint64> { 1, 3 };
        // Without a keeper the bytes count every member, yet one copy is still kept.
        QTest::newRow("no keeper")
            << three << std::optional<qint64>() << qint64(30000000) << QList<qint64> { 2, 3 };
        // Id 9 is not among the members 1 to 3, so the result is that of a group without a keeper:
        // all three sizes are summed, while the first file is still held back from the extras.
        QTest::newRow("keeper not a member")
            << three << std::optional<qint64>(9) << qint64(30000000) << QList<qint64> { 2, 3 };
    }

    void reclaimableAndExtraCopies()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(std::optional<qint64>, keeper);
        QFETCH(qint64, reclaimable);
        QFETCH(QList<qint64>, extras);
        DuplicateGroup group;
        // Ids start at 1 while the path counts from 0, so id 2 is the file copy1.
        for (qsizetype i = 0; i < sizes.size(); ++i)
            group.files.append(test::listedFile(i + 1, u"/home/u/copy%1"_s.arg(i), sizes[i]));
        group.keeperID = keeper;
        QCOMPARE(group.reclaimable(), reclaimable);
        QList<qint64> ids;
        for (const FileItem &file : group.extraCopies())
            ids.append(*file.id);
        QCOMPARE(ids, extras);
    }

    void keeperOrder_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QStringList>("expected");
        // The order returned whenever the stored value can't be used as it stands.
        const QStringList defaults
            = { u"preferredFolder"_s, u"highestResolution"_s, u"oldest"_s, u"cleanName"_s };
        QTest::newRow("user's order") << QJsonValue(QJsonArray {
            u"oldest"_s, u"cleanName"_s, u"preferredFolder"_s, u"highestResolution"_s })
                                      << QStringList { u"oldest"_s, u"cleanName"_s,
                                             u"preferredFolder"_s, u"highestResolution"_s };
        // What counts is four entries, each a known name. They needn't differ, so a list that
        // leaves out two of the rules is still taken as stored.
        QTest::newRow("repeats kept")
            << QJsonValue(QJsonArray { u"oldest"_s, u"oldest"_s, u"cleanName"_s, u"oldest"_s })
            << QStringList { u"oldest"_s, u"oldest"_s, u"cleanName"_s, u"oldest"_s };
        // A list that is too short is replaced as a whole, not filled up with the missing rule.
        QTest::newRow("three names")
            << QJsonValue(QJsonArray { u"oldest"_s, u"cleanName"_s, u"preferredFolder"_s })
            << defaults;
        // One unknown name discards the other three as well; the user's order is not kept in part.
        QTest::newRow("one unknown name") << QJsonValue(
            QJsonArray { u"oldest"_s, u"cleanName"_s, u"preferredFolder"_s, u"newest"_s })
                                          << defaults;
        QTest::newRow("empty") << QJsonValue(QJsonArray {}) << defaults;
        QTest::newRow("not a list") << QJsonValue(u"oldest"_s) << defaults;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << defaults;
    }

    void keeperOrder()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QStringList, expected);
        m_settings->setValue(u"keeperOrder"_s, stored);
        QStringList names;
        for (KeeperRule rule : KeeperSettings::order(*m_settings))
            names.append(rule.rawValue());
        QCOMPARE(names, expected);
    }

    // On a generated tree of a few thousand files, the exact groups are those jdupes
    // finds (each group compared as its set of files, hard links being one file).
    void agreesWithJdupes()
    {
        if (QStandardPaths::findExecutable(u"jdupes"_s).isEmpty())
            QSKIP("jdupes is not installed");
        // A fixed seed makes sizes and numbers of copies the same on each run, so a mismatch can
        // be reproduced.
        QRandomGenerator random(2024);
        int n = 0;
        // Each call gives a new path, since n grows by one, and spreads the files over the folders
        // d0 to d36. The first is d1/f1.bin, the 38th d1/f38.bin.
        auto name = [&] {
            ++n;
            return u"d%1/f%2.bin"_s.arg(n % 37).arg(n);
        };
        QStringList originals;
        // Sizes run from 1024 to 5023, none below the finder's lower limit. The seeds here are 100
        // to 1599, those of the copies 5000 to 5299 and those of the pairs 9000 to 9059; as the
        // ranges don't overlap, no two sets share a seed.
        for (int i = 0; i < 1500; ++i) // unique files, some sharing sizes
            originals.append(
                m_tree->write(name(), randomBytes(1024 + random.bounded(4000), 100 + i)));
        for (int i = 0; i < 300; ++i) { // copies, two to four of each
            const QByteArray content = randomBytes(1024 + random.bounded(200000), 5000 + i);
            // The number of copies is drawn once, in the loop's first part. Drawn in the
            // condition, it would change from one pass to the next.
            for (int c = 0, copies = 2 + random.bounded(3); c < copies; ++c)
                m_tree->write(name(), content);
        }
        // Links go to originals 0, 7, 14 and so on up to 1043. Each of those files then has two
        // names but stays one file, so it must not turn up as a group.
        for (int i = 0; i < 150; ++i) // hard links, of unique files and of copies
            QVERIFY(hardLink(originals[i * 7], m_tree->path(name())));
        for (int i = 0; i < 60; ++i) { // same ends, different middles
            QByteArray content = randomBytes(140000 + random.bounded(200000), 9000 + i);
            m_tree->write(name(), content);
            // Flips the top bit of the middle byte, so each pair has equal size and equal ends yet
            // must not be grouped.
            content[content.size() / 2] = char(content[content.size() / 2] ^ 0x80);
            m_tree->write(name(), content);
        }
        indexTree(*m_db, m_tree->root());

        // Reduces a group to its sorted inodes. The two sides may name a file by different links
        // or list members in another order, and this makes such groups equal.
        auto inodesOf = [](const QStringList &paths) {
            QList<qint64> inodes;
            for (const QString &path : paths)
                inodes.append(FileFacts::stat(path)->inode);
            std::sort(inodes.begin(), inodes.end());
            return inodes;
        };
        QList<QList<qint64>> ours;
        for (const DuplicateGroup &group : finder().exactGroups()) {
            QStringList paths;
            for (const FileItem &file : group.files)
                paths.append(file.path);
            ours.append(inodesOf(paths));
        }

        QProcess jdupes;
        jdupes.start(u"jdupes"_s, { u"-r"_s, u"-q"_s, m_tree->root() });
        QVERIFY(jdupes.waitForFinished(120000));
        QList<QList<qint64>> theirs;
        QStringList current;
        const QStringList lines = QString::fromUtf8(jdupes.readAllStandardOutput()).split(u'\n');
        // Paths come one to a line with an empty line after each group. The newline at the end of
        // the output leaves an empty last element after the split, so the last group is closed by
        // the same branch.
        for (const QString &line : lines) {
            if (!line.isEmpty()) {
                current.append(line);
                continue;
            }
            // The size check applies the finder's limit of 1024 bytes to the other side as well.
            // The count comes first because an empty line may follow another, and first() on an
            // empty list is not allowed.
            if (current.size() >= 2 && FileFacts::stat(current.first())->size >= 1024)
                theirs.append(inodesOf(current));
            current.clear();
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        // Only the 300 sets of copies should form groups; unique files, hard links and altered
        // pairs add none. Checking the number first also means that two empty results can't pass
        // as agreement.
        QCOMPARE(ours.size(), 300);
        QCOMPARE(ours, theirs);
    }
};

QTEST_GUILESS_MAIN(TestDuplicateFinder)
#include "tst_duplicatefinder.moc"
