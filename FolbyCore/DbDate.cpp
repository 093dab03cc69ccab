#include "FolbyCore/DbDate.h"

namespace folby::DbDate {

static const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

namespace {

// Reads `count` ASCII digits at `at`; -1 when any is not a digit.
int digits(const QString &text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

void put(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

// The first and the last millisecond written by the direct path: the years 1 to 9999.
constexpr qint64 kFirstMs = -62135596800000LL; // 0001-01-01 00:00:00.000 UTC
constexpr qint64 kLastMs = 253402300799999LL; // 9999-12-31 23:59:59.999 UTC
constexpr qint64 kDayMs = 86400000LL;

// Dates are written and read for every stored file, so both directions take a direct
// path for the one fixed form and leave anything else to QDateTime. A crawl writes three
// or four dates a row: the day is worked out from the milliseconds since the epoch by
// plain arithmetic on the proleptic Gregorian calendar, rather than by asking the date
// for its year, month and day apart (each a calendar computation of its own).
QString toText(const QDateTime &date)
{
    const qint64 ms = date.isValid() ? date.toMSecsSinceEpoch() : kFirstMs - 1;
    if (ms < kFirstMs || ms > kLastMs)
        return date.toUTC().toString(kFormat);
    qint64 days = ms / kDayMs;
    qint64 inDay = ms % kDayMs;
    if (inDay < 0) {
        inDay += kDayMs;
        --days;
    }
    // Civil date of a day count from 1970-01-01, in eras of 400 years from 0000-03-01.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    const int msecs = int(inDay);
    QString text(23, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    put(out, year, 4);
    out[4] = u'-';
    put(out + 5, month, 2);
    out[7] = u'-';
    put(out + 8, day, 2);
    out[10] = u' ';
    put(out + 11, msecs / 3600000, 2);
    out[13] = u':';
    put(out + 14, msecs / 60000 % 60, 2);
    out[16] = u':';
    put(out + 17, msecs / 1000 % 60, 2);
    out[19] = u'.';
    put(out + 20, msecs % 1000, 3);
    return text;
}

QDateTime fromText(const QString &text)
{
    if ((text.size() == 23 || text.size() == 19) && text.at(4) == u'-' && text.at(7) == u'-'
        && text.at(10) == u' ' && text.at(13) == u':' && text.at(16) == u':'
        && (text.size() == 19 || text.at(19) == u'.')) {
        const int year = digits(text, 0, 4);
        const int month = digits(text, 5, 2);
        const int day = digits(text, 8, 2);
        const int hour = digits(text, 11, 2);
        const int minute = digits(text, 14, 2);
        const int second = digits(text, 17, 2);
        const int msec = text.size() == 23 ? digits(text, 20, 3) : 0;
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, msec);
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0
            && msec >= 0 && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
        return {};
    }
    QDateTime date = QDateTime::fromString(text, kFormat);
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        return {};
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace folby::DbDate
