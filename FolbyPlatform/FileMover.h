#pragma once

#include <QString>
#include <QStringView>

namespace folby {

class MoveObserver;

// Moves files and folders without ever replacing what lies at the destination.
// Moves act relative to folders opened once (`Folder`), so a folder swapped for a
// symbolic link after it was checked cannot redirect an item. Within one file
// system a move is one renameat2(RENAME_NOREPLACE); across file systems the item is
// copied (content, mode, owner where allowed, times and extended attributes) under a
// hidden partial name beside the destination, put in place with a no-replace
// rename, and only then is the source removed; a folder going onto a file system
// without no-replace renames is instead made there under its name and filled in
// place (see MoveObserver::folderAhead). When the source cannot be removed
// entirely, what was removed is put back from the copy and the copy is dropped, so
// a failure never leaves the original half gone. Every failure throws FsError.
class FileMover
{
public:
    // How a taken name is turned into an alternative.
    enum class Naming {
        Restored, // "Report (restored).pdf", "Report (restored 2).pdf", …
        Numbered, // "Report 2.pdf", "Report 3.pdf", …
    };

    // An open folder whose path was resolved once (symbolic links and ".."); every
    // step below it is taken without following links. Move-only.
    class Folder
    {
    public:
        Folder() = default;
        ~Folder();
        Folder(Folder &&other) noexcept;
        Folder &operator=(Folder &&other) noexcept;
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;

        // Opens the folder at `path`. Throws FsError.
        static Folder open(const QString &path);
        // Opens the folder at exactly `path` (absolute): a symbolic link anywhere on
        // it fails the open. Throws FsError.
        static Folder openWithoutLinks(const QString &path);
        // Opens the folder at `path`, creating the missing folders on the way.
        // `created` receives the topmost folder made here (empty when none).
        static Folder create(const QString &path, QString *created = nullptr);

        bool isOpen() const { return m_fd >= 0; }
        int fd() const { return m_fd; }
        // The resolved path the folder had when it was opened.
        const QString &path() const { return m_path; }
        QString child(const QString &name) const;

    private:
        int m_fd = -1;
        QString m_path;
    };

    struct Moved
    {
        QString path; // where the item now lies
        QString note; // set when a copy across file systems was kept although part
                      // of the original could not be removed
    };

    // Moves the entry `name` of `from` into `to` as `toName`; when that is taken and
    // `alternatives` is true, as the first alternative of `naming` free at the
    // moment of the move. Taken names are passed over by a look before the observer
    // hears of a place. `firstFree`, when given, is the first candidate not known to be
    // taken (candidates below it are passed over), and receives the one after the name
    // used: a batch moving many items of one name into one folder tries each name once.
    // Throws FsError with EEXIST when no name could be used.
    static Moved moveAt(const Folder &from, const QString &name, const Folder &to,
        const QString &toName, Naming naming, bool alternatives, MoveObserver *observer = nullptr,
        int *firstFree = nullptr);

    // Moves `from` to exactly `to`. Throws FsError with EEXIST when `to` is taken.
    static void move(const QString &from, const QString &to, MoveObserver *observer = nullptr);

    // Moves `from` to `to`, or, when `to` is taken at the moment of the move, to
    // the first alternative name of `naming` that is free at that moment.
    // Returns the path the item now has.
    static QString moveToFreeName(
        const QString &from, const QString &to, Naming naming, MoveObserver *observer = nullptr);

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

    // What identifies the item at `path` (not following a link there) while it lives,
    // whatever its name: its inode and, where the file system keeps one, its birth
    // time, with its size and modification time. A copy keeps it through the rename
    // that places it, and through the volume being mounted again; another file with
    // the same name, size, mode and times (a backup) does not have it, except on a
    // FUSE file system, whose item numbers change from one session to the next. Empty
    // when nothing lies there. Compared with isSameItem().
    static QString identity(const QString &path);
    static QString identityAt(int dirfd, const QString &name);
    // True when the identity `now` is that of the item that had `recorded`.
    static bool isSameItem(const QString &recorded, const QString &now);

    // Removes a file, a symbolic link or a folder with everything inside.
    static void removeTree(const QString &path);

    // A fresh hidden name for an item being written ("partial"): recovery knows
    // such names as debris of an interrupted copy or archive.
    static QString partialName(const QString &suffix = QString());
    static bool isPartialName(QStringView name);
    // Removes every partial item directly inside `folder`; returns how many.
    static int removePartials(const QString &folder);
};

} // namespace folby
