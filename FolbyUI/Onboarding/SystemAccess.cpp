/*
 * Answers the access probe, touches the guarded paths, shows the program in the file manager, and
 * reads or sets the login item through Autostart. The probe and the login functions first look at
 * an override held in this file and take the normal route when it is empty. The overrides and
 * counters are plain globals without a lock, so they belong to one thread.
 */
#include "FolbyUI/Onboarding/SystemAccess.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/Autostart.h"
#include "FolbyUI/Desktop/ShowInFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace folby {

namespace {

// Empty means the normal answer; true or false forces that answer.
std::optional<bool> g_accessOverride;
std::optional<LoginItemBackend> g_login;
// The counters only go up, so a test has to compare the values before and after.
int g_settingsOpened = 0;
int g_revealed = 0;

// The places a broad access permission guards on systems that have one, under the
// home folder; read in this order.
const char16_t *const kProtected[] = {
    u"/Library/Application Support/com.apple.TCC/TCC.db",
    u"/Library/Safari/Bookmarks.plist",
    u"/Library/Mail",
    u"/Library/Messages",
    u"/Library/Safari",
};

} // namespace

bool hasFullDiskAccess()
{
    if (g_accessOverride)
        return *g_accessOverride;
    return true;
}

void touchProtectedPaths()
{
    const QString home = DataDirectory::home();
    for (const char16_t *suffix : kProtected) {
        const QString path = home + QString::fromUtf16(suffix);
        QFile file(path);
        // The table mixes files and folders, so each path is tried both ways and the attempt that
        // doesn't fit simply fails.
        if (file.open(QIODevice::ReadOnly))
            file.close();
        (void)QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
}

void openFullDiskAccessSettings()
{
    ++g_settingsOpened;
    touchProtectedPaths();
}

void revealAppInFinder()
{
    ++g_revealed;
    // Inside an AppImage the running binary lies in a temporary mount; APPIMAGE names the image
    // file the user actually has.
    const QString program = qEnvironmentVariableIsSet("APPIMAGE")
        ? qEnvironmentVariable("APPIMAGE")
        : QCoreApplication::applicationFilePath();
    ShowInFiles::reveal({ program });
}

bool launchAtLoginEnabled()
{
    // A backend must fill both of its functions, as calling an empty std::function throws.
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

void setFullDiskAccessForTesting(std::optional<bool> granted) { g_accessOverride = granted; }
void setLoginItemForTesting(std::optional<LoginItemBackend> backend) { g_login = std::move(backend); }
int fullDiskAccessSettingsOpenCount() { return g_settingsOpened; }
int revealAppCount() { return g_revealed; }

} // namespace folby
