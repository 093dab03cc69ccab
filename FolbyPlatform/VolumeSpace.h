#pragma once

#include <QString>

#include <optional>

namespace folby {

// Free and total bytes of the file system that holds a path.
//
// Read with statvfs on the path itself, so it answers wherever the path can be reached,
// also where the mount table lists no mount point above it (inside a chroot, in some
// sandboxes), where a lookup in the mount table finds no volume. Where both answer, the
// figures are the mount table's: blocks free to an unprivileged user and all blocks,
// each times the fragment size.
struct VolumeSpace
{
    qint64 available = 0;
    qint64 total = 0;

    // The figures for `path`; nothing (logged once per call) when the path can't be
    // read or its file system reports no size.
    static std::optional<VolumeSpace> of(const QString &path);
};

} // namespace folby
