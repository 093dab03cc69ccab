/*
 * Table-driven checks of CrawlFilter, the rules that decide which folders a crawl skips and which
 * paths below a root are excluded. A method ending in _data() fills a table, and QtTest runs the
 * method of the same name once for each row, fetching the columns by name. The paths are plain
 * strings that the tests never create on disk. The constants stand in for home, data directory and
 * root wherever a row or test brings no value of its own.
 */
#include "FolbyEngine/CrawlFilter.h"
#include "FolbyPlatform/FileFacts.h"

#include <QtTest>

using namespace folby;

namespace {
const QString home = QStringLiteral("/home/x");
const QString dataDir = QStringLiteral("/home/x/.local/share/app.folby.Folby");
const QString root = QStringLiteral("/home/x/Root");
} // namespace

class TestCrawlFilter : public QObject
{
    Q_OBJECT
private slots:
    void skipsDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<bool>("skipped");
        const QString d = dataDir;
        QTest::newRow("plain folder") << "/home/x/Documents/Work" << d << false;
        QTest::newRow("hidden name anywhere") << "/srv/media/.thumbs" << d << true;
        QTest::newRow("opaque name") << "/home/x/Code/node_modules" << d << true;
        // Opaque names are matched with their case, so this row differs from the one above in two
        // capitals alone.
        QTest::newRow("opaque name, other case") << "/home/x/Code/Node_Modules" << d << false;
        QTest::newRow("caches by name") << "/home/x/Documents/Caches" << d << true;
        QTest::newRow("recycle bin") << "/media/usb/$RECYCLE.BIN" << d << true;
        QTest::newRow("inside a hidden home folder") << "/home/x/.config/app/sub" << d << true;
        // A hidden folder passes its state on to its contents when it lies directly in home. Here
        // .notes lies under Documents and the name judged is "sub", so the folder is crawled.
        QTest::newRow("hidden folder deeper down is no home folder")
            << "/home/x/Documents/.notes/sub" << d << false;
        QTest::newRow("home itself") << "/home/x" << d << false;
        // /home/xy begins with the text /home/x, so the home test has to compare up to a path
        // separator.
        QTest::newRow("another user's home") << "/home/xy/.config/sub" << d << false;
        QTest::newRow("scratch data directory") << "/tmp/scratch"
                                                << "/tmp/scratch" << true;
        QTest::newRow("inside the data directory") << "/tmp/scratch/Thumbs"
                                                   << "/tmp/scratch" << true;
        QTest::newRow("sibling sharing the prefix") << "/tmp/scratch2"
                                                    << "/tmp/scratch" << false;
        QTest::newRow("data directory given with a slash") << "/tmp/scratch"
                                                           << "/tmp/scratch/" << true;
        // "e" plus U+0308 and the single U+00EB are one letter in two spellings. The name "x"
        // isn't hidden, so the row passes only if both spellings of home count as equal.
        QTest::newRow("decomposed home")
            << QStringLiteral("/home/Zoe\u0308/.local/x") << d << true; // home below is NFC
    }
    void skipsDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, dataDir);
        QFETCH(bool, skipped);
        // The table has no home column; the start of the path picks the composed home for the one
        // row that needs it.
        const QString h
            = path.startsWith(QStringLiteral("/home/Zo")) ? QStringLiteral("/home/Zo\u00eb") : home;
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        QCOMPARE(CrawlFilter::skipsDirectory(name, path, h, dataDir), skipped);
    }

    void isExcluded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("outside the root") << "/home/x/Other/a.txt" << true;
        QTest::newRow("sibling sharing the root's prefix") << "/home/x/Rootless/a.txt" << true;
        QTest::newRow("the root itself") << root << false;
        QTest::newRow("plain file") << root + QStringLiteral("/a/b.txt") << false;
        QTest::newRow("hidden file") << root + QStringLiteral("/a/.b.txt") << true;
        QTest::newRow("in a hidden folder") << root + QStringLiteral("/.a/b.txt") << true;
        QTest::newRow("in an opaque folder")
            << root + QStringLiteral("/node_modules/x/y.js") << true;
        // A path ending in an opaque folder is not excluded, while anything below it is. A leading
        // dot, by contrast, counts in the last component too, as the hidden file row shows.
        QTest::newRow("the opaque folder itself") << root + QStringLiteral("/a/Caches") << false;
        QTest::newRow("in a caches folder") << root + QStringLiteral("/a/Caches/z") << true;
        QTest::newRow("inside an application")
            << root + QStringLiteral("/a/Tool.app/Contents/Info.plist") << true;
        QTest::newRow("the application itself") << root + QStringLiteral("/a/Tool.app") << false;
        // Some packages keep their contents in the index: a photo library does, an application
        // doesn't.
        QTest::newRow("inside a photo library")
            << root + QStringLiteral("/Photos Library.photoslibrary/masters/p.jpg") << false;
        QTest::newRow("dotted folder that is no package")
            << root + QStringLiteral("/v1.2/notes.txt") << false;
    }
    void isExcluded()
    {
        QFETCH(QString, path);
        QFETCH(bool, excluded);
        QCOMPARE(CrawlFilter::isExcluded(path, root, home, dataDir), excluded);
    }

    void dataDirectoryInsideTheRoot()
    {
        // Nothing in /Folby/Thumbs/a.jpg is hidden or opaque, so the data directory rule alone can
        // exclude it. Folby2 checks that the rule stops at a whole name.
        const QString data = root + QStringLiteral("/Folby");
        QVERIFY(CrawlFilter::isExcluded(data + QStringLiteral("/Thumbs/a.jpg"), root, home, data));
        QVERIFY(!CrawlFilter::isExcluded(root + QStringLiteral("/Folby2/a.jpg"), root, home, data));
    }

    void packagesAreKnownFolders()
    {
        for (const QString &ext : CrawlFilter::indexablePackageExts())
            QVERIFY2(FileFacts::packageExtensions().contains(ext), qPrintable(ext));
        // Pins the size of the list, so adding or removing an opaque name means changing this
        // number as well.
        QCOMPARE(CrawlFilter::opaqueFolders().size(), 28);
        // Extensions match in either case, and a bare ".app" has no name before its extension, so
        // it is no package.
        QVERIFY(FileFacts::isPackageName(u"Deck.KEY"));
        QVERIFY(!FileFacts::isPackageName(u".app"));
        QVERIFY(!FileFacts::isPackageName(u"notes.txt"));
    }
};

QTEST_GUILESS_MAIN(TestCrawlFilter)
#include "tst_crawlfilter.moc"
