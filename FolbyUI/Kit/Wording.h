#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace folby {

// One wording for counts, days and times everywhere in the interface. Pure: each reads
// its argument, the moment given as "now" (the current time by default) and the locale
// (the user's by default); dates are shown in local time.

// "1 item"; otherwise the count with the locale's grouping and " items" ("0 items",
// "1,234 items").
QString itemCountPhrase(qint64 count, const QLocale &locale = QLocale());

// "—" for no date; "Today, " and the short time for today; "Yesterday"; else the
// abbreviated month, the day and the year ("Dec 3, 2026"), later dates included.
QString dayPhrase(const std::optional<QDateTime> &date,
    const QDateTime &now = QDateTime::currentDateTime(), const QLocale &locale = QLocale());

// "—" for no date; "Just now" within 59 seconds either way; else a short relative
// phrase ("5 min. ago", "in 2 hr.", "3 days ago").
QString relativeTimePhrase(
    const std::optional<QDateTime> &date, const QDateTime &now = QDateTime::currentDateTime());

// "—" for no date; else the abbreviated date and the short time ("Dec 3, 2026 at 4:05 PM").
QString dateTimePhrase(const std::optional<QDateTime> &date, const QLocale &locale = QLocale());

// The time of day in hours and minutes, in the locale's order ("16:05", "4:05 PM"),
// never with seconds.
QString timeOfDay(const QTime &time, const QLocale &locale = QLocale());

// The text on one line: each line break (LF, CR, CR LF, U+2028, U+2029) and tab
// becomes one space, so a file name holding one is not cut in a one-line caption.
QString oneLine(const QString &text);

// The abbreviated date alone ("Dec 3, 2026").
QString abbreviatedDate(const QDate &date, const QLocale &locale = QLocale());

// The symbol of a download source kind ("gmail" → "envelope", "app:…" → "app",
// anything else → "globe").
QString sourceSymbol(const QString &kind);

} // namespace folby
