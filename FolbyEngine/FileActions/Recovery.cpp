#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/CopyMark.h"
#include "FolbyEngine/FileActions/FolderFill.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyEngine/FileActions/NewIdentity.h"
#include "FolbyEngine/FileActions/UndoPlace.h"
#include "FolbyEngine/FileActions/VolumeCache.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyPlatform/ZipWriter.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LibraryLock.h"

#include <fcntl.h>

namespace folby {

using namespace detail;

// Recovery ---------------------------------------------------------------------------

QFuture<void> FileActions::recoverPending()
{
    return m_queue.run([this] { runRecoverPending(); });
}

void FileActions::runRecoverPending()
{
    // The pending items of a library another process works on are its actions in
    // progress, not debris: they are left to it.
    if (LibraryLock::isHeldElsewhere(m_db.path())) {
        qCWarning(lcActions) << "recovery: another process works on" << m_db.path()
                             << "; nothing settled";
        return;
    }
    writeUnrecorded();
    QList<ActionItem> pending;
    QList<ActionItem> undoing;
    try {
        pending = m_db.pendingItems();
        undoing = m_db.itemsBeingUndone();
    } catch (...) {
        qCWarning(lcActions) << "recovery: the journal could not be read:"
                             << failureText(std::current_exception());
        return;
    }
    // The items are settled together, in one transaction; when that fails, one by one.
    QList<FinishedActionItem> settled;
    auto settle = [&settled](const ActionItem &item, ActionItem::Status status,
                      const std::optional<QString> &resultPath, const std::optional<QString> &error,
                      const std::optional<QString> &stamp) {
        FinishedActionItem finished;
        finished.id = item.id;
        finished.resultPath = resultPath.value_or(QString());
        finished.stamp = stamp;
        finished.status = status;
        finished.error = error;
        settled.append(finished);
    };
    auto writeSettled = [this, &settled] {
        try {
            m_db.settleItems(settled);
        } catch (...) {
            qCWarning(lcActions) << "recovery:" << settled.size()
                                 << "items could not be settled together:"
                                 << failureText(std::current_exception());
            for (const FinishedActionItem &item : std::as_const(settled)) {
                try {
                    m_db.finishItem(item.id, item.status,
                        item.resultPath.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(item.resultPath),
                        item.error, true, item.stamp);
                } catch (...) {
                    qCWarning(lcActions)
                        << "recovery: item" << item.id
                        << "could not be settled:" << failureText(std::current_exception());
                }
            }
        }
        settled.clear();
    };

    // A moved item is stamped as the action would have: what lies in the trash and the
    // volumes of both places, so a later restore can tell a disk that is not mounted
    // from a file that is gone.
    VolumeCache volumes;
    auto settledStamp = [&](const ActionItem &item) {
        ItemStamp stamp;
        stamp.made = ItemStamp::decoded(item.stamp).made; // recorded when the action began
        if (item.action == QLatin1String("trash"))
            stamp.identity = m_trash->stamp(*item.resultPath);
        else
            stamp.identity
                = identityAt(AT_FDCWD, *item.resultPath, item.action == QLatin1String("create"));
        stamp.resultVolume = volumes.of(parentOf(*item.resultPath));
        stamp.originalVolume = volumes.of(parentOf(item.originalPath));
        return stamp.encoded();
    };

    QStringList unplacedTrash; // trash items stopped before their place was recorded
    QStringList reservedTrash; // places in the trash taken for pending items
    QSet<QString> partialFolders;
    QList<QPair<QString, QString>>
        madeFolders; // (folder, topmost folder made) of archives never made
    for (const ActionItem &item : std::as_const(pending)) {
        const std::optional<QString> &target = item.resultPath;
        if (target && !target->isEmpty()) {
            if (item.action == QLatin1String("trash"))
                reservedTrash.append(*target);
            else
                partialFolders.insert(parentOf(*target));
        }
        if (item.action == QLatin1String("create")) {
            // The archive is written aside and put in place whole: an archive at its
            // planned place that reads as whole is the one the action made.
            bool whole = false;
            try {
                const FileMover::Folder folder
                    = FileMover::Folder::openWithoutLinks(parentOf(item.originalPath));
                whole = ZipWriter::isWhole(folder, lastComponent(item.originalPath));
            } catch (...) {
                qCWarning(lcActions)
                    << "recovery: the archive" << item.originalPath
                    << "could not be checked:" << failureText(std::current_exception());
            }
            if (whole) {
                ActionItem made = item;
                made.resultPath = item.originalPath;
                settle(item, ActionItem::Status::done, item.originalPath, std::nullopt,
                    settledStamp(made));
                continue;
            }
            const bool inPlace = FileMover::exists(item.originalPath);
            settle(item, inPlace ? ActionItem::Status::skipped : ActionItem::Status::gone,
                item.resultPath, inPlace ? textInterruptedBefore() : textInterruptedAfter(),
                std::nullopt);
            if (const QString made = ItemStamp::decoded(item.stamp).made; !made.isEmpty())
                madeFolders.append({ parentOf(item.originalPath), made });
            continue;
        }
        bool atTarget = target && !target->isEmpty() && FileMover::exists(*target);
        const bool inPlace = FileMover::exists(item.originalPath);
        // Without no-replace renames, the empty placeholder that claimed the place goes
        // while the item is still whole where it was.
        if (atTarget && inPlace && item.stamp
            && item.stamp->startsWith(ActionItem::placeholderPrefix())
            && !CopyMark::ofStamp(item.stamp).isAt(*target) && dropPlaceholder(*target))
            atTarget = false;
        // A folder being filled where it is to lie is not the item until the journal
        // knows it complete: the one Folby made goes while the original is whole, and
        // anything else there is left alone.
        const FolderFill fill = item.stamp ? FolderFill::decoded(*item.stamp) : FolderFill {};
        if (atTarget && fill.isValid() && fill.stage != FolderFill::Stage::Complete) {
            if (inPlace)
                fill.dropUnfinished(*target, item.originalPath);
            atTarget = false;
        }
        // Across file systems, with the copy complete and not yet known placed: only
        // that very copy is the item's; it is dropped while the original is whole.
        // Anything else at the place (a backup of the same name, size and time) is
        // not touched, and is not the item.
        if (const CopyMark mark = CopyMark::ofStamp(item.stamp); atTarget && mark.isValid()) {
            if (!mark.isAt(*target))
                atTarget = false;
            else if (inPlace && dropPlacedCopy(*target, mark, item.originalPath))
                atTarget = false;
        }
        if (atTarget
            && (item.stamp == ActionItem::copiedStamp()
                || fill.stage == FolderFill::Stage::Complete)) {
            // The complete copy was in place and the original being removed: finish.
            fill.dropMarker(*target);
            std::optional<QString> note;
            if (inPlace) {
                try {
                    FileMover::removeTree(item.originalPath);
                } catch (...) {
                    qCWarning(lcActions)
                        << "recovery: what is left of" << item.originalPath
                        << "could not be removed:" << failureText(std::current_exception());
                    note = QStringLiteral(
                        "It was copied, but part of the original couldn't be removed.");
                }
            }
            settle(item, ActionItem::Status::done, target, note, settledStamp(item));
            continue;
        }
        if (atTarget && !inPlace) {
            // Moved, and the journal knew where to: the change is done.
            settle(item, ActionItem::Status::done, target, std::nullopt, settledStamp(item));
            try {
                if (item.action != QLatin1String("trash"))
                    indexFollows(m_db, item.originalPath, *target, inodeAt(AT_FDCWD, *target),
                        deviceNear(parentOf(item.originalPath)) != deviceNear(parentOf(*target)));
            } catch (...) {
                qCWarning(lcActions) << "recovery: the index could not follow" << item.originalPath;
            }
            continue;
        }
        if (inPlace && item.action == QLatin1String("trash") && !(target && !target->isEmpty()))
            unplacedTrash.append(item.originalPath);
        settle(item, inPlace ? ActionItem::Status::skipped : ActionItem::Status::gone, std::nullopt,
            inPlace ? textInterruptedBefore() : textInterruptedAfter(), std::nullopt);
    }
    // What the interrupted actions left half made goes before their items are
    // settled: a recovery stopped in between finds the items still pending, with
    // the places that name the debris, and does it again. (Settled first, the items
    // would no longer point at it, and trash records of files still in their
    // folders would stay for ever.) Every trash folder is looked through once for
    // all the places reserved in it.
    if (!reservedTrash.isEmpty())
        m_trash->dropReservations(reservedTrash);
    if (!unplacedTrash.isEmpty())
        m_trash->dropOrphans(unplacedTrash);
    for (const QString &folder : std::as_const(partialFolders))
        FileMover::removePartials(folder);
    partialFolders.clear();
    checkpoint(Checkpoint::RecoveryHalfway);
    writeSettled();

    // Restores that stopped midway: the file is back, or it is still where the
    // action left it; a copy across file systems that was complete is finished.
    QList<NewIdentity> newIdentities;
    for (const ActionItem &item : std::as_const(undoing)) {
        const UndoPlace place = UndoPlace::decoded(*item.undoPath);
        if (!place.path.isEmpty())
            FileMover::removePartials(parentOf(place.path));
    }
    for (const ActionItem &item : std::as_const(undoing)) {
        const UndoPlace place = UndoPlace::decoded(*item.undoPath);
        const QString &back = place.path;
        const bool copied = place.copied;
        const bool atResult = item.resultPath && FileMover::exists(*item.resultPath);
        bool isBack = !back.isEmpty() && FileMover::exists(back);
        // The empty placeholder that was to be replaced by the item goes; the item is
        // still where the action left it.
        if (isBack && atResult && place.placeholder && !place.mark.isAt(back)
            && dropPlaceholder(back))
            isBack = false;
        // A copy back across file systems placed but not yet known complete: the
        // item is still whole where the action left it, and only that very copy is
        // dropped; anything else at its place (a copy the user made) is not the item.
        if (isBack && place.mark.isValid() && !place.mark.isAt(back))
            isBack = false;
        // A folder being filled where it is to lie back: the one Folby made goes while
        // the item is whole where the action left it; anything else there stays.
        if (isBack && place.fill.isValid() && !copied) {
            if (atResult)
                place.fill.dropUnfinished(back, *item.resultPath);
            isBack = false;
        }
        if (isBack && copied)
            place.fill.dropMarker(back);
        if (isBack && atResult && !copied && dropPlacedCopy(back, place.mark, *item.resultPath))
            isBack = false;
        try {
            if (isBack && (!atResult || copied)) {
                if (atResult)
                    FileMover::removeTree(*item.resultPath);
                if (item.action == QLatin1String("trash"))
                    m_trash->forget(*item.resultPath);
                else
                    indexFollows(m_db, *item.resultPath, back, inodeAt(AT_FDCWD, back),
                        deviceNear(parentOf(*item.resultPath)) != deviceNear(parentOf(back)));
                m_db.setItemStatus(item.id, ActionItem::Status::restored, std::nullopt);
                // Copied back, it is a new inode that earlier actions must know.
                if (const auto change
                    = newIdentityAt(item, ItemStamp::decoded(item.stamp).before, AT_FDCWD, back))
                    newIdentities.append(*change);
            }
            m_db.setUndoPath(item.id, std::nullopt);
        } catch (...) {
            qCWarning(lcActions) << "recovery: the restore of item" << item.id
                                 << "could not be settled:"
                                 << failureText(std::current_exception());
        }
    }
    followNewIdentities(m_db, newIdentities);
    for (const auto &[folder, made] : std::as_const(madeFolders))
        removeEmptyMadeFolders(folder, made);
}

} // namespace folby
