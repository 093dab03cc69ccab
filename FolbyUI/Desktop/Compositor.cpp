/*
 * Finds the answer through the X server's selections: the display's screen number gives the
 * selection's name, the name its atom, and the atom its owner. Without an X11 connection the
 * answer is true.
 */
#include "FolbyUI/Desktop/Compositor.h"

#include "FolbyCore/Logging.h"

#include <QByteArray>
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace folby {

namespace {

// The screen number of DISPLAY (":1.0" → 0), the X server's default screen.
int defaultScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The search starts at the colon, so dots in a host name don't count: "a.b:1.2" gives 2, while
    // ":1" has no dot after the colon and gives 0.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

bool x11HasCompositor(xcb_connection_t *connection)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreen());
    // The 1 asks only for an atom that already exists, so the question creates none on the server.
    // xcb allocates both replies with malloc, hence the free() calls.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // never interned: no compositor ever claimed it
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace

bool Compositor::isActive()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return true;
    if (auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *connection = x11->connection())
            return x11HasCompositor(connection);
    }
    return true;
}

} // namespace folby
