#pragma once

#include "FolbyStore/SizeSnapshot.h"
#include "FolbyUI/Model/Overview.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace folby {

class FolbyDatabase;

// Computes an Overview from the index and the home folder's volume. Each read fails on
// its own: its field stays empty or 0 and the rest is still filled. Blocking; runs on
// a worker thread, never on the GUI thread.
class OverviewLoader
{
public:
    OverviewLoader() = delete;

    static constexpr qint64 largeFileBytes = 100'000'000;

    // `home` is the folder whose volume gives the disk figures; `now` and `zone` fix
    // the day keys of the weekly growth.
    static Overview load(const FolbyDatabase &db, const QString &home, const QDateTime &now,
        const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The growth of each shelf category since the newest snapshot day that is not after
    // `weekAgoDay`, among `snapshots` (all on or after the month-ago day).
    static WeeklyGrowth growth(const QList<SizeSnapshot> &snapshots,
        const QList<CategoryStat> &current, const QString &weekAgoDay);
};

} // namespace folby
