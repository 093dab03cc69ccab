#include "FolbyEngine/FileActions.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyPlatform/RunningPrograms.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyPlatform/ZipWriter.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace folby {

namespace {

const QString &textNotOnThisComputer()
{
    static const QString t = QStringLiteral("It's only in the cloud, not on this computer.");
    return t;
}
const QString &textOpenElsewhere()
{
    static const QString t = QStringLiteral("It's open in another app.");
    return t;
}
const QString &textRunning()
{
    static const QString t = QStringLiteral("The app is running.");
    return t;
}
const QString &textGone()
{
    static const QString t = QStringLiteral("It was already moved or deleted.");
    return t;
}
const QString &textReplaced()
{
    static const QString t = QStringLiteral("It changed since Folby last looked at it.");
    return t;
}
const QString &textEnterDifferentName()
{
    static const QString t = QStringLiteral("Enter a different name.");
    return t;
}
const QString &textNameTaken()
{
    static const QString t = QStringLiteral("A file with that name already exists.");
    return t;
}
const QString &textCouldntRecord()
{
    static const QString t = QStringLiteral("Couldn't record the change.");
    return t;
}
const QString &textCouldntZip()
{
    static const QString t = QStringLiteral("Couldn't create the zip.");
    return t;
}
const QString &textPermission()
{
    static const QString t = QStringLiteral("Folby doesn't have permission to move it.");
    return t;
}
const QString &textInterruptedBefore()
{
    static const QString t = QStringLiteral("Interrupted before it moved.");
    return t;
}
const QString &textInterruptedAfter()
{
    static const QString t = QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.");
    return t;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

std::optional<QString> realPathOf(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

// An absolute folder path with its symbolic links and ".." resolved as far as the
// folder exists; the part that does not exist yet is cleaned as text.
QString normalizedFolder(const QString &given)
{
    QString path = QDir::isAbsolutePath(given) ? given : QDir::home().absoluteFilePath(given);
    QStringList rest;
    for (;;) {
        if (const auto real = realPathOf(path)) {
            if (rest.isEmpty())
                return *real;
            return QDir::cleanPath(joined(*real, rest.join(QLatin1Char('/'))));
        }
        if (path == QLatin1String("/") || path.isEmpty())
            return QDir::cleanPath(given);
        rest.prepend(lastComponent(path));
        path = parentOf(path);
    }
}

// The safety context of one action: the roots are read once per action.
struct Safety
{
    QStringList roots;
    QString home = QDir::homePath();
    QString dataDir = DataDirectory::root();

    std::optional<QString> refusal(const QString &path) const
    {
        if (const auto refused = SafetyPolicy::check(path, roots, home, dataDir))
            return refused->reason();
        return std::nullopt;
    }
};

std::optional<QString> notOnThisComputer(const FileItem &file)
{
    const auto st = FileFacts::stat(file.path);
    if (st && st->isDataless)
        return textNotOnThisComputer();
    return std::nullopt;
}

// The path as it is now must still be the file that was indexed: not a symbolic
// link put in its place, not another file under the same name. A path that does
// not exist passes (the action then fails or skips it on its own terms).
std::optional<QString> replacedSinceIndexed(const FileItem &file)
{
    const auto st = FileFacts::stat(file.path);
    if (!st)
        return std::nullopt;
    if (st->isSymlink || (file.inode != 0 && st->inode != file.inode))
        return textReplaced();
    return std::nullopt;
}

// A cleaned name that can stand as one path component: not empty, not "." or
// "..", and without a NUL, which would cut the path short at the system call.
bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(0));
}

qint64 trashBytes(const FileItem &file)
{
    return file.privateSize.value_or(file.size);
}

// Checked again right before a file is touched, since it may have changed
// while the batch was being recorded: fails the file with the check's text.
void ensureStillIndexed(const FileItem &file)
{
    if (const auto replaced = replacedSinceIndexed(file))
        throw Error(*replaced);
}

} // namespace

FileActions::FileActions(FolbyDatabase &db, EventHub &events, std::shared_ptr<TrashBackend> trashBackend,
                         RootsProvider rootsProvider)
    : m_db(db)
    , m_events(events)
    , m_trash(std::move(trashBackend))
    , m_rootsProvider(std::move(rootsProvider))
    , m_queue(QStringLiteral("folby.actions"))
{
}

FileActions::~FileActions() = default;

void FileActions::setCheckpointForTesting(std::function<void(Checkpoint)> checkpoint)
{
    m_checkpoint = std::move(checkpoint);
}

void FileActions::checkpoint(Checkpoint point)
{
    if (m_checkpoint)
        m_checkpoint(point);
}

QString FileActions::failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FsError &e) {
        return FsError::isPermission(e.code()) ? textPermission() : e.message();
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

QString FileActions::restoredName(const QString &path)
{
    return FileMover::freeName(path, FileMover::Naming::Restored);
}

QString FileActions::cleanedName(const QString &name)
{
    QString cleaned = name.trimmed();
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    return cleaned;
}

void FileActions::finishChanged(qint64 itemID, const QString &resultPath)
{
    try {
        m_db.finishItem(itemID, ActionItem::Status::done, resultPath, std::nullopt, true);
        return;
    } catch (...) {
        const QString reason = failureText(std::current_exception());
        try {
            m_db.finishItem(itemID, ActionItem::Status::failed, resultPath, reason, true);
        } catch (...) {
            // Left pending: the next start settles it.
        }
    }
}

void FileActions::finishFailed(qint64 itemID, const QString &reason)
{
    try {
        m_db.finishItem(itemID, ActionItem::Status::failed, std::nullopt, reason, true);
    } catch (...) {
    }
}

void FileActions::sendFinished(qint64 batchID)
{
    m_events.send(EngineEvent::libraryChanged());
    m_events.send(EngineEvent::actionFinished(batchID));
}

// Trash ------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::trash(const QList<FileItem> &files, const QString &title, const QString &source)
{
    return m_queue.run([this, files, title, source] { return runTrash(files, title, source); });
}

ActionOutcome FileActions::runTrash(const QList<FileItem> &files, const QString &title, const QString &source)
{
    ActionOutcome outcome;
    if (files.isEmpty())
        return outcome;
    Safety safety{m_rootsProvider()};
    const QSet<QString> open = OpenFiles::paths();
    const QSet<QString> running = RunningPrograms::paths();

    QList<FileItem> chosen;
    for (const FileItem &file : files) {
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = notOnThisComputer(file);
        if (!refused) {
            const auto real = realPathOf(file.path);
            if (open.contains(file.path) || (real && open.contains(*real)))
                refused = textOpenElsewhere();
        }
        if (!refused && running.contains(file.path))
            refused = textRunning();
        if (!refused && !FileMover::exists(file.path))
            refused = textGone();
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused)
            outcome.skipped.append({file.name, *refused});
        else
            chosen.append(file);
    }
    if (chosen.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({QStringLiteral("trash"), file.path, trashBytes(file)});
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("trash"), title, source, planned);
    } catch (...) {
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    QStringList trashedPaths;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const qint64 itemID = begun.items.value(i);
        QString trashed;
        try {
            ensureStillIndexed(file);
            trashed = m_trash->trash(file.path);
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            outcome.failed.append({file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        finishChanged(itemID, trashed);
        ++outcome.done;
        outcome.bytes += trashBytes(file);
        trashedPaths.append(file.path);
    }
    try {
        m_db.deleteFiles(trashedPaths);
    } catch (...) {
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

// Move -------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::move(const QList<FileItem> &files, const QString &destination,
                                         const QString &title, const QString &source)
{
    return m_queue.run([this, files, destination, title, source] { return runMove(files, destination, title, source); });
}

ActionOutcome FileActions::runMove(const QList<FileItem> &files, const QString &destination, const QString &title,
                                   const QString &source)
{
    ActionOutcome outcome;
    if (files.isEmpty())
        return outcome;
    Safety safety{m_rootsProvider()};

    // The destination is judged as it really is, links and ".." resolved. Being
    // outside the indexed folders is no reason to refuse it: the user chose it.
    const QString folder = normalizedFolder(destination);
    const auto destinationRefusal = SafetyPolicy::check(folder, safety.roots, safety.home, safety.dataDir);
    if (destinationRefusal && *destinationRefusal != SafetyPolicy::Refusal::outsideScope) {
        for (const FileItem &file : files)
            outcome.skipped.append({file.name, destinationRefusal->reason()});
        return outcome;
    }

    QList<FileItem> chosen;
    for (const FileItem &file : files) {
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = notOnThisComputer(file);
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused) {
            outcome.skipped.append({file.name, *refused});
            continue;
        }
        // Already in that folder: nothing to do, and no "(restored)" copy of its name.
        const auto realFolder = realPathOf(parentOf(file.path));
        if ((realFolder && *realFolder == folder) || parentOf(file.path) == folder)
            continue;
        chosen.append(file);
    }
    if (chosen.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({QStringLiteral("move"), file.path, 0});
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("move"), title, source, planned);
    } catch (...) {
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);
    QDir().mkpath(folder); // a failure shows in each move below

    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const qint64 itemID = begun.items.value(i);
        QString target;
        try {
            ensureStillIndexed(file);
            target = FileMover::moveToFreeName(file.path, joined(folder, file.name), FileMover::Naming::Restored);
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            outcome.failed.append({file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        finishChanged(itemID, target);
        try {
            m_db.movePath(file.path, target);
        } catch (...) {
        }
        ++outcome.done;
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

// Rename -----------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::renameBatch(const QList<QPair<FileItem, QString>> &renames, const QString &title,
                                                const QString &source)
{
    return m_queue.run([this, renames, title, source] { return runRenameBatch(renames, title, source); });
}

ActionOutcome FileActions::runRenameBatch(const QList<QPair<FileItem, QString>> &renames, const QString &title,
                                          const QString &source)
{
    ActionOutcome outcome;
    Safety safety{m_rootsProvider()};
    QSet<QString> claimed;
    struct Planned
    {
        FileItem file;
        QString wanted; // the folder plus the cleaned name
        QString target; // the name planned for it
        int k;          // the numbering step of the target
    };
    QList<Planned> kept;
    for (const auto &[file, newName] : renames) {
        const QString name = cleanedName(newName);
        if (!isUsableName(name) || name == file.name)
            continue;
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused) {
            outcome.skipped.append({file.name, *refused});
            continue;
        }
        const QString wanted = joined(parentOf(file.path), name);
        int k = 0;
        QString target = wanted;
        while (FileMover::exists(target) || claimed.contains(target))
            target = FileMover::candidate(wanted, ++k, FileMover::Naming::Numbered);
        claimed.insert(target);
        kept.append({file, wanted, target, k});
    }
    if (kept.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    for (const Planned &p : kept)
        planned.append({QStringLiteral("rename"), p.file.path, 0});
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"), title, source, planned);
    } catch (...) {
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Planned &p = kept[i];
        const qint64 itemID = begun.items.value(i);
        QString target;
        try {
            ensureStillIndexed(p.file);
            // The name chosen above may have been taken since: go on numbering,
            // never replacing what is there.
            for (int k = p.k;; ++k) {
                if (k >= p.k + 100000)
                    throw FsError::fromErrno(EEXIST);
                const QString candidate = FileMover::candidate(p.wanted, k, FileMover::Naming::Numbered);
                if (k != p.k && claimed.contains(candidate))
                    continue;
                try {
                    FileMover::move(p.file.path, candidate);
                    target = candidate;
                    break;
                } catch (const FsError &e) {
                    if (e.code() != EEXIST)
                        throw;
                }
            }
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            outcome.failed.append({p.file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        finishChanged(itemID, target);
        try {
            m_db.movePath(p.file.path, target);
        } catch (...) {
        }
        ++outcome.done;
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

QFuture<Result<FileActions::Renamed>> FileActions::rename(const FileItem &file, const QString &newName,
                                                          const QString &source)
{
    return m_queue.run([this, file, newName, source] { return runRename(file, newName, source); });
}

Result<FileActions::Renamed> FileActions::runRename(const FileItem &file, const QString &newName,
                                                    const QString &source)
{
    const QString name = cleanedName(newName);
    if (!isUsableName(name) || name == file.name)
        return Result<Renamed>::failure(textEnterDifferentName());
    Safety safety{m_rootsProvider()};
    if (const auto refused = safety.refusal(file.path))
        return Result<Renamed>::failure(*refused);
    if (const auto replaced = replacedSinceIndexed(file))
        return Result<Renamed>::failure(*replaced);
    const QString target = joined(parentOf(file.path), name);
    if (FileMover::exists(target))
        return Result<Renamed>::failure(textNameTaken());

    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"),
                                QStringLiteral("Renamed \u201C%1\u201D").arg(file.name), source,
                                {{QStringLiteral("rename"), file.path, 0}});
    } catch (...) {
        return Result<Renamed>::failure(textCouldntRecord());
    }
    checkpoint(Checkpoint::BatchBegun);
    const qint64 itemID = begun.items.value(0);
    try {
        ensureStillIndexed(file);
        FileMover::move(file.path, target);
    } catch (...) {
        QString reason = failureText(std::current_exception());
        try {
            throw;
        } catch (const FsError &e) {
            if (e.code() == EEXIST)
                reason = textNameTaken(); // taken after the check above
        } catch (...) {
        }
        finishFailed(itemID, reason);
        return Result<Renamed>::failure(reason);
    }
    checkpoint(Checkpoint::FileChanged);
    finishChanged(itemID, target);
    try {
        m_db.movePath(file.path, target);
    } catch (...) {
    }
    sendFinished(begun.batch);
    return Result<Renamed>::success({begun.batch, target});
}

// Zip --------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::zip(const QList<FileItem> &files, const QString &archive, const QString &title,
                                        const QString &source)
{
    return m_queue.run([this, files, archive, title, source] { return runZip(files, archive, title, source); });
}

ActionOutcome FileActions::runZip(const QList<FileItem> &files, const QString &archive, const QString &title,
                                  const QString &source)
{
    ActionOutcome outcome;
    QStringList kept;
    for (const FileItem &file : files) {
        if (FileMover::exists(file.path) && !file.isCloudOnly)
            kept.append(file.path);
    }
    if (kept.isEmpty())
        return outcome;

    const QString zipName = QStringLiteral("zip");
    ZipWriter::Written written;
    try {
        QDir().mkpath(parentOf(archive));
        written = ZipWriter::write(archive, kept);
    } catch (...) {
        outcome.failed.append({zipName, textCouldntZip()});
        return outcome;
    }

    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("zip"), title, source,
                                {{QStringLiteral("create"), written.path, 0}});
    } catch (...) {
        // The archive stays: it is a new file and takes nothing away.
        outcome.failed.append({zipName, textCouldntZip()});
        return outcome;
    }
    finishChanged(begun.items.value(0), written.path);
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    outcome.done = written.files;
    return outcome;
}

// Restore ----------------------------------------------------------------------------

QFuture<FileActions::RestoreOutcome> FileActions::restore(qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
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

FileActions::RestoreOutcome FileActions::runRestore(qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
{
    RestoreOutcome outcome;
    QList<ActionItem> items;
    try {
        items = m_db.items(batchID);
    } catch (...) {
        return outcome;
    }

    auto setStatus = [this](qint64 id, ActionItem::Status status) {
        try {
            m_db.setItemStatus(id, status, std::nullopt);
        } catch (...) {
        }
    };

    for (const ActionItem &item : items) {
        if (!isRestorable(item) || (itemIDs && !itemIDs->contains(item.id)))
            continue;
        const QString resultPath = *item.resultPath;

        if (item.action == QLatin1String("create")) {
            bool trashed = false;
            if (FileMover::exists(resultPath)) {
                try {
                    m_trash->trash(resultPath);
                    trashed = true;
                } catch (...) {
                }
            }
            setStatus(item.id, trashed ? ActionItem::Status::restored : ActionItem::Status::gone);
            ++(trashed ? outcome.restored : outcome.gone);
            continue;
        }

        if (!FileMover::exists(resultPath)) {
            setStatus(item.id, ActionItem::Status::gone);
            ++outcome.gone;
            continue;
        }
        QString target;
        try {
            if (!QDir().mkpath(parentOf(item.originalPath)))
                throw FsError::fromErrno(errno ? errno : EACCES);
            target = FileMover::moveToFreeName(resultPath, item.originalPath, FileMover::Naming::Restored);
            if (item.action == QLatin1String("trash"))
                SystemTrash::forget(resultPath);
            m_db.setItemStatus(item.id, ActionItem::Status::restored, std::nullopt);
        } catch (...) {
            outcome.failed.append({lastComponent(item.originalPath), failureText(std::current_exception())});
            continue;
        }
        if (item.action != QLatin1String("trash")) {
            try {
                m_db.movePath(resultPath, target);
            } catch (...) {
            }
        }
        ++outcome.restored;
        if (target != item.originalPath)
            outcome.renamed.append(lastComponent(target));
    }

    try {
        const QList<ActionItem> after = m_db.items(batchID);
        if (std::none_of(after.begin(), after.end(), isRestorable))
            m_db.markBatchUndone(batchID);
    } catch (...) {
    }
    m_events.send(EngineEvent::libraryChanged());
    return outcome;
}

// Recovery ---------------------------------------------------------------------------

QFuture<void> FileActions::recoverPending()
{
    return m_queue.run([this] { runRecoverPending(); });
}

void FileActions::runRecoverPending()
{
    QList<ActionItem> pending;
    try {
        pending = m_db.pendingItems();
    } catch (...) {
        return;
    }
    for (const ActionItem &item : pending) {
        const bool inPlace = FileMover::exists(item.originalPath);
        if (inPlace && item.action == QLatin1String("trash"))
            SystemTrash::dropOrphanRecords(item.originalPath); // stopped before the move
        try {
            m_db.setItemStatus(item.id, inPlace ? ActionItem::Status::skipped : ActionItem::Status::gone,
                               inPlace ? textInterruptedBefore() : textInterruptedAfter());
        } catch (...) {
        }
    }
}

} // namespace folby
