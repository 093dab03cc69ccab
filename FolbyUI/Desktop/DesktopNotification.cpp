/*
 * Sends a notification to the desktop's server over the session bus without waiting for the
 * answer. show() first records the text for last(), then gives up with a log line if it runs
 * offscreen or has no bus. A refusal by the server arrives later and is only logged, so the caller
 * never learns of it.
 */
#include "FolbyUI/Desktop/DesktopNotification.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace folby {

namespace {
std::optional<DesktopNotification::Shown> g_last;
}

void DesktopNotification::show(const QString &summary, const QString &body)
{
    g_last = Shown { summary, body };
    if (QGuiApplication::platformName() == u"offscreen") {
        qCInfo(lcUi) << "notification: offscreen, nothing sent";
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcUi) << "notification: no session bus, nothing shown:"
                        << bus.lastError().message();
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The urgency hint has to travel as a D-Bus byte, hence uchar and not int; 1 is normal
    // urgency.
    const QVariantMap hints {
        { QStringLiteral("desktop-entry"), DataDirectory::bundleID() },
        { QStringLiteral("urgency"), QVariant::fromValue(uchar(1)) },
    };
    // Servers may read the body as markup: the text is said as text.
    QString text = body;
    // "&" must go first: replaced last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    // The order and integer types follow Notify's signature. The id 0 replaces no earlier
    // notification, and -1 leaves the display time to the server.
    call << QStringLiteral("Folby") << uint(0) << DataDirectory::bundleID() << summary << text
         << QStringList() << hints << int(-1);
    // The watcher has no parent, so it deletes itself once the reply is handled.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *done) {
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isError())
                qCWarning(lcUi) << "notification: the desktop didn't show it:"
                                << reply.error().message();
            done->deleteLater();
        });
}

std::optional<DesktopNotification::Shown> DesktopNotification::last() { return g_last; }

} // namespace folby
