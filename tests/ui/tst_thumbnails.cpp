/*
 * Checks how thumbnails are asked for, made, kept and drawn, from the cache's size buckets and
 * keys up to the widgets that show its pictures. Most tests write a small file into a temporary
 * folder, describe it as a FileItem, ask a cache for its picture and wait for the future while the
 * event loop runs. They then compare the picture's size, the file in the cache folder and the
 * count of productions, which tells a new picture from a shared or kept one. Tests that count
 * productions use a cache of their own, while the test of the screens goes through the shared
 * cache over the data directory.
 */
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Inspector/InspectorPreview.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Thumbnails/FilePicture.h"
#include "FolbyUI/Thumbnails/FileThumb.h"
#include "FolbyUI/Thumbnails/ThumbStack.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScreen>
#include <QSemaphore>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchEngine;
using folby::test::TempTree;

namespace {

// The id is part of the cache key, so files asked of one cache need ids of their own or they would
// share a picture. Every file is filed under images; tests for PDFs and videos change the category
// afterwards.
FileItem fileAt(const QString &path, qint64 id)
{
    FileItem item = test::recordOf(path, 0);
    item.id = id;
    item.category = FileCategory::images;
    return item;
}

// Runs the event loop until the future ends, for at most 20 s. The sentinel is a 1x1 picture
// rather than a null one, so a timeout also fails the tests that expect no picture. A future that
// ended without a result becomes a null image, because result() may only be read when there is
// one.
QImage waitFor(QFuture<QImage> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        return QImage(1, 1, QImage::Format_Mono); // a sentinel the caller rejects
    return future.resultCount() ? future.result() : QImage();
}

QImage picture(int w, int h, bool alpha)
{
    // The format decides what the cache keeps: one with an alpha channel, filled here at half
    // opacity, is expected as PNG, and an opaque one as JPEG.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(255, 0, 0, 128) : QColor(30, 120, 200));
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 4, Qt::yellow); // top-left marker: shows orientation
    return image;
}

// A view that counts its paints.
class Painted : public QWidget
{
public:
    // Showing a widget may paint it more than once, so tests note this count first and then wait
    // for it to rise, instead of expecting a fixed number.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A view that draws a file the way the screens' tiles and rows do.
class PictureTile : public QWidget
{
public:
    explicit PictureTile(const FileItem &item)
        : m_item(item)
    {
        resize(120, 90);
    }
    // Grabbing runs paintEvent, so every shot also asks for the picture again. That is what lets a
    // caller poll this until the picture has come.
    QImage shot() { return grab().toImage(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FilePicture::paint(p, QRectF(rect()), m_item, 10, this);
    }

private:
    FileItem m_item;
};

// Gives an empty array when the file can't be opened and fewer than n bytes when it is shorter, so
// a missing file simply fails the comparison and can be polled for.
QByteArray head(const QString &file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    // The pixel size is points times scale, and a bucket is still used when it is slightly too
    // small: 90 x 2 = 180 px stays in 160, while 90.5 x 2 = 181 px moves to 320. In the same way
    // 360 px stays in 320 and 362 px moves to 640.
    void buckets_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("bucket");
        QTest::newRow("90 pt at 2x is 180 px") << 90.0 << 2.0 << 160;
        QTest::newRow("90.5 pt at 2x") << 90.5 << 2.0 << 320;
        QTest::newRow("180 pt at 2x is 360 px") << 180.0 << 2.0 << 320;
        QTest::newRow("181 pt at 2x") << 181.0 << 2.0 << 640;
        // The scale here is 2.0, the value bucketFollowsThePrimaryScreen expects when there is no
        // screen.
        QTest::newRow("80 pt without a screen") << 80.0 << 2.0 << 160;
        QTest::newRow("22 pt at 1x") << 22.0 << 1.0 << 160;
        QTest::newRow("320 pt at 1x") << 320.0 << 1.0 << 320;
    }
    void buckets()
    {
        QFETCH(qreal, points);
        QFETCH(qreal, scale);
        QFETCH(int, bucket);
        QCOMPARE(ThumbnailCache::bucket(points, scale), bucket);
    }

    // The bucket at the primary screen's scale, worked out on every call.
    void bucketFollowsThePrimaryScreen()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal scale = screen ? screen->devicePixelRatio() : 2.0;
        // At 2x these sizes fall on both sides of the steps, such as 180 and 181 points, so a
        // wrong scale would change at least one bucket.
        for (const qreal points : { 22.0, 80.0, 90.5, 180.0, 181.0, 400.0 })
            QCOMPARE(ThumbnailCache::bucket(points), ThumbnailCache::bucket(points, scale));
    }

    // A key is the prefix, the id, the modification time in whole seconds and the bucket, joined
    // by dashes. Files already on disk are found by this text, so any change to its form makes
    // them unreachable.
    void keys_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<std::optional<qint64>>("modifiedMs");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<QString>("key");
        QTest::newRow("75.9 s after 1970")
            << std::optional<qint64>(42) << std::optional<qint64>(75'900) << 320
            << u"v3-42-75-320"_s;
        // A missing id and a missing date are both written as 0.
        QTest::newRow("no id, no date")
            << std::optional<qint64>() << std::optional<qint64>() << 640 << u"v3-0-0-640"_s;
        // The fraction is cut towards zero, so -90'500 ms gives -90 and not -91. The first of the
        // two dashes separates the fields and the second is the minus sign.
        QTest::newRow("90.5 s before 1970")
            << std::optional<qint64>(7) << std::optional<qint64>(-90'500) << 160
            << u"v3-7--90-160"_s;
        QTest::newRow("a whole second")
            << std::optional<qint64>(3) << std::optional<qint64>(1'700'000'000'000) << 160
            << u"v3-3-1700000000-160"_s;
    }
    void keys()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(std::optional<qint64>, modifiedMs);
        QFETCH(int, bucket);
        QFETCH(QString, key);
        FileItem item;
        item.id = id;
        item.size = 12345; // not part of the key
        // Without a value the item keeps its default, invalid date, which must come out as 0 in
        // the key.
        if (modifiedMs)
            item.modifiedAt = QDateTime::fromMSecsSinceEpoch(*modifiedMs, Qt::UTC);
        QCOMPARE(ThumbnailCache::key(item, bucket), key);
        // This cache is only asked for a path, so no picture is made in that folder. The name ends
        // in ".jpg" whatever format the data will have.
        ThumbnailCache cache(u"/tmp/Thumbs"_s);
        QCOMPARE(cache.filePath(key), u"/tmp/Thumbs/"_s + key + u".jpg"_s);
    }

    // Made once, kept in memory and on disk, in the right format and size, with the
    // picture's orientation applied; concurrent requests share one production.
    void producesAndKeeps_data()
    {
        // The test asks for 100 points and looks under bucket 160, which holds for a primary
        // screen at scale 1; at scale 2 the same request would be 200 px and fall in 320.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("transform");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<QSize>("expected");
        // The shorter side is brought to the bucket and the longer one follows: 800x600 becomes
        // 160 high and 800 x 160 / 600 = 213 wide.
        QTest::newRow("photo as JPEG")
            << u"photo.jpg"_s << false << int(QImageIOHandler::TransformationNone)
            << QByteArray("\xFF\xD8", 2) << QSize(213, 160);
        QTest::newRow("transparent as PNG")
            << u"logo.png"_s << true << int(QImageIOHandler::TransformationNone)
            << QByteArray("\x89PNG", 4) << QSize(213, 160);
        // The pixels are stored as 800x600 with a note to turn them by 90 degrees. Upright the
        // picture is 600x800, hence 160x213; ignoring the note would give 213x160.
        QTest::newRow("turned photo upright")
            << u"turned.jpg"_s << false << int(QImageIOHandler::TransformationRotate90)
            << QByteArray("\xFF\xD8", 2) << QSize(160, 213);
    }
    void producesAndKeeps()
    {
        QFETCH(QString, name);
        QFETCH(bool, alpha);
        QFETCH(int, transform);
        QFETCH(QByteArray, magic);
        QFETCH(QSize, expected);

        TempTree tree;
        const QString path = tree.path(name);
        QImageWriter writer(path);
        writer.setTransformation(QImageIOHandler::Transformations(transform));
        QVERIFY(writer.write(picture(800, 600, alpha)));
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        const FileItem item = fileAt(path, 5);

        QVERIFY(cache.cached(item, 100).isNull());
        QFuture<QImage> first = cache.thumbnail(item, 100);
        QFuture<QImage> second = cache.thumbnail(item, 100);
        const QImage image = waitFor(first);
        QCOMPARE(image.size(), expected);
        // Equal cache keys mean that both images share the same pixel data, which is stricter than
        // looking alike: the second request got the first one's picture.
        QCOMPARE(waitFor(second).cacheKey(), image.cacheKey());
        QCOMPARE(cache.productions(), 1);
        QCOMPARE(cache.cached(item, 100).cacheKey(), image.cacheKey());

        const QString file = cache.filePath(ThumbnailCache::key(item, 160));
        QVERIFY(QFileInfo(file).fileName().endsWith(u".jpg"_s));
        QCOMPARE(head(file, magic.size()), magic);

        // A fresh cache finds the file: a disk hit, not a new picture, and only then
        // does memory know it.
        ThumbnailCache again(tree.path(u"Thumbs"_s));
        QVERIFY(again.cached(item, 100).isNull());
        // With the source gone, the picture can only come from the file the first cache wrote.
        QFile::remove(path);
        QCOMPARE(waitFor(again.thumbnail(item, 100)).size(), expected);
        QVERIFY(!again.cached(item, 100).isNull());
    }

    // A broken, truncated, empty or endless file yields no picture and writes nothing,
    // and the request finishes.
    void onlyFilesAPictureIsMadeOfAreLookedFor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lookedFor");
        QTest::newRow("text") << u"notes.txt"_s << false;
        QTest::newRow("sheet") << u"budget.csv"_s << false;
        QTest::newRow("archive") << u"old.zip"_s << false;
        QTest::newRow("picture") << u"photo.png"_s << true;
        QTest::newRow("pdf") << u"paper.pdf"_s << true;
    }

    // A file of a kind no picture is made of is answered at once with none, without a
    // look into the folder or a maker's turn: its cell asks whenever it is listed.
    void onlyFilesAPictureIsMadeOfAreLookedFor()
    {
        QFETCH(QString, name);
        QFETCH(bool, lookedFor);
        TempTree tree;
        // The content is no picture in any row, so the answer is null for all of them. What
        // differs by extension is whether the lookup is started at all.
        const QString path = tree.write(name, "not a picture");
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = test::recordOf(path, 0);
        item.id = 7;
        const QFuture<QImage> answer = cache.thumbnail(item, 100);
        QCOMPARE(answer.isFinished(), !lookedFor);
        // Read before waiting for the answer: a production counts from the moment it is asked for,
        // not when it ends.
        QCOMPARE(cache.productions(), lookedFor ? 1 : 0);
        QVERIFY(waitFor(answer).isNull());
    }

    // The name sets the extension the cache goes by, and the kind chooses what is put at that
    // path.
    void malformedFilesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("corrupt JPEG") << u"broken.jpg"_s << u"corrupt-jpeg"_s;
        QTest::newRow("truncated PNG") << u"cut.png"_s << u"truncated-png"_s;
        QTest::newRow("truncated PDF") << u"cut.pdf"_s << u"truncated-pdf"_s;
        QTest::newRow("empty PDF") << u"empty.pdf"_s << u"empty"_s;
        // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. A
        // maker that simply opened it would hang, and waitFor would return its sentinel, which is
        // not null.
        QTest::newRow("pipe named like a photo") << u"pipe.jpg"_s << u"fifo"_s;
        // No branch below matches this kind, so nothing is created at the path.
        QTest::newRow("missing file") << u"gone.png"_s << u"missing"_s;
    }
    void malformedFilesGiveNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        TempTree tree;
        const QString path = tree.path(name);
        if (kind == u"corrupt-jpeg") {
            // A valid JPEG start followed by filler, so the file is recognised by its first bytes
            // and fails only when decoded.
            QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
            bytes += QByteArray(4000, '\x5A');
            tree.write(name, bytes);
        } else if (kind == u"truncated-png") {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture(400, 400, true).save(&buffer, "PNG");
            tree.write(name, png.left(png.size() / 3));
        } else if (kind == u"truncated-pdf") {
            {
                // The inner block ends the painter and then the writer, which completes the PDF.
                // Only then is there a whole file to cut in half.
                QPdfWriter pdf(path);
                QPainter p(&pdf);
                p.drawText(100, 100, u"First page"_s);
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == u"empty") {
            tree.write(name, {});
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = fileAt(path, 9);
        item.ext = QFileInfo(name).suffix();
        item.category = kind.contains(u"pdf") ? FileCategory::documents : FileCategory::images;
        const QImage image = waitFor(cache.thumbnail(item, 100));
        QVERIFY(image.isNull());
        QVERIFY(!QFileInfo::exists(cache.filePath(ThumbnailCache::key(item, 160))));
        QVERIFY(cache.cached(item, 100).isNull());
        // Nothing is cached: asked again, it tries again, and still writes nothing.
        QVERIFY(waitFor(cache.thumbnail(item, 100)).isNull());
        // Both requests count, which shows that the failure was not remembered.
        QCOMPARE(cache.productions(), 2);
        QVERIFY(!QFileInfo::exists(cache.filePath(ThumbnailCache::key(item, 160))));
    }

    // A file that gave no picture gets one on the next request once it can: here it
    // appears under the same name and date after a first request found it missing.
    void retriesAfterAFailure()
    {
        TempTree tree;
        const QString path = tree.path(u"late.png"_s);
        QVERIFY(picture(400, 300, false).save(path));
        // The record is taken while the file is in place and is used for both requests, so they
        // have the same key. Only the file's presence changes between them.
        const FileItem item = fileAt(path, 14);
        const QString moved = tree.path(u"elsewhere.png"_s);
        QVERIFY(QFile::rename(path, moved));
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        QVERIFY(waitFor(cache.thumbnail(item, 100)).isNull());
        QVERIFY(cache.cached(item, 100).isNull());

        QVERIFY(QFile::rename(moved, path));
        const QImage image = waitFor(cache.thumbnail(item, 100));
        QCOMPARE(image.size(), QSize(213, 160));
        QCOMPARE(cache.productions(), 2);
        QCOMPARE(cache.cached(item, 100).cacheKey(), image.cacheKey());
        QVERIFY(QFileInfo::exists(cache.filePath(ThumbnailCache::key(item, 160))));
    }

    // Pictures that take long to make (songs, videos) never hold every thread of the
    // pool: a read asked for meanwhile runs at once, and no more pictures are made at a
    // time than allowed, however many are asked for.
    void slowPicturesLeaveThreadsForReads()
    {
        TempTree tree;
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        // Kept far above the waits in this test, so that makers held at the gate don't run into
        // the limit.
        cache.setTimeLimit(600'000);
        // Shared with the makers, which may outlive a failed check.
        struct Makers
        {
            // Starts with no permits, so each maker stops at the gate until the test releases it.
            QSemaphore gate;
            std::atomic<int> running = 0, most = 0, made = 0;
        };
        const auto makers = std::make_shared<Makers>();
        // A failed check returns from the test early, and makers still at the gate would then
        // block their threads for good. The guard is declared after the cache, so it opens the
        // gate before the cache is destroyed.
        const auto release = qScopeGuard([makers] { makers->gate.release(100); });
        cache.setMaker(
            [makers](const QString &, const QString &, int pixels, ThumbnailMaker::Fit, bool) {
                const int now = ++makers->running;
                // Raises the maximum without a lock. If another thread changes it first, the
                // exchange fails and loads the new value into seen: with now at 2 and the maximum
                // just raised to 3, the loop ends and 3 stays.
                for (int seen = makers->most;
                     seen < now && !makers->most.compare_exchange_weak(seen, now);) { }
                makers->gate.acquire();
                --makers->running;
                ++makers->made;
                QImage image(pixels, pixels, QImage::Format_RGB32);
                image.fill(Qt::gray);
                return image;
            });
        QList<QFuture<QImage>> pictures;
        // None of these files exist, which doesn't matter as the maker ignores its path. The ids
        // differ so that the eight requests are not merged into one production.
        for (qint64 id = 1; id <= 8; ++id)
            pictures << cache.thumbnail(fileAt(tree.path(u"song%1.mp3"_s.arg(id)), id), 100);
        // No maker can finish while the gate is shut, so once the limit is reached the count stays
        // there and the read below meets a full set of makers.
        QTRY_COMPARE(makers->running.load(), ThumbnailCache::makerThreads());

        QFuture<int> read = ThreadPools::runUserInitiated([] { return 7; });
        QTRY_VERIFY(read.isFinished());
        QCOMPARE(read.result(), 7);

        // One permit for each picture, including those whose makers have yet to start.
        makers->gate.release(8);
        for (QFuture<QImage> &picture : pictures)
            QCOMPARE(waitFor(picture).size(), QSize(160, 160));
        QCOMPARE(makers->made.load(), 8);
        // Checked after all eight are done, so it also covers the makers that started as earlier
        // ones left.
        QCOMPARE(makers->most.load(), ThumbnailCache::makerThreads());
    }

    // An application, whatever the case of its extension, shows its icon at exactly
    // the bucket, kept as PNG data under the ".jpg" name.
    void applicationsShowTheirIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << u"Tool.app"_s;
        QTest::newRow("mixed case") << u"Other.ApP"_s;
    }
    void applicationsShowTheirIcon()
    {
        QFETCH(QString, name);
        TempTree tree;
        tree.write(name, "binary");
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = fileAt(tree.path(name), 17);
        item.ext = QFileInfo(name).suffix(); // as written
        // The content is not a real program, so the picture can't come from it. The result is
        // square, unlike photos, which keep their proportions.
        const QImage image = waitFor(cache.thumbnail(item, 100));
        QCOMPARE(image.size(), QSize(160, 160));
        const QString file = cache.filePath(ThumbnailCache::key(item, 160));
        // Polled, since head() gives an empty array until the file can be read.
        QTRY_COMPARE(head(file, 4), QByteArray("\x89PNG", 4));
    }

    void pdfShowsItsFirstPage()
    {
        TempTree tree;
        const QString path = tree.path(u"letter.pdf"_s);
        {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            // Without margins the painter's origin is the corner of the page. With them, the pixel
            // tested near the corner would be white paper.
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&pdf);
            // QPdfWriter draws at 1200 dots per inch by default, so the square is about 1.7 inches
            // wide, a fifth of an A4 page. In a thumbnail about 226 px wide it covers some 45 px,
            // well past the pixel at (2, 2).
            p.fillRect(QRect(0, 0, 2000, 2000), Qt::black);
        }
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = fileAt(path, 3);
        item.category = FileCategory::documents;
        const QImage image = waitFor(cache.thumbnail(item, 200));
        QVERIFY(!image.isNull());
        // For a page the longer side meets the bucket, whereas for a photo the shorter side does.
        QCOMPARE(image.height(), 320); // A4 is taller than wide
        QVERIFY(image.width() < 320);
        QVERIFY(qGray(image.pixel(2, 2)) < 60); // the black corner
        QVERIFY(qGray(image.pixel(image.width() - 3, image.height() - 3)) > 200); // white paper
        QCOMPARE(
            head(cache.filePath(ThumbnailCache::key(item, 320)), 2), QByteArray("\xFF\xD8", 2));
    }

    // A video's picture is one of its frames, kept as JPEG like any other.
    void videoShowsAFrame()
    {
        if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
            QSKIP("ffmpeg makes the video fixture (scripts/install-deps.sh installs it)");
        TempTree tree;
        const QString path = tree.path(u"clip.mp4"_s);
        QProcess ffmpeg;
        // Every frame has the same colour, so the check holds whichever frame is taken.
        ffmpeg.start(u"ffmpeg"_s,
            { u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"color=c=0x1E78C8:size=640x360:rate=10:duration=3"_s, u"-c:v"_s, u"mpeg4"_s,
                path });
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = fileAt(path, 12);
        item.category = FileCategory::videos;
        const QImage image = waitFor(cache.thumbnail(item, 100));
        // 360 is brought to 160, and 640 x 160 / 360 gives 284.
        QCOMPARE(image.size(), QSize(284, 160));
        const QColor middle = image.pixelColor(142, 80);
        // Video and JPEG compression both shift colours a little, so each channel gets some room.
        QVERIFY(qAbs(middle.blue() - 0xC8) < 24 && qAbs(middle.red() - 0x1E) < 24);
        QCOMPARE(
            head(cache.filePath(ThumbnailCache::key(item, 160)), 2), QByteArray("\xFF\xD8", 2));
    }

    // Views that draw a picture while painting: asking starts one production however
    // often they paint, the view is repainted when the lookup ends, and a file that has
    // no picture (a picture's name, not a picture inside) is not asked for again.
    void paintedViewsAskOnce()
    {
        TempTree tree;
        const QString photo = tree.path(u"photo.png"_s);
        QVERIFY(picture(400, 300, false).save(photo));
        const QString notes = tree.path(u"notes.png"_s);
        tree.write(u"notes.png"_s, "plain words");
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        Painted view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const FileItem item = fileAt(photo, 21);
        int paints = view.paints;
        // The view does not ask from its own paintEvent; the test calls request() in its place. A
        // null answer means there is nothing to draw yet, and the view is passed along so that it
        // can be repainted later.
        QVERIFY(cache.request(item, 100, &view).isNull());
        QVERIFY(cache.request(item, 100, &view).isNull());
        QCOMPARE(cache.productions(), 1);
        // The repaint is the only sign a view gets that the lookup has ended, so the picture must
        // be in memory by then, as the next request checks.
        QTRY_VERIFY(view.paints > paints);
        QCOMPARE(cache.request(item, 100, &view).size(), QSize(213, 160));

        FileItem text = fileAt(notes, 22);
        paints = view.paints;
        QVERIFY(cache.request(text, 100, &view).isNull());
        QTRY_VERIFY(view.paints > paints);
        // Told there is none, this view does not ask again while it paints...
        QVERIFY(cache.request(text, 100, &view).isNull());
        QCOMPARE(cache.productions(), 2);
        // ...while another view that shows the file tries again.
        Painted other;
        QVERIFY(cache.request(text, 100, &other).isNull());
        QCOMPARE(cache.productions(), 3);
    }

    // The screens' pictures come from the shared cache over the data directory: the
    // tiles' painter, the review lists' thumbs and the inspector's preview.
    void screensShowTheSharedCache()
    {
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        QCOMPARE(ThumbnailCache::shared().diskDir(), DataDirectory::thumbnails());
        const QString path = scratch.write(u"Pictures/red.png"_s);
        QImage red(300, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
        const FileItem item = fileAt(path, 31);

        PictureTile tile(item);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // The limits are loose because scaling and JPEG compression can change pure red slightly.
        const auto reddish = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60; };
        // The first shots may come before the picture does, so the middle of the 120x90 tile is
        // sampled until it turns red.
        QTRY_VERIFY(reddish(tile.shot().pixel(60, 45)));
        // The bucket is worked out from the tile's longer side at the screen's own scale, since
        // 120 points fall in 160 at 1x but in 320 at 2x.
        QVERIFY(QFileInfo::exists(DataDirectory::thumbnails() + u'/'
            + ThumbnailCache::key(item, ThumbnailCache::bucket(120)) + u".jpg"_s));

        FileThumb thumb(item, QSize(48, 48), 8);
        thumb.show();
        QTRY_VERIFY(reddish(thumb.grab().toImage().pixel(24, 24)));
        InspectorPreview preview(item);
        preview.resize(240, InspectorPreview::previewHeight);
        preview.show();
        QTRY_VERIFY(preview.hasImage());
        QVERIFY(reddish(preview.grab().toImage().pixel(120, 90)));
    }

    // The file is on disk and readable, so it is the isCloudOnly flag alone that keeps a picture
    // from being made.
    void cloudOnlyFilesAreNotGenerated()
    {
        TempTree tree;
        const QString path = tree.path(u"remote.png"_s);
        QVERIFY(picture(50, 50, false).save(path));
        ThumbnailCache cache(tree.path(u"Thumbs"_s));
        FileItem item = fileAt(path, 11);
        item.isCloudOnly = true;
        QVERIFY(waitFor(cache.thumbnail(item, 50)).isNull());
        const QString file = cache.filePath(ThumbnailCache::key(item, 160));
        QVERIFY(!QFileInfo::exists(file));

        // One that already has a picture in the folder shows it (decoded by content).
        QVERIFY(QDir().mkpath(cache.diskDir()));
        QVERIFY(picture(40, 30, true).save(file, "PNG"));
        // The size tells where the picture came from: 40x30 is the stored one, handed out without
        // being enlarged to the bucket, while the source is 50x50.
        QCOMPARE(waitFor(cache.thumbnail(item, 50)).size(), QSize(40, 30));
    }

    // Card 0 lies straight at full size, and cards 1 and 2 are turned by 9 degrees to opposite
    // sides. Items beyond the third get no card.
    void stackPlacesUpToThreeCards()
    {
        TempTree tree;
        QList<FileItem> items;
        for (int i = 0; i < 5; ++i)
            items << fileAt(tree.path(u"f%1.txt"_s.arg(i)), i + 1);
        ThumbStack stack(items, u"doc"_s, ThemeColor::fixed(0x336699), 60);
        QCOMPARE(stack.cardCount(), 3);
        QCOMPARE(stack.sizeHint(), QSize(102, 69));
        const auto one = ThumbStack::placement(1, 60);
        QCOMPARE(one.rotation, -9.0);
        // QCOMPARE allows for rounding in floating-point values, so an offset such as -13.2 need
        // not match to the last bit.
        QCOMPARE(one.offset, QPointF(-13.2, 4));
        QCOMPARE(one.scale, 0.9);
        QCOMPARE(ThumbStack::placement(2, 60).rotation, 9.0);
        QCOMPARE(ThumbStack::placement(0, 60).scale, 1.0);
        // An empty list is accepted and takes the earlier cards away.
        stack.setItems({});
        QCOMPARE(stack.cardCount(), 0);
    }
};

// Creates the application object that widgets and grab() need before any test runs. The moc file
// is included after it because the class is defined in this source file and must be complete by
// then.
QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
