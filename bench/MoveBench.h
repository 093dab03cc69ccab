#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench move": moves N files of one name, each from a folder of its own, into
// one folder through the file-action service (each takes the next free numbered name),
// beside N files of N distinct names moved the same way.
int runMoveBench(const QStringList &args);

} // namespace folby::bench
