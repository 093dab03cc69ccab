#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench trash": moves N small files to the desktop Trash through the file-action
// service (checks, journal, trash records, index), through the trash back-end alone, and
// with `trash-put` and `gio trash` (one invocation each), every run into a private
// home trash of its own.
int runTrashBench(const QStringList &args);

} // namespace folby::bench
