#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/FolderCache.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemJournal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyEngine/FileActions/JournalUnavailable.h"
#include "FolbyEngine/FileActions/NewIdentity.h"
#include "FolbyEngine/FileActions/Safety.h"
#include "FolbyEngine/FileActions/VolumeCache.h"
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyPlatform/RunningPrograms.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace folby {

using namespace detail;

// Trash ------------------------------------------------------------------------------

// What the chunks of one trash share.
struct FileActions::Chunked
{
    const Safety &safety;
    const QSet<QString> &open;
    const QSet<QString> &running;
    std::optional<qint64> batch; // begun with the first chunk that has a file to move
    bool stopped = false; // the journal failed: the files left are not touched
    VolumeCache volumes;
    QHash<QString, dev_t> trashFolders; // the file system of each trash folder
};

QFuture<ActionOutcome> FileActions::trash(
    const QList<FileItem> &files, const QString &title, const QString &source)
{
    return m_queue.run([this, files, title, source] {
        return runTrash(
            files.size(), [&files](qsizetype from, qsizetype n) { return files.mid(from, n); },
            title, source);
    });
}

QFuture<ActionOutcome> FileActions::trashByID(
    const QList<qint64> &ids, const QString &title, const QString &source)
{
    return m_queue.run([this, ids, title, source] {
        return runTrash(
            ids.size(),
            [this, &ids](qsizetype from, qsizetype n) {
                const QList<qint64> part = ids.mid(from, n);
                QList<FileItem> files = m_db.files(part);
                // Gone from the index since they were chosen: no file of theirs is known
                // to act on.
                if (files.size() != part.size())
                    qCInfo(lcActions) << "trash:" << part.size() - files.size()
                                      << "files chosen are no longer in the index; left alone";
                return files;
            },
            title, source);
    });
}

ActionOutcome FileActions::runTrash(
    qsizetype count, const FileChunkReader &read, const QString &title, const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    if (count == 0)
        return outcome;
    const Safety safety(m_rootsProvider());
    const QSet<QString> open = OpenFiles::paths();
    const QSet<QString> running = RunningPrograms::paths();
    Chunked chunked { safety, open, running };
    // A chunk of files at a time: its records read, its items and places recorded and
    // its files moved before the next is read, so neither memory nor any one write to
    // the journal grows with the number of files.
    for (qsizetype from = 0; from < count; from += m_chunkSize) {
        QList<FileItem> files;
        try {
            files = read(from, std::min(m_chunkSize, count - from));
        } catch (...) {
            qCWarning(lcActions) << "trash: the files to move could not be read:"
                                 << failureText(std::current_exception());
            break;
        }
        if (chunked.stopped) {
            for (const FileItem &file : std::as_const(files))
                outcome.failed.append({ file.name, textCouldntRecord() });
            continue;
        }
        trashChunk(files, title, source, chunked, outcome);
    }
    if (chunked.batch) {
        sendFinished(*chunked.batch);
        outcome.batchID = chunked.batch;
    }
    return outcome;
}

void FileActions::trashChunk(const QList<FileItem> &files, const QString &title,
    const QString &source, Chunked &chunked, ActionOutcome &outcome)
{
    const Safety &safety = chunked.safety;
    const QSet<QString> &open = chunked.open;
    const QSet<QString> &running = chunked.running;
    QList<qsizetype> refusedAt;
    for (qsizetype at = 0; at < files.size(); ++at) {
        const FileItem &file = files[at];
        std::optional<QString> refused = safety.refusal(file.path);
        // One look at the file serves the checks that need one.
        const auto st = refused ? std::nullopt : FileFacts::stat(file.path);
        if (!refused
            && (open.contains(file.path)
                || open.contains(safety.realItem(file.path).value_or(QString()))))
            refused = textOpenElsewhere();
        if (!refused && running.contains(file.path))
            refused = textRunning();
        if (!refused && !st && !FileMover::exists(file.path))
            refused = textGone();
        if (!refused)
            refused = replacedSinceIndexed(file, st);
        if (refused) {
            outcome.skipped.append({ file.name, *refused });
            refusedAt.append(at);
        }
    }
    // The files not refused; the list given itself when none is. Const: a list shared
    // with the caller that were reached through a non-const access would be copied whole.
    const QList<FileItem> chosen = [&] {
        if (refusedAt.isEmpty())
            return files;
        QList<FileItem> kept;
        kept.reserve(files.size() - refusedAt.size());
        qsizetype next = 0;
        for (qsizetype at = 0; at < files.size(); ++at) {
            if (next < refusedAt.size() && refusedAt[next] == at)
                ++next;
            else
                kept.append(files[at]);
        }
        return kept;
    }();
    if (chosen.isEmpty())
        return;

    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({ QStringLiteral("trash"), file.path, trashBytes(file) });
    // The batch is begun with the first chunk's items; each later chunk adds its own.
    BegunBatch begun;
    try {
        if (chunked.batch) {
            begun.batch = *chunked.batch;
            begun.items = m_db.addBatchItems(begun.batch, planned);
        } else {
            begun = m_db.beginBatch(QStringLiteral("trash"), title, source, planned);
            chunked.batch = begun.batch;
        }
    } catch (...) {
        qCWarning(lcActions) << "trash: the batch could not be recorded:"
                             << failureText(std::current_exception());
        for (const FileItem &file : chosen)
            outcome.failed.append({ file.name, textCouldntRecord() });
        chunked.stopped = true;
        return;
    }
    checkpoint(Checkpoint::BatchBegun);

    // First every file's place in the trash is taken and recorded, then the trash's
    // records are made durable together, then the files move: each record is on disk
    // before its file moves, and the journal knows every place before any file does.
    struct Reserved
    {
        QString realFolder;
        dev_t folderDevice = 0; // the folder judged, as opened
        ino_t folderInode = 0;
        QString name;
        QString slot; // empty: the back-end takes the file in one step
        QString failure;
    };
    QList<Reserved> reserved(chosen.size());
    QList<QPair<qint64, QString>> intents;
    // The folders the files come from, opened as they are needed, a bounded number at
    // a time; before each file moves, its folder's path must still lead to the very
    // folder judged.
    FolderCache sources([](const QString &path) { return FileMover::Folder::open(path); });
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        Reserved &r = reserved[i];
        r.name = lastComponent(file.path);
        try {
            ensureStillIndexed(file);
            const FolderCache::Opened opened = sources.get(parentOf(file.path));
            const FileMover::Folder &folder = *opened.folder;
            // Judged again through the folder as opened, which is what is acted on.
            if (const auto refused = safety.refusal(folder.child(r.name)))
                throw Error(*refused);
            r.realFolder = folder.path();
            r.folderDevice = opened.device;
            r.folderInode = opened.inode;
            r.slot = m_trash->reserve(folder, r.name);
            if (!r.slot.isEmpty())
                intents.append({ begun.items.value(i), r.slot });
        } catch (...) {
            r.failure = failureText(std::current_exception());
        }
    }
    bool journalOk = true;
    try {
        if (!intents.isEmpty())
            m_db.intendItems(intents);
    } catch (...) {
        qCWarning(lcActions) << "trash: the places could not be recorded:"
                             << failureText(std::current_exception());
        journalOk = false;
    }
    try {
        m_trash->syncReservations();
    } catch (...) {
        qCWarning(lcActions) << "trash: the trash records could not be synced:"
                             << failureText(std::current_exception());
        journalOk = false;
    }
    if (!journalOk) {
        for (const Reserved &r : std::as_const(reserved)) {
            if (!r.slot.isEmpty())
                m_trash->forget(r.slot);
        }
        stopBatch(outcome, chosen, begun.items, 0);
        m_trash->finishPlacing();
        chunked.stopped = true;
        return;
    }
    if (!intents.isEmpty())
        checkpoint(Checkpoint::FileIntended);

    // Every file's place is in the journal before it moves, so a file that moved and
    // whose "done" is not written yet is found in the trash by recoverPending(): the
    // "done" states are written in groups, one transaction each.
    QList<FinishedActionItem> unwritten;
    QList<qsizetype> unwrittenIndex; // of each unwritten item in `chosen`
    auto writeDone = [&] {
        bool recorded = true;
        if (unwritten.isEmpty())
            return recorded;
        try {
            m_db.finishItemsDone(unwritten);
        } catch (...) {
            qCWarning(lcActions) << "journal: could not mark" << unwritten.size()
                                 << "trashed items done together:"
                                 << failureText(std::current_exception());
            // One by one: each is written "done", or "failed" with where it lies, or
            // kept to be written later; each that isn't "done" is reported.
            for (qsizetype k = 0; k < unwritten.size(); ++k) {
                const FinishedActionItem &item = unwritten[k];
                if (finishChanged(item.id, item.resultPath, std::nullopt, item.stamp))
                    continue;
                recorded = false;
                const FileItem &file = chosen[unwrittenIndex[k]];
                outcome.failed.append({ file.name, textCouldntRecord() });
                --outcome.done;
                outcome.bytes -= trashBytes(file);
            }
        }
        unwritten.clear();
        unwrittenIndex.clear();
        checkpoint(Checkpoint::DoneWritten);
        return recorded;
    };
    auto stopAt = [&](qsizetype next) {
        for (qsizetype j = next; j < chosen.size(); ++j) {
            if (!reserved[j].slot.isEmpty())
                m_trash->forget(reserved[j].slot);
        }
        stopBatch(outcome, chosen, begun.items, next);
        chunked.stopped = true;
    };
    VolumeCache &volumes = chunked.volumes;
    QHash<QString, dev_t> &trashFolders = chunked.trashFolders;
    QStringList trashedPaths;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const Reserved &r = reserved[i];
        const qint64 itemID = begun.items.value(i);
        QString trashed;
        QString before; // what identified the file in its folder
        dev_t device = 0;
        QHash<QString, QString> inside; // a folder's items, should it cross file systems
        try {
            if (!r.failure.isEmpty())
                throw Error(r.failure);
            // Still the folder that was judged, reached by the path it was judged at.
            const FolderCache::Opened opened = sources.get(r.realFolder);
            if (opened.device != r.folderDevice || opened.inode != r.folderInode
                || !leadsTo(r.realFolder, *opened.folder))
                throw Error(textReplaced());
            const FileMover::Folder &folder = *opened.folder;
            ensureStillIndexed(file);
            before = identityAt(folder.fd(), r.name, false, &device);
            // A folder may go to a trash on another file system: its items as they
            // are known now, for the actions before this one.
            struct stat st;
            if (::fstatat(
                    folder.fd(), QFile::encodeName(r.name).constData(), &st, AT_SYMLINK_NOFOLLOW)
                    == 0
                && S_ISDIR(st.st_mode))
                inside = identitiesInside(folder.child(r.name));
            ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
            trashed = r.slot.isEmpty() ? m_trash->trashAt(folder, r.name, &journal)
                                       : m_trash->place(folder, r.name, r.slot, &journal);
        } catch (const JournalUnavailable &) {
            writeDone();
            stopAt(i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "trash:" << file.path << "failed:" << reason;
            // The place reserved for it is given up: no record of an item that
            // isn't in the trash.
            if (!r.slot.isEmpty())
                m_trash->forget(r.slot);
            outcome.failed.append({ file.name, reason });
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        stamp.identity = m_trash->stamp(trashed);
        // Copied into a trash on another file system, it comes back as a new inode, and
        // so do the items inside a folder, which the actions before this one must know.
        if (deviceNear(trashFolders, parentOf(trashed)) != device) {
            stamp.before = before;
            followNewIdentities(m_db,
                insideChanged(
                    inside, trashed, r.realFolder + QLatin1Char('/') + r.name, begun.batch));
        }
        stamp.resultVolume = volumes.of(parentOf(trashed));
        stamp.originalVolume = volumes.of(r.realFolder);
        unwritten.append(
            { itemID, trashed, stamp.encoded(), ActionItem::Status::done, std::nullopt });
        unwrittenIndex.append(i);
        ++outcome.done;
        outcome.bytes += trashBytes(file);
        trashedPaths.append(file.path);
        if (unwritten.size() >= doneGroupSize && !writeDone()) {
            stopAt(i + 1);
            break;
        }
    }
    writeDone();
    m_trash->finishPlacing();
    sources.clear();
    // A file's row is spread over many indexes: a few hundred rows per transaction keep
    // each write to the log well within its limit.
    constexpr qsizetype rowsPerWrite = 250;
    for (qsizetype from = 0; from < trashedPaths.size(); from += rowsPerWrite) {
        try {
            m_db.deleteFiles(trashedPaths.mid(from, rowsPerWrite));
        } catch (...) {
            qCWarning(lcActions) << "trash: the index could not drop the trashed files:"
                                 << failureText(std::current_exception());
            break;
        }
    }
}

} // namespace folby
