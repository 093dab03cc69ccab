/*
 * Stores the date range of a search as JSON, and compares and hashes it. Instants go out through
 * referenceSeconds() and come back through fromReferenceSeconds(), which rounds to whole
 * milliseconds, the same precision that equality and hashing use. toJson() writes a bound or
 * preset only when it is set.
 */
#include "FolbyCore/DateFilter.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/JsonReader.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace folby {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMs = 978307200000;

// Hashes the millisecond count that sameInstant() compares, so one moment given in two time zones
// hashes alike.
size_t hashInstant(const std::optional<QDateTime> &instant, size_t seed)
{
    return instant ? ::qHash(instant->toMSecsSinceEpoch(), seed) : ::qHash(-1, seed) ^ 0x9e37u;
}

bool sameInstant(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are set or both are empty here, so an empty `a` means two open bounds, which count as
    // equal.
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

} // namespace

double referenceSeconds(const QDateTime &instant)
{
    return double(instant.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

std::optional<QDateTime> fromReferenceSeconds(double seconds)
{
    // About ±100,000 years around the reference date: far beyond any file's
    // date, and safely inside both qint64 milliseconds and QDateTime's range.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e12)
        return std::nullopt;
    // Rounds because most decimal fractions are inexact in a double, and truncating could lose a
    // millisecond. For example, 1.5 seconds becomes 1500 ms after the reference date, or
    // 978307201500 since the Unix epoch.
    const qint64 ms = qint64(std::llround(seconds * 1000.0)) + referenceEpochMs;
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

DateFilter::DateFilter(std::optional<QDateTime> start, std::optional<QDateTime> end, QString label,
    std::optional<DatePreset> preset)
    : start(std::move(start))
    , end(std::move(end))
    , label(std::move(label))
    , preset(preset)
{ }

QJsonObject DateFilter::toJson() const
{
    QJsonObject object;
    if (start)
        object.insert(QStringLiteral("start"), referenceSeconds(*start));
    if (end)
        object.insert(QStringLiteral("end"), referenceSeconds(*end));
    object.insert(QStringLiteral("label"), label);
    if (preset)
        object.insert(QStringLiteral("preset"), preset->rawValue());
    return object;
}

DateFilter DateFilter::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonReader::object(value, QStringLiteral("date"));
    auto instant = [&](const QString &key) -> std::optional<QDateTime> {
        const auto seconds = JsonReader::optionalDouble(object, key);
        // No number leaves this bound open, while a number out of range throws below, so a bad
        // bound cannot quietly widen the search.
        if (!seconds)
            return std::nullopt;
        const auto date = fromReferenceSeconds(*seconds);
        if (!date)
            throw Error(QStringLiteral("The date for \"%1\" is out of range.").arg(key));
        return date;
    };
    DateFilter filter;
    filter.start = instant(QStringLiteral("start"));
    filter.end = instant(QStringLiteral("end"));
    filter.label = JsonReader::requiredString(object, QStringLiteral("label"));
    if (const auto raw = JsonReader::optionalString(object, QStringLiteral("preset"))) {
        filter.preset = DatePreset::fromRawValue(*raw);
        if (!filter.preset)
            JsonReader::unknownValue(QStringLiteral("DatePreset"), *raw);
    }
    return filter;
}

// Labels are normalized only when they differ as stored: "é" as one character equals "e" followed
// by a combining accent.
bool operator==(const DateFilter &a, const DateFilter &b)
{
    return sameInstant(a.start, b.start) && sameInstant(a.end, b.end) && a.preset == b.preset
        && (a.label == b.label
            || a.label.normalized(QString::NormalizationForm_C)
                == b.label.normalized(QString::NormalizationForm_C));
}

// Must agree with operator==, so the label is hashed in normalized form: two spellings that
// compare equal need the same hash. A missing preset counts as -1, which no enum value uses.
size_t qHash(const DateFilter &filter, size_t seed)
{
    return qHashMulti(seed, hashInstant(filter.start, 1), hashInstant(filter.end, 2),
        filter.label.normalized(QString::NormalizationForm_C),
        filter.preset ? int(*filter.preset) : -1);
}

} // namespace folby
