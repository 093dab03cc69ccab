#pragma once

#include <QObject>
#include <QSet>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace folby {

// The desktop's own preferences that the interface follows: the colour scheme and
// whether animations are wanted. Read from the desktop portal's settings over D-Bus
// (org.freedesktop.appearance color-scheme, org.gnome.desktop.interface
// enable-animations) and kept current from its change signal. Where no portal
// answers, the colour scheme falls back to the platform palette the application
// started with, and motion is allowed.
//
// FOLBY_COLOR_SCHEME ("dark" or "light") and FOLBY_REDUCE_MOTION ("1" or "0")
// override what the desktop says; tests and snapshots use them.
class DesktopSettings : public QObject
{
    Q_OBJECT
public:
    // The process's one instance, created on first use on the GUI thread.
    static DesktopSettings &instance();

    bool prefersDark() const;
    bool reduceMotion() const;

    // For tests: replace what the desktop said (none = back to the desktop's value).
    void overrideReduceMotion(std::optional<bool> reduce);

signals:
    void changed();

private:
    DesktopSettings();
    void followPortal();
    void readPortal();
    void apply(const QString &ns, const QString &key, const QVariant &value);
private slots:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    bool m_paletteDark = false;
    std::optional<bool> m_portalDark;
    std::optional<bool> m_portalReduceMotion;
    std::optional<bool> m_envDark;
    std::optional<bool> m_envReduceMotion;
    std::optional<bool> m_testReduceMotion;
    QSet<QString> m_changedKeys; // keys a change signal has set since the last read
};

} // namespace folby
