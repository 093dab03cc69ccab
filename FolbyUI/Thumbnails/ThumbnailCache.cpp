#include "FolbyUI/Thumbnails/ThumbnailCache.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Thumbnails/ThumbnailMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace folby {

// One production per key. Every caller gets a promise of its own: a future's single
// continuation slot would otherwise let a later caller's continuation replace an
// earlier one, and that caller would never hear of its picture.
struct ThumbnailCache::Production
{
    std::vector<QPromise<QImage>> waiters;
    bool done = false;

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

// The picture kept in a file of the folder, or a null image. A hit marks the file as
// recently used (its modification time), which the size cap's eviction goes by.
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
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), nullptr, 0);
    return image;
}

// Writes the picture atomically: JPEG at quality 82 without transparency, else PNG
// (under the same ".jpg" name). Failures are logged and otherwise ignored.
void store(const QImage &image, const QString &dir, const QString &file)
{
    QDir().mkdir(dir); // the data directory itself is never created here
    QSaveFile out(file);
    const bool alpha = image.hasAlphaChannel();
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, alpha ? "PNG" : "JPG", alpha ? -1 : 82)
        || !out.commit())
        qCWarning(lcUi) << "thumbnail: writing" << file << "failed:" << out.errorString();
}

QString stamp(const FileItem &item)
{
    const qint64 ms = item.modifiedAt ? item.modifiedAt->toMSecsSinceEpoch() : 0;
    return QString::number(ms) + u'-' + QString::number(item.size);
}

QImage applicationIcon(int pixels)
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (icon.isNull())
        return {};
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
}

ThumbnailCache::~ThumbnailCache() = default;

namespace {

// The pictures to delete and deletes them: those whose file left the index or changed
// since, then the least recently used while the folder is over `cap` bytes.
QStringList sweepFolder(const QString &dir, const FolbyDatabase &db, qint64 cap)
{
    static const QRegularExpression ours(QStringLiteral("^v\\d+-"));
    static const QRegularExpression current(
        QStringLiteral("^v3-(\\d+)-(-?\\d+-\\d+)-(\\d+)$"));
    struct Thumb
    {
        QString key;
        qint64 size;
        QDateTime used;
    };
    QList<Thumb> kept;
    QStringList doomed;
    QHash<qint64, QList<std::pair<QString, QString>>> byID; // id -> (key, stamp)
    QDirIterator it(dir, {QStringLiteral("*.jpg")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString key = info.completeBaseName();
        if (!ours.match(key).hasMatch())
            continue;
        const QRegularExpressionMatch m = current.match(key);
        if (!m.hasMatch()) {
            doomed << key; // an older key scheme
            continue;
        }
        byID[m.captured(1).toLongLong()].append({key, m.captured(2)});
        kept.append({key, info.size(), info.lastModified()});
    }
    QHash<qint64, QString> stamps;
    try {
        for (const FileItem &item : db.files(byID.keys()))
            stamps.insert(item.id.value_or(0), stamp(item));
    } catch (const Error &e) {
        qCWarning(lcUi) << "thumbnail sweep: reading the index failed:" << e.message();
        return {};
    }
    QSet<QString> gone;
    for (auto i = byID.cbegin(); i != byID.cend(); ++i) {
        const auto found = stamps.constFind(i.key());
        for (const auto &[key, keyStamp] : i.value())
            if (found == stamps.cend() || *found != keyStamp)
                gone.insert(key);
    }
    doomed += QStringList(gone.cbegin(), gone.cend());
    kept.removeIf([&](const Thumb &t) { return gone.contains(t.key); });
    qint64 total = 0;
    for (const Thumb &t : kept)
        total += t.size;
    if (total > cap) {
        std::sort(kept.begin(), kept.end(),
            [](const Thumb &a, const Thumb &b) { return a.used < b.used; });
        const qint64 target = cap / 10 * 9;
        for (const Thumb &t : kept) {
            if (total <= target)
                break;
            doomed << t.key;
            total -= t.size;
        }
    }
    QStringList removed;
    for (const QString &key : doomed) {
        const QString file = dir + u'/' + key + QStringLiteral(".jpg");
        if (QFile::remove(file))
            removed << key;
        else
            qCWarning(lcUi) << "thumbnail sweep: deleting" << file << "failed";
    }
    return removed;
}

} // namespace

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache *instance = new ThumbnailCache(DataDirectory::thumbnails());
    return *instance;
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

QString ThumbnailCache::key(const FileItem &item, int pixels)
{
    return keyVersion.toString() + u'-' + QString::number(item.id.value_or(0)) + u'-' + stamp(item)
        + u'-' + QString::number(pixels);
}

QString ThumbnailCache::filePath(const QString &key) const
{
    return m_diskDir + u'/' + key + QStringLiteral(".jpg");
}

QImage ThumbnailCache::cached(const FileItem &item, qreal points) const
{
    const Entry *entry = m_memory.object(key(item, bucket(points)));
    return entry ? entry->image : QImage();
}

QPixmap ThumbnailCache::cachedPixmap(const FileItem &item, qreal points)
{
    Entry *entry = m_memory.object(key(item, bucket(points)));
    if (!entry)
        return {};
    if (entry->pixmap.isNull())
        entry->pixmap = QPixmap::fromImage(entry->image);
    return entry->pixmap;
}

QFuture<QImage> ThumbnailCache::thumbnail(const FileItem &item, qreal points)
{
    const int pixels = bucket(points);
    const QString k = key(item, pixels);
    if (const Entry *entry = m_memory.object(k))
        return QtFuture::makeReadyFuture(entry->image);
    if (const auto running = m_inFlight.value(k))
        return running->join();
    // Known to give none: not read, made or logged again until the file changes.
    if (m_noPicture.contains(k))
        return QtFuture::makeReadyFuture(QImage());

    auto production = std::make_shared<Production>();
    m_inFlight.insert(k, production);
    ++m_productions;
    QFuture<QImage> future = production->join();

    const QString dir = m_diskDir;
    const QString file = filePath(k);
    if (ThumbnailMaker::isApplication(item.ext)) {
        const QImage icon = applicationIcon(pixels);
        if (!icon.isNull())
            ThreadPools::runUserInitiated([icon, dir, file] { store(icon, dir, file); });
        finish(k, production, icon);
        return future;
    }

    const QString path = item.path;
    const QString ext = item.ext;
    const bool cloudOnly = item.isCloudOnly;
    ThreadPools::runUserInitiated([file, dir, path, ext, cloudOnly, pixels] {
        QImage image = loadFromDisk(file);
        if (!image.isNull() || cloudOnly)
            return image;
        image = ThumbnailMaker::make(path, ext, pixels);
        if (!image.isNull())
            store(image, dir, file);
        return image;
    }).then(this, [this, k, production](const QImage &image) { finish(k, production, image); });
    QTimer::singleShot(m_timeLimit, this, [this, k, production, path] {
        if (!production->done) {
            qCWarning(lcUi) << "thumbnail: no picture of" << path << "within the time limit";
            finish(k, production, QImage());
        }
    });
    return future;
}

void ThumbnailCache::finish(const QString &key, const std::shared_ptr<Production> &production,
    const QImage &image)
{
    if (!production->done) {
        if (m_inFlight.value(key) == production)
            m_inFlight.remove(key);
        production->answer(image);
        if (image.isNull()) {
            if (m_noPicture.size() >= noPictureLimit)
                m_noPicture.clear();
            m_noPicture.insert(key);
        }
    }
    // A picture that comes after its time limit still fills the memory tier.
    if (!image.isNull() && !m_memory.contains(key)) {
        m_noPicture.remove(key);
        m_memory.insert(key, new Entry { image, {} }, qint64(image.width()) * image.height() * 4);
        emit thumbnailReady(key);
    }
    const QList<QPointer<QWidget>> waiting = m_waiters.take(key);
    for (const QPointer<QWidget> &widget : waiting)
        if (widget)
            widget->update();
}

QPixmap ThumbnailCache::request(const FileItem &item, qreal points, QWidget *waiter)
{
    const QString k = key(item, bucket(points));
    if (Entry *entry = m_memory.object(k)) {
        if (entry->pixmap.isNull())
            entry->pixmap = QPixmap::fromImage(entry->image);
        return entry->pixmap;
    }
    if (m_noPicture.contains(k))
        return {};
    QList<QPointer<QWidget>> &waiting = m_waiters[k];
    if (waiter && !waiting.contains(waiter))
        waiting.append(waiter);
    if (!m_inFlight.contains(k))
        thumbnail(item, points);
    return {};
}

void ThumbnailCache::clearMemory()
{
    m_memory.clear();
    m_noPicture.clear();
}

QFuture<int> ThumbnailCache::sweep(FolbyDatabase &db, qint64 cap)
{
    const QString dir = m_diskDir;
    FolbyDatabase *database = &db;
    return forgetSwept(ThreadPools::runUtility([dir, database, cap] { return sweepFolder(dir, *database, cap); }));
}

QFuture<int> ThumbnailCache::sweep(Library &library, qint64 cap)
{
    const QString dir = m_diskDir;
    return forgetSwept(library.read<QStringList>(
        [dir, cap](const FolbyDatabase &db) { return sweepFolder(dir, db, cap); }));
}

QFuture<int> ThumbnailCache::forgetSwept(QFuture<QStringList> removed)
{
    return removed.then(this, [this](const QStringList &keys) {
        for (const QString &key : keys)
            m_memory.remove(key);
        return int(keys.size());
    });
}

void ThumbnailCache::follow(AppModel &model, int interval)
{
    if (m_followed == &model)
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = &model;
    m_diskDir = DataDirectory::thumbnails();
    clearMemory();
    if (!m_sweepTimer) {
        m_sweepTimer = new QTimer(this);
        m_sweepTimer->setSingleShot(true);
        connect(m_sweepTimer, &QTimer::timeout, this, [this] {
            if (!m_followed)
                return;
            if (m_sweeping) {
                m_sweepAgain = true;
                return;
            }
            m_sweeping = true;
            // Through the engine's Library: the engine waits for it before its
            // database goes away.
            sweep(m_followed->engine().library())
                .then(this,
                    [this](int) {
                        m_sweeping = false;
                        if (m_sweepAgain) {
                            m_sweepAgain = false;
                            scheduleSweep();
                        }
                    })
                .onFailed(this, [this] { m_sweeping = false; });
        });
    }
    m_sweepTimer->setInterval(interval);
    connect(&model, &AppModel::overviewApplied, this, &ThumbnailCache::scheduleSweep);
    connect(&model, &QObject::destroyed, this, [this] { m_followed = nullptr; });
    scheduleSweep();
}

void ThumbnailCache::scheduleSweep()
{
    if (m_sweepTimer && !m_sweepTimer->isActive())
        m_sweepTimer->start();
}

} // namespace folby
