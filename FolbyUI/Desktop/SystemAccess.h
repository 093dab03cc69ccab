#pragma once

#include "FolbyCore/Result.h"

#include <functional>
#include <optional>

namespace folby {

// The system service the first run and the settings talk to: the login item, which on
// Linux is the XDG autostart entry (Autostart). There is no broad file-access permission
// to ask for: a program reads what its user may read.
//
// Every function runs on the caller's thread (the GUI thread in every use) and keeps
// no state of its own beyond the seam tests set.

// Whether Folby opens at login, read from the system now.
bool launchAtLoginEnabled();
// Registers (true) or removes (false) the login item. The outcome is reported, never
// swallowed: a caller reads the status back and shows the failure.
Result<void> setLaunchAtLogin(bool on);

// Test seam: replace the login item (none = the real one).
struct LoginItemBackend
{
    std::function<bool()> isEnabled;
    std::function<Result<void>(bool)> setEnabled;
};
void setLoginItemForTesting(std::optional<LoginItemBackend> backend);

} // namespace folby
