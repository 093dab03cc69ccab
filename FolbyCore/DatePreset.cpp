/*
 * Maps each date preset to its stored name, its label and a concrete date range. Names and labels
 * come from one table, indexed by the enum value for output and searched to read a name back.
 * filter() works from the `now` it is given and leaves day, month and year boundaries to Calendar.
 */
#include "FolbyCore/DatePreset.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/DateFilter.h"

namespace folby {

namespace {

struct PresetRow
{
    DatePreset::Value preset;
    const char16_t *raw;
    const char16_t *label;
};

// Rows must keep the order of the enum: rawValue() and label() use the value as an index, so a
// swapped row would give the wrong text without any error.
constexpr PresetRow presetRows[] = {
    { DatePreset::today, u"today", u"Today" },
    { DatePreset::yesterday, u"yesterday", u"Yesterday" },
    { DatePreset::last7Days, u"last7Days", u"Last 7 days" },
    { DatePreset::last30Days, u"last30Days", u"Last 30 days" },
    { DatePreset::thisMonth, u"thisMonth", u"This month" },
    { DatePreset::lastMonth, u"lastMonth", u"Last month" },
    { DatePreset::thisYear, u"thisYear", u"This year" },
    { DatePreset::lastYear, u"lastYear", u"Last year" },
    { DatePreset::olderThan6Months, u"olderThan6Months", u"Older than 6 months" },
    { DatePreset::olderThan1Year, u"olderThan1Year", u"Older than a year" },
};

} // namespace

QString DatePreset::rawValue() const { return QString::fromUtf16(presetRows[m_value].raw); }

std::optional<DatePreset> DatePreset::fromRawValue(QStringView text)
{
    for (const PresetRow &row : presetRows) {
        if (text == QStringView(row.raw))
            return row.preset;
    }
    return std::nullopt;
}

const QList<DatePreset> &DatePreset::allCases()
{
    // Built from the table on the first call and then kept, so the returned reference stays valid
    // for callers.
    static const QList<DatePreset> all = [] {
        QList<DatePreset> list;
        for (const PresetRow &row : presetRows)
            list << row.preset;
        return list;
    }();
    return all;
}

QString DatePreset::label() const { return QString::fromUtf16(presetRows[m_value].label); }

DateFilter DatePreset::filter(const QDateTime &now, const Calendar &calendar) const
{
    using Unit = Calendar::Unit;
    // The rolling ranges count from the start of the local day, so the hour of `now` does not
    // shift them.
    const QDateTime today = calendar.startOfDay(now);
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    switch (m_value) {
    case DatePreset::today:
        start = today;
        break;
    case DatePreset::yesterday:
        start = calendar.shift(today, Unit::day, -1);
        end = today;
        break;
    case DatePreset::last7Days:
        // On 15 March this starts on 8 March with no end, so it covers seven full days plus today.
        start = calendar.shift(today, Unit::day, -7);
        break;
    case DatePreset::last30Days:
        start = calendar.shift(today, Unit::day, -30);
        break;
    case DatePreset::thisMonth:
        if (const auto month = calendar.interval(Unit::month, now))
            start = month->first;
        break;
    case DatePreset::lastMonth: {
        const auto month = calendar.interval(Unit::month, now);
        // In March the range runs from 1 February up to, but not including, 1 March. Without an
        // interval, today takes the place of the first of the month.
        const QDateTime m = month ? month->first : today;
        start = calendar.shift(m, Unit::month, -1);
        end = m;
        break;
    }
    case DatePreset::thisYear:
        if (const auto year = calendar.interval(Unit::year, now))
            start = year->first;
        break;
    case DatePreset::lastYear: {
        const auto year = calendar.interval(Unit::year, now);
        const QDateTime y = year ? year->first : today;
        start = calendar.shift(y, Unit::year, -1);
        end = y;
        break;
    }
    case DatePreset::olderThan6Months:
        // On 15 March the end is 15 September of the year before, that day excluded, and the start
        // stays open.
        end = calendar.shift(today, Unit::month, -6);
        break;
    case DatePreset::olderThan1Year:
        end = calendar.shift(today, Unit::year, -1);
        break;
    }
    return DateFilter(start, end, label(), *this);
}

} // namespace folby
