/*
 * Turns counts, dates and source kinds into the short phrases the interface shows. The date
 * phrases first replace a missing or invalid date with a dash, then convert to local time or
 * measure the distance from `now`. Dates and times are formatted with patterns derived from the
 * locale's own, which patternFor keeps per thread. The words themselves are fixed English; the
 * locale shapes only the numbers, dates and times.
 */
#include "FolbyUI/Kit/Wording.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <utility>

namespace folby {

namespace {

const QString kNone = QStringLiteral("\u2014");

// The locale's long date pattern without its weekday and with the month abbreviated:
// "dddd, MMMM d, yyyy" → "MMM d, yyyy", "dddd, d MMMM yyyy" → "d MMM yyyy".
QString makeAbbreviatedPattern(const QLocale &locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Takes the separators next to the weekday along with it, whether it leads or ends the
    // pattern, so no stray comma is left behind.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
    pattern.remove(weekday);
    static const QRegularExpression fullMonth(QStringLiteral("M{4}"));
    pattern.replace(fullMonth, QStringLiteral("MMM"));
    static const QRegularExpression year(QStringLiteral("y+"));
    // A locale that writes its year with fewer letters still gets all four digits.
    pattern.replace(year, QStringLiteral("yyyy"));
    pattern = pattern.trimmed();
    // A locale whose pattern held nothing but the weekday falls back to the English order.
    return pattern.isEmpty() ? QStringLiteral("MMM d, yyyy") : pattern;
}

// The locale's short time pattern with hours and minutes only: some locales (the C
// locale among them) put seconds into their short format.
QString makeHoursAndMinutesPattern(const QLocale &locale)
{
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    // The separator goes with the seconds: "h:mm:ss AP" becomes "h:mm AP", and "HH:mm:ss.zzz"
    // becomes "HH:mm".
    static const QRegularExpression seconds(QStringLiteral("[:.,]?s{1,2}(?:[.,]z+)?"));
    pattern.remove(seconds);
    return pattern.trimmed();
}

// A pattern made once per locale and thread: every cell shown formats its date with one,
// and making it takes three regular expressions.
template <QString (*make)(const QLocale &)> const QString &patternFor(const QLocale &locale)
{
    // Each `make` has its own slot, which holds only the last locale used on this thread. Calls
    // that alternate between locales rebuild the pattern each time, and the returned reference is
    // good only until a call with another locale replaces it.
    thread_local std::optional<std::pair<QLocale, QString>> made;
    if (!made || made->first != locale)
        made.emplace(locale, make(locale));
    return made->second;
}

const QString &abbreviatedPattern(const QLocale &locale)
{
    return patternFor<makeAbbreviatedPattern>(locale);
}

const QString &hoursAndMinutesPattern(const QLocale &locale)
{
    return patternFor<makeHoursAndMinutesPattern>(locale);
}

} // namespace

QString timeOfDay(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, hoursAndMinutesPattern(locale));
}

QString itemCountPhrase(qint64 count, const QLocale &locale)
{
    if (count == 1)
        return QStringLiteral("1 item");
    return locale.toString(count) + QStringLiteral(" items");
}

QString oneLine(const QString &text)
{
    // CR LF comes first in the alternation so that the pair becomes one space, not two. Separate
    // breaks are not merged: two LFs in a row leave two spaces.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\t\\x{2028}\\x{2029}]"));
    if (!text.contains(breaks))
        return text;
    QString flat = text;
    flat.replace(breaks, QStringLiteral(" "));
    return flat;
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, abbreviatedPattern(locale));
}

QString dayPhrase(const std::optional<QDateTime> &date, const QDateTime &now, const QLocale &locale)
{
    if (!date || !date->isValid())
        return kNone;
    const QDateTime local = date->toLocalTime();
    // Both moments are compared as local calendar days, not by elapsed time: 23:50 seen at 00:10
    // is already "Yesterday".
    const QDate today = now.toLocalTime().date();
    if (local.date() == today)
        return QStringLiteral("Today, ") + timeOfDay(local.time(), locale);
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return abbreviatedDate(local.date(), locale);
}

QString relativeTimePhrase(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return kNone;
    const qint64 ms = now.msecsTo(*date); // negative: in the past
    const double seconds = double(ms) / 1000.0;
    // The test is on fractions of a second, so 59.9 s either way still counts as now.
    if (std::abs(seconds) < 60.0)
        return QStringLiteral("Just now");
    const bool past = seconds < 0;
    const double magnitude = std::abs(seconds);
    struct Unit
    {
        double seconds;
        const char *singular;
        const char *plural;
    };
    // Ordered from the largest unit down, because the loop takes the first one that fits. Months
    // are 30 days and years 365, so 364 days reads "12 mo. ago".
    static const Unit units[] = {
        { 365.0 * 86400, "yr.", "yr." },
        { 30.0 * 86400, "mo.", "mo." },
        { 7.0 * 86400, "wk.", "wk." },
        { 86400, "day", "days" },
        { 3600, "hr.", "hr." },
        { 60, "min.", "min." },
    };
    for (const Unit &unit : units) {
        if (magnitude >= unit.seconds) {
            // Rounded down, never up: 90 minutes is "1 hr." and 13 days is "1 wk.".
            const qint64 n = qint64(std::floor(magnitude / unit.seconds));
            const QString amount = QString::number(n) + QLatin1Char(' ')
                + QLatin1String(n == 1 ? unit.singular : unit.plural);
            return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
        }
    }
    // Anything that passed the check for 60 seconds matches the minutes row at the latest, so this
    // only closes the function.
    return QStringLiteral("Just now");
}

QString dateTimePhrase(const std::optional<QDateTime> &date, const QLocale &locale)
{
    if (!date || !date->isValid())
        return kNone;
    const QDateTime local = date->toLocalTime();
    return abbreviatedDate(local.date(), locale) + QStringLiteral(" at ")
        + timeOfDay(local.time(), locale);
}

QString sourceSymbol(const QString &kind)
{
    // Kinds are matched whole and case-sensitively; one that differs in case ends up with the
    // globe.
    static const std::pair<const char16_t *, const char16_t *> rows[] = {
        { u"gmail", u"envelope" },
        { u"mail", u"envelope" },
        { u"gdrive", u"externaldrive.badge.icloud" },
        { u"whatsapp", u"phone.bubble" },
        { u"telegram", u"paperplane" },
        { u"slack", u"number" },
        { u"chatgpt", u"sparkles" },
        { u"claude", u"sparkles" },
        { u"github", u"chevron.left.forwardslash.chevron.right" },
        { u"x", u"bubble.left.and.text.bubble.right" },
        { u"canva", u"paintpalette" },
        { u"notion", u"note.text" },
        { u"figma", u"pencil.and.outline" },
        { u"discord", u"gamecontroller" },
        { u"dropbox", u"shippingbox" },
        { u"youtube", u"play.rectangle" },
        { u"airdrop", u"dot.radiowaves.left.and.right" },
        { u"messages", u"message" },
    };
    for (const auto &[k, symbol] : rows) {
        if (kind == QStringView(k))
            return QString::fromUtf16(symbol);
    }
    // Only the prefix counts here; whatever follows the colon has no effect on the symbol.
    if (kind.startsWith(u"app:"))
        return QStringLiteral("app");
    return QStringLiteral("globe");
}

} // namespace folby
