#include "FolbyCore/Calendar.h"

namespace folby {

namespace {

// Shifts beyond these bounds are refused (the instant is returned unshifted):
// they lie far outside any date a file carries and keep Qt's int arithmetic safe.
constexpr qint64 maxDays = 36'600'000; // about 100,000 years
constexpr qint64 maxMonths = 1'200'000;
constexpr qint64 maxYears = 100'000;

} // namespace

Calendar::Calendar()
    : Calendar(QTimeZone::systemTimeZone(), QLocale())
{ }

Calendar::Calendar(const QTimeZone &timeZone, const QLocale &locale)
    : m_timeZone(timeZone.isValid() ? timeZone : QTimeZone::utc())
    , m_locale(locale)
    , m_firstDayOfWeek(locale.firstDayOfWeek())
{ }

Calendar Calendar::current() { return Calendar(QTimeZone::systemTimeZone(), QLocale::system()); }

QDate Calendar::localDate(const QDateTime &instant) const
{
    return instant.toTimeZone(m_timeZone).date();
}

QDateTime Calendar::startOfDay(const QDate &date) const
{
    return earliest(date.startOfDay(m_timeZone).toUTC(), date, QTime(0, 0));
}

QDateTime Calendar::earliest(const QDateTime &found, const QDate &date, const QTime &time) const
{
    if (!found.isValid())
        return found;
    // Where clocks go back, a wall time can happen twice and Qt reads the later one;
    // the earlier is meant. Any offset in force in the day before the found instant
    // that puts an earlier instant at the same date and time wins.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    qint64 first = found.toSecsSinceEpoch();
    QDateTime probe = found.addSecs(1); // a transition at the found instant counts
    for (int step = 0; step < 4; ++step) {
        const QTimeZone::OffsetData before = m_timeZone.previousTransition(probe);
        if (!before.atUtc.isValid()
            || found.toSecsSinceEpoch() - before.atUtc.toSecsSinceEpoch() > 86'400)
            break;
        const int earlierOffset = m_timeZone.offsetFromUtc(before.atUtc.addSecs(-1));
        const qint64 candidate = wall - earlierOffset;
        if (candidate < first && candidate < before.atUtc.toSecsSinceEpoch()) {
            const QDateTime local
                = QDateTime::fromSecsSinceEpoch(candidate, Qt::UTC).toTimeZone(m_timeZone);
            if (local.date() == date && local.time() == time)
                first = candidate;
        }
        probe = before.atUtc.addSecs(-1);
    }
    return first == found.toSecsSinceEpoch() ? found
                                             : QDateTime::fromSecsSinceEpoch(first, Qt::UTC);
}

QDateTime Calendar::startOfDay(const QDateTime &instant) const
{
    return startOfDay(localDate(instant));
}

QDateTime Calendar::inZone(const QDate &date, const QTime &time) const
{
    QDateTime result(date, time, m_timeZone);
    if (result.isValid() && result.date() == date && result.time() == time)
        return earliest(result.toUTC(), date, time);
    // The wall time fell into a daylight-saving gap: read it with the offset in force
    // before the gap, which moves it forward by the gap's length.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    const QTimeZone::OffsetData after = m_timeZone.previousTransition(
        QDateTime::fromSecsSinceEpoch(wall + 86'400, QTimeZone::utc()));
    if (after.atUtc.isValid()) {
        const int before = m_timeZone.offsetFromUtc(after.atUtc.addSecs(-1));
        const QDateTime moved = QDateTime::fromSecsSinceEpoch(wall - before, QTimeZone::utc());
        if (moved.isValid())
            return moved;
    }
    return result.isValid() ? result.toUTC() : QDateTime();
}

QDateTime Calendar::shift(const QDateTime &instant, Unit unit, qint64 n) const
{
    if (!instant.isValid())
        return instant;
    // The calendar date moves; the local time of day stays.
    const QDateTime local = instant.toTimeZone(m_timeZone);
    const QDate date = local.date();
    QDate shifted;
    switch (unit) {
    case Unit::day:
        if (n > maxDays || n < -maxDays)
            return instant;
        shifted = date.addDays(n);
        break;
    case Unit::week:
        if (n > maxDays / 7 || n < -maxDays / 7)
            return instant;
        shifted = date.addDays(n * 7);
        break;
    case Unit::month:
        if (n > maxMonths || n < -maxMonths)
            return instant;
        shifted = date.addMonths(int(n));
        break;
    case Unit::year:
        if (n > maxYears || n < -maxYears)
            return instant;
        shifted = date.addYears(int(n));
        break;
    }
    if (!shifted.isValid())
        return instant;
    const QDateTime result = inZone(shifted, local.time());
    return result.isValid() ? result : instant;
}

std::optional<std::pair<QDateTime, QDateTime>> Calendar::interval(
    Unit unit, const QDateTime &instant) const
{
    if (!instant.isValid())
        return std::nullopt;
    const QDate date = localDate(instant);
    QDate first;
    QDate next;
    switch (unit) {
    case Unit::day:
        first = date;
        next = date.addDays(1);
        break;
    case Unit::week: {
        const int offset = (date.dayOfWeek() - int(m_firstDayOfWeek) + 7) % 7;
        first = date.addDays(-offset);
        next = first.addDays(7);
        break;
    }
    case Unit::month:
        first = QDate(date.year(), date.month(), 1);
        next = first.addMonths(1);
        break;
    case Unit::year:
        first = QDate(date.year(), 1, 1);
        next = first.addYears(1);
        break;
    }
    if (!first.isValid() || !next.isValid())
        return std::nullopt;
    const QDateTime start = startOfDay(first);
    const QDateTime end = startOfDay(next);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return std::make_pair(start, end);
}

std::optional<QDateTime> Calendar::dateOf(int year, int month, int day) const
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = startOfDay(date);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

QString Calendar::monthName(int month) const
{
    return m_locale.monthName(month, QLocale::LongFormat);
}

} // namespace folby
