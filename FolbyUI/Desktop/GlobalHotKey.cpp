/*
 * Grabs Shift+Super+Space on the X root window over a private XCB connection and turns its key
 * presses into activated(). registerHotKey() connects, looks up the key codes and the Super bit,
 * asks for the grabs and checks each answer; after that a socket notifier hands incoming events to
 * readEvents(). unregisterHotKey() undoes whatever part of this was done, so the later failure
 * paths call it before fail(), which stores the reason and tells listeners.
 */
#include "FolbyUI/Desktop/GlobalHotKey.h"

#include "FolbyCore/Logging.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace folby {

namespace {

constexpr quint32 kSpace = 0x0020; // XK_space
constexpr quint32 kSuperL = 0xffeb; // XK_Super_L
constexpr quint32 kSuperR = 0xffec; // XK_Super_R

// XCB replies are allocated with malloc and belong to the caller, so free() is the deleter; a
// failed request gives an empty pointer.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T *r) { return Reply<T>(r, &std::free); }

// The key codes whose symbols include `keysym`.
QList<quint8> keycodesFor(xcb_connection_t *c, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const quint8 first = setup->min_keycode;
    // Both ends count: key codes 8 to 255 make 248, which still fits the 8-bit count the request
    // takes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = reply(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, quint8(count)), nullptr));
    QList<quint8> codes;
    if (!map)
        return codes;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // The map is one flat array with `per` symbols for each key code. With first = 8 and per = 7,
    // key code 65 is i = 57 and owns symbols 399 to 405. The break keeps a code that has the
    // symbol in several columns from being listed twice.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < per; ++j)
            if (syms[i * per + j] == keysym) {
                codes << quint8(first + i);
                break;
            }
    return codes;
}

// The modifier bit Super is on in this keyboard's modifier map (Mod4 where it is
// not found).
quint16 superMask(xcb_connection_t *c)
{
    const QList<quint8> supers = keycodesFor(c, kSuperL) + keycodesFor(c, kSuperR);
    auto map = reply(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (map) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
        const int per = map->keycodes_per_modifier;
        // Rows 0 to 2 are Shift, Lock and Control, so the search starts at 3. A Super key found in
        // row 6 gives 1 << 6 = 64, which is XCB_MOD_MASK_4. A key code of 0 marks an unused slot
        // in a row.
        for (int mod = 3; mod < 8; ++mod) // Mod1 … Mod5
            for (int k = 0; k < per; ++k)
                if (codes[mod * per + k] && supers.contains(codes[mod * per + k]))
                    return quint16(1u << mod);
    }
    return XCB_MOD_MASK_4;
}

} // namespace

GlobalHotKey::GlobalHotKey(const QByteArray &display, QObject *parent)
    : QObject(parent)
    , m_display(display)
{ }

GlobalHotKey::~GlobalHotKey() { unregisterHotKey(); }

GlobalHotKey &GlobalHotKey::shared()
{
    // The application object becomes the parent, so it has to exist before the first call.
    static GlobalHotKey *key = new GlobalHotKey({}, QCoreApplication::instance());
    return *key;
}

// Sets the state before it emits, so a slot that asks isRegistered() or failureReason() gets the
// new answer. It does not release the connection; callers do that first.
void GlobalHotKey::fail(const QString &reason)
{
    m_failure = reason;
    m_registered = false;
    qCInfo(lcUi) << "global hot key:" << reason;
    emit registrationChanged();
}

// Two checks, because Qt can run on its xcb platform inside a Wayland session, where the platform
// name alone would not show it.
bool GlobalHotKey::isPossible()
{
    return !(QGuiApplication::platformName().startsWith(u"wayland")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland");
}

bool GlobalHotKey::isOffered() { return isPossible() && shared().failureReason().isEmpty(); }

bool GlobalHotKey::registerHotKey()
{
    // Registering again while the key works therefore emits registrationChanged() twice: for the
    // release, then for the outcome.
    unregisterHotKey();
    if (!isPossible()) {
        fail(QStringLiteral("The desktop doesn\u2019t let applications use a global shortcut, so "
                            "Shift+Super+Space can\u2019t open Quick Find."));
        return false;
    }
    const QByteArray name = m_display.isEmpty() ? qgetenv("DISPLAY") : m_display;
    if (name.isEmpty()) {
        fail(QStringLiteral(
            "There is no X display, so Shift+Super+Space can\u2019t open Quick Find."));
        return false;
    }
    int screenNumber = 0;
    // A busy server may drop a connection while it is set up: try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // xcb_connect() returns an object even when it fails, and that too must be disconnected
        // before the next attempt replaces it.
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = xcb_connect(name.constData(), &screenNumber);
        if (m_connection && !xcb_connection_has_error(m_connection))
            break;
    }
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        qCInfo(lcUi) << "global hot key: connecting to display" << name << "failed with code"
                     << (m_connection ? xcb_connection_has_error(m_connection) : -1);
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        fail(QStringLiteral("The X display can\u2019t be reached, so Shift+Super+Space can\u2019t "
                            "open Quick Find."));
        return false;
    }
    // Walks to the screen the display name asked for: ":0.1" sets screenNumber to 1, so the loop
    // advances once. Each screen has its own root window, and the grab covers just this one.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_keycodes = keycodesFor(m_connection, kSpace);
    m_modifiers = quint16(XCB_MOD_MASK_SHIFT | superMask(m_connection));
    if (m_keycodes.isEmpty()) {
        unregisterHotKey();
        fail(QStringLiteral("The keyboard has no Space key the desktop reports, so "
                            "Shift+Super+Space can\u2019t open Quick Find."));
        return false;
    }
    // The combination with Caps Lock and Num Lock (Mod2) on or off.
    const quint16 locks[]
        = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
    // A grab matches the modifier state exactly, so each lock state needs a grab of its own: two
    // Space key codes make eight requests. They are all sent before the first answer is awaited,
    // which spares a round trip for each.
    QList<xcb_void_cookie_t> cookies;
    for (const quint8 code : m_keycodes)
        for (const quint16 lock : locks)
            cookies << xcb_grab_key_checked(m_connection, 1, m_root, quint16(m_modifiers | lock),
                code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool taken = false;
    // Goes on after a refusal, since each error has to be fetched and freed. One refused
    // combination is enough to give up the whole key.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    if (taken) {
        // m_registered is still false here, so nothing is ungrabbed one by one; the server drops
        // the grabs that did succeed when the connection closes.
        unregisterHotKey();
        fail(QStringLiteral("Another application already uses Shift+Super+Space."));
        return false;
    }
    xcb_flush(m_connection);
    m_notifier
        = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKey::readEvents);
    m_registered = true;
    m_failure.clear();
    emit registrationChanged();
    // Events XCB read into its queue while waiting for the replies above no longer make the socket
    // readable, so the notifier would not report them.
    readEvents();
    return true;
}

void GlobalHotKey::unregisterHotKey()
{
    // Goes before the disconnect, which closes the descriptor the notifier watches.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection) {
        if (m_registered) {
            // XCB_MOD_MASK_ANY releases all four lock combinations of a key code in one request.
            for (const quint8 code : m_keycodes)
                xcb_ungrab_key(m_connection, code, m_root, XCB_MOD_MASK_ANY);
            xcb_flush(m_connection);
        }
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    // Emitted last, when the connection is gone and the flag cleared, and not at all if no grab
    // was in place.
    const bool was = m_registered;
    m_registered = false;
    if (was)
        emit registrationChanged();
}

void GlobalHotKey::readEvents()
{
    if (!m_connection)
        return;
    // Drains the queue, because one wake-up of the notifier can stand for several events.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events made with SendEvent; without it, 0x82 reads as 2,
        // XCB_KEY_PRESS.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            // Further bits in the state, such as Caps Lock, are allowed; Shift and Super must both
            // be set.
            const bool ours
                = m_keycodes.contains(key->detail) && (key->state & m_modifiers) == m_modifiers;
            if (ours && type == XCB_KEY_RELEASE) {
                // Kept for the press that may follow: after a release at 5000, a press at 5000 is
                // the key still held, one at 5120 a new press.
                m_lastRelease = key->time;
            } else if (ours) {
                // Key repeat sends a release and a press with one time stamp.
                const bool repeat = m_lastRelease != 0 && key->time == m_lastRelease;
                // Queued, so that a slot which unregisters the key can't close the connection
                // while this loop still reads from it.
                if (!repeat)
                    QMetaObject::invokeMethod(this, &GlobalHotKey::activated, Qt::QueuedConnection);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // Listeners hear of this twice: first that the key is released, then the reason.
        unregisterHotKey();
        fail(QStringLiteral("The connection to the X display was lost, so Shift+Super+Space no "
                            "longer opens Quick Find."));
    }
}

} // namespace folby
