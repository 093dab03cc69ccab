#pragma once

#include "FolbyCore/DatePreset.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace folby {

// The date range of a search: `start` included, `end` excluded; either may be
// open. The instants are kept as computed; reading a stored filter never
// recomputes them from its preset.
struct DateFilter
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QString label;
    std::optional<DatePreset> preset;

    DateFilter() = default;
    DateFilter(std::optional<QDateTime> start, std::optional<QDateTime> end, QString label,
        std::optional<DatePreset> preset = std::nullopt);

    // {"start": seconds since 2001-01-01T00:00:00Z, "end": …, "label": …, "preset": …};
    // absent optionals are left out.
    QJsonObject toJson() const;
    // Throws folby::Error when the value does not follow that form.
    static DateFilter fromJson(const QJsonValue &value);

    friend bool operator==(const DateFilter &a, const DateFilter &b);
    friend bool operator!=(const DateFilter &a, const DateFilter &b) { return !(a == b); }
};

size_t qHash(const DateFilter &filter, size_t seed = 0);

// Seconds since 2001-01-01T00:00:00Z, the stored form of a date.
double referenceSeconds(const QDateTime &instant);
// Nothing when the seconds are not finite or lie outside the dates Qt can hold.
std::optional<QDateTime> fromReferenceSeconds(double seconds);

} // namespace folby
