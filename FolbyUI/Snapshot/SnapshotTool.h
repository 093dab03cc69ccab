#pragma once

#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/Theme/Appearance.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace folby {

// "folby --snapshot [DIR] [--only NAME] [--size WxH]": renders the application's screens to PNG
// files, every shot once light and once dark, against a library of its own (a
// generated fixture in a scratch data folder and home, see ScratchSpace), so the
// interface can be looked at without a desktop. Runs on the GUI thread; every wait
// suspends the run while the event loop keeps going.
class SnapshotTool
{
public:
    SnapshotTool() = delete;

    struct MainShot
    {
        QString name;
        SidebarItem destination;
        QString searchText;
    };
    // The sixteen main-window shots, in the order they are taken.
    static const QList<MainShot> &mainWindowShots();
    // The file stems one pass writes for the filter ("home", "onboarding-welcome", …),
    // in order; a filter that names no shot and no group gives none.
    static QStringList stems(const std::optional<QString> &only);

    static constexpr QSize mainWindowSize { 1360, 880 };
    // The settings window's shots: its 560 × 420 tabs, with room around them.
    static constexpr QSize settingsSize { 560, 470 };
    // How long a hosted view lives before it is captured: its loads and animations.
    static constexpr int settleMs = 2200;

    // The whole run, the main-window shots at `windowSize` (mainWindowSize without
    // one). Returns the exit status: 0 when every file was written, 1 when the library
    // could not be opened or a shot failed (not written, or of one colour; each named
    // on its line), 2 when the scratch folders were refused or the size is invalid.
    static int run(const QString &outDir, const std::optional<QString> &only,
        const std::optional<QSize> &windowSize = std::nullopt);

    // Hosts `view` (taken over) in a window that is never shown on a screen, in the
    // given appearance and size; the window is shown, not yet laid out or drawn.
    static std::unique_ptr<QWidget> host(QWidget *view, Appearance appearance, QSize size);
    // Hosts `view` as host() does, lets it settle, and writes it to `path` as PNG.
    // Prints "  • <file name>" when written; otherwise returns false with the reason,
    // also for a picture of one colour (written, but drawing nothing).
    static bool shot(QWidget *view, Appearance appearance, const QString &path, QSize size,
        QString *error, int settle = settleMs);
};

} // namespace folby
