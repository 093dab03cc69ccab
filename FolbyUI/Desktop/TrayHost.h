#pragma once

#include <QObject>

class QDBusServiceWatcher;

namespace folby {

// Whether the desktop has somewhere to show a tray icon, kept current: an XEmbed tray
// (the X server's system tray selection) or a StatusNotifierItem watcher on the session
// bus may appear after Folby starts (a panel started later at login) and may go away.
class TrayHost : public QObject
{
    Q_OBJECT
public:
    explicit TrayHost(QObject *parent = nullptr);

    // Whether the desktop has a tray now: Qt's answer (an XEmbed tray, or the D-Bus tray
    // Qt found at start-up), or a StatusNotifierWatcher with a host on the session bus.
    static bool isAvailable();
    // Whether Qt's own tray icon reaches the tray. Qt decides once per process whether a
    // D-Bus tray exists; a watcher that arrived later is served by Folby's own item.
    static bool qtReachesTray();
    // A StatusNotifierWatcher on the session bus with a host registered.
    static bool hasStatusNotifierHost();

    // What closing the last window does where the desktop has no tray.
    static QString noTrayCaption();
    // Where Quick Find opens without a global key: the tray icon where the desktop has a
    // tray, else the main window's View menu ("Quick Find Anywhere").
    static QString quickFindPlace();

signals:
    // A host appeared, went away or changed kind; isAvailable() tells which.
    void availabilityChanged(bool available);

private slots:
    void recheck();

private:
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_qtTray = false;
    bool m_statusNotifierHost = false;
};

} // namespace folby
