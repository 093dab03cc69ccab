#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

// The explicit orders a search may ask for. The raw value is the case name.
class ResultSort
{
public:
    enum Value : quint8 { newest, oldest, largest, smallest, name, recentlyOpened };

    constexpr ResultSort() = default;
    constexpr ResultSort(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    QString rawValue() const;
    static std::optional<ResultSort> fromRawValue(QStringView text);
    static const QList<ResultSort> &allCases();

    // The display text, such as "Recently opened".
    QString title() const;

private:
    Value m_value = newest;
};

inline size_t qHash(ResultSort sort, size_t seed = 0) noexcept
{
    return ::qHash(int(sort.value()), seed);
}

} // namespace folby
