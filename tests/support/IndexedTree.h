#pragma once

#include "tests/support/FileFixture.h"

#include <QString>

namespace folby {
class FolbyDatabase;
}

namespace folby::test {

// Records the regular files below `folder` in the index the way a crawl would (stat
// facts, volume "local", no download source), under a root made for the folder.
// Returns the root id.
qint64 indexTree(FolbyDatabase &db, const QString &folder);

} // namespace folby::test
