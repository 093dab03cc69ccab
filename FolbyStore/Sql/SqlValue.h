#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <variant>

namespace folby {

// One value bound to a "?" of a statement: NULL, a 64-bit integer, a double or text.
// Booleans bind as 0/1 and dates as UTC text "yyyy-MM-dd HH:mm:ss.SSS" (an invalid
// date binds as NULL); an absent optional binds as NULL.
class SqlValue
{
public:
    using Storage = std::variant<std::monostate, qint64, double, QString>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) { }
    SqlValue(int value)
        : m_value(qint64(value))
    { }
    SqlValue(long value)
        : m_value(qint64(value))
    { }
    SqlValue(long long value)
        : m_value(qint64(value))
    { }
    SqlValue(unsigned int value)
        : m_value(qint64(value))
    { }
    SqlValue(bool value)
        : m_value(qint64(value ? 1 : 0))
    { }
    SqlValue(double value)
        : m_value(value)
    { }
    SqlValue(const QString &value)
        : m_value(value)
    { }
    SqlValue(QString &&value)
        : m_value(std::move(value))
    { }
    SqlValue(QLatin1StringView value)
        : m_value(QString(value))
    { }
    SqlValue(const QDateTime &value);
    template <typename T> SqlValue(const std::optional<T> &value)
    {
        if (value)
            *this = SqlValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const Storage &storage() const { return m_value; }

    bool operator==(const SqlValue &other) const = default;

private:
    Storage m_value;
};

} // namespace folby
