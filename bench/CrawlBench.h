#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench index DIR --data DATADIR [--enrich]`: indexes one folder with the real
// engine into DATADIR/Folby.sqlite, prints its figures and exits.
int runIndex(const QStringList &args);
// `folby-bench crawl DIR [--runs N] [--cold]`: first crawl and re-crawl beside
// `find -printf` and `updatedb.plocate` on the same tree.
int runCrawlBench(const QStringList &args);
// `folby-bench first-crawl-resume DIR [--after N] [--runs N]`: a first crawl stopped
// after N rows and completed, beside a first crawl from nothing.
int runFirstCrawlResumeBench(const QStringList &args);

} // namespace folby::bench
