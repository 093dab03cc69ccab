#include "FolbyCore/Settings.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyPlatform/ImagePrinter.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/IndexedTree.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

using Shape = QList<QStringList>;

const QDateTime base(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);

// Prints from a table, counting how often each path is asked for.
class TablePrinter : public ImagePrinter
{
public:
    std::optional<ImagePrint> print(const QString &path) const override
    {
        ++calls[path];
        const auto it = prints.constFind(path);
        return it == prints.cend() ? std::nullopt : std::optional<ImagePrint>(*it);
    }
    // Every printed photo has the same detail (one picture's): the table tests the window
    // and the joins; the detail's part is tested on real pictures below.
    std::optional<ImageDetail> detail(const QString &path) const override
    {
        if (!prints.contains(path))
            return std::nullopt;
        static const auto one = ImageDetail::of(SceneFixture::scene(5, 192, 144));
        return one;
    }
    QHash<QString, ImagePrint> prints;
    mutable QHash<QString, int> calls;
};

Shape shape(const QList<DuplicateGroup> &groups, qsizetype prefix)
{
    Shape out;
    for (const DuplicateGroup &group : groups) {
        QStringList names;
        for (const FileItem &file : group.files)
            names.append(file.path.mid(prefix));
        names.sort();
        out.append(names);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestLookAlikes : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    std::unique_ptr<TempTree> m_tree;
    std::unique_ptr<Settings> m_settings;

    QList<DuplicateGroup> search(const ImagePrinter &printer, double threshold, qint64 limit)
    {
        return DuplicateFinder(*m_db, printer, m_settings.get(), u"/home/nobody"_s)
            .lookAlikeGroups(threshold, limit);
    }

    static void checkGroups(const QList<DuplicateGroup> &groups)
    {
        for (const DuplicateGroup &group : groups) {
            QVERIFY(group.isLookAlike);
            QVERIFY(group.files.size() >= 2);
            qint64 smallest = std::numeric_limits<qint64>::max();
            for (const FileItem &file : group.files)
                smallest = std::min(smallest, *file.id);
            QCOMPARE(group.id, u"look-"_s + QString::number(smallest));
            QVERIFY(group.keeperID);
            QVERIFY(std::any_of(group.files.begin(), group.files.end(),
                [&](const FileItem &f) { return f.id == group.keeperID; }));
        }
    }

private slots:
    void init()
    {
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

    // Photo records are written as "path token…": "@s" dated s seconds after a fixed
    // instant (no token: no dates), "pX" a print of hexadecimal bits X (none: no print),
    // "hX" a stored full digest, "shot" a screenshot, "cloud" cloud-only, "zN" N bytes
    // (default 50000). Prints p0 and p1 are 1/63 apart, p0 and p7fffffffffffffff 1 apart.
    void windowAndJoins_data()
    {
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Shape>("expected");
        QTest::addColumn<int>("printCalls"); // -1: not checked

        const QString far = u"p7fffffffffffffff"_s;
        QTest::newRow("120 s apart are compared")
            << QStringList { u"a.jpg @0 p0"_s, u"b.jpg @120 p1"_s } << 0.1 << qint64(4000)
            << Shape { { u"a.jpg"_s, u"b.jpg"_s } } << 2;
        QTest::newRow("121 s apart are not") << QStringList { u"a.jpg @0 p0"_s, u"b.jpg @121 p1"_s }
                                             << 0.1 << qint64(4000) << Shape {} << 0;
        QTest::newRow("far prints stay apart")
            << QStringList { u"a.jpg @0 p0"_s, u"b.jpg @5 "_s + far } << 0.1 << qint64(4000)
            << Shape {} << 2;
        QTest::newRow("one shot in two formats, two folders")
            << QStringList { u"x/IMG_0042.heic @0 p0"_s, u"y/IMG_0042.jpg @60 "_s + far } << 0.1
            << qint64(4000) << Shape { { u"x/IMG_0042.heic"_s, u"y/IMG_0042.jpg"_s } } << 0;
        QTest::newRow("one name in two folders, far prints")
            << QStringList { u"x/IMG_0042.jpg @0 p0"_s, u"y/IMG_0042.jpg @10 "_s + far } << 0.1
            << qint64(4000) << Shape {} << 2;
        QTest::newRow("one name in two folders, close prints")
            << QStringList { u"x/IMG_0042.jpg @0 p0"_s, u"y/IMG_0042.jpg @10 p1"_s } << 0.1
            << qint64(4000) << Shape { { u"x/IMG_0042.jpg"_s, u"y/IMG_0042.jpg"_s } } << 2;
        QTest::newRow("exact copies are left to the exact search")
            << QStringList { u"a.jpg @0 p0 hab"_s, u"b.jpg @5 p0 hab"_s } << 0.1 << qint64(4000)
            << Shape {} << 0;
        QTest::newRow("threshold 0 joins only by name")
            << QStringList { u"a.jpg @0 p0"_s, u"b.jpg @5 p0"_s, u"a.heic @10 p0"_s } << 0.0
            << qint64(4000) << Shape { { u"a.heic"_s, u"a.jpg"_s } } << -1;
        QTest::newRow("a burst joins through its neighbours")
            << QStringList { u"b1.jpg @0 p0"_s, u"b2.jpg @100 p1"_s, u"b3.jpg @200 p0"_s,
                   u"b4.jpg @300 p1"_s, u"b5.jpg @400 p0"_s }
            << 0.1 << qint64(4000)
            << Shape { { u"b1.jpg"_s, u"b2.jpg"_s, u"b3.jpg"_s, u"b4.jpg"_s, u"b5.jpg"_s } } << 5;
        QTest::newRow("undated photo is never in a group")
            << QStringList { u"a.jpg p0"_s, u"b.jpg @0 p0"_s, u"c.jpg @5 p0"_s } << 0.1
            << qint64(4000) << Shape { { u"b.jpg"_s, u"c.jpg"_s } } << 2;
        QTest::newRow("photos without a print join by name only")
            << QStringList { u"a.jpg @0"_s, u"b.jpg @5 p0"_s, u"a.png @6"_s } << 0.1 << qint64(4000)
            << Shape { { u"a.jpg"_s, u"a.png"_s } } << -1;
        QTest::newRow("not photos")
            << QStringList { u"a.jpg @0 p0"_s, u"shot.png @1 p0 shot"_s, u"cloud.jpg @2 p0 cloud"_s,
                   u"small.jpg @3 p0 z20000"_s, u"anim.gif @4 p0"_s, u"pic.webp @5 p0"_s }
            << 0.1 << qint64(4000) << Shape {} << 0;
        QTest::newRow("just over the size floor")
            << QStringList { u"a.jpg @0 p0"_s, u"small.jpg @3 p0 z20001"_s } << 0.1 << qint64(4000)
            << Shape { { u"a.jpg"_s, u"small.jpg"_s } } << 2;
        // The limit keeps the newest photos, where today's bursts are.
        QTest::newRow("newest photos within the limit")
            << QStringList { u"old1.jpg @0 p0"_s, u"old2.jpg @5 p0"_s, u"f1.jpg @1000 p0"_s,
                   u"f2.jpg @2000 p0"_s, u"new1.jpg @5000 p0"_s, u"new2.jpg @5005 p0"_s }
            << 0.1 << qint64(4) << Shape { { u"new1.jpg"_s, u"new2.jpg"_s } } << 2;
    }

    void windowAndJoins()
    {
        QFETCH(QStringList, photos);
        QFETCH(double, threshold);
        QFETCH(qint64, limit);
        QFETCH(Shape, expected);
        QFETCH(int, printCalls);

        const QString root = u"/photos/"_s;
        const qint64 rootID = *m_db->addRoot(u"/photos"_s, u"local"_s, u"folder"_s).id;
        TablePrinter printer;
        QList<FileItem> records;
        QHash<QString, QString> digests;
        int inode = 0;
        for (const QString &entry : photos) {
            const QStringList tokens = entry.split(u' ', Qt::SkipEmptyParts);
            const QString path = root + tokens[0];
            std::optional<QDateTime> date;
            qint64 size = 50000;
            bool shot = false, cloud = false;
            for (const QString &token : tokens.mid(1)) {
                if (token.startsWith(u'@'))
                    date = base.addSecs(token.mid(1).toLongLong());
                else if (token.startsWith(u'p'))
                    printer.prints.insert(path, ImagePrint(token.mid(1).toULongLong(nullptr, 16)));
                else if (token.startsWith(u'h'))
                    digests.insert(path, token.mid(1).repeated(32));
                else if (token.startsWith(u'z'))
                    size = token.mid(1).toLongLong();
                else if (token == u"shot")
                    shot = true;
                else if (token == u"cloud")
                    cloud = true;
            }
            records.append(FileItem(std::nullopt, rootID, u"local"_s, path, ++inode, size, date,
                date, std::nullopt, std::nullopt, false, shot, cloud, 0));
        }
        m_db->upsert(records);
        QList<FileHashes> hashes;
        for (auto it = digests.cbegin(); it != digests.cend(); ++it)
            hashes.append({ *m_db->file(it.key())->id, *it, *it });
        m_db->saveHashes(hashes);

        const QList<DuplicateGroup> groups = search(printer, threshold, limit);
        QCOMPARE(shape(groups, root.size()), expected);
        checkGroups(groups);
        int calls = 0;
        for (auto it = printer.calls.cbegin(); it != printer.calls.cend(); ++it) {
            calls += *it;
            if (printer.prints.contains(it.key()))
                QVERIFY2(*it == 1, qPrintable(it.key())); // a print is made once per search
        }
        if (printCalls >= 0)
            QCOMPARE(calls, printCalls);
    }

    // Real pictures: a photo, a smaller copy and a retake a moment later join; another
    // scene taken in between does not.
    void generatedPhotosJoinTheirCopies()
    {
        using V = SceneFixture::Variant;
        const QImage scene = SceneFixture::scene(31, 1280, 960);
        struct Shot
        {
            QString name;
            QImage image;
            V variant;
            int seconds;
        };
        const QList<Shot> shots = {
            { u"IMG_1.jpg"_s, scene, V::same, 0 },
            { u"IMG_1 small.jpg"_s, SceneFixture::variant(scene, V::halfSize), V::halfSize, 20 },
            { u"IMG_2.jpg"_s, SceneFixture::scene(32, 1280, 960), V::same, 40 },
            { u"IMG_3.png"_s, SceneFixture::variant(scene, V::shifted), V::png, 60 },
            { u"IMG_4.jpg"_s, SceneFixture::variant(scene, V::brighter), V::lowQuality, 80 },
        };
        for (const Shot &shot : shots) {
            const QString path = m_tree->path(shot.name);
            QVERIFY(SceneFixture::save(shot.image, path, shot.variant));
            QVERIFY(QFileInfo(path).size() > 20000);
            QVERIFY(TempTree::setTimes(path, base.addSecs(shot.seconds)));
        }
        indexTree(*m_db, m_tree->root());
        const QList<DuplicateGroup> groups
            = search(ImagePrinter::system(), ImagePrint::lookAlikeThreshold, 4000);
        QCOMPARE(shape(groups, m_tree->root().size() + 1),
            (Shape { { u"IMG_1 small.jpg"_s, u"IMG_1.jpg"_s, u"IMG_3.png"_s, u"IMG_4.jpg"_s } }));
        checkGroups(groups);
    }

    // Photographed pages of one form, a moment apart, print alike; their detail keeps
    // them apart, while a retake of one page still joins it.
    void pagesOfOneLayoutStayApart()
    {
        using V = SceneFixture::Variant;
        const QImage first = SceneFixture::textPage(7, 701, 900, 1200);
        const QList<std::pair<QString, QImage>> shots = {
            { u"page-1.jpg"_s, first },
            { u"page-2.jpg"_s, SceneFixture::textPage(7, 702, 900, 1200) },
            { u"page-3.jpg"_s, SceneFixture::textPage(7, 703, 900, 1200) },
            { u"page-1 again.jpg"_s, SceneFixture::variant(first, V::shifted) },
        };
        int seconds = 0;
        for (const auto &[name, image] : shots) {
            const QString path = m_tree->path(name);
            QVERIFY(SceneFixture::save(image, path));
            QVERIFY(QFileInfo(path).size() > 20000);
            QVERIFY(TempTree::setTimes(path, base.addSecs(seconds += 10)));
        }
        indexTree(*m_db, m_tree->root());
        const QList<DuplicateGroup> groups
            = search(ImagePrinter::system(), ImagePrint::lookAlikeThreshold, 4000);
        QCOMPARE(shape(groups, m_tree->root().size() + 1),
            (Shape { { u"page-1 again.jpg"_s, u"page-1.jpg"_s } }));
    }
};

QTEST_GUILESS_MAIN(TestLookAlikes)
#include "tst_lookalikes.moc"
