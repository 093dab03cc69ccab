#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench index DIR --data DATADIR [--enrich] [--kill-at N]`: indexes one folder with the real
// engine into DATADIR/Folby.sqlite, prints its figures and exits.
int runIndex(const QStringList &args);
// `folby-bench crawl DIR [--runs N] [--cold]`: first crawl and re-crawl beside
// `find -printf` and `updatedb.plocate` on the same tree.
int runCrawlBench(const QStringList &args);
// `folby-bench first-crawl-resume DIR [--after N] [--runs N] [--changed M]`: through the
// engine in child processes, a first crawl killed after N files and the crawl of the
// next start that completes it, beside a first crawl from nothing, and a re-crawl of
// that library after M files changed (their modification times are set).
int runFirstCrawlResumeBench(const QStringList &args);

} // namespace folby::bench
