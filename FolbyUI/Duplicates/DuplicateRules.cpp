/*
 * Decides which files of a duplicate group may go to the Trash and words the texts about it. The
 * group's chosen keeper comes first; if it is unset or not among the files, the keeper rules pick
 * one, and if that fails too nothing is offered for trashing. Counts in the texts rest on one file
 * staying per group, and freed sizes come from the group's own reclaimable().
 */
#include "FolbyUI/Duplicates/DuplicateRules.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyUI/Kit/Wording.h"

namespace folby::DuplicateRules {

std::optional<FileItem> keeperOf(const DuplicateGroup &group)
{
    for (const FileItem &f : group.files)
        if (f.id == group.keeperID)
            return f;
    return std::nullopt;
}

QList<FileItem> extrasToTrash(const DuplicateGroup &group, const QList<KeeperRule> &rules,
    const QString &home, std::optional<FileItem> *keptFile)
{
    std::optional<FileItem> keeper;
    // An unset keeperID would compare equal to a file's unset id, so it is never looked up.
    if (group.keeperID)
        keeper = keeperOf(group);
    if (!keeper) {
        keeper = KeeperRule::keeper(group.files, rules, home);
        if (keeper)
            qCInfo(lcUi) << "duplicates: group" << group.id << "had no keeper among its files; kept"
                         << keeper->path;
    }
    if (!keeper)
        return {};
    // Copies every file but the keeper, in the group's order. For files A, B, C with keeper B the
    // result is A, C.
    QList<FileItem> extras;
    bool kept = false;
    for (const FileItem &f : group.files) {
        // The keeper once, by its place in the group (ids may be missing or repeated).
        if (!kept && f.id == keeper->id && f.path == keeper->path) {
            kept = true;
            continue;
        }
        extras.append(f);
    }
    // If the keeper wasn't met in the group, the list would hold every file; returning none keeps
    // the last copy from being trashed.
    if (!kept)
        return {};
    // Written only once the keeper is settled, so after the early returns above the caller's value
    // is unchanged.
    if (keptFile)
        *keptFile = keeper;
    // A second bound on the same rule: whatever the loop gathered, at most size - 1 files are
    // returned, so 3 files yield no more than 2.
    return extras.mid(0, std::max<qsizetype>(0, group.files.size() - 1));
}

QList<FileItem> extrasToTrash(const DuplicateGroup &group, std::optional<FileItem> *kept)
{
    QString home = DataDirectory::home();
    // "/home/me//" becomes "/home/me", while a bare "/" stays as it is.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return extrasToTrash(group, KeeperSettings::order(), home, kept);
}

qint64 extraCount(const QList<DuplicateGroup> &groups)
{
    qint64 n = 0;
    // Groups of 3, 2 and 1 files add 2 + 1 + 0 = 3. The size is signed, so an empty group gives
    // -1, which the clamp turns into 0.
    for (const DuplicateGroup &g : groups)
        n += std::max<qsizetype>(0, g.files.size() - 1);
    return n;
}

qint64 freeableBytes(const QList<DuplicateGroup> &groups)
{
    qint64 n = 0;
    for (const DuplicateGroup &g : groups)
        n += g.reclaimable();
    return n;
}

QString summaryLine(const QList<DuplicateGroup> &groups)
{
    return itemCountPhrase(extraCount(groups)) + QStringLiteral(" extra in ")
        + QString::number(groups.size())
        + (groups.size() == 1 ? QStringLiteral(" group") : QStringLiteral(" groups"));
}

QString emptyHeadline(bool scanning)
{
    return scanning ? QStringLiteral("Comparing…") : QStringLiteral("Nothing to free");
}

QString scanningText(int mode)
{
    // Mode 1 is the photo comparison; every other value gets the wording for files.
    return mode == 1 ? QStringLiteral("Looking at your photos… this can take a minute.")
                     : QStringLiteral("Comparing files…");
}

QString emptyTitle(int mode)
{
    return mode == 1 ? QStringLiteral("No look-alikes") : QStringLiteral("No duplicates");
}

QString emptyMessage(int mode)
{
    return mode == 1 ? QStringLiteral("Folby didn't find bursts or near-identical photos.")
                     : QStringLiteral("Every file Folby can see is one of a kind.");
}

QString confirmTitle(const QList<DuplicateGroup> &groups)
{
    // Uses the same count as summaryLine(), so the question and the summary agree for the same
    // groups.
    return QStringLiteral("Move ") + itemCountPhrase(extraCount(groups))
        + QStringLiteral(" to the Trash?");
}

QString confirmMessage(const QList<DuplicateGroup> &groups)
{
    return QStringLiteral("Folby keeps one copy of each (marked Keep) and frees ")
        + ByteFormat::shortString(freeableBytes(groups))
        + QStringLiteral(". History can put them back.");
}

QString allBatchTitle(qsizetype count)
{
    return QStringLiteral("Duplicates: moved ") + itemCountPhrase(count)
        + QStringLiteral(" to the Trash");
}

QString cardTitle(const DuplicateGroup &group)
{
    // Without a keeper among the files the first file lends its name, and an empty group has an
    // empty title; the keeper rules aren't consulted here.
    if (const auto keeper = keeperOf(group))
        return keeper->displayName();
    return group.files.isEmpty() ? QString() : group.files.first().displayName();
}

QString cardSubtitle(const DuplicateGroup &group)
{
    return QString::number(group.files.size())
        + (group.isLookAlike ? QStringLiteral(" similar photos")
                             : QStringLiteral(" identical copies"))
        + QStringLiteral(" \u00B7 ") + ByteFormat::shortString(group.reclaimable())
        + QStringLiteral(" can be freed");
}

QString trashButtonLabel(const DuplicateGroup &group)
{
    // A group of 4 reads "Keep 1, Trash 3"; the clamp keeps an empty group from showing -1.
    return QStringLiteral("Keep 1, Trash ")
        + QString::number(std::max<qsizetype>(0, group.files.size() - 1));
}

QString groupBatchTitle(const QString &keptName, qsizetype count)
{
    return QStringLiteral("Duplicates of \u201C") + keptName + QStringLiteral("\u201D: moved ")
        + itemCountPhrase(count) + QStringLiteral(" to the Trash");
}

} // namespace folby::DuplicateRules
