/*
 * Ties the state of each item in the journal to what really happened on disk, and turns exceptions
 * into text for the user. A change that succeeded goes through finishChanged, which falls back
 * from "done" to "failed" and then to the in-memory list m_unrecorded that writeUnrecorded later
 * stores. When the journal stops following, stopBatch reports the remaining files without touching
 * them.
 */
#include "FolbyEngine/FileActions/FileActions.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby {

using namespace detail;

// db and events are held by reference, so both must outlive this object and the operations its
// queue still finishes during destruction.
FileActions::FileActions(FolbyDatabase &db, EventHub &events,
    std::shared_ptr<TrashBackend> trashBackend, RootsProvider rootsProvider)
    : m_db(db)
    , m_events(events)
    , m_trash(std::move(trashBackend))
    , m_rootsProvider(std::move(rootsProvider))
    , m_queue(QStringLiteral("folby.actions"))
{ }

FileActions::~FileActions() = default;

void FileActions::setCheckpointForTesting(std::function<void(Checkpoint)> checkpoint)
{
    m_checkpoint = std::move(checkpoint);
}

void FileActions::checkpoint(Checkpoint point)
{
    // Calling an empty std::function would throw, and normally no checkpoint is set.
    if (m_checkpoint)
        m_checkpoint(point);
}

QString FileActions::failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FsError &e) {
        // Handlers are tried in order, so a permission error gets its own text before the more
        // general handlers can take it.
        return FsError::isPermission(e.code()) ? textPermission() : e.message();
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        qCWarning(lcActions) << "an action failed with an error of no known kind";
    }
    return QStringLiteral("Something went wrong.");
}

QString FileActions::cleanedName(const QString &name)
{
    // " a/b " becomes "a-b". Blanks alone give an empty name and ".." passes unchanged, so the
    // result still has to go through isUsableName.
    QString cleaned = name.trimmed();
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    return cleaned;
}

bool FileActions::finishChanged(qint64 itemID, const QString &resultPath,
    const std::optional<QString> &note, const std::optional<QString> &stamp)
{
    try {
        m_db.finishItem(itemID, ActionItem::Status::done, resultPath, note, true, stamp);
        return true;
    } catch (...) {
        const QString reason = failureText(std::current_exception());
        qCWarning(lcActions) << "journal: could not mark item" << itemID << "done at" << resultPath
                             << ":" << reason;
        try {
            // The result path and the stamp are stored with "failed" too, since the file did move
            // and a restore needs to find it.
            m_db.finishItem(itemID, ActionItem::Status::failed, resultPath, reason, true, stamp);
        } catch (...) {
            // Left pending with its place recorded: written again before the next
            // operation (a restore meanwhile knows it), else the next start settles it.
            qCWarning(lcActions) << "journal: item" << itemID << "left pending at" << resultPath;
            m_unrecorded.append(
                { itemID, resultPath, stamp, ActionItem::Status::done, std::nullopt });
        }
        // False even when "failed" was stored: the caller learns from it that the journal missed a
        // "done".
        return false;
    }
}

bool FileActions::writeUnrecorded()
{
    if (m_unrecorded.isEmpty())
        return true;
    try {
        m_db.finishItemsDone(m_unrecorded);
        qCInfo(lcActions) << "journal:" << m_unrecorded.size() << "changed items written done late";
        // Cleared only after the write returned, so a failure keeps the entire list for the next
        // attempt.
        m_unrecorded.clear();
        return true;
    } catch (...) {
        qCWarning(lcActions) << "journal:" << m_unrecorded.size()
                             << "changed items still can't be written done:"
                             << failureText(std::current_exception());
        return false;
    }
}

void FileActions::finishFailed(qint64 itemID, const QString &reason)
{
    try {
        // No result path is given. A journal error is only logged, which lets stopBatch go on
        // through its remaining items.
        m_db.finishItem(itemID, ActionItem::Status::failed, std::nullopt, reason, true);
    } catch (...) {
        qCWarning(lcActions) << "journal: could not mark item" << itemID
                             << "failed:" << failureText(std::current_exception());
    }
}

void FileActions::stopBatch(ActionOutcome &outcome, const QList<FileItem> &files,
    const QList<qint64> &itemIDs, qsizetype from)
{
    // With five files and `from` 2, the files at 2, 3 and 4 are reported; `from` equal to the size
    // reports none.
    for (qsizetype i = from; i < files.size(); ++i) {
        outcome.failed.append({ files[i].name, textCouldntRecord() });
        finishFailed(itemIDs.value(i), textCouldntRecord());
    }
}

void FileActions::sendFinished(qint64 batchID)
{
    m_events.send(EngineEvent::libraryChanged());
    m_events.send(EngineEvent::actionFinished(batchID));
}

} // namespace folby
