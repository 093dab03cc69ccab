#pragma once

#include <QList>
#include <QString>

namespace folby {

// The six standard folders of the home folder that the first run offers: the XDG user
// directories Desktop, Documents, Downloads, Pictures, Videos and Music, as
// user-dirs.dirs names them (a localised "Bilder" is Pictures), else the usual name
// under the home folder.
struct StandardFolder
{
    QString key; // "Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"
    QString symbol; // the symbol of its chip
    QString path; // absolute

    // The folder's own name, as the chip shows it.
    QString title() const;
    friend bool operator==(const StandardFolder &, const StandardFolder &) = default;
};

class StandardFolders
{
public:
    StandardFolders() = delete;

    // The six folders in table order, under `home`. `userDirsFile` is the
    // user-dirs.dirs to read (missing: every folder takes its usual name).
    static QList<StandardFolder> under(const QString &home, const QString &userDirsFile);
    // Under DataDirectory::home(), reading the user's user-dirs.dirs ($XDG_CONFIG_HOME,
    // or the home's .config in a scratch run with its own home).
    static QList<StandardFolder> current();
    // The six keys in table order.
    static const QStringList &keys();
};

} // namespace folby
