/*
 * Checks the facts MediaProbe reports about images, audio, video and PDF files, on fixtures that
 * the tests build in a TempTree of their own. The facts are optionals, so the tests look for the
 * right value and also for an empty optional where a fact can't be had. Images are written by Qt
 * and tagged through Exiv2, videos come from ffmpeg, and a test whose HEIC or ffmpeg fixture can't
 * be made is skipped. Two tests go a level lower: they pass the descriptor of a ContentFile and
 * the audio and video budget to an AvInput, then look at its format and byte counts.
 */
#include "FolbyPlatform/MediaProbe.h"

#include "FolbyPlatform/Av/AvInput.h"
#include "FolbyPlatform/ContentFile.h"

#include "tests/support/Ffmpeg.h"
#include "tests/support/HeicFixture.h"
#include "tests/support/SoundFixture.h"
#include "tests/support/TempTree.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QtTest>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

using namespace folby;
using folby::test::runFfmpeg;

namespace {

QString writeJpeg(test::TempTree &tree, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = tree.path(name);
    image.save(path, "JPEG");
    return path;
}

// Reads the existing metadata before changing one key and writing it all back, so a second call on
// the same file adds to what the first one set. The file must already exist as an image that Exiv2
// can open.
void setExif(const QString &path, const char *key, const Exiv2::Value &value)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    image->exifData()[key].setValue(&value);
    image->writeMetadata();
}

} // namespace

class TestMediaProbe : public QObject
{
    Q_OBJECT
private slots:
    void jpegWithOrientationAndPaddedMake()
    {
        test::TempTree tree;
        const QString path = writeJpeg(tree, u"photo.jpg"_qs, { 400, 300 });
        // Orientation 6 asks for a quarter turn on display. The width and height expected below
        // are still 400 and 300, so image() reports the stored size and leaves the turn to its
        // caller.
        setExif(path, "Exif.Image.Orientation", Exiv2::UShortValue(6));
        setExif(path, "Exif.Image.Make", Exiv2::AsciiValue(" \tCanon  "));
        const auto props = MediaProbe::image(path);
        QCOMPARE(props.width, std::optional<int>(400));
        QCOMPARE(props.height, std::optional<int>(300));
        QCOMPARE(props.orientation, std::optional<int>(6));
        // The tab and the spaces around the name must come through: the value is passed on as
        // stored, not trimmed.
        QCOMPARE(props.cameraMake, std::optional<QString>(u" \tCanon  "_qs));
    }

    void orientationStoredAsTextIsNoOrientation()
    {
        test::TempTree tree;
        const QString path = writeJpeg(tree, u"odd.jpg"_qs, { 40, 30 });
        // The tag normally holds a 16-bit number. Here it holds the text "6", which must not be
        // converted to a number, and the odd tag must not cost the file its width.
        setExif(path, "Exif.Image.Orientation", Exiv2::AsciiValue("6"));
        const auto props = MediaProbe::image(path);
        QCOMPARE(props.width, std::optional<int>(40));
        QVERIFY(!props.orientation);
        QVERIFY(!props.cameraMake);
    }

    void imagesWithoutMetadata_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << QByteArray("PNG") << u"shot.png"_qs;
        QTest::newRow("jpeg") << QByteArray("JPEG") << u"plain.jpg"_qs;
        QTest::newRow("bmp") << QByteArray("BMP") << u"old.bmp"_qs;
    }

    void imagesWithoutMetadata()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        test::TempTree tree;
        QImage image(123, 45, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(tree.path(name), format.constData()));
        const auto props = MediaProbe::image(tree.path(name));
        QCOMPARE(props.width, std::optional<int>(123));
        QCOMPARE(props.height, std::optional<int>(45));
        QVERIFY(!props.cameraMake);
    }

    void largeImageWithMetadataPastTheHead()
    {
        // A JPEG whose frame header sits behind more than a megabyte of segments.
        test::TempTree tree;
        QFile small(writeJpeg(tree, u"small.jpg"_qs, { 64, 48 }));
        QVERIFY(small.open(QIODevice::ReadOnly));
        QByteArray jpeg = small.readAll();
        QByteArray padding;
        // Each round adds 65,537 bytes: a two-byte marker, then a length field of 0xFFFF that
        // counts its own two bytes and the 65,533 bytes of filling. Twenty-five rounds make
        // 1,638,425 bytes.
        for (int i = 0; i < 25; ++i) {
            padding += "\xFF\xEF\xFF\xFF"; // an APP15 segment of 65535 bytes
            padding += QByteArray(65533, 'x');
        }
        // Offset 2 is just behind the start-of-image marker, which has to stay first. The segments
        // that Qt wrote, with the size among them, all move back behind the padding.
        jpeg.insert(2, padding);
        const QString path = tree.write(u"big.jpg"_qs, jpeg);
        const auto props = MediaProbe::image(path);
        QCOMPARE(props.width, std::optional<int>(64));
        QCOMPARE(props.height, std::optional<int>(48));
    }

    void heicSizeAndMaker()
    {
        test::TempTree tree;
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        const QString path = tree.path(u"IMG_0001.HEIC"_qs);
        if (!test::writeHeic(image, path, "Fujifilm"))
            QSKIP("this libheif cannot encode HEIC");
        const auto props = MediaProbe::image(path);
        QCOMPARE(props.width, std::optional<int>(320));
        QCOMPARE(props.height, std::optional<int>(240));
        // The fixture is given a maker but no orientation, so the orientation must be empty and
        // not some default such as 1.
        QVERIFY(!props.orientation);
        QCOMPARE(props.cameraMake, std::optional<QString>(u"Fujifilm"_qs));
    }

    void unreadableImages_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not an image at all");
        // The length is passed because the fifth byte is zero and would end the string there. The
        // segment announces 0x0010 = 16 bytes, of which only six follow: the length field and
        // "JFIF".
        QTest::newRow("cut jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    }

    void unreadableImages()
    {
        QFETCH(QByteArray, content);
        test::TempTree tree;
        const auto props = MediaProbe::image(tree.write(u"x.jpg"_qs, content));
        QVERIFY(!props.width && !props.height && !props.orientation && !props.cameraMake);
        // A path with no file behind it gives empty facts too, just like unreadable content.
        QVERIFY(!MediaProbe::image(tree.path(u"missing.png"_qs)).width);
    }

    void wavDuration()
    {
        test::TempTree tree;
        const QString path = tree.write(u"tone.wav"_qs, test::silentWav(8000, 1.5));
        const auto props = MediaProbe::audioVideo(path, true);
        QVERIFY(props.duration);
        // Durations are fractional seconds, so they are compared within a tolerance. A sound file
        // has no picture size even though the second argument asks for one.
        QVERIFY(qAbs(*props.duration - 1.5) < 0.01);
        QVERIFY(!props.width && !props.height);
    }

    void rotatedVideoReportsDisplayedSize()
    {
        test::TempTree tree;
        const QString plain = tree.path(u"plain.mp4"_qs);
        const QString rotated = tree.path(u"rotated.mp4"_qs);
        // The second run reads the file made by the first, so the order matters, and || skips it
        // if the first fails. It copies the stream without encoding it again: the frames stay
        // 320x240 and only the rotation noted for the track differs.
        if (!runFfmpeg({ u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                u"testsrc=size=320x240:rate=10:duration=2"_qs, u"-c:v"_qs, u"mpeg4"_qs, plain })
            || !runFfmpeg({ u"-i"_qs, plain, u"-c"_qs, u"copy"_qs, u"-metadata:s:v:0"_qs,
                u"rotate=90"_qs, rotated }))
            QSKIP("ffmpeg is needed to make the video fixtures");
        auto props = MediaProbe::audioVideo(plain, true);
        QCOMPARE(props.width, std::optional<int>(320));
        QCOMPARE(props.height, std::optional<int>(240));
        QVERIFY(props.duration && qAbs(*props.duration - 2.0) < 0.05);
        // A quarter turn swaps the sides: 320x240 frames are shown as 240x320, and that is the
        // size reported.
        props = MediaProbe::audioVideo(rotated, true);
        QCOMPARE(props.width, std::optional<int>(240));
        QCOMPARE(props.height, std::optional<int>(320));
        // With false as the second argument the duration is still given but the size is left out,
        // even for a file that has one.
        props = MediaProbe::audioVideo(rotated, false);
        QVERIFY(props.duration);
        QVERIFY(!props.width);
    }

    void coverPictureIsNoVideoTrack()
    {
        test::TempTree tree;
        const QString cover = tree.path(u"cover.png"_qs);
        QImage(64, 48, QImage::Format_RGB32).save(cover);
        const QString song = tree.path(u"song.mp4"_qs);
        // Both inputs are mapped into one file, the tone as AAC and the PNG as a video stream
        // marked as an attached picture. Only that mark tells the cover from a real video track,
        // whose 64x48 would otherwise be reported.
        if (!runFfmpeg({ u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"sine=duration=1"_qs, u"-i"_qs, cover,
                u"-map"_qs, u"0"_qs, u"-map"_qs, u"1"_qs, u"-c:a"_qs, u"aac"_qs, u"-c:v"_qs,
                u"png"_qs, u"-disposition:v:0"_qs, u"attached_pic"_qs, song }))
            QSKIP("ffmpeg is needed to make the fixture");
        const auto props = MediaProbe::audioVideo(song, true);
        QVERIFY(props.duration && qAbs(*props.duration - 1.0) < 0.1);
        QVERIFY(!props.width && !props.height);
    }

    // Files whose head a format takes for its own and whose rest is zeros (damaged or
    // padded): the opening and the search for the streams each stop at their cap
    // instead of reading, and keeping, the whole file.
    void readsStopAtTheirCaps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same noise on each run. The range is counted in 32-bit words,
        // so 65,536 bytes are 16,384 words.
        QRandomGenerator(7).fillRange(
            reinterpret_cast<quint32 *>(noise.data()), noise.size() / qsizetype(sizeof(quint32)));
        // Audio frames found in noise: a parser that never finds the next one.
        QTest::newRow("noise named audio") << u"noise.mp3"_qs << noise;
        // A line of timed lyrics: the text format reads its lines whole.
        QTest::newRow("lyrics named video") << u"clip.mp4"_qs << QByteArray("[00:01.00]la la");
    }
    void readsStopAtTheirCaps()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        test::TempTree tree;
        const QString path = tree.write(name, head);
        // Growing the file fills it up with zeros. It has to be longer than the opening cap, or
        // reading could stop at the end of the file and the test would prove nothing.
        QVERIFY(QFile::resize(path, 2 * AvInput::openingBytes));

        ContentFile file(path);
        QVERIFY(file.isOpen());
        ReadBudget budget = MediaProbe::audioVideoBudget();
        AvInput input(file.fd(), path, budget);
        // The constructor has already opened the input and looked for a format, so the count at
        // this point is the cost of opening alone.
        const qint64 opening = input.bytesRead();
        QVERIFY2(opening <= AvInput::openingBytes, qPrintable(QString::number(opening)));
        // An input without a recognised format has no streams to search for, so only the opening
        // cap is checked for it.
        if (input.format()) {
            input.findStreamInfo();
            // The counter runs on from the opening, so that part is subtracted before the search
            // is held to its own cap.
            const qint64 searched = input.bytesRead() - opening;
            QVERIFY2(searched <= AvInput::streamSearchBytes, qPrintable(QString::number(searched)));
        }
    }

    // Noise under a media name: libavformat finds no format in it and takes one anyway at
    // a score it calls a possible misdetection; the file isn't searched for streams. An
    // MPEG program stream, the real format with the lowest score (just above that line),
    // still gives its facts.
    void onlyRecognisedContainersAreRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("noise");
        QTest::newRow("noise named audio") << u"noise.mp3"_qs << true;
        QTest::newRow("noise named video") << u"noise.mp4"_qs << true;
        QTest::newRow("MPEG program stream") << u"clip.mpg"_qs << false;
    }
    void onlyRecognisedContainersAreRead()
    {
        QFETCH(QString, name);
        QFETCH(bool, noise);
        test::TempTree tree;
        const QString path = tree.path(name);
        if (noise) {
            QByteArray bytes(6 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                bytes.size() / qsizetype(sizeof(quint32)));
            tree.write(name, bytes);
        } else if (!runFfmpeg({ u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                       u"testsrc=size=320x240:rate=25:duration=2"_qs, u"-c:v"_qs, u"mpeg1video"_qs,
                       path })) {
            QSKIP("ffmpeg is needed to make the video fixture");
        }
        ContentFile file(path);
        QVERIFY(file.isOpen());
        ReadBudget budget = MediaProbe::audioVideoBudget();
        const AvInput input(file.fd(), path, budget);
        // Compares two booleans, so it checks both ways: noise must have no format and the real
        // program stream must have one.
        QCOMPARE(input.format() == nullptr, noise);
        const auto props = MediaProbe::audioVideo(path, true);
        if (noise) {
            QVERIFY(!props.duration && !props.width);
        } else {
            QVERIFY(props.duration && qAbs(*props.duration - 2.0) < 0.1);
            QCOMPARE(props.width, std::optional<int>(320));
            QCOMPARE(props.height, std::optional<int>(240));
        }
    }

    void notMedia()
    {
        test::TempTree tree;
        // The extension alone must not be enough: a few words named .mp4 give no facts.
        const auto props = MediaProbe::audioVideo(tree.write(u"fake.mp4"_qs, "nothing here"), true);
        QVERIFY(!props.duration && !props.width);
        QVERIFY(!MediaProbe::audioVideo(tree.path(u"missing.mov"_qs), true).duration);
    }

    void pdfPageCount()
    {
        test::TempTree tree;
        const QString path = tree.path(u"three.pdf"_qs);
        {
            // The inner scope ends the painter and then the writer, in reverse order of
            // declaration, so the PDF is complete on disk before its pages are counted.
            QPdfWriter writer(path);
            QPainter painter(&writer);
            for (int page = 0; page < 3; ++page) {
                // The writer starts with a page already open, so newPage() is called for the
                // second and third page only. Calling it for the first as well would give four
                // pages.
                if (page)
                    writer.newPage();
                painter.drawText(100, 100, QStringLiteral("Page %1").arg(page + 1));
            }
        }
        QCOMPARE(MediaProbe::pdfPageCount(path), std::optional<int>(3));
        // A damaged or missing PDF has an unknown page count, which is an empty optional and not
        // zero.
        QCOMPARE(MediaProbe::pdfPageCount(tree.write(u"bad.pdf"_qs, "%PDF-1.4 broken")),
            std::optional<int>());
        QCOMPARE(MediaProbe::pdfPageCount(tree.path(u"missing.pdf"_qs)), std::optional<int>());
    }
};

// Drawing text into the PDF needs Qt's fonts and so a GUI application object, which this macro
// creates.
QTEST_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
