/*
 * Writes each step of one item's move to the journal as the mover reports it, so that a restart
 * can tell how far the move got. Every record replaces the place and stamp through intendItem, and
 * m_copying and m_fill carry what later steps must repeat. A checkpoint that follows a record is
 * reached only if the record was stored.
 */
#include "FolbyEngine/FileActions/ItemJournal.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/CopyMark.h"
#include "FolbyEngine/FileActions/JournalUnavailable.h"
#include "FolbyStore/FolbyDatabase.h"

namespace folby::detail {

ItemJournal::ItemJournal(
    FolbyDatabase &db, qint64 itemID, std::function<void(FileActions::Checkpoint)> checkpoint)
    : m_db(db)
    , m_itemID(itemID)
    , m_checkpoint(std::move(checkpoint))
{ }

void ItemJournal::aboutToPlace(const QString &target)
{
    // m_copying is empty until copyMade has run; afterwards the copy's mark is written again with
    // each new target, so it is not lost.
    record(target, m_copying);
    m_checkpoint(FileActions::Checkpoint::FileIntended);
}

void ItemJournal::copyMade(const QString &target, const QString &partial, const QString &identity)
{
    m_copying = ActionItem::copyingPrefix() + CopyMark { partial, identity }.encoded();
    record(target, m_copying);
    m_checkpoint(FileActions::Checkpoint::CopyMade);
}

void ItemJournal::copied(const QString &target)
{
    m_checkpoint(FileActions::Checkpoint::CopyPlaced);
    // A folder filled in place keeps its marker in the stamp, because the marker file still has to
    // be found and removed; other copies get the plain stamp.
    if (m_fill.isValid()) {
        m_fill.stage = FolderFill::Stage::Complete;
        record(target, m_fill.encoded());
    } else {
        record(target, ActionItem::copiedStamp());
    }
    m_checkpoint(FileActions::Checkpoint::FileCopied);
}

void ItemJournal::folderAhead(const QString &target, const QString &marker)
{
    m_fill = { FolderFill::Stage::Ahead, marker };
    record(target, m_fill.encoded());
    m_checkpoint(FileActions::Checkpoint::FolderAhead);
}

void ItemJournal::folderMade(const QString &target)
{
    // Only the stage changes, so folderAhead must have set the marker before.
    m_fill.stage = FolderFill::Stage::Made;
    record(target, m_fill.encoded());
    m_checkpoint(FileActions::Checkpoint::FolderMade);
}

void ItemJournal::entryCopied() { m_checkpoint(FileActions::Checkpoint::EntryCopied); }

void ItemJournal::placeholderAhead(const QString &target)
{
    record(target, ActionItem::placeholderPrefix() + m_copying.value_or(QString()));
}

void ItemJournal::placeholderMade(const QString &)
{
    // Nothing to record: placeholderAhead stored the target before the placeholder existed.
    m_checkpoint(FileActions::Checkpoint::PlaceholderMade);
}

void ItemJournal::record(const QString &target, const std::optional<QString> &stamp)
{
    try {
        m_db.intendItem(m_itemID, target, stamp);
    } catch (const Error &e) {
        qCWarning(lcActions) << "journal: could not record the place of item" << m_itemID << target
                             << ":" << e.message();
        throw JournalUnavailable();
    }
}

} // namespace folby::detail
