#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Thumbnails/ThumbnailMaker.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace folby {

// The preview pictures of indexed files, at one of three pixel sizes (160, 320, 640;
// pictures and videos cover that square, their shorter side reaching it, as the grid's
// wells they fill; other files fit inside it), kept in two tiers: memory bounded by
// cost (4 bytes per pixel, 64 MiB) and the folder "Thumbs" in the data directory, one
// file per key named "<key>.jpg" (JPEG, or PNG for pictures with transparency; readers
// decode by content). One shared instance serves the interface; GUI thread only.
//
// cached() answers from memory at once and never starts work; thumbnail() always
// finishes, with a picture or a null image. Reading the folder and making pictures run
// on the user-initiated pool; concurrent requests for one key share one production.
// At most makerThreads() pictures are made at a time, those asked for last first: a
// song's or a video's picture may take a second or more, and the pool's other threads
// stay free for the reads a keystroke's list waits for. A production that outlives its
// time limit (counted from when its picture is begun) is answered with no picture (its
// thread is left to finish on its own), so no file can hold a caller.
//
// A key is "v3-<id>-<whole seconds of the modification time since 1970>-<bucket>", so a
// file that changes on disk gets a new key; nothing else invalidates a picture. Files in
// the folder are kept for good: nothing here deletes them. A file that gives no picture
// caches nothing, so the next request tries again; why it failed is logged once.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    // About four screens of the grid's largest cells: the process stays within its
    // resident budget however long one browses.
    static constexpr qint64 memoryCostLimit = 64LL * 1024 * 1024;

    // `diskDir` is the folder the pictures are kept in.
    explicit ThumbnailCache(const QString &diskDir, QObject *parent = nullptr);
    ~ThumbnailCache() override;

    // The process's instance over the data directory's "Thumbs" (looked up afresh, so
    // it follows the data directory when that changes).
    static ThumbnailCache &shared();

    // The pixel bucket for `points` at the main screen's scale (2 without a screen).
    static int bucket(qreal points);
    static int bucket(qreal points, qreal scale);
    // The size in points to ask for so that the picture is at least as large as the
    // pixels of `points` at the main screen's scale: the bucket's own size when one
    // covers them, which is never below what is painted (640 at most).
    static qreal coveringPoints(qreal points);
    static qreal coveringPoints(qreal points, qreal scale);
    static QString key(const FileItem &item, int pixels);
    // The file of a key in the folder.
    QString filePath(const QString &key) const;
    QString diskDir() const;

    // The picture in memory, or a null image. Never reads the disk, never starts work.
    QImage cached(const FileItem &item, qreal points) const;
    // The same as a pixmap, converted once and kept with the picture.
    QPixmap cachedPixmap(const FileItem &item, qreal points);
    // The full lookup: memory, a production in flight, the folder, then a new picture.
    // Every call gets a future of its own, so each may take its own continuation. No
    // picture caches nothing: the next call for the key tries again (its failure is not
    // logged twice).
    QFuture<QImage> thumbnail(const FileItem &item, qreal points);
    // For views that draw a file's picture while painting: the picture in memory, or a
    // null pixmap while it is looked up, after which `waiter` is repainted. Only what is
    // painted asks, so off-screen views cost nothing. A waiter asks once per key: one
    // told there is no picture is not asked for again (no paint loop), while another
    // view, or the file once changed, asks afresh.
    QPixmap request(const FileItem &item, qreal points, QWidget *waiter);

    // How many productions ran (for tests): each read the folder once and made at most
    // one picture.
    int productions() const { return m_productions; }
    // How many pictures are made at once, at most.
    static int makerThreads();
    // What makes a picture of a file, on a thread of the pool (ThumbnailMaker::make
    // unless a test puts another in its place), and whether it may make one of a file
    // with an extension: a file it can make none of is answered at once, with no
    // picture, without a look into the folder (another maker is asked for every file).
    using Maker = std::function<QImage(
        const QString &path, const QString &ext, int pixels, ThumbnailMaker::Fit fit, bool log)>;
    using CanMake = std::function<bool(const QString &ext)>;
    void setMaker(Maker maker, CanMake canMake = {})
    {
        m_maker = std::move(maker);
        m_canMake = std::move(canMake);
    }
    // Time allowed to one production before its callers get no picture.
    void setTimeLimit(int ms) { m_timeLimit = ms; }

signals:
    // A picture entered the memory tier.
    void thumbnailReady(const QString &key);

private:
    // Whether the file is of a kind the maker makes no picture of.
    bool hasNone(const FileItem &item) const;
    struct Entry
    {
        QImage image;
        QPixmap pixmap;
    };
    struct Production;

    // The entry's picture as a pixmap, converted on first use and kept with it.
    static const QPixmap &pixmapOf(Entry &entry);

    void finish(
        const QString &key, const std::shared_ptr<Production> &production, const QImage &image);
    // Ends the production with no picture after the time limit, unless it ends first or
    // is given a new limit.
    void limitTime(
        const QString &key, const std::shared_ptr<Production> &production, const QString &path);
    // Starts making the pictures waiting, while a maker's thread is free.
    void makeNext();

    // A picture waiting to be made.
    struct ToMake
    {
        QString key;
        std::shared_ptr<Production> production;
        QString path;
        QString ext;
        QString dir;
        QString file;
        int pixels = 0;
        ThumbnailMaker::Fit fit = ThumbnailMaker::Fit::inside;
        bool quiet = false;
    };
    QList<ToMake> m_toMake; // in the order asked
    int m_making = 0;
    Maker m_maker;
    CanMake m_canMake; // none: every file is asked for

    QString m_diskDir; // empty: the data directory's "Thumbs"
    QCache<QString, Entry> m_memory;
    QHash<QString, std::shared_ptr<Production>> m_inFlight;
    // Views to repaint when a key's lookup ends, and those already told it has none.
    QHash<QString, QList<QPointer<QWidget>>> m_waiters;
    QHash<QString, QList<QPointer<QWidget>>> m_toldNone;
    // Keys whose failure has been logged: a retry fails quietly.
    QSet<QString> m_logged;
    static constexpr qsizetype rememberedLimit = 50'000;
    int m_productions = 0;
    int m_timeLimit;
};

} // namespace folby
