#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace folby {

// What the machine says about its power and heat, read afresh on every call.
class PowerSource
{
public:
    struct Battery
    {
        int percent = 100;
        bool onBattery = false;
        bool operator==(const Battery &) const = default;
    };

    // Same scale as the platform's thermal pressure: nominal, fair, serious, critical.
    enum class Thermal { Nominal = 0, Fair = 1, Serious = 2, Critical = 3 };

    virtual ~PowerSource() = default;

    // The first system battery, or nothing on a machine without one.
    virtual std::optional<Battery> batteryState() const = 0;
    virtual bool isLowPowerMode() const = 0;
    virtual Thermal thermalState() const = 0;
};

// The Linux realisation: batteries and mains adapters from <root>/class/power_supply,
// thermal zones and their trip points from <root>/class/thermal, and the power-saver
// profile of the power-profiles daemon over the system bus. Any source that is missing
// or unreadable reports the permissive value (no battery, not low power, nominal).
class SystemPowerSource : public PowerSource
{
public:
    // Returns the active power profile name, or an empty text when unknown.
    using ProfileReader = std::function<QString()>;

    // sysfsRoot is "/sys" in production; tests pass a fake tree. profileReader
    // defaults to asking the power-profiles daemon over D-Bus.
    explicit SystemPowerSource(
        QString sysfsRoot = QStringLiteral("/sys"), ProfileReader profileReader = {});

    std::optional<Battery> batteryState() const override;
    bool isLowPowerMode() const override;
    Thermal thermalState() const override;

    // Asks the power-profiles daemon (both of its bus names) for the active profile;
    // empty when the daemon or the system bus is absent.
    static QString activeProfileOverDBus();

private:
    QString m_root;
    ProfileReader m_profileReader;
};

} // namespace folby
