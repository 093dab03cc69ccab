#include "FolbyUI/Model/OverviewLoader.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyPlatform/VolumeSpace.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace folby {

namespace {

const QString &newestFirst()
{
    static const QString order = QStringLiteral("COALESCE(added_at, created_at, modified_at) DESC");
    return order;
}

// Runs one read of the pass; a failure is logged and leaves the fallback value.
template <typename T, typename F> T attempt(const char *what, F read, T fallback = T())
{
    try {
        return read();
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "library overview: reading" << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcUi) << "library overview: reading" << what << "failed";
    }
    return fallback;
}

// The threads that run the pass's long reads beside it (the totals per category and
// per download source); they only read, so the pass may wait for them from any
// thread. Few of them, so that passes never hold every reader of the database and a
// search typed meanwhile still finds one free.
QThreadPool &helpers()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(3);
        pool.setExpiryTimeout(30'000);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

QString dayKey(const QDateTime &instant, const QTimeZone &zone)
{
    return instant.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

Overview OverviewLoader::load(
    const FolbyDatabase &db, const QString &home, const QDateTime &now, const QTimeZone &zone)
{
    Overview o;
    // The totals per category and per download source are the pass's long reads: they
    // run on readers of their own beside the rest of the pass (every read is its own
    // transaction anyway). The helpers' threads never wait for anything, so the thread
    // of the pass may wait for them even when it is a pool thread itself.
    QFuture<QList<CategoryStat>> categories = QtConcurrent::run(&helpers(), [&db] {
        return attempt<QList<CategoryStat>>(
            "category statistics", [&] { return db.categoryStats(); });
    });
    QFuture<QList<SourceStat>> sources = QtConcurrent::run(&helpers(), [&db] {
        return attempt<QList<SourceStat>>("download sources", [&] { return db.sourceStats(); });
    });

    for (FileCategory shelf : FileCategory::shelves()) {
        o.shelfSamples.insert(shelf, attempt<QList<FileItem>>("shelf samples", [&] {
            return db.files(QStringLiteral("category = ? AND is_cloud_only = 0"),
                { SqlValue(shelf.rawValue()) }, newestFirst(), 3, 0);
        }));
    }
    const auto recent = [&](const char *category, qint64 limit) {
        return attempt<QList<FileItem>>("recent files", [&] {
            return db.files(QStringLiteral("category = '%1' AND is_cloud_only = 0")
                                .arg(QLatin1StringView(category)),
                {}, newestFirst(), limit, 0);
        });
    };
    o.recentPhotos = recent("images", 18);
    o.recentVideos = recent("videos", 12);
    o.recentDocuments = recent("documents", 12);
    o.screenshotCount = attempt<qint64>(
        "screenshot count", [&] { return db.count(QStringLiteral("is_screenshot = 1")).count; });
    o.largeCount = attempt<qint64>(
        "large file count", [&] { return db.count(QStringLiteral("size >= 100000000")).count; });
    o.sensitiveCount = attempt<qint64>("sensitive count", [&] { return db.sensitiveCount(); });
    o.renameSuggestionCount
        = attempt<qint64>("name suggestion count", [&] { return db.nameSuggestionCount(); });

    if (const auto volume = VolumeSpace::of(home)) {
        o.diskFree = qMax<qint64>(0, volume->available);
        o.diskTotal = qMax<qint64>(0, volume->total);
    }

    const QString weekAgo = dayKey(now.addSecs(-604800), zone);
    const QString monthAgo = dayKey(now.addSecs(-2592000), zone);
    const auto snapshots
        = attempt<QList<SizeSnapshot>>("size snapshots", [&] { return db.snapshots(monthAgo); });
    o.categories = categories.result();
    o.sources = sources.result();
    o.growth = growth(snapshots, o.categories, weekAgo);
    return o;
}

WeeklyGrowth OverviewLoader::growth(const QList<SizeSnapshot> &snapshots,
    const QList<CategoryStat> &current, const QString &weekAgoDay)
{
    QString baseline;
    for (const SizeSnapshot &s : snapshots) {
        if (s.day <= weekAgoDay && s.day > baseline)
            baseline = s.day;
    }
    WeeklyGrowth g;
    if (baseline.isEmpty())
        return g;
    QHash<FileCategory, qint64> then;
    for (const SizeSnapshot &s : snapshots) {
        if (s.day == baseline && !then.contains(s.category))
            then.insert(s.category, s.bytes);
    }
    QHash<FileCategory, qint64> now;
    for (const CategoryStat &c : current) {
        if (!now.contains(c.category))
            now.insert(c.category, c.bytes);
    }
    for (FileCategory shelf : FileCategory::shelves()) {
        const qint64 delta = now.value(shelf) - then.value(shelf);
        g.deltas.append({ shelf, delta });
        g.total += delta;
    }
    g.hasHistory = true;
    return g;
}

} // namespace folby
