#pragma once

#include "FolbyEngine/CommandPlan.h"
#include "FolbyEngine/SearchEngine.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace folby {

class Calendar;
class FolbyDatabase;

// Turns a "do" command into a plan: parses its query, reads the matching files
// from the index and works out the destination of a move or a zip. Planning only
// reads (the index and whether folders exist); it never changes anything. A plain
// value; the database is shared by reference and must outlive it.
class CommandPlanner
{
public:
    struct Destination
    {
        QString path;
        bool exists = false;

        friend bool operator==(const Destination &, const Destination &) = default;
    };

    CommandPlanner(const FolbyDatabase &db, SearchEngine search);

    // Parses the query for the current moment in the user's calendar. Throws the
    // store's error when the files or the destination cannot be read: no plan is
    // better than one of no files or of a new folder in place of an indexed one.
    CommandPlan plan(const DoCommand &command, qint64 limit) const;
    // The same with the moment and calendar given, for callers that fix them.
    CommandPlan plan(const DoCommand &command, qint64 limit, const QDateTime &now,
        const Calendar &calendar) const;

    // A move's destination folder from the name or path as typed: an absolute (or
    // "~") path as it is; a path whose first folder is a standard folder of the home
    // folder (Desktop, Documents, Downloads, Pictures, Videos or Movies, Music, or the
    // name the desktop's user directories give one) below that folder; else the
    // shortest indexed folder of that name; else the first of Documents, Desktop,
    // Downloads and Pictures in the home folder that holds it; else a new folder in
    // Documents. Throws the store's error.
    Destination resolveDestination(const QString &target) const;

    // The archive file name for a zip of this query ("screenshots on desktop" gives
    // "Screenshots on desktop.zip"): first character upper-cased, at most 60
    // characters, "/" and NUL replaced by "-". None when the name would be empty,
    // "." or "..".
    static std::optional<QString> archiveName(const QString &query);

private:
    QString expandTilde(const QString &path) const;
    // The folder of the standard place called `name`, if it is one.
    std::optional<QString> knownPlace(const QString &name) const;

    const FolbyDatabase *m_db;
    SearchEngine m_search;
};

} // namespace folby
