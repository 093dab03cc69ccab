#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/Result.h"
#include "FolbyCore/SerialQueue.h"
#include "FolbyEngine/ActionOutcome.h"
#include "FolbyStore/FinishedActionItem.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace folby {

class EventHub;
class FolbyDatabase;
class TrashBackend;
struct ActionItem;

// The one component that changes the user's files. Every change (to the Trash, into
// a folder, a rename, a new zip archive, and putting any of these back) is recorded
// in the action journal as a batch with one item per file, begun before any file is
// touched, so the history can list it, the user can take it back, and a crash at any
// point leaves a journal that recoverPending() settles at the next start.
//
// Operations run one at a time on the service's own worker thread and never throw:
// refusals and failures come back in their results, each with one text for the user.
// Moves never replace anything: a taken name is detected at the moment of the move.
class FileActions
{
public:
    using RootsProvider = std::function<QStringList()>;

    // The result of a single rename: the batch that records it and the new path.
    struct Renamed
    {
        qint64 batchID = 0;
        QString path;
        friend bool operator==(const Renamed &, const Renamed &) = default;
    };

    // The result of restore().
    struct RestoreOutcome
    {
        int restored = 0; // items put back
        int gone = 0; // items no longer where the action had left them
        QStringList renamed; // names used because the original place was taken
        QList<ActionOutcome::Entry> failed;
        friend bool operator==(const RestoreOutcome &, const RestoreOutcome &) = default;
    };

    // Points inside an action where a test can stop the process to check that a
    // crash leaves nothing lost.
    enum class Checkpoint {
        BatchBegun, // the batch (or, in a long trash, a further chunk of it) and its pending
                    // items are stored, none of their files touched yet
        FileChanged, // a file has been changed on disk, its item not yet finished
        FileIntended, // the place a file is about to take is recorded, the file not moved
        FileCopied, // across file systems: the complete copy is placed, the original
                    // not yet removed
        FileRestored, // restore: a file is back, its item not yet marked restored
        DoneWritten, // trash: a group of moved files has been written "done"
        CopyPlaced, // across file systems: the complete copy has its final name, the
                    // journal does not know it is complete yet
        CopyMade, // across file systems: the complete copy lies under its hidden
                  // name and is recorded, not yet placed
        RecoveryHalfway, // recovery: the trash records of items that never arrived are
                         // dropped, the items not yet settled
        PlaceholderMade, // without no-replace renames: the empty placeholder that claims
                         // the name is made and recorded, the item not yet put over it
        FolderAhead, // a folder going onto a file system without no-replace renames:
                     // the name its new folder is to take and the marker to put in it
                     // are recorded, nothing made
        FolderMade, // a folder going onto a file system without no-replace renames: its
                    // new folder is made under the name it takes, with its marker, and
                    // recorded; nothing copied into it yet
        EntryCopied, // such a folder: one more item directly inside it has been copied
    };

    // `rootsProvider` is called at the start of each trash, move and rename, from the
    // service's thread. Construction does no work.
    FileActions(FolbyDatabase &db, EventHub &events, std::shared_ptr<TrashBackend> trashBackend,
        RootsProvider rootsProvider);
    ~FileActions(); // finishes the queued operations

    FileActions(const FileActions &) = delete;
    FileActions &operator=(const FileActions &) = delete;

    QFuture<ActionOutcome> trash(
        const QList<FileItem> &files, const QString &title, const QString &source);
    // The same for files given by their ids in the index, their records read a chunk at a
    // time as the action goes. A file no longer in the index is left alone.
    QFuture<ActionOutcome> trashByID(
        const QList<qint64> &ids, const QString &title, const QString &source);
    // Moves the files into `destination` (a folder, created when missing).
    QFuture<ActionOutcome> move(const QList<FileItem> &files, const QString &destination,
        const QString &title, const QString &source);
    QFuture<ActionOutcome> renameBatch(const QList<QPair<FileItem, QString>> &renames,
        const QString &title, const QString &source);
    // Writes an archive of the files at `archive` (or its free "(restored)" name).
    QFuture<ActionOutcome> zip(const QList<FileItem> &files, const QString &archive,
        const QString &title, const QString &source);
    QFuture<Result<Renamed>> rename(
        const FileItem &file, const QString &newName, const QString &source);
    // Puts back the items of a batch; `itemIDs` absent means every item.
    QFuture<RestoreOutcome> restore(
        qint64 batchID, const std::optional<QSet<qint64>> &itemIDs = std::nullopt);
    // Settles the items a crash left pending.
    QFuture<void> recoverPending();

    TrashBackend &trashBackend() const { return *m_trash; }

    // Told, on the service's thread, where files put back from the Trash are now, a
    // group at a time; it must return at once. Set before the first action.
    using Arrivals = std::function<void(const QStringList &paths)>;
    void setArrivals(Arrivals arrivals) { m_arrivals = std::move(arrivals); }

    // The text shown for a failure: the permission text for EACCES, EPERM and EROFS,
    // "Couldn't record the change." when the journal could not follow, otherwise the
    // error's own sentence.
    static QString failureText(const std::exception_ptr &error);
    // A new name as the user typed it, made safe: blanks and line breaks trimmed at
    // both ends, every "/" replaced by "-".
    static QString cleanedName(const QString &name);

    void setCheckpointForTesting(std::function<void(Checkpoint)> checkpoint);
    // A long trash goes in chunks of this many files, each recorded in the journal
    // (and its places made durable) before any of its files moves.
    void setChunkSizeForTesting(qsizetype files) { m_chunkSize = std::max<qsizetype>(1, files); }

private:
    struct Checks;
    struct Chunked;
    // The files of an action from `from` on, at most `n` of them.
    using FileChunkReader = std::function<QList<FileItem>(qsizetype from, qsizetype n)>;

    ActionOutcome runTrash(
        qsizetype count, const FileChunkReader &read, const QString &title, const QString &source);
    void trashChunk(const QList<FileItem> &files, const QString &title, const QString &source,
        Chunked &chunked, ActionOutcome &outcome);
    ActionOutcome runMove(const QList<FileItem> &files, const QString &destination,
        const QString &title, const QString &source);
    ActionOutcome runRenameBatch(const QList<QPair<FileItem, QString>> &renames,
        const QString &title, const QString &source);
    ActionOutcome runZip(const QList<FileItem> &files, const QString &archive, const QString &title,
        const QString &source);
    Result<Renamed> runRename(const FileItem &file, const QString &newName, const QString &source);
    RestoreOutcome runRestore(qint64 batchID, const std::optional<QSet<qint64>> &itemIDs);
    void runRecoverPending();

    // Records the item of a file whose change on disk succeeded. The change counts
    // whatever happens here: when "done" cannot be written, "failed" is written
    // with the result path so the item can still be put back. False when the
    // journal could not take "done": the batch then stops before the next file.
    bool finishChanged(qint64 itemID, const QString &resultPath,
        const std::optional<QString> &note = std::nullopt,
        const std::optional<QString> &stamp = std::nullopt);
    void finishFailed(qint64 itemID, const QString &reason);
    // Writes the "done" states the journal could not take earlier; true when none is
    // left unwritten.
    bool writeUnrecorded();
    // The files after a journal failure: each reported failed, none touched.
    void stopBatch(ActionOutcome &outcome, const QList<FileItem> &files,
        const QList<qint64> &itemIDs, qsizetype from);
    void sendFinished(qint64 batchID);
    void checkpoint(Checkpoint point);

    FolbyDatabase &m_db;
    EventHub &m_events;
    std::shared_ptr<TrashBackend> m_trash;
    RootsProvider m_rootsProvider;
    Arrivals m_arrivals;
    std::function<void(Checkpoint)> m_checkpoint;
    qsizetype m_chunkSize = 5000;
    // Items whose file changed but whose "done" (and "failed") could not be written:
    // written again before each operation, and known to restore meanwhile.
    QList<FinishedActionItem> m_unrecorded;
    SerialQueue m_queue; // last: joined first, while the fields above still live
};

} // namespace folby
