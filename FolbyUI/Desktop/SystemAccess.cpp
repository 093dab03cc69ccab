/*
 * Sends each login-item call to the test backend when one is set and to Autostart otherwise,
 * choosing anew on every call, so a swap takes effect at once.
 */
#include "FolbyUI/Desktop/SystemAccess.h"

#include "FolbyUI/Desktop/Autostart.h"

namespace folby {

namespace {
std::optional<LoginItemBackend> g_login;
} // namespace

bool launchAtLoginEnabled()
{
    if (g_login)
        return g_login->isEnabled();
    return Autostart::isEnabled();
}

Result<void> setLaunchAtLogin(bool on)
{
    if (g_login)
        return g_login->setEnabled(on);
    return Autostart::setEnabled(on);
}

void setLoginItemForTesting(std::optional<LoginItemBackend> backend)
{
    g_login = std::move(backend);
}

} // namespace folby
