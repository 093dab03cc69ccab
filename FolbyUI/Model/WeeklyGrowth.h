#pragma once

#include "FolbyCore/FileCategory.h"

#include <QList>
#include <QMetaType>

namespace folby {

// Bytes gained per shelf category over the last week, measured against the newest
// daily size snapshot that is 7 to 30 days old.
struct WeeklyGrowth
{
    struct Delta
    {
        FileCategory category;
        qint64 bytes = 0;
    };

    QList<Delta> deltas; // one per shelf category, in shelf order; empty without history
    qint64 total = 0;
    bool hasHistory = false;

    // Equal when the totals, the history flags and the delta bytes in order are equal;
    // the categories of the deltas are not compared.
    friend bool operator==(const WeeklyGrowth &a, const WeeklyGrowth &b)
    {
        if (a.total != b.total || a.hasHistory != b.hasHistory
            || a.deltas.size() != b.deltas.size())
            return false;
        for (qsizetype i = 0; i < a.deltas.size(); ++i) {
            if (a.deltas[i].bytes != b.deltas[i].bytes)
                return false;
        }
        return true;
    }
    friend bool operator!=(const WeeklyGrowth &a, const WeeklyGrowth &b) { return !(a == b); }
};

} // namespace folby

Q_DECLARE_METATYPE(folby::WeeklyGrowth)
