#pragma once

#include "FolbyStore/ActionBatch.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace folby {

// The History screen's day sections: the batches grouped by the calendar day of their
// creation in the given time zone, newest day first, and within a day newest first
// (a stable sort, so batches made at the same moment keep the list's order).
class HistoryDays
{
public:
    struct Section
    {
        QDate day;
        QString title;
        QList<ActionBatch> batches;
        friend bool operator==(const Section &, const Section &) = default;
    };

    HistoryDays() = delete;

    static QList<Section> sections(const QList<ActionBatch> &batches, const QDate &today,
        const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());
    // "TODAY", "YESTERDAY", else the wide weekday, the abbreviated month and the day,
    // without a year, upper-cased ("MONDAY, JAN 5").
    static QString title(const QDate &day, const QDate &today, const QLocale &locale = QLocale());
};

} // namespace folby
