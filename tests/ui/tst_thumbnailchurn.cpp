#include "FolbyCore/FileItem.h"
#include "FolbyUI/Thumbnails/ThumbStack.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"
#include "tests/support/Environment.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempTree.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::TempTree;

namespace {

// A file with no picture in the folder: the folder is read in microseconds, so the
// lookup ends on a pool thread while the caller is still taking its answer.
FileItem fileNumbered(const QString &dir, qint64 id, bool cloudOnly)
{
    FileItem item = test::listedFile(id, dir + u"/f"_s + QString::number(id) + u".png"_s);
    item.isCloudOnly = cloudOnly;
    item.modifiedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    return item;
}

} // namespace

// Cells and views made and dropped by the thousand while their pictures come in: the
// lookups end on pool threads at the moment they are taken up, the views that asked
// are gone before the answers arrive, and nothing runs on what is gone.
class TestThumbnailChurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ThumbnailCache::shared().setMaker(
            [](const QString &, const QString &, int pixels, ThumbnailMaker::Fit, bool) {
                QImage image(pixels / 8, pixels / 8, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                return image;
            });
    }

    // Lookups that end as they are asked for, thousands of times over: every caller
    // hears once, with a picture or none.
    void lookupsEndingAsTheyAreAsked()
    {
        ThumbnailCache cache(m_data.path(u"Churn"_s));
        cache.setMaker([](const QString &, const QString &, int, ThumbnailMaker::Fit, bool) {
            return QImage();
        });
        constexpr int rounds = 40;
        constexpr int perRound = 500;
        std::vector<QFuture<QImage>> futures;
        for (int round = 0; round < rounds; ++round) {
            futures.clear();
            for (int i = 0; i < perRound; ++i)
                futures.push_back(cache.thumbnail(
                    fileNumbered(m_data.root(), round * perRound + i + 1, true), 40));
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(futures.cbegin(), futures.cend(),
                                         [](const QFuture<QImage> &f) { return f.isFinished(); }),
                60000);
        }
        QCOMPARE(cache.productions(), rounds * perRound);
    }

    // Views and stacks shown and dropped while their pictures are being made: the ones
    // that stay show their pictures.
    void viewsDroppedWhilePicturesCome()
    {
        QWidget window;
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qint64 id = 1'000'000;
        constexpr int rounds = 60;
        constexpr int perRound = 60;
        std::vector<std::unique_ptr<QWidget>> kept;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QWidget>> made;
            for (int i = 0; i < perRound; ++i) {
                const bool cloud = i % 2 == 0;
                if (i % 3 == 0) {
                    made.push_back(std::make_unique<ThumbStack>(
                        QList<FileItem> { fileNumbered(m_data.root(), ++id, cloud),
                            fileNumbered(m_data.root(), ++id, cloud) },
                        u"doc"_s, ThemeColor::fixed(0x336699), 30, &window));
                } else {
                    made.push_back(
                        std::make_unique<ThumbnailView>(fileNumbered(m_data.root(), ++id, cloud),
                            30, ThumbnailView::ContentMode::fill, &window));
                }
                made.back()->show();
            }
            // Some answers arrive while most of the views that asked are being dropped.
            QCoreApplication::processEvents();
            kept.push_back(std::move(made.back()));
            made.clear();
            if (round % 10 == 0)
                QCoreApplication::processEvents();
        }
        auto *last = dynamic_cast<ThumbnailView *>(kept.back().get());
        QVERIFY(last);
        QTRY_VERIFY_WITH_TIMEOUT(last->hasImage(), 60000);
    }

private:
    TempTree m_data;
    // The shared cache keeps its pictures in the scratch data folder.
    const test::ScopedEnvironment m_dataFolder { "FOLBY_DATA_DIR", m_data.root() };
};

QTEST_MAIN(TestThumbnailChurn)
#include "tst_thumbnailchurn.moc"
