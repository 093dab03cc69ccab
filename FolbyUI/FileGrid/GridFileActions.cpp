/*
 * Carries out the grid's file commands on the desktop: files become local URLs or plain paths and
 * go to an opener, the session bus, the clipboard or a mail program. Opening and showing go
 * through two replaceable functions, urlOpener() and fileManagerShow(), which are the only state
 * kept here and last as long as the process. revealInFiles() uses both, asking the file manager
 * first and falling back to the opener.
 */
#include "FolbyUI/FileGrid/GridFileActions.h"

#include "FolbyCore/Logging.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

namespace folby {

std::function<bool(const QUrl &)> &GridFileActions::urlOpener()
{
    // Built on the first call and handed out by reference, so assigning to the result changes the
    // opener for each later call.
    static std::function<bool(const QUrl &)> opener = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

GridFileActions::ShowItems &GridFileActions::fileManagerShow()
{
    static ShowItems show = [](const QList<QUrl> &urls, std::function<void(bool)> done) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Without a session bus the answer comes before this function returns; otherwise it
            // comes later, from the event loop.
            done(false);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        QStringList uris;
        for (const QUrl &u : urls)
            uris << u.toString(QUrl::FullyEncoded);
        // The method takes an array of strings and then one string, so the URIs go in as a single
        // list argument.
        call << uris << QString();
        // The wait does not block. After 5000 ms without a reply the call finishes as an error,
        // which reaches `done` as false.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, done] {
            done(!watcher->isError());
            watcher->deleteLater();
        });
    };
    return show;
}

QList<QUrl> GridFileActions::urls(const FileList &files)
{
    QList<QUrl> list;
    list.reserve(files.size());
    for (const FileItem &f : files)
        list.append(QUrl::fromLocalFile(f.path));
    return list;
}

void GridFileActions::openFiles(const FileList &files)
{
    for (qsizetype i = 0; i < files.size() && i < openLimit; ++i) {
        if (!urlOpener()(QUrl::fromLocalFile(files[i].path)))
            qCWarning(lcUi) << "open: no application opened" << files[i].path;
    }
}

void GridFileActions::openWith(const FileList &files, const DesktopApplication &app)
{
    QStringList paths;
    for (const FileItem &f : files)
        paths << f.path;
    DesktopApplications::launch(app, paths);
}

void GridFileActions::revealInFiles(const FileList &files)
{
    if (files.isEmpty())
        return;
    // Worked out now and captured by value, because the answer may come after `files` is gone. For
    // /home/a/b.txt this is /home/a.
    const QString folder = QFileInfo(files.first().path).absolutePath();
    fileManagerShow()(urls(files), [folder](bool shown) {
        if (shown)
            return;
        qCInfo(lcUi) << "show in files: no file manager answered; opening the folder instead";
        if (!urlOpener()(QUrl::fromLocalFile(folder)))
            qCWarning(lcUi) << "show in files: opening the folder failed" << folder;
    });
}

QMimeData *GridFileActions::fileMimeData(const FileList &files)
{
    // Has no parent: the caller owns it until it hands it on, as copyFiles() does to the
    // clipboard.
    auto *data = new QMimeData;
    const QList<QUrl> list = urls(files);
    data->setUrls(list);
    QByteArray copied = "copy";
    // Each URL is preceded by a line break, so two files give "copy", the first URL and the second
    // on three lines, with none trailing.
    for (const QUrl &u : list)
        copied += '\n' + u.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return data;
}

void GridFileActions::copyFiles(const FileList &files)
{
    QGuiApplication::clipboard()->setMimeData(fileMimeData(files));
}

void GridFileActions::copyPaths(const FileList &files)
{
    QStringList paths;
    for (const FileItem &f : files)
        paths << f.path;
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

bool GridFileActions::canShareByMail()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

void GridFileActions::shareByMail(const FileList &files)
{
    QStringList args;
    // Two files a and b give --attach a --attach b. No shell is involved, so paths with spaces
    // need no quoting.
    for (const FileItem &f : files)
        args << QStringLiteral("--attach") << f.path;
    // Success means only that the program started, not that a mail was written or sent.
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), args))
        qCWarning(lcUi) << "share: starting the mail composer failed";
}

} // namespace folby
