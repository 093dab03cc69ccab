#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench search DIR [--data DATADIR] [--runs N]`: queries through the real
// parser, compiler and store over DIR's index, beside plocate on the same tree.
int runSearchBench(const QStringList &args);

} // namespace folby::bench
