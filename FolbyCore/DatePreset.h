#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

class Calendar;
struct DateFilter;

// The ten named date ranges of a search. The raw value is the case name.
class DatePreset
{
public:
    enum Value : quint8 {
        today,
        yesterday,
        last7Days,
        last30Days,
        thisMonth,
        lastMonth,
        thisYear,
        lastYear,
        olderThan6Months,
        olderThan1Year,
    };

    constexpr DatePreset() = default;
    constexpr DatePreset(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    static std::optional<DatePreset> fromRawValue(QStringView text);
    static const QList<DatePreset> &allCases();

    // The display text, such as "Last 7 days".
    QString label() const;
    // The range of the preset as seen at `now` in the calendar, labelled with
    // the preset's own label.
    DateFilter filter(const QDateTime &now, const Calendar &calendar) const;

private:
    Value m_value = today;
};

inline size_t qHash(DatePreset preset, size_t seed = 0) noexcept
{
    return ::qHash(int(preset.value()), seed);
}

} // namespace folby
