/*
 * Reads battery, heat and power profile afresh on each call, with nothing cached in between.
 * batteryState() and thermalState() build paths below m_root and read small text attributes
 * through readAttribute() and readInteger(); a missing value leads to a fallback or makes them
 * pass over the entry. isLowPowerMode() asks m_profileReader instead, which is the D-Bus query
 * unless the constructor was given another reader.
 */
#include "FolbyPlatform/PowerSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace folby {

namespace {

// One sysfs attribute as trimmed text; empty when absent or unreadable.
QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// Absent, empty and non-numeric attributes all give nothing, so a caller can tell a missing value
// from a real 0.
std::optional<qint64> readInteger(const QString &path)
{
    const QString text = readAttribute(path);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QStringList sortedEntries(const QString &dir, const QString &pattern)
{
    QStringList names = QDir(dir).entryList(
        { pattern }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    // thermal_zone2 before thermal_zone10
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // With a shared prefix and no leading zeros, the shorter name holds the smaller number;
        // names of equal length compare correctly as text.
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
    return names;
}

} // namespace

// An empty reader is replaced by the D-Bus query, so isLowPowerMode() can call m_profileReader
// unchecked.
SystemPowerSource::SystemPowerSource(QString sysfsRoot, ProfileReader profileReader)
    : m_root(std::move(sysfsRoot))
    , m_profileReader(std::move(profileReader))
{
    if (!m_profileReader)
        m_profileReader = &SystemPowerSource::activeProfileOverDBus;
}

// Takes the charge from the first battery that passes the filters, but settles onBattery only
// after the loop, since an adapter may sort after the battery.
std::optional<PowerSource::Battery> SystemPowerSource::batteryState() const
{
    const QString base = m_root + QStringLiteral("/class/power_supply/");
    // Symlinks in the real tree, plain folders in a fake one.
    const QStringList names
        = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    bool anyAdapter = false;
    bool anyAdapterOnline = false;
    std::optional<Battery> battery;
    QString batteryStatus;
    for (const QString &name : names) {
        const QString dir = base + name + u'/';
        const QString type = readAttribute(dir + QStringLiteral("type"));
        if (type == QLatin1String("Battery")) {
            if (battery)
                continue; // the first system battery decides
            // Batteries of mice, keyboards and phones report the scope "Device".
            if (readAttribute(dir + QStringLiteral("scope")) == QLatin1String("Device"))
                continue;
            // Only an explicit 0 rules a battery out; without this attribute the battery still
            // counts.
            if (readInteger(dir + QStringLiteral("present")) == std::optional<qint64>(0))
                continue;
            int percent = 100;
            if (const auto capacity = readInteger(dir + QStringLiteral("capacity"))) {
                percent = int(std::clamp<qint64>(*capacity, 0, 100));
            } else {
                // Without a capacity the percentage comes from energy, or from charge when both
                // energy values are missing. For example, 30000000 of 40000000 gives 3000000000 /
                // 40000000 = 75.
                auto now = readInteger(dir + QStringLiteral("energy_now"));
                auto full = readInteger(dir + QStringLiteral("energy_full"));
                if (!now && !full) {
                    now = readInteger(dir + QStringLiteral("charge_now"));
                    full = readInteger(dir + QStringLiteral("charge_full"));
                }
                const qint64 current = now.value_or(100);
                const qint64 maximum = full.value_or(100);
                // A full value below 1 counts as 100 percent, which also keeps the division away
                // from zero.
                percent = maximum < 1 ? 100 : int(current * 100 / maximum);
            }
            batteryStatus = readAttribute(dir + QStringLiteral("status"));
            battery = Battery { percent, false };
        } else if (!type.isEmpty()) {
            // Mains, USB and other chargers say whether they deliver power.
            if (const auto online = readInteger(dir + QStringLiteral("online"))) {
                anyAdapter = true;
                anyAdapterOnline = anyAdapterOnline || *online != 0;
            }
        }
    }
    if (!battery)
        return std::nullopt;
    // Adapters outrank the battery status: one adapter reporting 0 and a status of "Full" still
    // means on battery. The status is used only when no adapter reported at all.
    battery->onBattery
        = anyAdapter ? !anyAdapterOnline : batteryStatus == QLatin1String("Discharging");
    return battery;
}

// Holds each enabled zone's temperature against its own trip points and keeps the worst level
// reached. At 85000, with a passive trip at 80000 and a critical one at 100000, a zone counts as
// Serious.
PowerSource::Thermal SystemPowerSource::thermalState() const
{
    const QString base = m_root + QStringLiteral("/class/thermal/");
    Thermal worst = Thermal::Nominal;
    for (const QString &zone : sortedEntries(base, QStringLiteral("thermal_zone*"))) {
        const QString dir = base + zone + u'/';
        if (readAttribute(dir + QStringLiteral("mode")) == QLatin1String("disabled"))
            continue;
        const auto temp = readInteger(dir + QStringLiteral("temp"));
        if (!temp)
            continue;
        // Trip points are expected to be numbered without gaps: the first one lacking a type ends
        // the zone, and 64 bounds the scan.
        for (int trip = 0; trip < 64; ++trip) {
            const QString prefix = dir + QStringLiteral("trip_point_%1_").arg(trip);
            const QString type = readAttribute(prefix + QStringLiteral("type"));
            if (type.isEmpty())
                break;
            const auto tripTemp = readInteger(prefix + QStringLiteral("temp"));
            // Unused trip points read 0 or a negative sentinel.
            if (!tripTemp || *tripTemp <= 0 || *temp < *tripTemp)
                continue;
            // A type not named below stays Nominal and so cannot raise the result.
            Thermal level = Thermal::Nominal;
            if (type == QLatin1String("critical") || type == QLatin1String("hot"))
                level = Thermal::Critical;
            else if (type == QLatin1String("passive")) // the kernel throttles the CPU
                level = Thermal::Serious;
            else if (type == QLatin1String("active")) // fans spin up
                level = Thermal::Fair;
            // std::max compares enumerators by value, so Thermal must keep its levels ordered from
            // mildest to worst.
            worst = std::max(worst, level);
        }
    }
    return worst;
}

// An empty profile, as when no daemon answers, counts as not saving power.
bool SystemPowerSource::isLowPowerMode() const
{
    return m_profileReader() == QLatin1String("power-saver");
}

QString SystemPowerSource::activeProfileOverDBus()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    struct Name
    {
        QString service, path;
    };
    // Tried in this order; a name that is not running or gives no usable reply leads on to the
    // next.
    const Name names[] = {
        { QStringLiteral("org.freedesktop.UPower.PowerProfiles"),
            QStringLiteral("/org/freedesktop/UPower/PowerProfiles") },
        { QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles") },
    };
    for (const Name &name : names) {
        // Only a running daemon is asked; an absent one is not activated.
        if (!bus.interface()->isServiceRegistered(name.service).value())
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(name.service, name.path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << name.service << QStringLiteral("ActiveProfile");
        // Blocks the calling thread, for at most 500 ms per name.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QVariant value = reply.arguments().constFirst();
        // Properties.Get returns its value wrapped in a D-Bus variant, which has to be unpacked
        // before the text can be read.
        if (value.canConvert<QDBusVariant>())
            return value.value<QDBusVariant>().variant().toString();
        return value.toString();
    }
    return {};
}

} // namespace folby
