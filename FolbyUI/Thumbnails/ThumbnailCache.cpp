#include "FolbyUI/Thumbnails/ThumbnailCache.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Thumbnails/FileIcon.h"
#include "FolbyUI/Thumbnails/ThumbnailMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace folby {

// One production per key. Every caller gets a promise of its own: a future's single
// continuation slot would otherwise let a later caller's continuation replace an
// earlier one, and that caller would never hear of its picture.
struct ThumbnailCache::Production
{
    std::vector<QPromise<QImage>> waiters;
    bool done = false;
    // Counts the time limits set: only the one set last may end the production.
    int limitRound = 0;

    QFuture<QImage> join()
    {
        QPromise<QImage> &promise = waiters.emplace_back();
        promise.start();
        return promise.future();
    }
    void answer(const QImage &image)
    {
        done = true;
        for (QPromise<QImage> &promise : waiters) {
            promise.addResult(image);
            promise.finish();
        }
        waiters.clear();
    }
};

namespace {

// The picture kept in a file of the folder, or a null image (none there, or it can't
// be decoded). Decoded by content: the ".jpg" may hold PNG data.
QImage loadFromDisk(const QString &file)
{
    if (!QFileInfo::exists(file))
        return {};
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Writes the picture atomically (over a file that could not be decoded): JPEG at
// quality 82 without transparency, else PNG (under the same ".jpg" name). A failure
// is logged unless `quiet` and otherwise ignored.
void store(const QImage &image, const QString &dir, const QString &file, bool quiet)
{
    QDir().mkdir(dir); // the data directory itself is never created here
    QSaveFile out(file);
    const bool alpha = image.hasAlphaChannel();
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, alpha ? "PNG" : "JPG", alpha ? -1 : 82)
        || !out.commit()) {
        if (!quiet)
            qCWarning(lcUi) << "thumbnail: writing" << file << "failed:" << out.errorString();
    }
}

// What a production's worker found: a picture, or that an application's icon is to be
// drawn on the GUI thread.
struct Made
{
    QImage image;
    bool wantsIcon = false;
    bool toMake = false; // none in the folder: one is made from the file
};

// An application's icon drawn at exactly pixels × pixels: the theme's application
// icon, else the desktop's icon for the file. GUI thread only.
QImage applicationIcon(const FileItem &item, int pixels)
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull())
        icon = FileIcon::of(item);
    if (icon.isNull())
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    icon.paint(&painter, QRect(0, 0, pixels, pixels));
    return image;
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString &diskDir, QObject *parent)
    : QObject(parent)
    , m_diskDir(diskDir)
    , m_timeLimit(int(ThumbnailMaker::timeLimit.count()) + 2'000)
{
    m_memory.setMaxCost(memoryCostLimit);
    m_maker = [](const QString &path, const QString &ext, int pixels, ThumbnailMaker::Fit fit,
                  bool logFailures) {
        return ThumbnailMaker::make(path, ext, pixels, fit, logFailures);
    };
    m_canMake = [](const QString &ext) { return ThumbnailMaker::canMake(ext); };
}

int ThumbnailCache::makerThreads() { return std::max(1, ThreadPools::userInitiatedThreads() - 2); }

ThumbnailCache::~ThumbnailCache() = default;

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache *instance = new ThumbnailCache(QString());
    return *instance;
}

QString ThumbnailCache::diskDir() const
{
    return m_diskDir.isEmpty() ? DataDirectory::thumbnails() : m_diskDir;
}

int ThumbnailCache::bucket(qreal points, qreal scale)
{
    const qreal pixels = points * scale;
    if (pixels <= 180)
        return 160;
    if (pixels <= 360)
        return 320;
    return 640;
}

int ThumbnailCache::bucket(qreal points)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return bucket(points, screen ? screen->devicePixelRatio() : 2.0);
}

qreal ThumbnailCache::coveringPoints(qreal points, qreal scale)
{
    const qreal pixels = points * scale;
    const int covering = pixels <= 160 ? 160 : pixels <= 320 ? 320 : 640;
    return covering / scale;
}

qreal ThumbnailCache::coveringPoints(qreal points)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return coveringPoints(points, screen ? screen->devicePixelRatio() : 2.0);
}

QString ThumbnailCache::key(const FileItem &item, int pixels)
{
    // Whole seconds, truncated toward zero (integer division does): 90.5 s before 1970
    // is -90.
    const qint64 seconds = item.modifiedAt ? item.modifiedAt->toMSecsSinceEpoch() / 1000 : 0;
    return QStringLiteral("v3-") + QString::number(item.id.value_or(0)) + u'-'
        + QString::number(seconds) + u'-' + QString::number(pixels);
}

QString ThumbnailCache::filePath(const QString &key) const
{
    return diskDir() + u'/' + key + QStringLiteral(".jpg");
}

QImage ThumbnailCache::cached(const FileItem &item, qreal points) const
{
    const Entry *entry = m_memory.object(key(item, bucket(points)));
    return entry ? entry->image : QImage();
}

QPixmap ThumbnailCache::cachedPixmap(const FileItem &item, qreal points)
{
    Entry *entry = m_memory.object(key(item, bucket(points)));
    return entry ? pixmapOf(*entry) : QPixmap();
}

const QPixmap &ThumbnailCache::pixmapOf(Entry &entry)
{
    if (entry.pixmap.isNull())
        entry.pixmap = QPixmap::fromImage(entry.image);
    return entry.pixmap;
}

QFuture<QImage> ThumbnailCache::thumbnail(const FileItem &item, qreal points)
{
    const int pixels = bucket(points);
    const QString k = key(item, pixels);
    if (const Entry *entry = m_memory.object(k))
        return QtFuture::makeReadyFuture(entry->image);
    if (const auto running = m_inFlight.value(k))
        return running->join();
    if (hasNone(item))
        return QtFuture::makeReadyFuture(QImage());

    auto production = std::make_shared<Production>();
    m_inFlight.insert(k, production);
    ++m_productions;
    QFuture<QImage> future = production->join();

    const QString dir = diskDir();
    const QString file = filePath(k);
    const QString path = item.path;
    const QString ext = item.ext;
    const bool cloudOnly = item.isCloudOnly;
    const bool application = ThumbnailMaker::isApplication(ext);
    const bool quiet = m_logged.contains(k);
    // Pictures and videos fill their square wells: their shorter side reaches the bucket.
    const auto fit = item.category == FileCategory::images || item.category == FileCategory::videos
        ? ThumbnailMaker::Fit::covering
        : ThumbnailMaker::Fit::inside;
    // The folder is read at once; a picture to make waits for a maker's thread.
    const QFuture<Made> lookup = ThreadPools::runUserInitiated([file, cloudOnly, application] {
        Made made { loadFromDisk(file) };
        // A cloud-only file shows what the folder holds and is never read to make one.
        if (made.image.isNull() && !cloudOnly && application)
            made.wantsIcon = true; // icons are drawn on the GUI thread
        made.toMake = made.image.isNull() && !cloudOnly && !application;
        return made;
    });
    // The lookup often ends before it could be continued: a watcher takes it up.
    onResult(
        this, lookup, [this, k, production, dir, file, quiet, pixels, fit, item](const Made &made) {
            if (made.toMake) {
                m_toMake.append(
                    { k, production, item.path, item.ext, dir, file, pixels, fit, quiet });
                makeNext();
                return;
            }
            QImage image = made.image;
            if (made.wantsIcon) {
                image = applicationIcon(item, pixels);
                if (!image.isNull())
                    ThreadPools::runUserInitiated(
                        [image, dir, file, quiet] { store(image, dir, file, quiet); });
            }
            finish(k, production, image);
        });
    limitTime(k, production, item.path);
    return future;
}

void ThumbnailCache::limitTime(
    const QString &key, const std::shared_ptr<Production> &production, const QString &path)
{
    const int round = ++production->limitRound;
    QTimer::singleShot(m_timeLimit, this, [this, key, production, path, round] {
        if (!production->done && production->limitRound == round) {
            if (!m_logged.contains(key))
                qCWarning(lcUi) << "thumbnail: no picture of" << path << "within the time limit";
            finish(key, production, QImage());
        }
    });
}

void ThumbnailCache::makeNext()
{
    // The pictures asked for last, those of the rows on screen now, are made first.
    while (m_making < makerThreads() && !m_toMake.isEmpty()) {
        const ToMake job = m_toMake.takeLast();
        ++m_making;
        // The time allowed counts from here: waiting for a thread is not the file's fault.
        if (!job.production->done)
            limitTime(job.key, job.production, job.path);
        const QFuture<QImage> made = ThreadPools::runUserInitiated([job, maker = m_maker] {
            QImage image = maker(job.path, job.ext, job.pixels, job.fit, !job.quiet);
            if (!image.isNull())
                store(image, job.dir, job.file, job.quiet);
            return image;
        });
        whenFinished(this, made, [this, job](const QFuture<QImage> &done) {
            --m_making;
            const bool ok = !done.isCanceled() && done.resultCount() > 0;
            finish(job.key, job.production, ok ? done.result() : QImage());
            makeNext();
        });
    }
}

void ThumbnailCache::finish(
    const QString &key, const std::shared_ptr<Production> &production, const QImage &image)
{
    if (!production->done) {
        if (m_inFlight.value(key) == production)
            m_inFlight.remove(key);
        production->answer(image);
        if (image.isNull()) {
            // Nothing is cached: the next request tries again, quietly.
            if (m_logged.size() >= rememberedLimit)
                m_logged.clear();
            m_logged.insert(key);
        }
    }
    // A picture that comes after its time limit still fills the memory tier.
    if (!image.isNull() && !m_memory.contains(key)) {
        m_toldNone.remove(key);
        m_memory.insert(key, new Entry { image, {} }, qint64(image.width()) * image.height() * 4);
        emit thumbnailReady(key);
    }
    const QList<QPointer<QWidget>> waiting = m_waiters.take(key);
    if (image.isNull() && !waiting.isEmpty()) {
        // Painting views were told there is none: they don't ask again for this key.
        if (m_toldNone.size() >= rememberedLimit)
            m_toldNone.clear();
        QList<QPointer<QWidget>> &told = m_toldNone[key];
        told.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
        for (const QPointer<QWidget> &widget : waiting)
            if (widget && !told.contains(widget))
                told.append(widget);
    }
    for (const QPointer<QWidget> &widget : waiting)
        if (widget)
            widget->update();
}

bool ThumbnailCache::hasNone(const FileItem &item) const
{
    // A file of a kind no picture is made of (a text, a sheet, an archive) is answered at
    // once: its cell asks whenever it is shown, at every keystroke that lists it.
    return m_canMake && !item.isCloudOnly && !ThumbnailMaker::isApplication(item.ext)
        && !m_canMake(item.ext);
}

QPixmap ThumbnailCache::request(const FileItem &item, qreal points, QWidget *waiter)
{
    const QString k = key(item, bucket(points));
    if (Entry *entry = m_memory.object(k))
        return pixmapOf(*entry);
    if (hasNone(item))
        return {};
    if (waiter) {
        const auto told = m_toldNone.constFind(k);
        if (told != m_toldNone.cend() && told->contains(waiter))
            return {};
    }
    QList<QPointer<QWidget>> &waiting = m_waiters[k];
    if (waiter && !waiting.contains(waiter))
        waiting.append(waiter);
    if (!m_inFlight.contains(k))
        thumbnail(item, points);
    return {};
}

} // namespace folby
