/*
 * Each stage of a restore is written to the item's undo path as one string, whose leading
 * character tells UndoPlace::decoded() how to read the rest, and is announced through the
 * checkpoint callback. copyMade() keeps a mark that later placing records carry; folderAhead()
 * starts the fill state that folderMade() and copied() advance.
 */
#include "FolbyEngine/FileActions/UndoJournal.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/CopyMark.h"
#include "FolbyEngine/FileActions/JournalUnavailable.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby::detail {

UndoJournal::UndoJournal(FolbyDatabase &db, qint64 itemID,
    std::function<void(FileActions::Checkpoint)> checkpoint, QString recorded)
    : m_db(db)
    , m_itemID(itemID)
    , m_checkpoint(std::move(checkpoint))
    , m_recorded(std::move(recorded))
{ }

void UndoJournal::aboutToPlace(const QString &target)
{
    if (target != m_recorded)
        record(m_copying.isEmpty() ? target
                                   : QLatin1Char('~') + m_copying + QLatin1Char('\t') + target);
    // The exemption serves one call: records written since may have replaced that place, so a
    // repeat of the same target is written again.
    m_recorded.clear();
    m_checkpoint(FileActions::Checkpoint::FileIntended);
}

void UndoJournal::copyMade(const QString &target, const QString &partial, const QString &identity)
{
    m_copying = CopyMark { partial, identity }.encoded();
    // The mark holds two tab-separated fields, and the decoder cuts at the second tab, so a tab in
    // the target itself does no harm.
    record(QLatin1Char('~') + m_copying + QLatin1Char('\t') + target);
    m_checkpoint(FileActions::Checkpoint::CopyMade);
}

void UndoJournal::copied(const QString &target)
{
    // At this checkpoint the record still describes the earlier stage.
    m_checkpoint(FileActions::Checkpoint::CopyPlaced);
    if (m_fill.isValid()) {
        // Complete decodes as copied, just as a leading "+" does, but keeps the fill's marker.
        m_fill.stage = FolderFill::Stage::Complete;
        record(QLatin1Char('*') + m_fill.encoded() + QLatin1Char('\t') + target);
    } else {
        record(QLatin1Char('+') + target);
    }
    m_checkpoint(FileActions::Checkpoint::FileCopied);
}

void UndoJournal::folderAhead(const QString &target, const QString &marker)
{
    m_fill = { FolderFill::Stage::Ahead, marker };
    record(QLatin1Char('*') + m_fill.encoded() + QLatin1Char('\t') + target);
    m_checkpoint(FileActions::Checkpoint::FolderAhead);
}

void UndoJournal::folderMade(const QString &target)
{
    // Relies on the marker folderAhead() stored.
    m_fill.stage = FolderFill::Stage::Made;
    record(QLatin1Char('*') + m_fill.encoded() + QLatin1Char('\t') + target);
    m_checkpoint(FileActions::Checkpoint::FolderMade);
}

void UndoJournal::entryCopied() { m_checkpoint(FileActions::Checkpoint::EntryCopied); }

void UndoJournal::placeholderAhead(const QString &target)
{
    // The "?" goes before the usual form; the decoder strips it first and reads the rest as
    // normal.
    record(QLatin1Char('?')
        + (m_copying.isEmpty() ? target
                               : QLatin1Char('~') + m_copying + QLatin1Char('\t') + target));
}

void UndoJournal::placeholderMade(const QString &)
{
    m_checkpoint(FileActions::Checkpoint::PlaceholderMade);
}

void UndoJournal::record(const QString &value)
{
    try {
        m_db.setUndoPath(m_itemID, value);
    } catch (const Error &e) {
        qCWarning(lcActions) << "journal: could not record the restore of item" << m_itemID << ":"
                             << e.message();
        // Leaves the caller before the checkpoint that follows the write, so no stage is announced
        // as recorded when it isn't.
        throw JournalUnavailable();
    }
}

} // namespace folby::detail
