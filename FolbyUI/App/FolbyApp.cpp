#include "FolbyUI/App/FolbyApp.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/App/AlertPresenter.h"
#include "FolbyUI/Desktop/DesktopNotification.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Desktop/StatusNotifierItem.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Desktop/WindowActivation.h"
#include "FolbyUI/Kit/AppIcon.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/Settings/SettingsWindow.h"
#include "FolbyUI/Shell/AppDelegate.h"
#include "FolbyUI/Shell/FolbyCommands.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/FontWarmUp.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Tray/MenuBarContent.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>

#include <exception>

namespace folby {

namespace {
const QString kMenuBarEnabled = QStringLiteral("menuBarEnabled");
}

FolbyApp::FolbyApp() = default;

FolbyApp::~FolbyApp()
{
    if (m_fontWarmUp)
        m_fontWarmUp->wait();
    delete m_mainWindow;
    delete m_settingsWindow;
    delete m_trayMenu;
    delete m_trayContent;
    m_model.reset();
}

MainWindow *FolbyApp::mainWindow() const { return m_mainWindow; }
SettingsWindow *FolbyApp::settingsWindow() const { return m_settingsWindow; }

bool FolbyApp::menuBarEnabled()
{
    const QJsonValue value = Settings::instance().value(kMenuBarEnabled);
    return !(value.isBool() && !value.toBool());
}

bool FolbyApp::start()
{
    // Every window carries Folby's icon, and on Wayland the desktop finds the entry
    // (name, icon) through the desktop file name.
    QGuiApplication::setDesktopFileName(DataDirectory::bundleID());
    QApplication::setWindowIcon(AppIcon::icon());
    // The pictograms' files are read while the library opens.
    Symbols::preload();
    const QString message = QStringLiteral("Folby couldn't open its library");
    try {
        m_engine = std::make_unique<Engine>(DataDirectory::database(), Engine::defaultTrash());
    } catch (const Error &e) {
        qCWarning(lcUi) << "start-up: opening the library at" << DataDirectory::database()
                        << "failed:" << e.message();
        AlertPresenter::critical(message, e.message());
        return false;
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "start-up: opening the library at" << DataDirectory::database()
                        << "failed:" << e.what();
        AlertPresenter::critical(message, QString::fromLocal8Bit(e.what()));
        return false;
    }
    seedRootsFromEnvironment();
    AppearanceSetting::stored().apply();
    m_model = std::make_unique<AppModel>(*m_engine);
    // The model animates its own changes unless the desktop asks for less motion.
    DesktopSettings &desktop = DesktopSettings::instance();
    m_model->setReduceMotion(desktop.reduceMotion());
    connect(&desktop, &DesktopSettings::changed, m_model.get(),
        [model = m_model.get(), &desktop] { model->setReduceMotion(desktop.reduceMotion()); });
    m_model->start();
    QuickFindController::shared().attach(*m_model);
    // A failure while no Folby window shows (Quick Find, the tray) reaches the person
    // as a notification: the toast would wait unseen in a closed window.
    connect(m_model.get(), &AppModel::toastChanged, this, [this] {
        const OptionalToast &toast = m_model->toast();
        if (!toast || !toast->isError || toast->id == m_notifiedToast)
            return;
        if (m_mainWindow && m_mainWindow->isVisible() && !m_mainWindow->isMinimized())
            return;
        m_notifiedToast = toast->id;
        DesktopNotification::show(toast->message, toast->detail.value_or(QString()));
    });
    return true;
}

void FolbyApp::seedRootsFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("FOLBY_ROOTS"))
        return;
    // Read on a worker: the GUI thread only waits for the answer.
    bool hasRoots = false;
    try {
        hasRoots = !m_engine->library().roots().result().isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "start-up: couldn't read the roots:" << error.what();
    }
    if (hasRoots)
        return;
    // Bytes that aren't valid text would decode to another folder's name (an invalid
    // byte becomes U+FFFD): no root is taken from them.
    const std::optional<QString> value = PathText::fromLocalBytes(qgetenv("FOLBY_ROOTS"));
    if (!value) {
        qCWarning(lcUi) << "start-up: FOLBY_ROOTS isn't valid text; no root taken from it";
        return;
    }
    QStringList folders;
    const QDir here = QDir::current();
    for (const QString &piece : value->split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << here.absoluteFilePath(piece);
    // The roots are recorded on the engine's queue; the GUI thread waits for them so
    // the model starts with them, but no longer than the store's busy timeout.
    // (Polled rather than continued: a continuation attached while the future finishes
    // on a pool thread is not safe on this Qt.)
    const QFuture<void> added = m_engine->addRoots(folders, QStringLiteral("folder"));
    const QDeadlineTimer deadline(rootSeedWaitMs);
    while (!added.isFinished() && !deadline.hasExpired())
        QThread::msleep(2); // the engine's queue records the roots meanwhile
    if (!added.isFinished())
        qCWarning(lcUi) << "start-up: FOLBY_ROOTS not recorded within" << rootSeedWaitMs
                        << "ms; going on without waiting";
}

void FolbyApp::showScenes()
{
    openMainWindow();
    if (!m_trayHost) {
        m_trayHost = new TrayHost(this);
        connect(m_trayHost, &TrayHost::availabilityChanged, this, &FolbyApp::updateTray);
    }
    updateTray();
    // The windows exist: the saved appearance applied again, the update bridge made.
    AppearanceSetting::stored().apply();
    Updater::shared();
    connect(&Settings::instance(), &Settings::changed, this, [this](const QString &key) {
        if (key == kMenuBarEnabled)
            updateTray();
    });
}

void FolbyApp::openMainWindow(const QByteArray &activationToken)
{
    if (!m_mainWindow) {
        FolbyCommands::Hooks hooks;
        hooks.openSettings = [this] { openSettings(); };
        m_mainWindow = new MainWindow(m_model.get(), hooks);
        // The fonts for text the interface's fonts lack are found away from the GUI
        // thread before anyone types or lists such text.
        QList<QFont> fonts { m_mainWindow->font(), Theme::plainFont(12), Theme::plainFont(13) };
        if (auto *field = m_mainWindow->findChild<QWidget *>(QStringLiteral("searchField")))
            fonts.prepend(field->font());
        m_fontWarmUp = FontWarmUp::start(fonts, this);
        // A screen smaller than the window's first size gets the window cut to it; the
        // off-screen platform's screen is no screen a person sees, and renders at the
        // size asked for.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            m_mainWindow->fitOnScreen();
    }
    WindowActivation::bringToFront(m_mainWindow, activationToken);
}

void FolbyApp::openSettings()
{
    // A closed window is let go, so each opening builds the panes from the stored state.
    if (!m_settingsWindow) {
        m_settingsWindow = new SettingsWindow(*m_model);
        m_settingsWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_settingsWindow->placeOver(m_mainWindow);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void FolbyApp::buildTrayMenu()
{
    // The icon's menu holds what the panel does, for hosts where a click opens the menu.
    m_trayMenu = new QMenu;
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    m_trayMenu->setAccessibleName(QStringLiteral("Folby"));
    QAction *find = m_trayMenu->addAction(
        QStringLiteral("Find a file\u2026"), this, [] { QuickFindController::shared().show(); });
    find->setObjectName(QStringLiteral("trayMenuFind"));
    QAction *open
        = m_trayMenu->addAction(QStringLiteral("Open Folby"), this, [this] { openMainWindow(); });
    open->setObjectName(QStringLiteral("trayOpen"));
    m_trayMenu->addSeparator();
    QAction *pause = m_trayMenu->addAction(QStringLiteral("Pause scanning"));
    pause->setObjectName(QStringLiteral("trayMenuPause"));
    pause->setCheckable(true);
    if (m_model) {
        pause->setChecked(m_model->paused());
        connect(pause, &QAction::toggled, m_model.get(), [model = m_model.get()](bool on) {
            if (model->paused() != on)
                model->setPaused(on);
        });
        connect(m_model.get(), &AppModel::pausedChanged, pause,
            [pause, model = m_model.get()] { pause->setChecked(model->paused()); });
    }
    m_trayMenu->addSeparator();
    QAction *settings
        = m_trayMenu->addAction(QStringLiteral("Settings\u2026"), this, &FolbyApp::openSettings);
    settings->setObjectName(QStringLiteral("traySettings"));
    QAction *quit
        = m_trayMenu->addAction(QStringLiteral("Quit Folby"), qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("trayQuit"));
}

void FolbyApp::updateTray()
{
    // The menu follows the setting; the icon shows it while the desktop has a tray:
    // Qt's icon where Qt reaches the tray, else Folby's own D-Bus item.
    const bool wanted = menuBarEnabled();
    const bool qtTray = TrayHost::qtReachesTray();
    const bool hosted = qtTray || TrayHost::hasStatusNotifierHost();
    if (wanted && !m_trayMenu) {
        buildTrayMenu();
    } else if (!wanted && m_trayMenu) {
        m_trayMenu->deleteLater();
        m_trayMenu = nullptr;
    }
    if (m_tray && (!wanted || !qtTray)) {
        delete m_tray;
        m_tray = nullptr;
    }
    if (m_statusItem && (!wanted || qtTray || !hosted)) {
        delete m_statusItem;
        m_statusItem = nullptr;
    }
    const QIcon icon = Symbols::icon(QStringLiteral("sparkles.rectangle.stack.fill"),
        Theme::accent.resolve(Theme::applicationAppearance()));
    if (wanted && qtTray && !m_tray) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setObjectName(QStringLiteral("trayIcon"));
        m_tray->setToolTip(QStringLiteral("Folby"));
        m_tray->setIcon(icon);
        m_tray->setContextMenu(m_trayMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    showTrayContent();
            });
        m_tray->show();
    }
    if (wanted && hosted && !qtTray && !m_statusItem) {
        m_statusItem = new StatusNotifierItem(QStringLiteral("Folby"), icon, this);
        connect(m_statusItem, &StatusNotifierItem::activated, this,
            [this](const QPoint &at) { showTrayContent(at); });
        connect(m_statusItem, &StatusNotifierItem::secondaryActivated, this,
            [this] { openMainWindow(); });
        connect(m_statusItem, &StatusNotifierItem::contextMenuRequested, this,
            [this](const QPoint &at) {
                if (m_trayMenu)
                    m_trayMenu->popup(at);
            });
    }
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::shouldQuitAfterLastWindowClosed(wanted, hosted));
}

MenuBarContent *FolbyApp::trayContent()
{
    if (!m_trayContent) {
        MenuBarContent::Hooks hooks;
        hooks.openMainWindow = [this](std::optional<SidebarItem> destination) {
            m_trayContent->hide();
            openMainWindow();
            if (destination)
                m_model->setSelection(*destination);
        };
        hooks.openSettings = [this] {
            m_trayContent->hide();
            openSettings();
        };
        hooks.showQuickFind = [this] {
            m_trayContent->hide();
            QuickFindController::shared().show();
        };
        hooks.restart = [] { FolbyCommands::restartApp(); };
        hooks.quit = [] { QCoreApplication::quit(); };
        m_trayContent = new MenuBarContent(*m_model, hooks);
        m_trayContent->setWindowFlags(Qt::Popup);
    }
    return m_trayContent;
}

void FolbyApp::showTrayContent(std::optional<QPoint> at)
{
    MenuBarContent *content = trayContent();
    content->adjustSize();
    // Below the tray icon (above it when the icon sits at the bottom of the screen).
    const QRect icon = m_tray && m_tray->geometry().isValid() ? m_tray->geometry()
        : at && !at->isNull()                                 ? QRect(*at, QSize(1, 1))
                                                              : QRect(QCursor::pos(), QSize(1, 1));
    QScreen *screen = QGuiApplication::screenAt(icon.center());
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
    QPoint place(icon.center().x() - content->width() / 2, icon.bottom() + 4);
    if (place.y() + content->height() > area.bottom())
        place.setY(icon.top() - 4 - content->height());
    place.setX(qBound(area.left(), place.x(), area.right() - content->width()));
    place.setY(qBound(area.top(), place.y(), area.bottom() - content->height()));
    content->move(place);
    content->show();
}

int FolbyApp::main(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folby"));
    QApplication::setApplicationDisplayName(QStringLiteral("Folby"));
    QApplication::setDesktopFileName(DataDirectory::bundleID());
    Theme::install();
    FolbyApp folby;
    if (!folby.start())
        return 1;
    folby.showScenes();
    return QApplication::exec();
}

} // namespace folby
