/*
 * Moves and renames files in journaled batches, run as tasks handed to a queue. Each run first
 * sorts out the files it may not touch, then records the accepted ones as a batch, and only after
 * that changes anything on disk. For each item the checks are repeated against the opened folder,
 * the mover works under an ItemJournal, the result is recorded with an ItemStamp, and the index
 * follows last. An ordinary failure in a batch costs one item, while a journal that cannot record
 * ends the loop. The single rename takes the same steps but answers with one result instead of an
 * outcome list.
 */
#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemJournal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyEngine/FileActions/JournalUnavailable.h"
#include "FolbyEngine/FileActions/NewIdentity.h"
#include "FolbyEngine/FileActions/Safety.h"
#include "FolbyEngine/FileActions/VolumeCache.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace folby {

using namespace detail;

// Move -------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::move(const QList<FileItem> &files, const QString &destination,
    const QString &title, const QString &source)
{
    // The task holds its own copies of the arguments, so the caller's may go away. `this` is
    // captured as a plain pointer, so the object must outlive the queued work.
    return m_queue.run([this, files, destination, title, source] {
        return runMove(files, destination, title, source);
    });
}

// Before the batch exists a refused file goes to `skipped`; once it is accepted, an error puts it
// in `failed`. The early returns leave the outcome's batchID unset, as no batch was begun by then.
ActionOutcome FileActions::runMove(const QList<FileItem> &files, const QString &destination,
    const QString &title, const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    if (files.isEmpty())
        return outcome;
    const Safety safety(m_rootsProvider());

    // The destination is judged as it really is, links and ".." resolved.
    const auto realFolder = normalizedFolder(destination);
    // A refused destination applies to every file alike, so each is listed with the same reason
    // and no batch is begun. `realFolder` is dereferenced right after this, so a destination that
    // could not be resolved must be refused here.
    if (const auto refused = safety.destinationRefusal(realFolder)) {
        for (const FileItem &file : files)
            outcome.skipped.append({ file.name, *refused });
        return outcome;
    }
    const QString folder = *realFolder;

    QList<FileItem> chosen;
    for (const FileItem &file : files) {
        // The first reason found is the one reported: each later check runs only while nothing has
        // refused the file.
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = replacedSinceIndexed(file);
        // Already in that folder: nothing to do, and no "(restored)" copy of its name.
        if (!refused && parentOf(realItemPath(file.path)) == folder)
            refused = textAlreadyThere();
        if (refused) {
            outcome.skipped.append({ file.name, *refused });
            continue;
        }
        chosen.append(file);
    }
    if (chosen.isEmpty())
        return outcome;

    // Built in the order of `chosen`, because the loop below pairs chosen[i] with begun.items[i].
    // Neither list may be filtered or sorted after this.
    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({ QStringLiteral("move"), file.path, 0 });
    BegunBatch begun;
    // No file has been moved at this point, so a batch that cannot be recorded leaves them all
    // where they were and reports each chosen one as failed.
    try {
        begun = m_db.beginBatch(QStringLiteral("move"), title, source, planned);
    } catch (...) {
        qCWarning(lcActions) << "move: the batch could not be recorded:"
                             << failureText(std::current_exception());
        for (const FileItem &file : chosen)
            outcome.failed.append({ file.name, textCouldntRecord() });
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    // The destination is opened once (made when missing) and checked as opened;
    // every file goes into that very folder, whatever its path turns into meanwhile.
    FileMover::Folder target;
    // Shared by all items: it goes into each stamp, and it bounds the clean-up after the loop.
    QString made;
    QString targetFailure;
    // The batch is already recorded, so a failure here must not simply return: its text is kept
    // and thrown again for each item in the loop, which gives every item its own failed entry in
    // the journal and the outcome.
    try {
        target = FileMover::Folder::create(folder, &made);
        // A refusal at this point leaves `target` open, so the clean-up after the loop can still
        // remove the folders just made.
        if (const auto refused = safety.destinationRefusal(target.path()))
            throw Error(*refused);
    } catch (...) {
        targetFailure = failureText(std::current_exception());
        qCWarning(lcActions) << "move: the destination" << folder
                             << "could not be used:" << targetFailure;
    }

    // For each name, the first of its numbered names not yet seen taken in the
    // destination: many files of one name each try the next name, not every one.
    QHash<QString, int> firstFree;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const qint64 itemID = begun.items.value(i);
        FileMover::Moved moved;
        // Inside the loop this is the folder the file comes from; it hides the outer variable of
        // the same name, which holds the destination.
        QString realFolder;
        QString before; // what identified the file where it was
        QString place; // where it was, as the journal names places
        QHash<QString, QString> inside; // a folder going to another file system: its items
        mode_t modeBefore = 0; // the item's own mode, and those of a folder's items
        QHash<QString, mode_t> insideModes;
        try {
            if (!targetFailure.isEmpty())
                throw Error(targetFailure);
            // The checks made while choosing may be out of date by now, since earlier items of the
            // batch have been moved in between. They are repeated here, the refusal this time on
            // the path of the opened folder.
            ensureStillIndexed(file);
            const FileMover::Folder from = FileMover::Folder::open(parentOf(file.path));
            const QString name = lastComponent(file.path);
            if (const auto refused = safety.refusal(from.child(name)))
                throw Error(*refused);
            realFolder = from.path();
            // This has to be read before the move: after a copy across file systems the old inode
            // can no longer be asked for at this place.
            before = identityAt(from.fd(), name, false);
            place = from.child(name);
            inside = insideBeforeCopy(from, name, target);
            struct stat st;
            // The mask keeps the permission, setuid, setgid and sticky bits and drops the file
            // type: 0100644 becomes 0644. If the call fails, modeBefore stays 0.
            if (::fstatat(from.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW)
                == 0)
                modeBefore = st.st_mode & 07777;
            // `inside` is filled only for a folder that changes file system. A plain rename keeps
            // the modes of everything inside, so the second walk through the folder is spared.
            if (!inside.isEmpty())
                insideModes = modesInside(place);
            // One journal object serves this one item. If it cannot record a step it throws
            // JournalUnavailable, which has its own handler below.
            ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
            moved = FileMover::moveAt(from, name, target, file.name, FileMover::Naming::Restored,
                true, &journal, &firstFree[file.name]);
        } catch (const JournalUnavailable &) {
            // JournalUnavailable is an Error too, so its handler must stay ahead of the catch-all;
            // otherwise the loop would go on with a journal that cannot record. Item i was not
            // moved, so the stop counts from i itself.
            stopBatch(outcome, chosen, begun.items, i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "move:" << file.path << "failed:" << reason;
            outcome.failed.append({ file.name, reason });
            // The item is closed in the journal with the same reason the outcome carries, and the
            // loop goes on with the next file.
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        // Read under the name the file really got, which may differ from the wanted one when that
        // was taken.
        stamp.identity = identityAt(target.fd(), lastComponent(moved.path), false);
        // A rename within one file system keeps inode and birth time, so both strings match and
        // `stamp.before` stays empty. A copy turns, say, "i812 b170.5" into "i97 b180.9"; then the
        // old identity and the lost modes are kept. Whether `stamp.before` is filled also tells
        // the index below if the item was copied.
        if (before != stamp.identity) {
            stamp.before = before; // copied across file systems: a new inode
            noteLostModes(stamp, modeBefore, insideModes, moved.path);
        }
        stamp.resultVolume = volumeOf(target.path());
        stamp.originalVolume = volumeOf(realFolder);
        stamp.made = made;
        // An empty note is recorded as no note at all. The flag returned is looked at only after
        // the index has followed, because the file has already moved either way.
        const bool recorded = finishChanged(itemID, moved.path,
            moved.note.isEmpty() ? std::nullopt : std::optional<QString>(moved.note),
            stamp.encoded());
        // The file lies at its new place by now, so an index that cannot follow is only logged and
        // the item still counts as done.
        try {
            indexFollows(m_db, file.path, moved.path,
                inodeAt(target.fd(), lastComponent(moved.path)), !stamp.before.isEmpty());
        } catch (...) {
            qCWarning(lcActions) << "move: the index could not follow" << file.path << ":"
                                 << failureText(std::current_exception());
        }
        // Copied to another file system, the items inside a folder are new inodes,
        // which the actions before this one must know them by.
        followNewIdentities(m_db, insideChanged(inside, moved.path, place, begun.batch));
        ++outcome.done;
        // The move itself succeeded, so the item is counted first and the stop begins with the
        // next one, i + 1.
        if (!recorded) {
            stopBatch(outcome, chosen, begun.items, i + 1);
            break;
        }
    }
    // Nothing moved: the folders made to receive the files go again.
    if (outcome.done == 0 && target.isOpen())
        removeEmptyMadeFolders(target.path(), made);
    // A loop ended early by `break` comes through here too, so a stopped batch is still announced
    // and its id returned.
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

// Rename -----------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::renameBatch(
    const QList<QPair<FileItem, QString>> &renames, const QString &title, const QString &source)
{
    return m_queue.run(
        [this, renames, title, source] { return runRenameBatch(renames, title, source); });
}

// Works in two passes: all target names are planned first, then the files are renamed. Names are
// judged by the disk as it is before the first rename, so a name the batch itself will free still
// counts as taken: with a to b and b to c in one batch, a gets a numbered form of b.
ActionOutcome FileActions::runRenameBatch(
    const QList<QPair<FileItem, QString>> &renames, const QString &title, const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    const Safety safety(m_rootsProvider());
    // Targets promised to earlier files of this batch. They are not on disk yet, so the existence
    // check alone would hand the same name out twice.
    QSet<QString> claimed;
    struct Planned
    {
        FileItem file;
        QString wanted; // the folder plus the cleaned name
        QString target; // the name planned for it
        int k; // the numbering step of the target
    };
    QList<Planned> kept;
    for (const auto &[file, newName] : renames) {
        const QString name = cleanedName(newName);
        // A name that is unusable or unchanged is passed over: it enters neither the outcome nor
        // the batch.
        if (!isUsableName(name) || name == file.name)
            continue;
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused) {
            outcome.skipped.append({ file.name, *refused });
            continue;
        }
        const QString wanted = parentOf(file.path) + QLatin1Char('/') + name;
        // Step 0 is the wanted name itself. If two files both want x.txt in one folder and it is
        // free, the first keeps k = 0; the second finds it claimed and takes candidate 1, or a
        // later one if that is taken as well.
        int k = 0;
        QString target = wanted;
        while (FileMover::exists(target) || claimed.contains(target))
            target = FileMover::candidate(wanted, ++k, FileMover::Naming::Numbered);
        claimed.insert(target);
        kept.append({ file, wanted, target, k });
    }
    if (kept.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    // Runs parallel to `kept` and begun.items, since stopBatch takes plain files and is given an
    // index into them.
    QList<FileItem> keptFiles;
    for (const Planned &p : kept) {
        planned.append({ QStringLiteral("rename"), p.file.path, 0 });
        keptFiles.append(p.file);
    }
    BegunBatch begun;
    // Still ahead of the first rename, so a failure here changes no name.
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"), title, source, planned);
    } catch (...) {
        qCWarning(lcActions) << "rename: the batch could not be recorded:"
                             << failureText(std::current_exception());
        for (const Planned &p : kept)
            outcome.failed.append({ p.file.name, textCouldntRecord() });
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Planned &p = kept[i];
        const qint64 itemID = begun.items.value(i);
        QString target;
        try {
            ensureStillIndexed(p.file);
            const FileMover::Folder folder = FileMover::Folder::open(parentOf(p.file.path));
            const QString name = lastComponent(p.file.path);
            if (const auto refused = safety.refusal(folder.child(name)))
                throw Error(*refused);
            ItemJournal journal(m_db, itemID, [this](Checkpoint point) { checkpoint(point); });
            // The name chosen above may have been taken since: go on numbering,
            // never replacing what is there.
            for (int k = p.k;; ++k) {
                // Bounds the search to 100000 steps from the planned one. This throw lies outside
                // the inner try, so it is not taken for one more occupied name but ends the item
                // as failed.
                if (k >= p.k + 100000)
                    throw FsError::fromErrno(EEXIST);
                const QString candidate
                    = FileMover::candidate(p.wanted, k, FileMover::Naming::Numbered);
                // The planned name is in `claimed` through this very item, so it must be let
                // through at k == p.k. Any other claimed name was promised to another item and is
                // passed over.
                if (k != p.k && claimed.contains(candidate))
                    continue;
                try {
                    target = FileMover::moveAt(folder, name, folder, lastComponent(candidate),
                        FileMover::Naming::Numbered, false, &journal)
                                 .path;
                    break;
                } catch (const FsError &e) {
                    // Only an occupied name leads to the next number. Other errors,
                    // JournalUnavailable among them, leave the numbering loop for the outer
                    // handlers.
                    if (e.code() != EEXIST)
                        throw;
                }
            }
        } catch (const JournalUnavailable &) {
            stopBatch(outcome, keptFiles, begun.items, i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "rename:" << p.file.path << "failed:" << reason;
            outcome.failed.append({ p.file.name, reason });
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        // The file stays in its folder and keeps its inode, so the stamp needs no earlier
        // identity, and the index call below passes no new inode.
        stamp.identity = identityOf(target);
        const bool recorded = finishChanged(itemID, target, std::nullopt, stamp.encoded());
        try {
            indexFollows(m_db, p.file.path, target, std::nullopt, false);
        } catch (...) {
            qCWarning(lcActions) << "rename: the index could not follow" << p.file.path << ":"
                                 << failureText(std::current_exception());
        }
        ++outcome.done;
        // As in a move, the finished item is counted before the rest of the batch is stopped.
        if (!recorded) {
            stopBatch(outcome, keptFiles, begun.items, i + 1);
            break;
        }
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

QFuture<Result<FileActions::Renamed>> FileActions::rename(
    const FileItem &file, const QString &newName, const QString &source)
{
    return m_queue.run([this, file, newName, source] { return runRename(file, newName, source); });
}

// Unlike the batch, a taken name is never numbered here: it is an error for the caller, who asked
// for exactly this name.
Result<FileActions::Renamed> FileActions::runRename(
    const FileItem &file, const QString &newName, const QString &source)
{
    writeUnrecorded();
    const QString name = cleanedName(newName);
    if (!isUsableName(name) || name == file.name)
        return Result<Renamed>::failure(textEnterDifferentName());
    const Safety safety(m_rootsProvider());
    if (const auto refused = safety.refusal(file.path))
        return Result<Renamed>::failure(*refused);
    if (const auto replaced = replacedSinceIndexed(file))
        return Result<Renamed>::failure(*replaced);
    const QString target = parentOf(file.path) + QLatin1Char('/') + name;
    // Checked before the batch begins, so a name already taken leaves no entry in the journal.
    if (FileMover::exists(target))
        return Result<Renamed>::failure(textNameTaken());

    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"),
            QStringLiteral("Renamed \u201C%1\u201D").arg(file.name), source,
            { { QStringLiteral("rename"), file.path, 0 } });
    } catch (...) {
        qCWarning(lcActions) << "rename: the batch could not be recorded:"
                             << failureText(std::current_exception());
        return Result<Renamed>::failure(textCouldntRecord());
    }
    checkpoint(Checkpoint::BatchBegun);
    const qint64 itemID = begun.items.value(0);
    QString renamed;
    try {
        ensureStillIndexed(file);
        const FileMover::Folder folder = FileMover::Folder::open(parentOf(file.path));
        const QString oldName = lastComponent(file.path);
        if (const auto refused = safety.refusal(folder.child(oldName)))
            throw Error(*refused);
        ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
        // Tried once with the exact name; when that has been taken meanwhile, the handler below
        // turns the error into the matching text.
        renamed = FileMover::moveAt(
            folder, oldName, folder, name, FileMover::Naming::Numbered, false, &journal)
                      .path;
    } catch (...) {
        QString reason = failureText(std::current_exception());
        // A catch-all has no object to look at, so the exception is thrown again inside the
        // handler to learn its type. Only an FsError with EEXIST changes the reason.
        try {
            throw;
        } catch (const FsError &e) {
            if (e.code() == EEXIST)
                reason = textNameTaken(); // taken after the check above
        } catch (...) {
            // Any other failure keeps the reason above, logged just below.
        }
        qCInfo(lcActions) << "rename:" << file.path << "failed:" << reason;
        finishFailed(itemID, reason);
        return Result<Renamed>::failure(reason);
    }
    checkpoint(Checkpoint::FileChanged);
    ItemStamp stamp;
    stamp.identity = identityOf(renamed);
    // With a single item there is no rest of a batch to stop, so the returned flag is not used.
    finishChanged(itemID, renamed, std::nullopt, stamp.encoded());
    try {
        indexFollows(m_db, file.path, renamed, std::nullopt, false);
    } catch (...) {
        qCWarning(lcActions) << "rename: the index could not follow" << file.path << ":"
                             << failureText(std::current_exception());
    }
    sendFinished(begun.batch);
    return Result<Renamed>::success({ begun.batch, renamed });
}

} // namespace folby
