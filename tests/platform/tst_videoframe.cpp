#include "FolbyPlatform/Av/AvReaders.h"
#include "FolbyPlatform/AvModule.h"
#include "FolbyPlatform/ReadBudget.h"
#include "FolbyPlatform/VideoFrame.h"
#include "tests/support/Ffmpeg.h"
#include "tests/support/TempTree.h"

#include <QImage>
#include <QStandardPaths>
#include <QtTest>

using namespace folby;
using folby::test::runFfmpeg;
using namespace Qt::StringLiterals;

namespace {

// A clip of one colour with a white bar across its top quarter (it shows which way is
// up), `seconds` long; `extra` are options of a second pass that copies the stream.
bool clip(const QString &path, const QString &size, double seconds, const QStringList &extra = {})
{
    const QString first = extra.isEmpty() ? path : path + u".plain.mp4"_s;
    if (!runFfmpeg({ u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"color=c=0x1E78C8:size=%1:rate=10:duration=%2,"
            "drawbox=x=0:y=0:w=iw:h=ih/4:color=white:t=fill"_s.arg(size)
                .arg(seconds),
            u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"2"_s, first }))
        return false;
    return extra.isEmpty()
        || runFfmpeg(
            QStringList { u"-i"_s, first, u"-c"_s, u"copy"_s } + extra + QStringList { path });
}

bool near(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 24 && qAbs(qGreen(pixel) - expected.green()) < 24
        && qAbs(qBlue(pixel) - expected.blue()) < 24;
}

ReadBudget budget() { return ReadBudget(1LL << 40, std::chrono::seconds(20)); }

// Whether the process has a library whose file name starts with `name` mapped.
bool mapped(const QString &name)
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains((u'/' + name).toUtf8());
}

} // namespace

class TestVideoFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
            QSKIP("ffmpeg makes the video fixtures (scripts/install-deps.sh installs it)");
    }

    // libav and what it pulls in (about 20 MiB resident) come with the first file that
    // needs them, not with the program. First: nothing here has read a video yet.
    void libavIsMappedOnlyOnceAFileNeedsIt()
    {
        QVERIFY(!mapped(u"libavcodec"_s));
        QVERIFY(!mapped(QLatin1String(AvModule::fileName)));
        test::TempTree tree;
        const QString path = tree.path(u"clip.mp4"_s);
        QVERIFY(clip(path, u"320x240"_s, 1.0));
        QVERIFY(!mapped(u"libavcodec"_s));
        ReadBudget b = budget();
        QCOMPARE(VideoFrame::grab(path, 160, b).size(), QSize(160, 120));
        QVERIFY(mapped(u"libavcodec"_s));
        QVERIFY(mapped(QLatin1String(AvModule::fileName)));
    }

    // A module that isn't there or isn't this one is refused and says why; the program
    // then reads audio and video as files that give nothing, and goes on.
    void aMissingOrForeignModuleIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << u"/nonexistent/libfolby-av.so"_s << u"didn't load"_s;
        QTest::newRow("another library")
            << u"libm.so.6"_s << u"isn't Folby's audio and video module"_s;
        QTest::newRow("not a library") << u"/proc/self/maps"_s << u"didn't load"_s;
    }
    void aMissingOrForeignModuleIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!AvModule::load(path, &error));
        QVERIFY2(error.contains(why) && error.contains(path), qPrintable(error));
    }

    void theModuleIsFoundBesideTheProgram()
    {
        QString error;
        const AvReaders *readers = AvModule::load(AvModule::path(), &error);
        QVERIFY2(readers, qPrintable(error));
        QCOMPARE(readers->version, AvReaders::currentVersion);
        QCOMPARE(AvModule::readers(), readers);
    }

    // A frame fitted within the side, its aspect, colour and rotation kept. The bar
    // lies where a player shows it (ffmpeg's own rendering of the rotated clip has it on
    // the left).
    void framesFitAndStandUpright_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QPoint>("bar");
        const QPoint top(50, 1), left(1, 50);
        QTest::newRow("landscape, past the opening")
            << u"640x360"_s << 4.0 << QStringList() << 160 << QSize(160, 90) << top;
        QTest::newRow("short clip from its first frame")
            << u"320x240"_s << 0.5 << QStringList() << 160 << QSize(160, 120) << top;
        QTest::newRow("smaller than the side is not enlarged")
            << u"96x64"_s << 1.0 << QStringList() << 320 << QSize(96, 64) << top;
        QTest::newRow("wide pixels shown wide")
            << u"320x240"_s << 1.0 << QStringList { u"-aspect"_s, u"16:9"_s } << 160
            << QSize(160, 90) << top;
        QTest::newRow("turned a quarter")
            << u"320x240"_s << 1.0 << QStringList { u"-metadata:s:v:0"_s, u"rotate=90"_s } << 160
            << QSize(120, 160) << left;
    }
    void framesFitAndStandUpright()
    {
        QFETCH(QString, size);
        QFETCH(double, seconds);
        QFETCH(QStringList, extra);
        QFETCH(int, side);
        QFETCH(QSize, expected);
        QFETCH(QPoint, bar);
        test::TempTree tree;
        const QString path = tree.path(u"clip.mp4"_s);
        QVERIFY(clip(path, size, seconds, extra));
        ReadBudget b = budget();
        const QImage image = VideoFrame::grab(path, side, b);
        QCOMPARE(image.width(), expected.width());
        QVERIFY(qAbs(image.height() - expected.height()) <= 1); // rounding of wide pixels
        QVERIFY(!image.hasAlphaChannel());
        // `bar` in percent of the picture; the far side is the clip's colour.
        const auto at = [&](int x, int y) {
            return image.pixel(std::clamp(x * image.width() / 100, 1, image.width() - 2),
                std::clamp(y * image.height() / 100, 1, image.height() - 2));
        };
        QVERIFY(near(at(bar.x(), bar.y()), Qt::white));
        QVERIFY(near(at(100 - bar.x(), 100 - bar.y()), QColor(0x1E, 0x78, 0xC8)));
        QVERIFY(!b.passedOver());
    }

    // A song's cover picture is its picture; a song without one, a broken file and a
    // file that is no media at all give none.
    void coversAndFilesWithoutFrames()
    {
        test::TempTree tree;
        const QString cover = tree.path(u"cover.png"_s);
        QImage art(64, 48, QImage::Format_RGB32);
        art.fill(Qt::red);
        QVERIFY(art.save(cover));
        const QString song = tree.path(u"song.m4a"_s);
        const QString plain = tree.path(u"plain.m4a"_s);
        QVERIFY(runFfmpeg({ u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-i"_s, cover,
            u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-c:a"_s, u"aac"_s, u"-c:v"_s, u"png"_s,
            u"-disposition:v:0"_s, u"attached_pic"_s, song }));
        QVERIFY(runFfmpeg(
            { u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:a"_s, u"aac"_s, plain }));
        ReadBudget b = budget();
        const QImage picture = VideoFrame::grab(song, 160, b);
        QCOMPARE(picture.size(), QSize(64, 48));
        QVERIFY(near(picture.pixel(30, 20), Qt::red));
        QVERIFY(VideoFrame::grab(plain, 160, b).isNull());

        const QString video = tree.path(u"clip.mp4"_s);
        QVERIFY(clip(video, u"320x240"_s, 1.0));
        QFile whole(video);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        tree.write(u"cut.mp4"_s, whole.read(whole.size() / 8));
        tree.write(u"noise.mp4"_s, QByteArray(20000, '\x5A'));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"video frame: .* failed for .*noise"_s));
        QVERIFY(VideoFrame::grab(tree.path(u"noise.mp4"_s), 160, b).isNull());
        // A cut file may keep its first frame or lose it; either way the grab finishes.
        VideoFrame::grab(tree.path(u"cut.mp4"_s), 160, b);
        QVERIFY(VideoFrame::grab(tree.path(u"missing.mp4"_s), 160, b).isNull());
    }

    // The limits: frames above the pixel cap are not decoded; a spent budget stops the
    // read and says so.
    void limits()
    {
        test::TempTree tree;
        const QString path = tree.path(u"clip.mp4"_s);
        QVERIFY(clip(path, u"320x240"_s, 1.0));
        ReadBudget b = budget();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"video frame: .* above the cap"_s));
        QVERIFY(VideoFrame::grab(path, 160, b, 320 * 240 - 1).isNull());
        QVERIFY(!VideoFrame::grab(path, 160, b, 320 * 240).isNull());

        ReadBudget spent(1LL << 40, std::chrono::milliseconds(0));
        QVERIFY(VideoFrame::grab(path, 160, spent).isNull());
        QCOMPARE(spent.exceeded(), ReadBudget::Limit::Time);
        ReadBudget small(1000, std::chrono::seconds(20));
        QVERIFY(VideoFrame::grab(path, 160, small).isNull());
        QCOMPARE(small.exceeded(), ReadBudget::Limit::Size);
    }
};

QTEST_GUILESS_MAIN(TestVideoFrame)
#include "tst_videoframe.moc"
