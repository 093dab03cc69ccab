#pragma once

#include "FolbyPlatform/PowerSource.h"

#include <memory>

namespace folby {

// Decides whether background work may run now: not while the user has paused it, in
// power-saver mode, when the machine runs hot, or on battery below 20 % charge.
// Stateless: every call reads the power source afresh.
class ResourceGovernor
{
public:
    static constexpr int lowBatteryPercent = 20;

    static bool mayRunBackgroundWork(bool userPaused);
    static bool mayRunBackgroundWork(bool userPaused, const PowerSource &source);

    // The source the one-argument form reads (the system's by default). Tests and
    // diagnostics may replace it; nullptr restores the system source.
    static void setSource(std::shared_ptr<const PowerSource> source);
    static std::shared_ptr<const PowerSource> source();
};

} // namespace folby
