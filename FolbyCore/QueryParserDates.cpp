/*
 * Reads dates out of the typed words, from "yesterday" to "between june and august", and turns
 * them into a start bound, an end bound or both. parseDate tries its forms from top to bottom and
 * the first that fits wins, so a form placed earlier can take words from a later one. Counts,
 * years and month names go through small parsers that return nothing on a mismatch; a full match
 * alone writes to the query and moves the cursor.
 */
#include "FolbyCore/QueryParser.h"

#include "FolbyCore/DecimalText.h"
#include "FolbyCore/QueryParserShared.h"

#include <limits>

namespace folby {

using namespace Qt::StringLiterals;
using namespace detail;

namespace {

// The count as written in a label: digits, with a sign when negative.
QString countText(qint64 n) { return QString::number(n); }

} // namespace

// ---------------------------------------------------------------------------------
// Dates

std::optional<qint64> QueryParser::parseCount(const std::optional<QString> &token)
{
    // Callers pass tokens from past the end of the text unchecked; they arrive here as nothing and
    // are no count.
    if (!token)
        return std::nullopt;
    if (const auto value = DecimalText::integer(*token)) {
        // Every 64-bit count but the one whose negation does not fit.
        if (*value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return *value;
    }
    // Words come after digits. "a" and "an" are 1, which is what makes "a week ago" and "over a
    // year old" work.
    if (const auto word = numberWords().constFind(*token); word != numberWords().cend())
        return *word;
    return std::nullopt;
}

std::optional<int> QueryParser::parseYear(const std::optional<QString> &token)
{
    // The length test comes first, so "02020" and "+2020" are no years although they are numbers.
    if (!token || token->size() != 4)
        return std::nullopt;
    const auto value = DecimalText::integer(*token);
    // Both ends count. The range keeps other four-digit numbers, such as 1080, from being read as
    // years.
    if (!value || *value < 1990 || *value > 2100)
        return std::nullopt;
    return int(*value);
}

std::optional<std::pair<QDateTime, QDateTime>> QueryParser::monthInterval(int month, int year) const
{
    const auto first = m_calendar.dateOf(year, month, 1);
    if (!first)
        return std::nullopt;
    // The first of the month only serves as a day inside the month; the calendar finds the bounds
    // around it.
    return m_calendar.interval(Calendar::Unit::month, *first);
}

std::optional<std::pair<QDateTime, QDateTime>> QueryParser::yearInterval(int year) const
{
    const auto first = m_calendar.dateOf(year, 1, 1);
    if (!first)
        return std::nullopt;
    return m_calendar.interval(Calendar::Unit::year, *first);
}

// A month name is tried before a year. The result says how many tokens it used, and callers need
// that to find the word that follows.
std::optional<QueryParser::MonthOrYear> QueryParser::parseMonthOrYear(
    const TokenCursor &cursor, qsizetype offset, bool allowBareMay) const
{
    const auto w = tokenAt(cursor, offset);
    if (!w)
        return std::nullopt;
    if (const auto month = monthNumbers().constFind(*w); month != monthNumbers().cend()) {
        const int m = *month;
        const auto year = parseYear(tokenAt(cursor, offset + 1));
        // "may" is also a plain verb, so alone it needs the caller's consent. "may 2024" is always
        // a month.
        const bool bareMaySkipped = *w == u"may" && !allowBareMay && !year;
        if (!bareMaySkipped) {
            const QString name = m_calendar.monthName(m);
            std::optional<std::pair<QDateTime, QDateTime>> interval;
            // If the calendar has no such month in that year, the month is read alone and the year
            // stays unused, hence 1 token below instead of 2.
            if (year && (interval = monthInterval(m, *year)))
                return MonthOrYear { interval->first, interval->second,
                    name + u' ' + QString::number(*year), 2 };
            const QDate today = m_calendar.localDate(m_now);
            // A month without a year is the latest one that has begun. In March 2025, "may" means
            // May 2024 (3 < 5), while "march" means March 2025.
            const int y = today.year() - (today.month() < m ? 1 : 0);
            if ((interval = monthInterval(m, y)))
                return MonthOrYear { interval->first, interval->second, name, 1 };
        }
    }
    if (const auto year = parseYear(w)) {
        if (const auto interval = yearInterval(*year))
            return MonthOrYear { interval->first, interval->second, QString::number(*year), 1 };
    }
    return std::nullopt;
}

bool QueryParser::parseDate(TokenCursor &cursor, QuerySpec &spec) const
{
    using Unit = Calendar::Unit;
    // Offsets count from the cursor, so tokens have to be read before finish() moves it. The
    // labels below are built as its arguments, which keeps that order.
    const auto t = [&](qsizetype i) { return tokenAt(cursor, i); };
    const auto unitOf = [](const std::optional<QString> &token) -> std::optional<Unit> {
        if (!token)
            return std::nullopt;
        const auto unit = calendarUnits().constFind(*token);
        if (unit == calendarUnits().cend())
            return std::nullopt;
        return *unit;
    };
    // Cutoffs are counted from midnight, so the time of day does not cut through the first day of
    // a range.
    const QDateTime today = m_calendar.startOfDay(m_now);
    // The one place that changes the query or the cursor. A later date in the same text replaces
    // an earlier one.
    const auto finish = [&](DateFilter filter, qsizetype used) {
        spec.date = std::move(filter);
        cursor.index += used;
        return true;
    };
    // Replaces the preset's own label, because one preset serves several wordings: "past month"
    // and "recently" share last30Days.
    const auto preset = [&](DatePreset preset, const QString &label, qsizetype used) {
        DateFilter filter = preset.filter(m_now, m_calendar);
        filter.label = label;
        return finish(std::move(filter), used);
    };

    // 1. An optional lead word ("in", "from", …), seen by the fixed phrases, the
    // look-back count and the month-or-year forms only.
    const qsizetype k = t(0) && dateLeadWords().contains(*t(0)) ? 1 : 0;

    // 2. Fixed phrases.
    const auto a = t(k);
    const auto b = t(k + 1);
    if (is(a, u"today"))
        return preset(DatePreset::today, u"Today"_s, k + 1);
    if (is(a, u"yesterday"))
        return preset(DatePreset::yesterday, u"Yesterday"_s, k + 1);
    if (is(a, u"this") && is(b, u"week")) {
        std::optional<QDateTime> start;
        if (const auto week = m_calendar.interval(Unit::week, m_now))
            start = week->first;
        return finish(DateFilter(start, std::nullopt, u"This week"_s), k + 2);
    }
    // With "week" all three words share one preset. With "month" and "year", "past" is split off
    // below and counts back from today.
    if (isOneOf(a, { u"last", u"past", u"previous" }) && is(b, u"week"))
        return preset(DatePreset::last7Days, u"Last week"_s, k + 2);
    if (is(a, u"this") && is(b, u"month"))
        return preset(DatePreset::thisMonth, u"This month"_s, k + 2);
    if (isOneOf(a, { u"last", u"previous" }) && is(b, u"month"))
        return preset(DatePreset::lastMonth, u"Last month"_s, k + 2);
    if (is(a, u"past") && is(b, u"month"))
        return preset(DatePreset::last30Days, u"Past month"_s, k + 2);
    if (is(a, u"this") && is(b, u"year"))
        return preset(DatePreset::thisYear, u"This year"_s, k + 2);
    if (isOneOf(a, { u"last", u"previous" }) && is(b, u"year"))
        return preset(DatePreset::lastYear, u"Last year"_s, k + 2);
    if (is(a, u"past") && is(b, u"year"))
        return finish(
            DateFilter(m_calendar.shift(today, Unit::year, -1), std::nullopt, u"Past year"_s),
            k + 2);
    // "recently opened" is a sort phrase, and the sort step runs after this one, so its first word
    // must be left alone here.
    if (k == 0 && is(a, u"recently") && !isOneOf(b, { u"opened", u"used" }))
        return preset(DatePreset::last30Days, u"Recently"_s, 1);
    if (k == 0 && is(a, u"lately"))
        return preset(DatePreset::last30Days, u"Recently"_s, 1);

    // 3. "last 3 days", "past few wks".
    if (isOneOf(a, { u"last", u"past", u"previous" })) {
        const auto n = parseCount(t(k + 1));
        const auto unit = unitOf(t(k + 2));
        // On 10 June, "last 3 days" starts at midnight on 7 June and has no end. The label keeps
        // the unit as typed: "past few wks" becomes "Last 3 wks".
        if (n && unit)
            return finish(DateFilter(m_calendar.shift(today, *unit, -*n), std::nullopt,
                              u"Last "_s + countText(*n) + u' ' + *t(k + 2)),
                k + 3);
    }

    // 4. "older than 6 months", "more than 2 years old".
    if (isOneOf(t(0), { u"older", u"more", u"over", u"at" })
        && isOneOf(t(1), { u"than", u"least" })) {
        const auto n = parseCount(t(2));
        const auto unit = unitOf(t(3));
        if (n && unit) {
            // "older than" is clear by itself. The other openings also start sizes, so they must
            // close with "old", the fifth word used.
            const bool older = is(t(0), u"older");
            if (older || is(t(4), u"old"))
                return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                                  u"Older than "_s + countText(*n) + u' ' + *t(3)),
                    older ? 4 : 5);
        }
    }

    // 5. "over a year old".
    if (is(t(0), u"over")) {
        // There is no "than" here, so the count sits one place earlier than in form 4.
        const auto n = parseCount(t(1));
        const auto unit = unitOf(t(2));
        if (n && unit && is(t(3), u"old"))
            return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                              u"Older than "_s + countText(*n) + u' ' + *t(2)),
                4);
    }

    // 6. "3 days ago", "2 months old".
    if (const auto n = parseCount(t(0))) {
        const auto unit = unitOf(t(1));
        if (unit && isOneOf(t(2), { u"ago", u"old" })) {
            // "ago" names one whole unit, not a cutoff: in June, "2 months ago" is all of April.
            // The shift starts from the present moment because the interval then widens it to full
            // bounds.
            if (is(t(2), u"ago")) {
                const QDateTime then = m_calendar.shift(m_now, *unit, -*n);
                if (const auto interval = m_calendar.interval(*unit, then))
                    return finish(DateFilter(interval->first, interval->second,
                                      countText(*n) + u' ' + *t(1) + u" ago"_s),
                        3);
            }
            return finish(DateFilter(std::nullopt, m_calendar.shift(today, *unit, -*n),
                              u"Older than "_s + countText(*n) + u' ' + *t(1)),
                3);
        }
    }

    // 7. "newer than 10 days".
    if (is(t(0), u"newer") && is(t(1), u"than")) {
        const auto n = parseCount(t(2));
        const auto unit = unitOf(t(3));
        if (n && unit)
            return finish(DateFilter(m_calendar.shift(today, *unit, -*n), std::nullopt,
                              u"Last "_s + countText(*n) + u' ' + *t(3)),
                4);
    }

    // 8. "between june and august", in either order.
    if (is(t(0), u"between")) {
        // The place of "and" depends on the first date's length. In "between june 2023 and august"
        // the first date takes 2 tokens, "and" is at 3, the second date at 4, and 5 tokens are
        // used.
        if (const auto first = parseMonthOrYear(cursor, 1, true);
            first && is(t(1 + first->tokens), u"and")) {
            if (const auto second = parseMonthOrYear(cursor, 2 + first->tokens, true)) {
                // Only the bounds are put in order; the label keeps the typed order. "between 2023
                // and 2021" runs from the start of 2021 to the end of 2023.
                const bool swapped = second->start < first->start;
                const MonthOrYear &early = swapped ? *second : *first;
                const MonthOrYear &late = swapped ? *first : *second;
                return finish(
                    DateFilter(early.start, late.end, first->label + u" – "_s + second->label),
                    2 + first->tokens + second->tokens);
            }
        }
    }

    // 9. "before 2020", "after march 2024", "since may".
    if (isOneOf(t(0), { u"before", u"after", u"since" })) {
        // "before" stops at the period's start and "after" begins at its end, so both leave the
        // named period out. "since" includes it.
        if (const auto month = parseMonthOrYear(cursor, 1, true)) {
            const qsizetype used = 1 + month->tokens;
            if (is(t(0), u"before"))
                return finish(
                    DateFilter(std::nullopt, month->start, u"Before "_s + month->label), used);
            if (is(t(0), u"after"))
                return finish(
                    DateFilter(month->end, std::nullopt, u"After "_s + month->label), used);
            return finish(DateFilter(month->start, std::nullopt, u"Since "_s + month->label), used);
        }
    }

    // 10. "march", "in may", "march 2024", "2023".
    if (const auto month = parseMonthOrYear(cursor, k, k == 1))
        return finish(DateFilter(month->start, month->end, month->label), k + month->tokens);

    // Nothing has been changed at this point, so the next step sees the same tokens.
    return false;
}

} // namespace folby
