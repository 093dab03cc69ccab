#pragma once

#include <QString>

namespace folby {

// Moves files and folders without ever replacing what lies at the destination.
// Within one file system a move is one renameat2(RENAME_NOREPLACE); across file
// systems the item is copied (content, mode, owner where allowed, times and
// extended attributes) under a hidden temporary name beside the destination,
// put in place with a no-replace rename, and only then is the source removed.
// Every failure throws FsError.
class FileMover
{
public:
    // How a taken name is turned into an alternative.
    enum class Naming {
        Restored, // "Report (restored).pdf", "Report (restored 2).pdf", …
        Numbered, // "Report 2.pdf", "Report 3.pdf", …
    };

    // Moves `from` to exactly `to`. Throws FsError with EEXIST when `to` is taken.
    static void move(const QString &from, const QString &to);

    // Moves `from` to `to`, or, when `to` is taken at the moment of the move, to
    // the first alternative name of `naming` that is free at that moment.
    // Returns the path the item now has.
    static QString moveToFreeName(const QString &from, const QString &to, Naming naming);

    // The k-th name tried for `path`: k = 0 is `path` itself, then the alternatives
    // of `naming` in order.
    static QString candidate(const QString &path, int k, Naming naming);

    // The first candidate of `path` at which nothing exists (checked with lstat).
    static QString freeName(const QString &path, Naming naming);

    // True when something (a dangling symbolic link included) exists at `path`.
    static bool exists(const QString &path);

    // Splits the last path component into base name and extension (without the
    // dot). A leading dot does not start an extension: ".profile" has none.
    static void splitName(const QString &name, QString *base, QString *extension);

    // Copies `from` to `to` (which must not exist) keeping mode, times and
    // extended attributes; folders are copied with everything inside.
    static void copy(const QString &from, const QString &to);

    // Removes a file, a symbolic link or a folder with everything inside.
    static void removeTree(const QString &path);
};

} // namespace folby
