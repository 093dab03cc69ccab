#pragma once

#include "FolbyCore/FileItem.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace folby {

class AppModel;
class FolbyDatabase;
class Library;

// The preview pictures of indexed files, at one of three pixel sizes (160, 320, 640),
// kept in two tiers: memory bounded by cost (4 bytes per pixel, 160 MiB) and the folder
// "Thumbs" in the data directory, one file per key named "<key>.jpg" (JPEG, or PNG for
// pictures with transparency; readers decode by content). One shared instance serves
// the interface; GUI thread only.
//
// cached() answers from memory at once and never starts work; thumbnail() always
// finishes, with a picture or a null image. Reading the folder and making pictures run
// on the user-initiated pool; concurrent requests for one key share one production.
// A production that outlives its time limit is answered with no picture (its thread is
// left to finish on its own), so no file can hold a caller.
//
// A key holds the file's id, its modification time in milliseconds and its size, so a
// file rewritten within one second gets a new picture. Pictures of files that have left
// the index, and of versions of a file that are no longer current, are deleted by
// sweep(), which also keeps the folder under its size cap, least recently used first.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 memoryCostLimit = 160LL * 1024 * 1024;
    static constexpr qint64 folderCap = 512LL * 1024 * 1024;
    // The key's version: files named with an older one are swept.
    static constexpr QStringView keyVersion = u"v3";

    // `diskDir` is the folder the pictures are kept in.
    explicit ThumbnailCache(const QString &diskDir, QObject *parent = nullptr);
    ~ThumbnailCache() override;

    // The process's instance over the data directory's "Thumbs".
    static ThumbnailCache &shared();

    // The pixel bucket for `points` at the main screen's scale (2 without a screen).
    static int bucket(qreal points);
    static int bucket(qreal points, qreal scale);
    static QString key(const FileItem &item, int pixels);
    // The file of a key in the folder.
    QString filePath(const QString &key) const;
    const QString &diskDir() const { return m_diskDir; }

    // The picture in memory, or a null image. Never reads the disk, never starts work.
    QImage cached(const FileItem &item, qreal points) const;
    // The same as a pixmap, converted once and kept with the picture.
    QPixmap cachedPixmap(const FileItem &item, qreal points);
    // The full lookup: memory, a production in flight, the folder, then a new picture.
    // Every call gets a future of its own, so each may take its own continuation. A key
    // that gave no picture is answered with none at once (so a broken file is read and
    // its failure logged once) until the file changes or the memory is cleared.
    QFuture<QImage> thumbnail(const FileItem &item, qreal points);
    // For views that draw a file's picture while painting: the picture in memory, or a
    // null pixmap while it is looked up, after which `waiter` is repainted. Only what is
    // painted asks, so off-screen views cost nothing. A file that gave no picture is
    // not asked for again until it changes (a new key) or the memory is cleared.
    QPixmap request(const FileItem &item, qreal points, QWidget *waiter);

    // Deletes the pictures whose file has left the index or changed since, then the
    // least recently used ones while the folder is over `cap` bytes. Runs on the
    // utility pool; the future gives the number of files deleted.
    QFuture<int> sweep(FolbyDatabase &db, qint64 cap = folderCap);
    // The same as a read of the engine's Library, which waits for it when it closes.
    QFuture<int> sweep(Library &library, qint64 cap = folderCap);
    // Sweeps after the model's library changes, at most once per `interval` ms.
    void follow(AppModel &model, int interval = 30'000);

    // How many productions ran (for tests): each read the folder once and made at most
    // one picture.
    int productions() const { return m_productions; }
    // Time allowed to one production before its callers get no picture.
    void setTimeLimit(int ms) { m_timeLimit = ms; }
    void clearMemory();

signals:
    // A picture entered the memory tier.
    void thumbnailReady(const QString &key);

private:
    struct Entry
    {
        QImage image;
        QPixmap pixmap;
    };
    struct Production;

    void finish(const QString &key, const std::shared_ptr<Production> &production,
        const QImage &image);
    void scheduleSweep();
    QFuture<int> forgetSwept(QFuture<QStringList> removed);

    QString m_diskDir;
    QCache<QString, Entry> m_memory;
    QHash<QString, std::shared_ptr<Production>> m_inFlight;
    // Views to repaint when a key's lookup ends, and the keys that gave no picture.
    QHash<QString, QList<QPointer<QWidget>>> m_waiters;
    QSet<QString> m_noPicture;
    static constexpr qsizetype noPictureLimit = 50'000;
    int m_productions = 0;
    int m_timeLimit;
    AppModel *m_followed = nullptr;
    QTimer *m_sweepTimer = nullptr;
    bool m_sweeping = false;
    bool m_sweepAgain = false;
};

} // namespace folby
