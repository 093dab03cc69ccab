#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

class Settings;

// What happens to the names the system suggests for files with meaningless names:
// nothing, a suggestion the user approves, or an automatic rename.
class AutoNameMode
{
public:
    enum Value : quint8 { Off, Suggest, Auto };

    constexpr AutoNameMode(Value value = Suggest) noexcept
        : m_value(value)
    { }

    constexpr Value value() const noexcept { return m_value; }

    // "off", "suggest", "auto"; also the identifier.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString explanation() const;

    // Exact, case-sensitive raw values only.
    static std::optional<AutoNameMode> fromRawValue(QStringView raw);
    static QList<AutoNameMode> allCases();

    // The settings key the mode is stored under.
    static QString settingsKey();
    // The stored mode, read afresh; a missing key or anything that is not one of
    // the raw values as a string reads as Suggest.
    static AutoNameMode current();
    static AutoNameMode current(const Settings &settings);

    friend constexpr bool operator==(AutoNameMode a, AutoNameMode b) noexcept
    {
        return a.m_value == b.m_value;
    }

private:
    Value m_value;
};

inline size_t qHash(AutoNameMode mode, size_t seed = 0) noexcept
{
    return ::qHash(int(mode.value()), seed);
}

} // namespace folby
