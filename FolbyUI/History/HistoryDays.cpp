/*
 * Sorts batches into titled calendar days through a date-keyed map, for the History screen to lay
 * out.
 */
#include "FolbyUI/History/HistoryDays.h"

#include <QMap>

#include <algorithm>

namespace folby {

QList<HistoryDays::Section> HistoryDays::sections(const QList<ActionBatch> &batches,
    const QDate &today, const QTimeZone &zone, const QLocale &locale)
{
    QMap<QDate, QList<ActionBatch>> byDay;
    // The zone decides the day: 23:30 UTC on January 4 is already January 5 at UTC+2. The caller's
    // today has to come from the same zone for the titles to fit.
    for (const ActionBatch &b : batches)
        byDay[b.createdAt.toTimeZone(zone).date()].append(b);
    QList<Section> out;
    out.reserve(byDay.size());
    // The map is ordered oldest first, so it is walked backwards; an empty map yields no sections.
    for (auto it = byDay.cend(); it != byDay.cbegin();) {
        --it;
        Section s { it.key(), title(it.key(), today, locale), it.value() };
        std::stable_sort(s.batches.begin(), s.batches.end(),
            [](const ActionBatch &a, const ActionBatch &b) { return a.createdAt > b.createdAt; });
        out.append(std::move(s));
    }
    return out;
}

QString HistoryDays::title(const QDate &day, const QDate &today, const QLocale &locale)
{
    if (day == today)
        return QStringLiteral("TODAY");
    if (day == today.addDays(-1))
        return QStringLiteral("YESTERDAY");
    return locale.toUpper(locale.toString(day, QStringLiteral("dddd, MMM d")));
}

} // namespace folby
