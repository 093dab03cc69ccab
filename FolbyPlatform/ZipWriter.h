#pragma once

#include "FolbyPlatform/FileMover.h"

#include <QString>
#include <QStringList>

namespace folby {

// Writes zip archives with libzip. Each given file becomes one entry under its bare
// name; two items with the same name get numbered entry names ("a.txt",
// "a 2.txt"); a folder is stored under its own name with everything inside
// (symbolic links as links, never followed). File content is read with O_NOATIME.
// The archive is written in a private partial folder inside the target folder and
// only put in place, without replacing anything, once it is complete.
class ZipWriter
{
public:
    struct Written
    {
        QString path; // where the archive now lies
        int files = 0; // file and link entries actually written (folders not counted)
    };

    // Writes an archive of `paths` at `archivePath`, or, when that is taken, at its
    // first free "(restored)" name. Throws folby::Error when no archive was made;
    // nothing is left behind then.
    static Written write(const QString &archivePath, const QStringList &paths);
    // The same into an open folder, as `archiveName` or its free "(restored)" name.
    // The archive takes the most restrictive permissions of the files put in; names
    // are stored as their bytes (flagged UTF-8 only when they are UTF-8).
    static Written write(
        const FileMover::Folder &folder, const QString &archiveName, const QStringList &paths);

    // True when the entry `name` of `folder` is a regular file (not a link) that
    // reads as a complete, consistent archive with at least one entry.
    static bool isWhole(const FileMover::Folder &folder, const QString &name);
};

} // namespace folby
