#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace folby {

// The calendar that relative dates are computed in: a time zone, a locale (for
// month names) and the first day of the week (the locale's unless set).
// Every result is an instant in UTC. Nothing here reads the clock.
class Calendar
{
public:
    enum class Unit { day, week, month, year };

    Calendar();
    Calendar(const QTimeZone &timeZone, const QLocale &locale);
    // The user's zone and locale.
    static Calendar current();

    QTimeZone timeZone() const { return m_timeZone; }
    QLocale locale() const { return m_locale; }
    Qt::DayOfWeek firstDayOfWeek() const { return m_firstDayOfWeek; }
    void setFirstDayOfWeek(Qt::DayOfWeek day) { m_firstDayOfWeek = day; }

    // The local calendar date that holds the instant.
    QDate localDate(const QDateTime &instant) const;
    // The first instant of the local day that holds the instant (after a
    // daylight-saving gap at midnight, the first instant that exists).
    QDateTime startOfDay(const QDateTime &instant) const;
    QDateTime startOfDay(const QDate &date) const;
    // The instant n units after the given one: the local date moves, the local time
    // of day stays (a time that falls into a daylight-saving gap moves forward by the
    // gap); a day the target month lacks becomes its last day. When the result cannot
    // be formed, the instant itself.
    QDateTime shift(const QDateTime &instant, Unit unit, qint64 n) const;
    // The day, week, month or year that holds the instant: [start, end).
    std::optional<std::pair<QDateTime, QDateTime>> interval(
        Unit unit, const QDateTime &instant) const;
    // The first instant of a calendar date, or nothing for a date that does not exist.
    std::optional<QDateTime> dateOf(int year, int month, int day) const;
    // The full name of a month (1...12) in the locale, such as "March".
    QString monthName(int month) const;

private:
    // The earliest instant at `date` and `time` in the zone, given the one Qt found:
    // where clocks go back the same wall time happens twice.
    QDateTime earliest(const QDateTime &found, const QDate &date, const QTime &time) const;
    // The instant of a local date and time; a time inside a daylight-saving gap is
    // read with the offset in force before the gap. Invalid when it cannot be formed.
    QDateTime inZone(const QDate &date, const QTime &time) const;

    QTimeZone m_timeZone;
    QLocale m_locale;
    Qt::DayOfWeek m_firstDayOfWeek;
};

} // namespace folby
