/*
 * Turns a command into a plan and creates or moves nothing itself. plan() parses the query, reads
 * the matching files from the index and, for a zip or a move, works out the destination. A move's
 * target is tried as an absolute or tilde path, then as a path below a standard folder, then as an
 * indexed folder, then in a few folders on disk; failing all these, it becomes a new folder in
 * Documents.
 */
#include "FolbyEngine/CommandPlanner.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/Clock.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/Place.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

// Counted in visible characters and without the ".zip" ending, so the name can be longer in bytes.
constexpr int archiveNameCharacters = 60;

bool isDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

// The home folder of another user, as the password database has it.
std::optional<QString> homeOfUser(const QString &name)
{
    const QByteArray user = name.toLocal8Bit();
    // sysconf() returns -1 when the system states no limit; the fixed size serves then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    // getpwnam_r() also returns 0 for an unknown user and then leaves `found` null, so both are
    // tested. pw_dir points into `buffer`, so the text is copied into a QString before the buffer
    // goes.
    if (getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir)
        return std::nullopt;
    return QString::fromLocal8Bit(found->pw_dir);
}

} // namespace

CommandPlanner::CommandPlanner(const FolbyDatabase &db, SearchEngine search)
    : m_db(&db)
    , m_search(std::move(search))
{ }

CommandPlan CommandPlanner::plan(const DoCommand &command, qint64 limit) const
{
    return plan(command, limit, Clock::now(), Calendar::current());
}

CommandPlan CommandPlanner::plan(
    const DoCommand &command, qint64 limit, const QDateTime &now, const Calendar &calendar) const
{
    CommandPlan plan;
    plan.command = command;
    plan.spec = QueryParser(now, calendar).parse(command.query);

    // A query that parses to nothing leaves the files empty; the destination is still worked out
    // below.
    if (!plan.spec.isEmpty()) {
        // A failing read is the plan's failure: a plan of no files would read as a
        // query that found nothing.
        const SearchEngine::Compiled compiled = m_search.compile(plan.spec, {});
        plan.files
            = m_db->files(compiled.whereSQL, compiled.arguments, compiled.orderSQL, limit, 0);
    }

    switch (command.verb.value()) {
    case DoCommand::Verb::zip: {
        QString folder;
        // The archive goes beside its files only when they all share one folder. The first file
        // from elsewhere clears `folder`, and an empty `folder`, as with no files at all, means
        // the Desktop.
        if (!plan.files.isEmpty()) {
            folder = plan.files.first().dirPath;
            for (const FileItem &file : std::as_const(plan.files)) {
                if (file.dirPath != folder) {
                    folder.clear();
                    break;
                }
            }
        }
        if (folder.isEmpty())
            folder = m_search.home() + u"/Desktop"_s;
        // The root folder already ends with a slash, which gives "/Name.zip" and not "//Name.zip".
        if (const auto name = archiveName(command.query))
            plan.destination = folder.endsWith(u'/') ? folder + *name : folder + u'/' + *name;
        break;
    }
    case DoCommand::Verb::move:
        if (command.target) {
            const Destination destination = resolveDestination(*command.target);
            plan.destination = destination.path;
            plan.destinationExists = destination.exists;
        }
        break;
    case DoCommand::Verb::trash:
    case DoCommand::Verb::rename:
    case DoCommand::Verb::show:
        break;
    }
    return plan;
}

// With the pictures folder at ~/Bilder, both "bilder" and "Pictures" lead there: the folder's real
// name and the fixed names are compared, ignoring case.
std::optional<QString> CommandPlanner::knownPlace(const QString &name) const
{
    struct Known
    {
        Place::Kind kind;
        QStringList names; // the fixed names it answers to
    };
    const Known known[] = {
        { Place::desktop, { u"Desktop"_s } },
        { Place::documents, { u"Documents"_s } },
        { Place::downloads, { u"Downloads"_s } },
        { Place::pictures, { u"Pictures"_s } },
        { Place::movies, { u"Videos"_s, u"Movies"_s } },
        { Place::music, { u"Music"_s } },
    };
    for (const Known &place : known) {
        // value(0) gives an empty string when the place has no folder, and the place is then
        // skipped.
        QString folder = Place(place.kind).pathPrefixes(m_search.home()).value(0);
        if (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (folder.isEmpty())
            continue;
        const bool named = PathText::lastComponent(folder).compare(name, Qt::CaseInsensitive) == 0
            || place.names.contains(name, Qt::CaseInsensitive);
        if (named)
            return folder;
    }
    return std::nullopt;
}

QString CommandPlanner::expandTilde(const QString &path) const
{
    if (!path.startsWith(u'~'))
        return path;
    // For "~user/x" the slash is at 5, so `user` takes 4 characters and `rest` is "/x". Without a
    // slash, -1 takes all that follows the tilde.
    const qsizetype slash = path.indexOf(u'/');
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return m_search.home() + rest;
    if (const auto home = homeOfUser(user))
        return *home + rest;
    return path; // an unknown user: left as typed
}

CommandPlanner::Destination CommandPlanner::resolveDestination(const QString &target) const
{
    const QString expanded = expandTilde(target);
    // A tilde path with an unknown user is still unexpanded here and goes on as an ordinary name.
    if (expanded.startsWith(u'/')) {
        const QString path = QDir::cleanPath(expanded);
        return { path, isDirectory(path) };
    }

    const QString &home = m_search.home();
    // "Pictures/Screens": a path that starts with a standard folder of the home folder
    // goes there, under the folder's name on this desktop ("Bilder/Screens" too).
    const qsizetype slash = target.indexOf(u'/');
    // A bare "Pictures" has no slash and goes to the index first. For "Pictures/Screens" the slash
    // is at 8, leaving "Screens" as the rest.
    if (slash > 0) {
        const QString first = target.left(slash);
        const QString rest = target.mid(slash + 1);
        if (const std::optional<QString> place = knownPlace(first)) {
            const QString path = QDir::cleanPath(*place + u'/' + rest);
            return { path, isDirectory(path) };
        }
    }

    // The name is matched literally (the store escapes LIKE wildcards), so
    // "2024_taxes" never finds "2024-taxes". A failing read is the plan's failure,
    // never a new folder in place of the indexed one.
    const QStringList folders = m_db->folders(target);
    if (!folders.isEmpty())
        return { folders.first(), true };

    for (const char16_t *folder : { u"Documents", u"Desktop", u"Downloads", u"Pictures" }) {
        const QString path = home + u'/' + QString::fromUtf16(folder) + u'/' + target;
        if (isDirectory(path))
            return { path, true };
    }
    // `exists` is false here, which tells the caller that the folder has yet to be made.
    return { home + u"/Documents/"_s + target, false };
}

std::optional<QString> CommandPlanner::archiveName(const QString &query)
{
    auto firstCharacters = [](const QString &text, int count) {
        // Grapheme boundaries keep a letter and its combining accent together; a text shorter than
        // `count` comes back whole.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int seen = 0;
        for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
            if (next > 0 && ++seen == count)
                return text.left(next);
        }
        return text;
    };
    // "photos from june" becomes "Photos from june.zip". The cut comes after the capital because
    // toUpper() can lengthen the text: "ß" becomes "SS".
    const QString first = firstCharacters(query, 1);
    QString name
        = firstCharacters(first.toUpper() + query.mid(first.size()), archiveNameCharacters);
    // The name is one path component of the archive's path.
    name.replace(u'/', u'-');
    // A null character would end the path early wherever it is passed on as a C string.
    name.replace(QChar(0), u'-');
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return std::nullopt;
    return name + u".zip"_s;
}

} // namespace folby
