#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

class Settings;

// The user's choice of look: follow the desktop, always light or always dark. Stored
// under the settings key "appearance" as its raw value and applied to the whole
// application; the palette follows by itself.
class AppearanceSetting
{
public:
    enum Value : quint8 { system, light, dark };

    constexpr AppearanceSetting() = default;
    constexpr AppearanceSetting(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static inline const QString key = QStringLiteral("appearance");

    // "system", "light", "dark"; also the identity of the case.
    QString rawValue() const;
    // What the pickers show: "System", "Light", "Dark".
    QString title() const;
    // The case whose raw value equals the text exactly, else none.
    static std::optional<AppearanceSetting> fromRawValue(QStringView text);
    static const QList<AppearanceSetting> &allCases();

    // The saved choice: "light" and "dark" are themselves; anything else, a missing
    // value or one that is not text reads as system.
    static AppearanceSetting stored();
    static AppearanceSetting stored(const Settings &settings);
    // Stores the raw value, then applies the choice.
    void save() const;
    void save(Settings &settings) const;
    // Applies the choice to the application without storing it: system clears the
    // application's appearance so it follows the desktop.
    void apply() const;
    // The case after this one, wrapping from dark to system.
    AppearanceSetting next() const;

private:
    Value m_value = system;
};

} // namespace folby
