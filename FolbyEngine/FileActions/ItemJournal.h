#pragma once

#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/FileActions/FolderFill.h"
#include "FolbyPlatform/MoveObserver.h"

#include <QString>

#include <functional>
#include <optional>

namespace folby {
class FolbyDatabase;
}

namespace folby::detail {

// Follows one item's move in the journal: the place it is about to take, and
// across file systems the moment its complete copy is in place.
class ItemJournal : public MoveObserver
{
public:
    ItemJournal(
        FolbyDatabase &db, qint64 itemID, std::function<void(FileActions::Checkpoint)> checkpoint);

    void aboutToPlace(const QString &target) override;
    void copyMade(const QString &target, const QString &partial, const QString &identity) override;
    void copied(const QString &target) override;
    void placeholderAhead(const QString &target) override;
    void placeholderMade(const QString &) override;
    void folderAhead(const QString &target, const QString &marker) override;
    void folderMade(const QString &target) override;
    void entryCopied() override;

private:
    void record(const QString &target, const std::optional<QString> &stamp);

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
    std::optional<QString> m_copying; // the copy's mark, once it is complete
    FolderFill m_fill; // a folder filled where it is to lie
};

} // namespace folby::detail
