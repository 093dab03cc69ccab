/*
 * Checks how ItemBuilder::item turns a path, and what a file system says about it, into a record
 * or into nothing. The first three tests feed it FakeFs, an in-memory Fs with a stat and
 * attributes per path, so the result depends on values the test inserted beforehand. The last test
 * leaves that argument out and works on a real file in a temporary tree, with an extended
 * attribute set on disk.
 */
#include "FolbyCore/EnrichState.h"
#include "FolbyCore/SourceResolver.h"
#include "FolbyEngine/ItemBuilder.h"
#include "tests/support/TempTree.h"

#include <QFile>
#include <QtTest>

#include <sys/xattr.h>

using namespace folby;
using folby::test::TempTree;

namespace {

// A file system that answers from memory.
class FakeFs final : public Fs
{
public:
    // Tests fill both maps before calling the builder. A path missing here counts as gone, while
    // one missing from attrs merely has default attributes.
    QHash<QString, FileFacts::Stat> stats;
    QHash<QString, FileFacts::Attributes> attrs;

    std::optional<FileFacts::Stat> stat(const QString &path) const override
    {
        if (!stats.contains(path))
            return std::nullopt;
        return stats.value(path);
    }
    FileFacts::Attributes attributes(const QString &path, const FileFacts::Stat &) const override
    {
        return attrs.value(path);
    }
    // Differs from the 1000 bytes in the stat, so the package rows, which expect size 0, can tell
    // a directory size from the stat's own size.
    qint64 directorySize(const QString &) const override { return 0; }
    std::optional<qint64> privateSize(const QString &) const override { return std::nullopt; }
    QString volumeID(const QString &) const override { return QStringLiteral("local"); }
};

FileFacts::Stat fileStat(qint64 size, bool directory = false)
{
    FileFacts::Stat s;
    s.inode = 42;
    s.size = size;
    // Ends in 250 ms, so a builder that cut the time to whole seconds would fail the comparison
    // with s.modified.
    s.modified = QDateTime::fromMSecsSinceEpoch(1714557600250, Qt::UTC);
    s.created = QDateTime::fromMSecsSinceEpoch(1714500000000, Qt::UTC);
    s.isDirectory = directory;
    return s;
}

} // namespace

class TestItemBuilder : public QObject
{
    Q_OBJECT
private slots:
    // The first four columns are inputs; those from recorded on are the expected results.
    void recordsFromFacts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isPackage");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("screenCapture"); // the attribute mark
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("category");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("screenshot");
        QTest::addColumn<qint64>("ocrState");

        const qint64 pending = EnrichState::pending;
        const qint64 skipped = EnrichState::skipped;
        QTest::newRow("plain photo") << "/r/IMG_1.JPG" << false << false << false << true
                                     << "images" << qint64(1000) << false << pending;
        QTest::newRow("screenshot by name")
            << "/r/Screenshot_20240501.png" << false << false << false << true << "images"
            << qint64(1000) << true << pending;
        // The mark alone does not make a screenshot: a document stays false and its ocrState is
        // skipped.
        QTest::newRow("screen capture mark on a pdf")
            << "/r/report.pdf" << false << false << true << true << "documents" << qint64(1000)
            << false << skipped;
        // A marked video does count as a screenshot, yet its ocrState is still skipped, so one
        // result does not follow from the other.
        QTest::newRow("screen capture mark on a video")
            << "/r/clip.mp4" << false << false << true << true << "videos" << qint64(1000) << true
            << skipped;
        // The name rule is limited by kind too: a name of the sort that makes a png a screenshot
        // leaves a pdf alone.
        QTest::newRow("screenshot name on a pdf")
            << "/r/Screenshot from 2024.pdf" << false << false << false << true << "documents"
            << qint64(1000) << false << skipped;
        QTest::newRow("application") << "/r/Tool.app" << true << true << false << true << "apps"
                                     << qint64(0) << false << skipped;
        // Same flags as the application row, so only the path can lead to documents instead of
        // apps.
        QTest::newRow("presentation package") << "/r/Deck.key" << true << true << false << true
                                              << "documents" << qint64(0) << false << skipped;
        // An ordinary directory yields no record. The test returns right after checking that, so
        // category and the later columns merely fill the row.
        QTest::newRow("folder") << "/r/docs" << false << true << false << false << "" << qint64(0)
                                << false << skipped;
    }
    void recordsFromFacts()
    {
        QFETCH(QString, path);
        QFETCH(bool, isPackage);
        QFETCH(bool, directory);
        QFETCH(bool, screenCapture);
        QFETCH(bool, recorded);
        QFETCH(QString, category);
        QFETCH(qint64, size);
        QFETCH(bool, screenshot);
        QFETCH(qint64, ocrState);

        FakeFs fs;
        FileFacts::Stat s = fileStat(1000, directory);
        fs.stats.insert(path, s);
        FileFacts::Attributes a;
        a.isScreenCapture = screenCapture;
        fs.attrs.insert(path, a);

        // The volume is passed as vol while FakeFs::volumeID answers local, so the check below
        // shows that the caller's value lands in the record.
        const auto item
            = ItemBuilder::item(path, 7, QStringLiteral("vol"), std::nullopt, isPackage, fs);
        QCOMPARE(item.has_value(), recorded);
        // The optional is empty for the folder row, and the reads through item-> below need a
        // value.
        if (!recorded)
            return;
        QVERIFY(!item->id);
        QCOMPARE(item->rootID, qint64(7));
        QCOMPARE(item->volumeID, QStringLiteral("vol"));
        QCOMPARE(item->path, path);
        QCOMPARE(item->inode, qint64(42));
        QCOMPARE(item->category.rawValue(), category);
        QCOMPARE(item->size, size);
        QCOMPARE(item->isScreenshot, screenshot);
        QVERIFY(!item->isCloudOnly);
        QCOMPARE(item->ocrState, ocrState);
        QCOMPARE(item->createdAt, s.created);
        QCOMPARE(item->modifiedAt, s.modified);
        // The attributes carry only the screen capture mark, so both dates stay empty rather than
        // borrowing the file's created or modified time.
        QVERIFY(!item->addedAt);
        QVERIFY(!item->lastOpenedAt);
        QCOMPARE(item->seenGeneration, qint64(0));
    }

    // Two different ways to get no record: the link has a stat but is flagged as a symlink, while
    // the gone path was never inserted, so stat() returns nullopt.
    void goneAndLinkedPathsAreNotRecorded()
    {
        FakeFs fs;
        FileFacts::Stat link = fileStat(12);
        link.isSymlink = true;
        fs.stats.insert(QStringLiteral("/r/link"), link);
        QVERIFY(!ItemBuilder::item(QStringLiteral("/r/link"), 1, {}, std::nullopt, false, fs));
        QVERIFY(!ItemBuilder::item(QStringLiteral("/r/gone"), 1, {}, std::nullopt, false, fs));
    }

    void downloadSourceAndLastUse()
    {
        FakeFs fs;
        const QString path = QStringLiteral("/r/setup.zip");
        fs.stats.insert(path, fileStat(10));
        FileFacts::Attributes a;
        a.whereFroms = QStringList { QStringLiteral("https://github.com/o/r/releases/x.zip"),
            QStringLiteral("https://github.com/o/r") };
        a.lastUsed = QDateTime::fromSecsSinceEpoch(1714600000, Qt::UTC);
        fs.attrs.insert(path, a);
        const auto item = ItemBuilder::item(path, 1, {}, std::nullopt, false, fs);
        QVERIFY(item);
        // The expectation comes from SourceResolver itself, so this test checks that the builder
        // passes the answer on, not the resolving rules.
        const auto expected = SourceResolver::resolve(a.whereFroms);
        QVERIFY(expected);
        QCOMPARE(item->sourceKind, expected->kind);
        QCOMPARE(item->sourceName, expected->name);
        QCOMPARE(item->sourceDomain, expected->domain);
        // Of the two entries, the first is kept as the URL.
        QCOMPARE(item->sourceURL, a.whereFroms.first());
        QCOMPARE(item->lastOpenedAt, a.lastUsed);

        // insert() replaces the value stored under the same path, so the second build sees the
        // file without an origin.
        a.whereFroms.clear();
        fs.attrs.insert(path, a);
        const auto none = ItemBuilder::item(path, 1, {}, std::nullopt, false, fs);
        QVERIFY(!none->sourceKind && !none->sourceName && !none->sourceDomain && !none->sourceURL);
    }

    void realFileWithOriginAttribute()
    {
        TempTree tree;
        const QString path = tree.write(QStringLiteral("dl/report.pdf"), "%PDF");
        const QByteArray url("https://mail.google.com/mail/u/0/");
        // The length leaves out the terminating zero, so the stored value is exactly the URL. A
        // nonzero result means the attribute was not written, and the source checks below could
        // not hold.
        if (::setxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", url.constData(),
                size_t(url.size()), 0)
            != 0)
            QSKIP("this file system refuses user extended attributes");
        // Without a file system argument the builder falls back to its default, which has to find
        // this file on disk.
        const auto item = ItemBuilder::item(path, 3, QStringLiteral("local"), std::nullopt, false);
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("report.pdf"));
        QCOMPARE(item->dirPath, tree.path(QStringLiteral("dl")));
        // The four bytes of %PDF written above.
        QCOMPARE(item->size, qint64(4));
        QCOMPARE(item->sourceURL, QString::fromUtf8(url));
        QVERIFY(item->sourceKind);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestItemBuilder)
#include "tst_itembuilder.moc"
