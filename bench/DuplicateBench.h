#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench dups DIR [--runs N] [--cold]`: the real duplicate finder over DIR's
// index beside `jdupes -r` and `rdfind -dryrun true`, time and group agreement.
int runDuplicateBench(const QStringList &args);

} // namespace folby::bench
