#pragma once

#include <QString>

namespace folby::test {

// Removes a file or a folder with everything below it. Works on file descriptors
// (openat, unlinkat) with the names as the file system holds them, so names that are
// not UTF-8 are removed too; symbolic links are removed, never followed; folders
// without permissions are opened up first. Returns false when something stayed.
bool removeTree(const QString &path);

} // namespace folby::test
