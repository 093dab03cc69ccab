#include "FolbyUI/Desktop/TrayHost.h"

#include "FolbyCore/Logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace folby {

TrayHost::TrayHost(QObject *parent)
    : QObject(parent)
    , m_available(isAvailable()) // also starts the X server's tray tracking
{
    // The X11 platform says when the system tray selection changes hands (a tray
    // started, restarted or gone); the signal exists only there, so it is joined by name.
    // The native interface is a QObject as its first and only base; its class is private.
    auto *native = reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface());
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(recheck()));
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
            QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHost::recheck);
    }
}

bool TrayHost::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayHost::recheck()
{
    // The platform's answer follows the event that announced the change: ask on the
    // next turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        const bool now = isAvailable();
        if (now == m_available)
            return;
        m_available = now;
        qCInfo(lcUi) << "tray: the desktop's tray" << (now ? "appeared" : "went away");
        emit availabilityChanged(now);
    });
}

QString TrayHost::noTrayCaption()
{
    return QStringLiteral("This desktop has no tray, so closing the last window quits Folby.");
}

} // namespace folby
