#include "FolbyPlatform/ImagePrint.h"
#include "FolbyPlatform/ImagePrinter.h"
#include "tests/support/SceneFixture.h"

#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(folby::test::SceneFixture::Variant)

namespace {

constexpr int sceneCount = 40;

bool run(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// An L-shaped picture that no rotation or mirroring maps onto itself.
QImage asymmetric()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(30, 40, 50));
    QPainter painter(&image);
    painter.fillRect(0, 0, 400, 70, QColor(240, 220, 40));
    painter.fillRect(0, 0, 90, 300, QColor(230, 60, 50));
    painter.fillRect(300, 200, 80, 80, QColor(60, 200, 90));
    painter.fillRect(320, 90, 70, 60, Qt::white);
    return image;
}

} // namespace

class TestImagePrint : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void distanceIsTheShareOfDifferingBits()
    {
        const ImagePrint a(0);
        QCOMPARE(a.distance(a), 0.0);
        QCOMPARE(a.distance(ImagePrint(~quint64(0))), 1.0); // the 64th bit is not part of a print
        QCOMPARE(a.distance(ImagePrint(0b1011)), 3.0 / 63);
        QVERIFY(!ImagePrint::of(QImage()));
    }

    // The threshold must let every changed copy of a photo join it and keep every
    // other scene apart, with room on both sides.
    void thresholdSeparatesCopiesFromOtherScenes_data()
    {
        QTest::addColumn<SceneFixture::Variant>("variant");
        QTest::newRow("re-encoded") << SceneFixture::Variant::same;
        QTest::newRow("half size") << SceneFixture::Variant::halfSize;
        QTest::newRow("low quality") << SceneFixture::Variant::lowQuality;
        QTest::newRow("brighter") << SceneFixture::Variant::brighter;
        QTest::newRow("shifted") << SceneFixture::Variant::shifted;
        QTest::newRow("png") << SceneFixture::Variant::png;
    }

    void thresholdSeparatesCopiesFromOtherScenes()
    {
        QFETCH(SceneFixture::Variant, variant);
        double worstCopy = 0;
        double closestOther = 1;
        QList<ImagePrint> others;
        for (int seed = 1; seed <= sceneCount; ++seed) {
            const QImage scene = SceneFixture::scene(quint32(seed));
            const QString original = path(u"scene-%1.jpg"_s.arg(seed));
            const QString copy = path(u"copy-%1-%2"_s.arg(seed).arg(int(variant)));
            QVERIFY(SceneFixture::save(scene, original));
            QVERIFY(SceneFixture::save(SceneFixture::variant(scene, variant), copy, variant));
            const auto a = ImagePrinter::system().print(original);
            const auto b = ImagePrinter::system().print(copy);
            QVERIFY(a && b);
            worstCopy = std::max(worstCopy, a->distance(*b));
            for (const ImagePrint &other : others)
                closestOther = std::min(closestOther, a->distance(other));
            others.append(*a);
        }
        qInfo("worst copy %.3f, closest other scene %.3f", worstCopy, closestOther);
        QVERIFY2(worstCopy < ImagePrint::lookAlikeThreshold - 0.04,
            qPrintable(u"a copy is %1 away"_s.arg(worstCopy)));
        QVERIFY2(closestOther > ImagePrint::lookAlikeThreshold + 0.04,
            qPrintable(u"another scene is %1 away"_s.arg(closestOther)));
    }

    // Stored pixels are turned the way the EXIF orientation says before printing: the
    // print equals that of the picture as a viewer shows it.
    void printsThePictureAsShown_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }

    void printsThePictureAsShown()
    {
        QFETCH(int, orientation);
        const QString file = path(u"oriented-%1.jpg"_s.arg(orientation));
        QVERIFY(asymmetric().save(file, "JPEG", 95));
        if (!run(u"exiv2"_s,
                { u"-M"_s, u"set Exif.Image.Orientation Short %1"_s.arg(orientation), u"modify"_s,
                    file }))
            QSKIP("the exiv2 tool is not available");
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage shown = reader.read();
        QVERIFY(!shown.isNull());
        const auto expected = ImagePrint::of(shown);
        const auto printed = ImagePrint::ofFile(file);
        QVERIFY(expected && printed);
        QVERIFY2(printed->distance(*expected) < 0.05,
            qPrintable(u"%1"_s.arg(printed->distance(*expected))));
        const QSize loaded = ImagePrint::load(file).size();
        QCOMPARE(loaded.width() > loaded.height(), shown.width() > shown.height());
        if (orientation != 1) {
            const auto stored = ImagePrint::of(asymmetric());
            QVERIFY(printed->distance(*stored) > ImagePrint::lookAlikeThreshold);
        }
    }

    void heicPrintsLikeItsJpeg()
    {
        const QImage scene = SceneFixture::scene(77);
        const QString jpeg = path(u"shot.jpg"_s);
        const QString heic = path(u"shot.heic"_s);
        QVERIFY(SceneFixture::save(scene, jpeg));
        if (!run(u"convert"_s, { jpeg, heic }))
            QSKIP("ImageMagick cannot write HEIC here");
        const auto a = ImagePrint::ofFile(jpeg);
        const auto b = ImagePrint::ofFile(heic);
        QVERIFY(a && b);
        QVERIFY(a->distance(*b) < ImagePrint::lookAlikeThreshold);
    }

    void undecodableFilesHaveNoPrint_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("text named jpg") << QByteArray("not a picture at all") << u"x.jpg"_s;
        QTest::newRow("empty heic") << QByteArray() << u"y.heic"_s;
        QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << u"z.png"_s;
    }

    void undecodableFilesHaveNoPrint()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(!ImagePrint::ofFile(file.fileName()));
        QVERIFY(!ImagePrint::ofFile(path(u"missing.jpg"_s)));
    }
};

QTEST_GUILESS_MAIN(TestImagePrint)
#include "tst_imageprint.moc"
