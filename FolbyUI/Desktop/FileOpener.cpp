/*
 * Hands a URL to the desktop in up to two tries on two threads. A pool thread asks GIO for the
 * default application; when that fails, a queued call on the instance's thread tries
 * QDesktopServices. failed() is emitted after both have failed and carries GIO's reason, not the
 * second try's.
 */
#include "FolbyUI/Desktop/FileOpener.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ThreadPools.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace folby {

FileOpener &FileOpener::instance()
{
    static FileOpener *opener = new FileOpener; // lives as long as the process
    return *opener;
}

bool FileOpener::openWithDefault(const QUrl &url, QString *error)
{
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    GError *launchError = nullptr;
    if (g_app_info_launch_default_for_uri(uri.constData(), nullptr, &launchError))
        return true;
    if (error)
        *error = launchError ? QString::fromUtf8(launchError->message)
                             : QStringLiteral("unknown error");
    // Frees GIO's error even when the caller passed no string for it; a null error is left alone.
    g_clear_error(&launchError);
    return false;
}

void FileOpener::open(const QUrl &url)
{
    // Offscreen (tests, snapshots) there is no desktop to start anything on.
    if (QGuiApplication::platformName() == u"offscreen") {
        qCInfo(lcUi) << "open: offscreen, nothing started for a" << url.scheme() << "address";
        return;
    }
    // Fetched before the work goes to the pool, so that a first use creates the object on the
    // caller's thread: the queued call below runs on the thread it lives in.
    FileOpener *opener = &instance();
    ThreadPools::runUserInitiated([opener, url] {
        QString reason;
        if (openWithDefault(url, &reason))
            return;
        QMetaObject::invokeMethod(
            opener,
            [opener, url, reason] {
                if (QDesktopServices::openUrl(url))
                    return;
                qCWarning(lcUi) << "open: no application opened" << url.scheme()
                                << "address:" << reason;
                emit opener->failed(url, reason);
            },
            Qt::QueuedConnection);
    });
}

} // namespace folby
