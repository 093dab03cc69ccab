/*
 * Asks GIO which applications open a type, and starts one of them. forFile() moves the question to
 * a worker, where forMimeType() copies GIO's objects into plain DesktopApp values, so the result
 * holds no GIO reference. launch() takes such a value and loads its entry again from the path or
 * the id. The small owners at the top release what GIO hands over, also on an early return.
 */
#include "FolbyUI/Desktop/DesktopApp.h"

#include "FolbyPlatform/ThreadPools.h"

#include <QMimeDatabase>

#include <algorithm>
#include <memory>
#include <optional>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace folby {

namespace {

struct GFree
{
    void operator()(void *p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

struct GUnref
{
    void operator()(gpointer p) const { g_object_unref(p); }
};
using AppInfo = std::unique_ptr<GAppInfo, GUnref>;

// Owns the list's nodes and one reference on each element. A copy would release both twice, so
// keep it a local that isn't passed by value.
struct GAppList
{
    GList *list = nullptr;
    ~GAppList() { g_list_free_full(list, g_object_unref); }
};

QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

std::optional<DesktopApp> toDesktopApp(GAppInfo *info)
{
    const char *id = g_app_info_get_id(info);
    if (!id)
        return std::nullopt; // not a desktop entry: nothing the menu could name again
    DesktopApp app;
    app.id = text(id);
    app.name = text(g_app_info_get_name(info));
    // The icon is borrowed from info, but its string is newly allocated: GText frees it after
    // text() has copied it.
    if (GIcon *icon = g_app_info_get_icon(info))
        app.icon = text(GText(g_icon_to_string(icon)).get());
    if (G_IS_DESKTOP_APP_INFO(info))
        app.file = text(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
    return app;
}

} // namespace

QFuture<QList<DesktopApp>> DesktopApp::forFile(const QString &path, int limit)
{
    return ThreadPools::runUserInitiated([path, limit] {
        static const QMimeDatabase mimes;
        return forMimeType(
            mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(), limit);
    });
}

QList<DesktopApp> DesktopApp::forMimeType(const QString &mimeType, int limit)
{
    QList<DesktopApp> result;
    if (limit <= 0)
        return result;
    const QByteArray mime = mimeType.toUtf8();
    const GText contentType(g_content_type_from_mime_type(mime.constData()));
    const char *type = contentType ? contentType.get() : mime.constData();

    // The default can come back in GIO's full list, so ids are compared: with limit 2, default B
    // and the list A, B, C, the result is B, A.
    const auto add = [&](GAppInfo *info) {
        if (result.size() >= limit)
            return;
        if (const std::optional<DesktopApp> app = toDesktopApp(info)) {
            if (std::none_of(result.cbegin(), result.cend(),
                    [&](const DesktopApp &a) { return a.id == app->id; }))
                result.append(*app);
        }
    };
    // GIO's list leads with the added associations; the default leads here.
    if (const AppInfo preferred { g_app_info_get_default_for_type(type, FALSE) })
        add(preferred.get());
    const GAppList all { g_app_info_get_all_for_type(type) };
    for (GList *l = all.list; l; l = l->next)
        add(G_APP_INFO(l->data));
    return result;
}

bool DesktopApp::launch(const DesktopApp &app, const QList<QUrl> &files, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QByteArray path = app.file.toUtf8();
    const QByteArray id = app.id.toUtf8();
    // The path names the very entry that was listed; the id is looked up only when there is no
    // path.
    GDesktopAppInfo *found = !path.isEmpty()
        ? g_desktop_app_info_new_from_filename(path.constData())
        : g_desktop_app_info_new(id.constData());
    const AppInfo info(found ? G_APP_INFO(found) : nullptr);
    if (!info)
        return fail(QStringLiteral("the application's entry can no longer be read"));

    // The GList below only points into these byte arrays, so they must live until the launch
    // returns; g_list_free() then frees the nodes alone.
    QList<QByteArray> uris;
    uris.reserve(files.size());
    for (const QUrl &url : files)
        uris << url.toString(QUrl::FullyEncoded).toUtf8();
    GList *list = nullptr;
    // Prepending from the back keeps the order of files without walking the list for each one.
    for (auto it = uris.crbegin(); it != uris.crend(); ++it)
        list = g_list_prepend(list, const_cast<char *>(it->constData()));
    GError *launchError = nullptr;
    const bool started = g_app_info_launch_uris(info.get(), list, nullptr, &launchError);
    g_list_free(list);
    if (!started) {
        const QString message
            = launchError ? text(launchError->message) : QStringLiteral("unknown error");
        g_clear_error(&launchError);
        return fail(message);
    }
    return true;
}

} // namespace folby
