#pragma once

#include "FolbyCore/FileItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace folby {

// Files with the same content (exact) or showing nearly the same picture (look-alike),
// with the copy to keep. The id is the content's full hash for an exact group, and
// "look-" followed by the smallest member id for a look-alike group.
struct DuplicateGroup
{
    QString id;
    QList<FileItem> files;
    std::optional<qint64> keeperID;
    bool isLookAlike = false;

    // The bytes freed by removing every member but the keeper (all of them when the
    // group has no keeper).
    qint64 reclaimable() const;

    // The members other than the keeper: what may be offered for removal. When the
    // group has no keeper, or its keeper is not among the members, the first member
    // is kept, so a group never loses its last copy.
    QList<FileItem> extraCopies() const;

    friend bool operator==(const DuplicateGroup &, const DuplicateGroup &) = default;
};

size_t qHash(const DuplicateGroup &group, size_t seed = 0) noexcept;

} // namespace folby
