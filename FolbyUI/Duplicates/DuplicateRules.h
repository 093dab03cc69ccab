#pragma once

#include "FolbyCore/KeeperRule.h"
#include "FolbyEngine/DuplicateGroup.h"

#include <QList>
#include <QString>

namespace folby {

// The rules of the duplicates screen and its group cards, apart from any widget.
namespace DuplicateRules {

// The copies of a group that may go to the Trash. The keeper stays: when the group's
// keeper is none of its files, one is chosen again with the keeper rules; a group
// with no file to keep gives nothing. Never more than the group's files less one.
QList<FileItem> extrasToTrash(const DuplicateGroup &group, const QList<KeeperRule> &rules,
    const QString &home, std::optional<FileItem> *kept = nullptr);
// The same with the user's keeper order and home folder; `kept` receives the copy kept.
QList<FileItem> extrasToTrash(const DuplicateGroup &group, std::optional<FileItem> *kept = nullptr);
// The file a group keeps: the member named by its keeper, else none.
std::optional<FileItem> keeperOf(const DuplicateGroup &group);

// Header figures: files less one per group, and the bytes the groups can free.
qint64 extraCount(const QList<DuplicateGroup> &groups);
qint64 freeableBytes(const QList<DuplicateGroup> &groups);

// "5 items extra in 3 groups".
QString summaryLine(const QList<DuplicateGroup> &groups);
// The summary's first line when there are no groups: "Comparing…" or "Nothing to free".
QString emptyHeadline(bool scanning);
QString scanningText(int mode);
QString emptyTitle(int mode);
QString emptyMessage(int mode);
QString confirmTitle(const QList<DuplicateGroup> &groups);
QString confirmMessage(const QList<DuplicateGroup> &groups);
QString allBatchTitle(qsizetype count);

// Group card texts.
QString cardTitle(const DuplicateGroup &group);
QString cardSubtitle(const DuplicateGroup &group);
QString trashButtonLabel(const DuplicateGroup &group);
// "Duplicates of “<kept name>”: moved <n> to the Trash".
QString groupBatchTitle(const QString &keptName, qsizetype count);

} // namespace DuplicateRules

} // namespace folby
