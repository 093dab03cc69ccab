#include "GridBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyUI/FileGrid/CellThumbnails.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QCache>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace folby::bench {

namespace {

// Pictures made on a worker, the way the thumbnail cache answers: a first request
// takes a while, a repeated one comes from memory.
class WorkerThumbnails : public CellThumbnails
{
public:
    // Two threads at most, so requests from a full screen queue up and arrive behind the drawing.
    WorkerThumbnails() { m_pool.setMaxThreadCount(2); }
    // A null image means not in memory. The key is the id alone, and items without an id share key
    // 0.
    QImage cached(const FileItem &item, int) override
    {
        const QImage *image = m_memory.object(item.id.value_or(0));
        return image ? *image : QImage();
    }
    QFuture<QImage> thumbnail(const FileItem &item, int points) override
    {
        ++requests;
        const qint64 id = item.id.value_or(0);
        // The worker only draws. The continuation runs on the application's thread, so m_memory is
        // filled there without a lock, and only once events are processed.
        return QtConcurrent::run(&m_pool, [id, points] {
            // For 100 points this gives 200 x 150 pixels, which at four bytes each cost 117
            // kilobytes in the cache below.
            QImage image(points * 2, points * 2 * 3 / 4, QImage::Format_RGB32);
            // Multiplying by 37 spreads neighbouring ids over the colour circle: id 1 has hue 37,
            // id 2 has 74, id 10 wraps to 10.
            image.fill(QColor::fromHsv(int(id * 37 % 360), 90, 220));
            QPainter p(&image);
            p.setPen(QColor::fromHsv(int(id * 37 % 360), 160, 140));
            for (int i = 0; i < image.width(); i += 12)
                p.drawLine(i, 0, image.width() - i, image.height());
            return image;
        }).then(QApplication::instance(), [this, id](const QImage &image) {
            // The cache takes ownership of the new image. Its cost is given in kilobytes to match
            // the limit of m_memory; about 1400 pictures of 200 x 150 fit before old ones are
            // dropped.
            m_memory.insert(id, new QImage(image), int(image.sizeInBytes() / 1024));
            return image;
        });
    }
    int requests = 0;

private:
    QThreadPool m_pool;
    QCache<qint64, QImage> m_memory { 160 * 1024 }; // kilobytes, as the real cache bounds it
};

FileList generate(qint64 count)
{
    static const QStringList exts = { u"jpg"_s, u"png"_s, u"pdf"_s, u"docx"_s, u"mp4"_s, u"mp3"_s,
        u"zip"_s, u"txt"_s, u"heic"_s, u"dmg"_s, u"xlsx"_s, u"mov"_s };
    // A fixed seed gives the same sizes and durations on each run with the same count; only the
    // dates follow the clock.
    QRandomGenerator rng(7);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FileList files;
    files.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        FileItem f;
        // Ids start at 1, which keeps them apart from the 0 used for a missing id.
        f.id = i + 1;
        f.ext = exts[int(i % exts.size())];
        f.name = u"File %1 of the generated library.%2"_s.arg(i + 1).arg(f.ext);
        // 97 folders and 12 extensions share no factor, so a folder gets files of all types once
        // the list is long enough.
        f.dirPath = u"/home/user/Folder %1"_s.arg(i % 97);
        f.path = f.dirPath + u'/' + f.name;
        f.category = FileCategory::classify(f.ext, false);
        f.size = qint64(rng.bounded(1, 2'000'000'000));
        // Newest first, spread over two years.
        f.addedAt = now.addSecs(-i * 600);
        f.modifiedAt = f.addedAt;
        if (f.category == FileCategory::videos || f.category == FileCategory::music)
            f.duration = rng.bounded(5, 4000);
        f.ocrState = i % 5 == 0 ? 1 : 0;
        files.append(f);
    }
    return files;
}

void settle()
{
    // Handling one event can post another, such as a layout that asks for a paint, so several
    // rounds are made. It does not wait for workers that are still drawing.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int runGridBench(const QStringList &args)
{
    const qint64 count = option(args, u"--files"_s, u"100000"_s).toLongLong();
    const int steps = option(args, u"--steps"_s, u"300"_s).toInt();
    const QString shots = option(args, u"--shot"_s);
    QTemporaryDir scratch;
    // Both variables must be set before DataDirectory::database() is called below, so that the
    // bench keeps to the temporary folder.
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(scratch.path() + u"/data"_s));
    qputenv("FOLBY_HOME", QFile::encodeName(scratch.path() + u"/home"_s));
    QDir().mkpath(scratch.path() + u"/home"_s);
    Engine engine(
        DataDirectory::database(), std::make_shared<FolderTrash>(scratch.path() + u"/trash"_s));
    Settings settings(scratch.path() + u"/settings.json"_s);
    AppModel model(engine, settings);
    Theme::install();

    FileList files;
    const double genMs = timeMs([&] { files = generate(count); });
    out() << "File grid over " << count << " generated files (made in " << fmtMs(genMs)
          << "), 1100 x 800\n\n";

    // Declared before the grid, which holds a pointer to it, and so destroyed after it.
    WorkerThumbnails thumbnails;
    FileGrid grid(model);
    grid.setThumbnails(&thumbnails);
    grid.resize(1100, 800);
    grid.show();
    settle();
    GridCollectionView *view = grid.collectionView();

    // The window has drawn text before (fonts loaded), as it has when the library opens.
    grid.setContent(files.mid(0, 20), true, CellDetail::standard);
    view->viewport()->repaint();
    // Emptied again, so that the timed hand-over starts from a grid without files.
    grid.setContent({}, true, CellDetail::standard);
    settle();

    // First paint: the files handed over, sections and layout made, the screen drawn.
    double handOver = 0;
    const double firstPaint = timeMs([&] {
        handOver = timeMs([&] { grid.setContent(files, true, CellDetail::standard); });
        // repaint() draws at once. update() would only post an event, and the drawing would fall
        // outside the timing.
        view->viewport()->repaint();
    });

    // Scrolling by 120 points: move, draw, and take the pictures that came back.
    QList<double> stepMs;
    QScrollBar *bar = view->verticalScrollBar();
    for (int i = 0; i < steps; ++i) {
        stepMs << timeMs([&] {
            // The bar stops at its maximum, so with a short list the later steps draw the same
            // place again.
            bar->setValue(bar->value() + 120);
            view->viewport()->repaint();
        });
        QCoreApplication::processEvents();
    }
    // Jumps across the whole list, the way a dragged scroll bar moves.
    QList<double> jumpMs;
    QRandomGenerator rng(3);
    for (int i = 0; i < 50; ++i) {
        jumpMs << timeMs([&] {
            // The upper bound is exclusive, hence the + 1 to make the very end reachable.
            bar->setValue(int(rng.bounded(bar->maximum() + 1)));
            view->viewport()->repaint();
        });
        QCoreApplication::processEvents();
    }
    FileList changed = files;
    // Taking out the first file moves all the others up by one place. The list is prepared before
    // the clock starts.
    changed.removeAt(0);
    const double reload = timeMs([&] {
        grid.setContent(changed, true, CellDetail::standard);
        view->viewport()->repaint();
    });

    out() << "| measure | figure |\n|---|---|\n";
    out() << "| first paint (sections, layout, one screen) | " << fmtMs(firstPaint) << " |\n";
    out() << "| of which sections and layout | " << fmtMs(handOver) << " |\n";
    out() << "| scroll step of 120 pt, median | " << fmtMs(median(stepMs)) << " |\n";
    out() << "| scroll step of 120 pt, p95 | " << fmtMs(percentile(stepMs, 0.95)) << " |\n";
    out() << "| scroll step of 120 pt, worst | "
          << fmtMs(*std::max_element(stepMs.cbegin(), stepMs.cend())) << " |\n";
    out() << "| jump anywhere, p95 | " << fmtMs(percentile(jumpMs, 0.95)) << " |\n";
    out() << "| reload after one file left | " << fmtMs(reload) << " |\n";
    // Counts requests and not distinct files; a picture asked for again adds one more.
    out() << "| thumbnails asked for | " << thumbnails.requests << " of " << count << " |\n";
    out() << "| peak resident memory | " << QString::number(peakRssMiB(), 'f', 0) << " MiB |\n";
    out().flush();

    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        bar->setValue(0);
        // Files 3 and 4 are still in the list after the reload, so the pictures can show a
        // selection.
        model.setSelectedIDs({ 3, 4 });
        settle();
        for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
            Theme::setWindowAppearance(&grid, appearance);
            for (const int offset : { 0, 1500 }) {
                bar->setValue(offset);
                // Scrolling and the change of appearance need their events handled before the
                // grab. Four files result, from grid-light-0.png to grid-dark-1500.png.
                settle();
                const QString name
                    = u"%1/grid-%2-%3.png"_s
                          .arg(shots, appearance == Appearance::dark ? u"dark"_s : u"light"_s)
                          .arg(offset);
                grid.grab().save(name);
                out() << "wrote " << name << "\n";
            }
        }
    }
    return 0;
}

} // namespace folby::bench
