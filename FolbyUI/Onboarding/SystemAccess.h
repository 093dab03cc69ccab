#pragma once

#include "FolbyCore/Result.h"

#include <functional>
#include <optional>

namespace folby {

// The two system services the first run and the settings talk to: a broad file access
// permission and the login item.
//
// Linux has no permission that guards the home folder the way some systems guard
// private libraries: a program reads what its user may read. The probe therefore
// reports access as granted, and opening its settings shows nothing to grant. The
// login item is the XDG autostart entry (Autostart).
//
// Every function runs on the caller's thread (the GUI thread in every use) and keeps
// no state of its own beyond the seams tests set.

// Whether the broad file access is granted: always on Linux, unless a test says not.
bool hasFullDiskAccess();
// Tries to read the locations that such a permission would protect, so that a system
// that lists programs when they are refused lists Folby. On Linux none of them is
// guarded; the attempts only read.
void touchProtectedPaths();
// Opens the system settings where the access is granted. Linux has no such page:
// after touching the protected paths it opens nothing.
void openFullDiskAccessSettings();
// Shows the Folby program in the file manager, selected.
void revealAppInFinder();

// Whether Folby opens at login, read from the system now.
bool launchAtLoginEnabled();
// Registers (true) or removes (false) the login item. The outcome is reported, never
// swallowed: a caller reads the status back and shows the failure.
Result<void> setLaunchAtLogin(bool on);

// Test seams: replace the access probe, the login item and the opening of settings
// (none = the real ones).
void setFullDiskAccessForTesting(std::optional<bool> granted);
struct LoginItemBackend
{
    std::function<bool()> isEnabled;
    std::function<Result<void>(bool)> setEnabled;
};
void setLoginItemForTesting(std::optional<LoginItemBackend> backend);
// How often openFullDiskAccessSettings and revealAppInFinder were called (tests).
int fullDiskAccessSettingsOpenCount();
int revealAppCount();

} // namespace folby
