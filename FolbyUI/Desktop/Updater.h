#pragma once

#include <QObject>
#include <QString>

namespace folby {

// The bridge to software updates. On Linux Folby is updated by the package manager,
// so no update framework is present: the bridge reports that this build does not
// check for updates, the menu item is disabled and the settings say so. The bridge
// itself never touches the network.
class Updater : public QObject
{
    Q_OBJECT
public:
    // The one instance, created on first use on the GUI thread.
    static Updater &shared();

    // Whether this build takes part in updates (never, on Linux).
    bool hasController() const { return m_available; }
    // The version, then " (", the build, then ")"; "dev" and "0" when unknown.
    QString versionText() const;
    static QString versionText(const QString &version, const QString &build);

    // Brings the application to the front; with no controller nothing more happens.
    void checkNow();

private:
    Updater();
    bool m_available = false;
};

} // namespace folby
