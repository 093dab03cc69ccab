#pragma once

// Whether an action may touch a path: the path as it really is, judged against the
// indexed folders, the home folder, Folby's own data and the trash; and whether the
// file there is still the one that was indexed.

#include "FolbyCore/FileItem.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby::detail {

// The path `path` resolves to, or nothing (errno says why; EILSEQ when it resolves
// to a path that isn't valid text).
std::optional<QString> realPathOf(const QString &path);

// A path whose text alone makes it unsafe to judge: a NUL would cut it short at the
// system call, and ".." would make it name another file than the one checked.
bool isMalformedPath(const QString &path);

// The path as it really is: its folder with every symbolic link resolved, plus its
// last component (a link itself is acted on as a link). A folder that does not
// exist leaves the path as written.
QString realItemPath(const QString &path);

// An absolute folder path with its symbolic links and ".." resolved as far as the
// folder exists; the part that does not exist yet is cleaned as text. Nothing when
// it resolves to a path that isn't valid text.
std::optional<QString> normalizedFolder(const QString &given);

// The safety context of one action: the roots are read once per action. Every path
// is judged as it really is (links resolved), against the roots, the home folder,
// the data folder and the home trash both as given and as they really are.
struct Safety
{
    QStringList roots;
    QString home;
    QString dataDir;
    QStringList trashes;

    explicit Safety(const QStringList &given);

    // Why the file at `path` may not be touched, or nothing when it may.
    std::optional<QString> refusal(const QString &path) const;

    // A folder that receives files (a move's destination, a restore's folder, a
    // zip's folder): being outside the indexed folders is no reason to refuse it,
    // the user chose it.
    std::optional<QString> destinationRefusal(const std::optional<QString> &realFolder) const;

    // realItemPath(), each folder resolved once per action: a batch takes many files
    // from a few folders. What is acted on is the folder opened afterwards, judged
    // again by its own resolved path.
    // Nothing when the folder resolves to a path that isn't valid text.
    std::optional<QString> realItem(const QString &path) const;

    // The most folders kept resolved: a batch of a hundred thousand files may come from
    // tens of thousands of folders, whose paths would otherwise be held to its end.
    static constexpr qsizetype keptFolders = 4096;

private:
    mutable QHash<QString, QString> m_realFolders;
};

// The path as it is now must still be the file that was indexed: not a symbolic
// link put in its place, not another file under the same name. A path that does
// not exist passes (the action then fails or skips it on its own terms).
// `st`: the file's FileFacts::stat, taken by the caller.
std::optional<QString> replacedSinceIndexed(
    const FileItem &file, const std::optional<FileFacts::Stat> &st);
std::optional<QString> replacedSinceIndexed(const FileItem &file);

// Checked again right before a file is touched, since it may have changed
// while the batch was being recorded: fails the file with the check's text.
void ensureStillIndexed(const FileItem &file);

// True when `path` (a resolved path) leads, without a link at its end, to the very
// folder that `folder` holds open, and that folder is still linked in.
bool leadsTo(const QString &path, const FileMover::Folder &folder);

} // namespace folby::detail
