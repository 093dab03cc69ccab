/*
 * Asks the desktop's file manager over D-Bus to show the file, and falls back to opening its
 * folder when there is no session bus or the call returns an error.
 */
#include "FolbyUI/Cleanup/RevealFile.h"

#include "FolbyCore/Logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace folby {

void revealFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Holds its own copies of both paths, because it may run after revealFile has returned.
    const auto openFolder = [folder, path] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            qCWarning(lcUi) << "reveal: could not show the folder of" << path;
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The call doesn't block; the watcher belongs to the application while it waits for the reply,
    // then deletes itself.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [openFolder](QDBusPendingCallWatcher *w) {
            if (w->isError())
                openFolder();
            w->deleteLater();
        });
}

} // namespace folby
