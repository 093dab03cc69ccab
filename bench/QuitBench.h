#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench quit DIR [--runs N] [--touch N] [--writer] [--seed S]`: a real engine over
// DIR, started again and again on one data folder with enrichment running; before each
// start N of DIR's files get a new modification time (so the crawl and the enricher have
// writes to make), and after a random 0.5–3 s of work the engine is destroyed and the
// destruction timed. `--writer` keeps a `dd … conv=fsync` writing beside it on the data
// folder's disk, so the log's syncs are slow, as a busy disk makes them.
int runQuitBench(const QStringList &args);

} // namespace folby::bench
