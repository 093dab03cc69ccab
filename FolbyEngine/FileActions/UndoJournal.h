#pragma once

#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/FileActions/FolderFill.h"
#include "FolbyPlatform/MoveObserver.h"

#include <QString>

#include <functional>

namespace folby {
class FolbyDatabase;
}

namespace folby::detail {

// Follows a restore: where the item is about to be put back, recorded on the item
// (a leading "+" once its complete copy is there across file systems).
class UndoJournal : public MoveObserver
{
public:
    // `recorded`: the place already recorded on the item, not written again.
    UndoJournal(FolbyDatabase &db, qint64 itemID,
        std::function<void(FileActions::Checkpoint)> checkpoint, QString recorded = {});

    void aboutToPlace(const QString &target) override;
    void copyMade(const QString &target, const QString &partial, const QString &identity) override;
    void copied(const QString &target) override;
    void placeholderAhead(const QString &target) override;
    void placeholderMade(const QString &) override;
    void folderAhead(const QString &target, const QString &marker) override;
    void folderMade(const QString &target) override;
    void entryCopied() override;

private:
    void record(const QString &value);

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
    QString m_recorded;
    QString m_copying; // the copy's mark, once it is complete
    FolderFill m_fill; // a folder filled where it is to lie
};

} // namespace folby::detail
