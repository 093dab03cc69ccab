#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FolderCache.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyEngine/FileActions/NewIdentity.h"
#include "FolbyEngine/FileActions/Safety.h"
#include "FolbyEngine/FileActions/UndoJournal.h"
#include "FolbyEngine/FileActions/UndoPlace.h"
#include "FolbyEngine/FileActions/VolumeCache.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyStore/FolbyDatabase.h"

#include <fcntl.h>

namespace folby {

using namespace detail;

// Restore ----------------------------------------------------------------------------

QFuture<FileActions::RestoreOutcome> FileActions::restore(
    qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
{
    return m_queue.run([this, batchID, itemIDs] { return runRestore(batchID, itemIDs); });
}

namespace {

// An item whose change happened and may be taken back: "done", or "failed" with a
// result path (its change succeeded but "done" could not be written).
bool isRestorable(const ActionItem &item)
{
    return item.resultPath
        && (item.status == ActionItem::Status::done
            || (item.status == ActionItem::Status::failed && !item.resultPath->isEmpty()));
}

} // namespace

FileActions::RestoreOutcome FileActions::runRestore(
    qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
{
    writeUnrecorded();
    RestoreOutcome outcome;
    // An item settled here is no longer to be written "done" later.
    auto unrecordedDone = [this](qint64 id) {
        m_unrecorded.removeIf(
            [id](const FinishedActionItem &unrecorded) { return unrecorded.id == id; });
    };
    auto setStatus = [this](qint64 id, ActionItem::Status status) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                m_db.setItemStatus(id, status, std::nullopt);
                return true;
            } catch (...) {
                qCWarning(lcActions)
                    << "restore: could not mark item" << id << ActionItem::rawValue(status) << ":"
                    << failureText(std::current_exception());
            }
        }
        return false;
    };
    const Safety safety(m_rootsProvider());

    QList<qint64> restoredIDs;
    QStringList toForget; // trash places whose items are back, their records still there
    QStringList arrived; // where those items are now
    auto writeRestored = [&] {
        // The index learns of the files back from the Trash where no watch would tell it.
        if (m_arrivals && !arrived.isEmpty())
            m_arrivals(arrived);
        arrived.clear();
        // The records of the items back go first: an item whose "restored" is
        // written has no record left in the trash.
        m_trash->forgetAll(toForget);
        toForget.clear();
        if (restoredIDs.isEmpty())
            return;
        try {
            m_db.setItemsStatus(restoredIDs, ActionItem::Status::restored);
        } catch (...) {
            qCWarning(lcActions) << "restore: could not mark" << restoredIDs.size()
                                 << "items restored together:"
                                 << failureText(std::current_exception());
            for (const qint64 id : std::as_const(restoredIDs))
                setStatus(id, ActionItem::Status::restored);
        }
        restoredIDs.clear();
    };
    // The folders of one restore, each opened (and judged) once while it is in use,
    // a bounded number of them open at a time.
    FolderCache intoFolders([&safety](const QString &path) {
        FileMover::Folder folder = FileMover::Folder::create(path);
        if (const auto refused = safety.destinationRefusal(folder.path()))
            throw Error(*refused);
        return folder;
    });
    FolderCache fromFolders([](const QString &path) { return FileMover::Folder::open(path); });
    QList<NewIdentity> newIdentities; // files that came back as new inodes
    QHash<QString, bool> connectedVolumes;
    auto connected = [&](const QString &top) {
        auto it = connectedVolumes.find(top);
        if (it == connectedVolumes.end())
            it = connectedVolumes.insert(top, isConnected(top));
        return *it;
    };

    // The batch's items a chunk at a time, folders before what lies inside them (so a
    // folder and an item of it in one batch come back as one folder), otherwise in the
    // order they were done.
    qint64 afterID = 0;
    bool first = true;
    for (;;) {
        QList<ActionItem> items;
        try {
            items = m_db.itemsByDepth(batchID, afterID, m_chunkSize);
        } catch (...) {
            qCWarning(lcActions) << "restore: the items of batch" << batchID
                                 << "could not be read:" << failureText(std::current_exception());
            if (first)
                return outcome;
            break;
        }
        first = false;
        if (items.isEmpty())
            break;
        afterID = items.last().id;
        // Items whose change the journal could not take yet are known here as done.
        if (!m_unrecorded.isEmpty()) {
            QHash<qint64, const FinishedActionItem *> unrecorded;
            for (const FinishedActionItem &finished : std::as_const(m_unrecorded))
                unrecorded.insert(finished.id, &finished);
            for (ActionItem &item : items) {
                const FinishedActionItem *finished = unrecorded.value(item.id);
                if (item.status != ActionItem::Status::pending || !finished)
                    continue;
                item.status = ActionItem::Status::done;
                item.resultPath = finished->resultPath;
                item.stamp = finished->stamp;
                item.undoPath.reset();
            }
        }
        // Where each file of a chunk goes back is recorded for all of them in one transaction
        // before any of them moves (its original place, free now; a file put elsewhere records that
        // place itself), and "restored" is written in groups: a crash in between leaves items whose
        // file is back at the recorded place, which recovery settles.
        QHash<qint64, QString> planned;
        {
            QList<QPair<qint64, QString>> places;
            for (const ActionItem &item : std::as_const(items)) {
                if (!isRestorable(item) || (itemIDs && !itemIDs->contains(item.id))
                    || item.action == QLatin1String("create") || item.undoPath
                    || isMalformedPath(item.originalPath) || FileMover::exists(item.originalPath)
                    || !FileMover::exists(*item.resultPath))
                    continue;
                places.append({ item.id, item.originalPath });
            }
            try {
                m_db.setUndoPaths(places);
                for (const auto &[id, place] : std::as_const(places))
                    planned.insert(id, place);
            } catch (...) {
                qCWarning(lcActions) << "restore: the places could not be recorded together:"
                                     << failureText(std::current_exception());
            }
        }
        for (const ActionItem &item : std::as_const(items)) {
            if (!isRestorable(item) || (itemIDs && !itemIDs->contains(item.id)))
                continue;
            if (restoredIDs.size() >= doneGroupSize)
                writeRestored();
            const QString resultPath = *item.resultPath;
            const ItemStamp stamp = ItemStamp::decoded(item.stamp);

            if (item.action == QLatin1String("create")) {
                // The archive is looked for through its folder opened without following
                // links, and must be the file zip made: anything else is left alone.
                const QString name = lastComponent(resultPath);
                FileMover::Folder folder;
                try {
                    folder = FileMover::Folder::openWithoutLinks(parentOf(resultPath));
                } catch (...) {
                    qCInfo(lcActions)
                        << "restore: the folder of the archive" << resultPath
                        << "can't be opened as it was:" << failureText(std::current_exception());
                }
                const QString identity
                    = folder.isOpen() ? identityAt(folder.fd(), name, true) : QString();
                if (identity.isEmpty() && !isConnected(stamp.resultVolume)) {
                    outcome.failed.append(
                        { lastComponent(item.originalPath), textDiskNotConnected() });
                    continue;
                }
                bool trashed = false;
                if (!identity.isEmpty()
                    && (stamp.identity.isEmpty() || identity == stamp.identity)) {
                    try {
                        m_trash->trashAt(folder, name, nullptr);
                        trashed = true;
                    } catch (...) {
                        qCWarning(lcActions)
                            << "restore: the archive" << resultPath
                            << "could not be trashed:" << failureText(std::current_exception());
                    }
                } else if (!identity.isEmpty()) {
                    qCInfo(lcActions) << "restore:" << resultPath << "is another file now; item"
                                      << item.id << "is gone";
                }
                setStatus(
                    item.id, trashed ? ActionItem::Status::restored : ActionItem::Status::gone);
                unrecordedDone(item.id);
                if (trashed)
                    removeEmptyMadeFolders(parentOf(resultPath), stamp.made);
                ++(trashed ? outcome.restored : outcome.gone);
                continue;
            }

            // A restore that was interrupted after the file was back: settle it.
            if (item.undoPath) {
                const UndoPlace place = UndoPlace::decoded(*item.undoPath);
                const QString &back = place.path;
                if (!back.isEmpty() && !FileMover::exists(resultPath) && FileMover::exists(back)
                    && (!place.mark.isValid() || place.mark.isAt(back))
                    && (!place.fill.isValid() || place.copied)) {
                    if (item.action == QLatin1String("trash"))
                        m_trash->forget(resultPath);
                    if (const auto change = newIdentityAt(item, stamp.before, AT_FDCWD, back))
                        newIdentities.append(*change);
                    setStatus(item.id, ActionItem::Status::restored);
                    unrecordedDone(item.id);
                    ++outcome.restored;
                    continue;
                }
            }

            if (!FileMover::exists(resultPath)) {
                if (!isConnected(stamp.resultVolume)) {
                    // Still where the action left it, on a disk that isn't mounted now.
                    outcome.failed.append(
                        { lastComponent(item.originalPath), textDiskNotConnected() });
                    continue;
                }
                setStatus(item.id, ActionItem::Status::gone);
                unrecordedDone(item.id);
                ++outcome.gone;
                continue;
            }
            // Another item in the trash's place (put there by another program after ours
            // was taken out), or another file saved under a moved file's name, is not
            // ours to move.
            if (!stamp.identity.isEmpty()
                && (item.action == QLatin1String("trash") ? m_trash->stamp(resultPath)
                                                          : identityOf(resultPath))
                    != stamp.identity) {
                qCInfo(lcActions) << "restore:" << resultPath << "holds another item now; item"
                                  << item.id << "is gone";
                setStatus(item.id, ActionItem::Status::gone);
                unrecordedDone(item.id);
                ++outcome.gone;
                continue;
            }
            if (!connected(stamp.originalVolume)) {
                outcome.failed.append({ lastComponent(item.originalPath), textDiskNotConnected() });
                continue;
            }
            QString target;
            std::shared_ptr<FileMover::Folder> into;
            QHash<QString, QString> inside; // a folder going back to another file system
            try {
                if (isMalformedPath(item.originalPath))
                    throw Error(
                        SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason());
                // The original folder is opened once (made when missing) and judged as
                // opened: a folder swapped for a link cannot take the file elsewhere.
                into = intoFolders.get(parentOf(item.originalPath)).folder;
                const std::shared_ptr<FileMover::Folder> from
                    = fromFolders.get(parentOf(resultPath)).folder;
                inside = insideBeforeCopy(*from, lastComponent(resultPath), *into);
                UndoJournal journal(
                    m_db, item.id, [this](Checkpoint p) { checkpoint(p); }, planned.value(item.id));
                target = FileMover::moveAt(*from, lastComponent(resultPath), *into,
                    lastComponent(item.originalPath), FileMover::Naming::Restored, true, &journal)
                             .path;
            } catch (...) {
                const QString reason = failureText(std::current_exception());
                qCInfo(lcActions) << "restore:" << resultPath << "could not be put back:" << reason;
                if (planned.contains(item.id)) {
                    try {
                        m_db.setUndoPath(item.id, std::nullopt); // nothing is on its way back
                    } catch (...) {
                        qCWarning(lcActions)
                            << "restore: the place of item" << item.id
                            << "could not be cleared:" << failureText(std::current_exception());
                    }
                }
                outcome.failed.append({ lastComponent(item.originalPath), reason });
                continue;
            }
            checkpoint(Checkpoint::FileRestored);
            // Modes the other file system could not keep come back with the item.
            putBackModes(stamp, target);
            // Copied back across file systems, the file is a new inode: the actions before
            // this one know it by the inode it had here before.
            const auto change
                = newIdentityAt(item, stamp.before, into->fd(), lastComponent(target));
            if (change)
                newIdentities.append(*change);
            newIdentities += insideChanged(inside, target, item.originalPath, item.batchID);
            if (item.action == QLatin1String("trash")) {
                toForget.append(resultPath);
                arrived.append(target);
            }
            // The file is back: that counts, whatever the journal says. A status that
            // cannot be written leaves the restore's place recorded, and the next
            // restore or start settles it.
            restoredIDs.append(item.id);
            unrecordedDone(item.id);
            if (item.action != QLatin1String("trash")) {
                try {
                    indexFollows(m_db, resultPath, target,
                        inodeAt(into->fd(), lastComponent(target)), change.has_value());
                } catch (...) {
                    qCWarning(lcActions) << "restore: the index could not follow" << resultPath
                                         << ":" << failureText(std::current_exception());
                }
            }
            removeEmptyMadeFolders(parentOf(resultPath), stamp.made);
            ++outcome.restored;
            if (lastComponent(target) != lastComponent(item.originalPath))
                outcome.renamed.append(lastComponent(target));
        }
        writeRestored();
        followNewIdentities(m_db, newIdentities);
        newIdentities.clear();
        if (items.size() < m_chunkSize)
            break;
    }

    try {
        if (!m_db.hasRestorableItems(batchID))
            m_db.markBatchUndone(batchID);
    } catch (...) {
        qCWarning(lcActions) << "restore: batch" << batchID << "could not be marked undone:"
                             << failureText(std::current_exception());
    }
    m_events.send(EngineEvent::libraryChanged());
    return outcome;
}

} // namespace folby
