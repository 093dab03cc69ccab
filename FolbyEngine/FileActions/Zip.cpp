#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyEngine/FileActions/ItemStamp.h"
#include "FolbyEngine/FileActions/NewIdentity.h"
#include "FolbyEngine/FileActions/Safety.h"
#include "FolbyEngine/FileActions/VolumeCache.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/ZipWriter.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby {

using namespace detail;

// Zip --------------------------------------------------------------------------------

namespace {

// Why no archive could be made: a file-system failure is told as every action tells
// it (no permission, a full disk, …); anything else is the zip's own failure.
QString zipFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FsError &) {
        return FileActions::failureText(error);
    } catch (...) {
        // The zip's own failure; the caller logs it with the batch.
        return textCouldntZip();
    }
}

} // namespace

QFuture<ActionOutcome> FileActions::zip(const QList<FileItem> &files, const QString &archive,
    const QString &title, const QString &source)
{
    return m_queue.run(
        [this, files, archive, title, source] { return runZip(files, archive, title, source); });
}

ActionOutcome FileActions::runZip(const QList<FileItem> &files, const QString &archive,
    const QString &title, const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    QStringList kept;
    for (const FileItem &file : files) {
        if (FileMover::exists(file.path) && !file.isCloudOnly)
            kept.append(file.path);
    }
    if (kept.isEmpty())
        return outcome;

    const QString zipName = QStringLiteral("zip");
    const Safety safety(m_rootsProvider());
    const QString archivePath = PathText::standardized(archive);
    // The archive's folder is judged as it really is before anything is made for it,
    // then opened once (made when missing) and judged again as opened.
    if (const auto refused = safety.destinationRefusal(normalizedFolder(parentOf(archivePath)))) {
        outcome.failed.append({ zipName, *refused });
        return outcome;
    }
    FileMover::Folder folder;
    QString made; // the topmost folder made for the archive, removed again by undo
    try {
        folder = FileMover::Folder::create(parentOf(archivePath), &made);
        if (const auto refused = safety.destinationRefusal(folder.path())) {
            removeEmptyMadeFolders(folder.path(), made);
            outcome.failed.append({ zipName, *refused });
            return outcome;
        }
    } catch (...) {
        const QString reason = zipFailureText(std::current_exception());
        qCWarning(lcActions) << "zip: the folder of" << archivePath
                             << "could not be used:" << failureText(std::current_exception());
        outcome.failed.append({ zipName, reason });
        return outcome;
    }

    // Recorded before the archive is written, so a crash leaves a record that says
    // where its partial archive lies and which folder was made for it.
    const QString planned = FileMover::freeName(
        folder.child(lastComponent(archivePath)), FileMover::Naming::Restored);
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(
            QStringLiteral("zip"), title, source, { { QStringLiteral("create"), planned, 0 } });
        ItemStamp intended;
        intended.made = made;
        const QString intendedStamp = intended.encoded();
        m_db.intendItem(begun.items.value(0), planned,
            intendedStamp.isEmpty() ? std::nullopt : std::optional<QString>(intendedStamp));
    } catch (...) {
        qCWarning(lcActions) << "zip: the batch could not be recorded:"
                             << failureText(std::current_exception());
        if (begun.batch != 0)
            finishFailed(begun.items.value(0), textCouldntRecord());
        removeEmptyMadeFolders(folder.path(), made);
        outcome.failed.append({ zipName, textCouldntZip() });
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    ZipWriter::Written written;
    try {
        written = ZipWriter::write(folder, lastComponent(planned), kept);
    } catch (...) {
        const QString reason = zipFailureText(std::current_exception());
        qCWarning(lcActions) << "zip:" << planned
                             << "could not be written:" << failureText(std::current_exception());
        finishFailed(begun.items.value(0), reason);
        removeEmptyMadeFolders(folder.path(), made);
        outcome.failed.append({ zipName, reason });
        return outcome;
    }
    checkpoint(Checkpoint::FileChanged);
    // The archive is known by what it is: undo trashes this file and no other.
    ItemStamp stamp;
    stamp.identity = identityAt(folder.fd(), lastComponent(written.path), true);
    stamp.resultVolume = volumeOf(folder.path());
    stamp.made = made;
    finishChanged(begun.items.value(0), written.path, std::nullopt, stamp.encoded());
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    outcome.done = written.files;
    return outcome;
}

} // namespace folby
