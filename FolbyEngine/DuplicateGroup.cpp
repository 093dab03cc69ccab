/*
 * Works out what a group can free and which members may go, both by comparing ids with the
 * keeper's, and hashes the group for use as a key.
 */
#include "FolbyEngine/DuplicateGroup.h"

namespace folby {

qint64 DuplicateGroup::reclaimable() const
{
    qint64 total = 0;
    for (const FileItem &file : files)
        if (!keeperID || file.id != keeperID)
            total += file.reclaimableSize();
    return total;
}

QList<FileItem> DuplicateGroup::extraCopies() const
{
    qsizetype kept = -1;
    if (keeperID) {
        for (qsizetype i = 0; i < files.size() && kept < 0; ++i)
            if (files[i].id == keeperID)
                kept = i;
    }
    // Keeper 9 among ids 4, 5 and 6 leaves kept at -1, so 4 stays and 5 and 6 are returned.
    if (kept < 0)
        kept = 0;
    QList<FileItem> extras;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (i != kept)
            extras.append(files[i]);
    return extras;
}

size_t qHash(const DuplicateGroup &group, size_t seed) noexcept
{
    size_t h = qHashMulti(
        seed, group.id, group.keeperID.value_or(-1), group.keeperID.has_value(), group.isLookAlike);
    // Each hash seeds the next, so member order counts, as it does in operator==.
    for (const FileItem &file : group.files)
        h = qHash(file, h);
    return h;
}

} // namespace folby
