#pragma once

#include "FolbyPlatform/TrashBackend.h"

namespace folby {

// A plain folder that plays the Trash (scratch runs and tests): items are moved
// into it under their own name, or "Name 2.ext", "Name 3.ext", … when taken.
class FolderTrash : public TrashBackend
{
public:
    explicit FolderTrash(QString directory);

    QString trashAt(
        const FileMover::Folder &folder, const QString &name, MoveObserver *observer) override;
    void dropReservation(const QString &trashedPath) override;

    const QString &directory() const { return m_directory; }

private:
    QString m_directory;
};

} // namespace folby
