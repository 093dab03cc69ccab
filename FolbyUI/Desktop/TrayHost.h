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

    // What QSystemTrayIcon::isSystemTrayAvailable() says now.
    static bool isAvailable();

    // What closing the last window does where the desktop has no tray.
    static QString noTrayCaption();

signals:
    // A host appeared or went away; isAvailable() tells which.
    void availabilityChanged(bool available);

private slots:
    void recheck();

private:

    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_available = false;
};

} // namespace folby
