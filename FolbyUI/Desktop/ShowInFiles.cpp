#include "FolbyUI/Desktop/ShowInFiles.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Desktop/FileOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace folby {

namespace {
QStringList g_last;

// The folder in the desktop's default application for folders (GIO's, as Open With),
// else through the desktop's opener; started off the GUI thread.
void openFolder(const QString &folder)
{
    ThreadPools::runUserInitiated([folder] {
        QString reason;
        if (FileOpener::openWithDefault(QUrl::fromLocalFile(folder), &reason))
            return;
        QMetaObject::invokeMethod(
            &ShowInFiles::instance(),
            [folder, reason] {
                if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                    return;
                qCWarning(lcUi) << "show in files: no file manager and no handler opened" << folder
                                << reason;
                emit ShowInFiles::instance().failed(folder);
            },
            Qt::QueuedConnection);
    });
}
} // namespace

ShowInFiles &ShowInFiles::instance()
{
    static ShowInFiles *notifier = new ShowInFiles; // lives as long as the process
    return *notifier;
}

void ShowInFiles::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    g_last = paths;
    // Offscreen (tests, snapshots) there is no desktop to show anything on.
    if (QGuiApplication::platformName() == u"offscreen")
        return;
    const QString folder = QFileInfo(paths.first()).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcUi) << "show in files: no session bus; opening the folder instead";
        openFolder(folder);
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asked without waiting: the GUI thread never blocks on the bus.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), &instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &instance(), [watcher, folder] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        qCInfo(lcUi) << "show in files: no file manager answered:" << watcher->error().name()
                     << "; opening the folder instead";
        openFolder(folder);
    });
}

QStringList ShowInFiles::lastPaths() { return g_last; }

} // namespace folby
