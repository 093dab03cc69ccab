#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench model": the application model over a generated index of N rows (default
// 1,000,000): a changed search (parse, first page applied, whole list applied) per
// query, the longest stall of the GUI thread while the queries run, and the statistics
// pass (loadOverview).
int runModelBench(const QStringList &args);

} // namespace folby::bench
