/*
 * Answers yes or no from one PowerSource, kept behind a mutex and replaceable at run time. The
 * first refusal ends the checks, so a paused user costs no power reading.
 */
#include "FolbyPlatform/ResourceGovernor.h"

#include <mutex>

namespace folby {

namespace {

std::mutex g_mutex;
std::shared_ptr<const PowerSource> g_source;

} // namespace

bool ResourceGovernor::mayRunBackgroundWork(bool userPaused)
{
    if (userPaused)
        return false;
    return mayRunBackgroundWork(false, *source());
}

bool ResourceGovernor::mayRunBackgroundWork(bool userPaused, const PowerSource &power)
{
    if (userPaused)
        return false;
    if (power.isLowPowerMode())
        return false;
    const auto thermal = power.thermalState();
    if (thermal == PowerSource::Thermal::Serious || thermal == PowerSource::Thermal::Critical)
        return false;
    // On battery, 19 % refuses and 20 % passes; on mains or without a battery the charge doesn't
    // count.
    if (const auto battery = power.batteryState();
        battery && battery->onBattery && battery->percent < lowBatteryPercent)
        return false;
    return true;
}

void ResourceGovernor::setSource(std::shared_ptr<const PowerSource> source)
{
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

std::shared_ptr<const PowerSource> ResourceGovernor::source()
{
    std::lock_guard lock(g_mutex);
    // Made on demand, also after setSource(nullptr).
    if (!g_source)
        g_source = std::make_shared<SystemPowerSource>();
    return g_source;
}

} // namespace folby
