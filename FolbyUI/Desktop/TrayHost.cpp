#include "FolbyUI/Desktop/TrayHost.h"

#include "FolbyCore/Logging.h"
#include "FolbyUI/Desktop/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace folby {

TrayHost::TrayHost(QObject *parent)
    : QObject(parent)
    , m_qtTray(qtReachesTray()) // also starts the X server's tray tracking
    , m_statusNotifierHost(hasStatusNotifierHost())
{
    // The X11 platform says when the system tray selection changes hands (a tray
    // started, restarted or gone); the signal exists only there, so it is joined by name.
    // The native interface is a QObject as its first and only base; its class is private.
    auto *native = reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface());
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen *)), this, SLOT(recheck()));
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(StatusNotifierItem::watcherService(), bus,
            QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHost::recheck);
        // A watcher may be there before its host (the panel) is.
        for (const char *change :
            { "StatusNotifierHostRegistered", "StatusNotifierHostUnregistered" }) {
            bus.connect(StatusNotifierItem::watcherService(), StatusNotifierItem::watcherPath(),
                StatusNotifierItem::watcherInterface(), QString::fromLatin1(change), this,
                SLOT(recheck()));
        }
    }
}

bool TrayHost::isAvailable() { return qtReachesTray() || hasStatusNotifierHost(); }

bool TrayHost::qtReachesTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayHost::hasStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()
        || !bus.interface()->isServiceRegistered(StatusNotifierItem::watcherService()))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(StatusNotifierItem::watcherService(),
        StatusNotifierItem::watcherPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << StatusNotifierItem::watcherInterface()
        << QStringLiteral("IsStatusNotifierHostRegistered");
    // A property of a local service: answered within a few milliseconds, or not at all.
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 500);
    if (!reply.isValid()) {
        qCInfo(lcUi) << "tray: the tray's watcher didn't say whether it has a host:"
                     << reply.error().message();
        return false;
    }
    return reply.value().variant().toBool();
}

void TrayHost::recheck()
{
    // The platform's answer follows the event that announced the change: ask on the
    // next turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        const bool qt = qtReachesTray();
        const bool host = hasStatusNotifierHost();
        if (qt == m_qtTray && host == m_statusNotifierHost)
            return;
        const bool before = m_qtTray || m_statusNotifierHost;
        m_qtTray = qt;
        m_statusNotifierHost = host;
        if (before != (qt || host))
            qCInfo(lcUi) << "tray: the desktop's tray" << (qt || host ? "appeared" : "went away");
        emit availabilityChanged(qt || host);
    });
}

QString TrayHost::quickFindPlace()
{
    return isAvailable() ? QStringLiteral("Folby\u2019s icon in the tray")
                         : QStringLiteral("Folby\u2019s View menu");
}

QString TrayHost::noTrayCaption()
{
    return QStringLiteral("This desktop has no tray, so closing the last window quits Folby.");
}

} // namespace folby
