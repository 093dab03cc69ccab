#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct xcb_connection_t;

namespace folby {

// The one global hot key, Shift+Super+Space, as a passive key grab on the X server's
// root window through a connection of its own (so it works whatever the toolkit's
// platform is). Only that combination is grabbed, with Caps Lock and Num Lock either
// way. Where no grab is possible (a Wayland session, no X display, the combination
// taken by another program) registration fails softly: isRegistered() is false and
// failureReason() says why, so the settings can tell the user. GUI thread.
class GlobalHotKey : public QObject
{
    Q_OBJECT
public:
    // `display` names the X display; empty means the DISPLAY environment variable.
    explicit GlobalHotKey(const QByteArray &display = {}, QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // The application's hot key, on the DISPLAY environment variable's display: made on
    // first use, it lives as long as the application object. Quick Find grabs it and
    // the settings say whether that worked.
    static GlobalHotKey &shared();

    // Whether this kind of session lets an application take a global key at all: not
    // on Wayland. Where it can't, the interface does not promise the key.
    static bool isPossible();
    // Whether the interface promises the key: the session allows one and the shared
    // key's grab has not failed (a key not grabbed yet is still promised). Settings
    // says why where it isn't.
    static bool isOffered();

    // Grabs the combination (again: a previous grab is released first). Returns
    // whether the hot key now works.
    bool registerHotKey();
    void unregisterHotKey();
    bool isRegistered() const { return m_registered; }
    // Empty while registered; else one sentence for the settings.
    QString failureReason() const { return m_failure; }

signals:
    // The combination was pressed (key repeat while it is held does not count).
    void activated();
    void registrationChanged();

private:
    void readEvents();
    void fail(const QString &reason);

    QByteArray m_display;
    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    quint32 m_root = 0;
    QList<quint8> m_keycodes;
    quint16 m_modifiers = 0;
    quint32 m_lastRelease = 0;
    bool m_registered = false;
    QString m_failure;
};

} // namespace folby
