#pragma once

#include "FolbyCore/Result.h"

#include <QString>
#include <QStringList>

namespace folby {

// "Open at login": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<bundle id>.desktop,
// that the desktop session runs when the user logs in. Turning it on writes the entry
// atomically; turning it off removes it. Every change reports its outcome, and the
// status is always read back from the disk, so a switch never shows on after a failed
// write.
class Autostart
{
public:
    // The entry's path (XDG_CONFIG_HOME, or ~/.config when it is unset or relative).
    static QString entryPath();

    // Whether the entry exists and the session will run it (not Hidden=true, not
    // X-GNOME-Autostart-enabled=false).
    static bool isEnabled();

    // Writes (true) or removes (false) the entry; the command defaults to this program.
    // The failure carries a sentence for the user; it is also logged.
    static Result<void> setEnabled(bool enabled);
    static Result<void> setEnabled(bool enabled, const QStringList &command);

    // The program that is run at login: $APPIMAGE when running from an AppImage (the
    // mounted path changes at every start), else this executable.
    static QStringList defaultCommand();

    // The whole entry for a command.
    static QString entryText(const QStringList &command);

    // The Exec= value for a command: arguments quoted where they hold a reserved
    // character, "%" doubled, then escaped as a key-file string.
    static QString execValue(const QStringList &command);
};

} // namespace folby
