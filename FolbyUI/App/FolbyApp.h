#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QThread;

namespace folby {

class AppModel;
class Engine;
class MainWindow;
class MenuBarContent;
class SettingsWindow;
class StatusNotifierItem;
class TrayHost;

// The application: opens the library, seeds roots from FOLBY_ROOTS, applies the saved
// appearance, builds the shared state once, and shows its scenes (the main window,
// the settings window on request, and the tray icon while "menuBarEnabled" holds).
class FolbyApp : public QObject
{
    Q_OBJECT
public:
    // How long start-up waits for FOLBY_ROOTS to be recorded: the store's busy
    // timeout. Past it start-up goes on and the roots land when the write does.
    static constexpr int rootSeedWaitMs = 10000;

    FolbyApp();
    ~FolbyApp() override;

    // The start-up sequence before any window shows: the library, FOLBY_ROOTS, the
    // saved appearance, then the model, created and started. On a library that cannot
    // be opened: one alert "Folby couldn't open its library" with the error, and false.
    bool start();
    // Shows the main window and the tray icon; the icon comes and goes with the
    // desktop's tray host from then on.
    void showScenes();

    Engine *engine() const { return m_engine.get(); }
    AppModel *model() const { return m_model.get(); }
    MainWindow *mainWindow() const;
    SettingsWindow *settingsWindow() const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Folby's own icon in a D-Bus tray that appeared after Qt looked for one.
    StatusNotifierItem *statusNotifierItem() const { return m_statusItem; }
    QMenu *trayMenu() const { return m_trayMenu; }
    // What a click on the tray icon shows (made on first use), and showing it there
    // (beside `at` when the tray gives the click's point).
    MenuBarContent *trayContent();
    void showTrayContent(std::optional<QPoint> at = std::nullopt);

    // Shows the main window, restored when minimised, raised and active. `activationToken`
    // is the desktop's token for the request when it came from another start.
    void openMainWindow(const QByteArray &activationToken = {});
    void openSettings();

    // The whole application: QApplication, theme, start(), scenes, event loop. The
    // exit status is 1 when the library could not be opened.
    static int main(int &argc, char **argv);

    // "Counts as false" only when stored and holding a boolean false.
    static bool menuBarEnabled();

private:
    void seedRootsFromEnvironment();
    void updateTray();
    void buildTrayMenu();

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<AppModel> m_model;
    QPointer<MainWindow> m_mainWindow;
    QPointer<QThread> m_fontWarmUp; // finds the fonts of other scripts, at start-up
    QPointer<SettingsWindow> m_settingsWindow;
    QSystemTrayIcon *m_tray = nullptr;
    StatusNotifierItem *m_statusItem = nullptr;
    QMenu *m_trayMenu = nullptr;
    QPointer<MenuBarContent> m_trayContent;
    TrayHost *m_trayHost = nullptr;
    QUuid m_notifiedToast; // the last error toast said as a notification
};

} // namespace folby
