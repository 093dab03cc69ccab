#pragma once

namespace folby {

// What the desktop decides about the application as a whole. Linux has no Dock: the
// "showInDock" setting has no effect and is not shown. While a tray icon is shown the
// application outlives its last window (the tray brings it back); without one (the
// menu-bar switch off, or a desktop with no tray) closing the last window quits.
class AppDelegate
{
public:
    AppDelegate() = delete;

    static bool shouldQuitAfterLastWindowClosed(bool menuBarEnabled, bool trayAvailable)
    {
        return !(menuBarEnabled && trayAvailable);
    }
};

} // namespace folby
