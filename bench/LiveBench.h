#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench live [--ops N] [--rate R] [--seconds S]`: with the real indexer and
// watchers running, how long each create, rename and delete takes to reach the index,
// then a burst of R operations per second for S seconds.
int runLiveBench(const QStringList &args);

} // namespace folby::bench
