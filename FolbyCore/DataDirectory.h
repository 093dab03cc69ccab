#pragma once

#include <QString>

namespace folby {

// Where Folby keeps its own state, and which folder counts as the user's home.
// Every member reads the environment afresh; nothing is cached.
//
// FOLBY_DATA_DIR (non-empty) replaces the data folder; its mere presence, even
// empty, makes the run a scratch run, in which a non-empty FOLBY_HOME replaces the
// home folder.
class DataDirectory
{
public:
    DataDirectory() = delete;

    // The application's fixed reverse-domain identifier (also the desktop entry name).
    static QString bundleID();
    // FOLBY_DATA_DIR when non-empty (relative to the current folder when relative),
    // else $XDG_DATA_HOME (default ~/.local/share) + "/" + bundleID.
    static QString root();
    // root + "/Folby.sqlite"
    static QString database();
    // root + "/Thumbs" when FOLBY_DATA_DIR names a folder, else $XDG_CACHE_HOME (default
    // ~/.cache) + "/" + bundleID + "/Thumbs".
    static QString thumbnails();
    static bool isScratch();
    static QString home();

    // The canonical absolute path (links, "." and ".." resolved), or the path
    // unchanged when it cannot be resolved.
    static QString realPath(const QString &path);

    // Creates root and then thumbnails (with missing parents); new folders of its
    // own are made 0700. Throws Error with the file system's reason on the first
    // failure, after which nothing else is attempted.
    static void ensure();
};

} // namespace folby
