/*
 * Raises a window and passes the requester's activation token to the desktop by the route the
 * platform understands. The token is checked first, and one that fails is treated as absent. On
 * Wayland it travels through the environment; on X11 it becomes client messages to the root
 * window, which end the startup sequence and, if the id carries a time, ask for activation. Every
 * platform still gets the plain show, raise and activate calls.
 */
#include "FolbyUI/Desktop/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace folby {

namespace {

constexpr qsizetype kMaxToken = 512;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 lets the server create the atom if it doesn't exist yet. Waiting for the reply costs a
    // round trip, and the reply is the caller's to free.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

// An empty client message of `type` about `window`, its data in units of `format` bits.
xcb_client_message_event_t clientMessage(
    xcb_connection_t *c, xcb_window_t window, const char *type, quint8 format)
{
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = format;
    ev.window = window;
    ev.type = atom(c, type);
    return ev;
}

// Ends the launcher's startup sequence (its busy pointer) for the id: the process it
// started has handed its request over and gone.
void completeStartup(
    xcb_connection_t *c, xcb_window_t root, xcb_window_t window, const QByteArray &id)
{
    // The text is built whole, escaped and closed with a zero byte that marks its end, then cut
    // into pieces. A quote or backslash can occur in a valid token and gets a backslash in front.
    QByteArray message = QByteArrayLiteral("remove: ID=");
    for (char ch : id) {
        if (ch == ' ' || ch == '"' || ch == '\\')
            message += '\\';
        message += ch;
    }
    message += '\0';
    xcb_client_message_event_t ev = clientMessage(c, window, "_NET_STARTUP_INFO_BEGIN", 8);
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    // A client message holds 20 bytes. An id of 30 plain characters makes 11 + 30 + 1 = 42 bytes,
    // sent from offsets 0, 20 and 40; only the first piece has the BEGIN type.
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        if (sent > 0)
            ev.type = more;
        // Clears the previous piece, so a short last one is padded with zeros.
        std::memset(ev.data.data8, 0, 20);
        std::memcpy(ev.data.data8, message.constData() + sent,
            size_t(std::min<qsizetype>(20, message.size() - sent)));
        xcb_send_event(
            c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&ev));
    }
}

// Asks the window manager to activate the window, on behalf of the user action at `time`.
void requestActive(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, quint32 time)
{
    xcb_client_message_event_t ev = clientMessage(c, window, "_NET_ACTIVE_WINDOW", 32);
    ev.data.data32[0] = 1; // a request from an application
    ev.data.data32[1] = time;
    xcb_send_event(c, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&ev));
}

} // namespace

QByteArray WindowActivation::tokenFromEnvironment()
{
    for (const char *name : { "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID" }) {
        const QByteArray value = qgetenv(name);
        if (isValidToken(value))
            return value;
    }
    return {};
}

bool WindowActivation::isValidToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > kMaxToken)
        return false;
    // Bytes of 0x80 and above fail whether char is signed (negative) or unsigned (too large).
    return std::all_of(token.cbegin(), token.cend(), [](char ch) { return ch > ' ' && ch < 0x7f; });
}

quint32 WindowActivation::startupTime(const QByteArray &startupId)
{
    // The last "_TIME" counts, as the text before it may contain one too. "host_TIME123" gives
    // 123; "host_TIME12x" or a number beyond 32 bits gives 0.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

void WindowActivation::bringToFront(QWidget *window, const QByteArray &token)
{
    if (!window)
        return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    const QByteArray valid = isValidToken(token) ? token : QByteArray();
    const QString platform = QGuiApplication::platformName();
    if (!valid.isEmpty() && platform.startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", valid); // the platform hands it on with the activation
    window->activateWindow();
    if (valid.isEmpty() || platform != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    // Checked before winId(), which would otherwise create a native window for a widget that has
    // none.
    if (!c || !window->windowHandle())
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    const auto id = xcb_window_t(window->winId());
    completeStartup(c, screen->root, id, valid);
    // A time of 0 means the id named none, so no request is made on behalf of a user action.
    if (const quint32 time = startupTime(valid))
        requestActive(c, screen->root, id, time);
    // xcb buffers requests; without the flush the last messages could wait until something else is
    // sent.
    xcb_flush(c);
}

} // namespace folby
