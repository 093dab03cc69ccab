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

// Dates are written and read for every stored file, so both directions take a direct
// path for the one fixed form and leave anything else to QDateTime.
QString toText(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (!day.isValid() || !time.isValid() || day.year() < 0 || day.year() > 9999)
        return utc.toString(kFormat);
    QString text(23, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    put(out, day.year(), 4);
    out[4] = u'-';
    put(out + 5, day.month(), 2);
    out[7] = u'-';
    put(out + 8, day.day(), 2);
    out[10] = u' ';
    put(out + 11, time.hour(), 2);
    out[13] = u':';
    put(out + 14, time.minute(), 2);
    out[16] = u':';
    put(out + 17, time.second(), 2);
    out[19] = u'.';
    put(out + 20, time.msec(), 3);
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
