#pragma once

#include <QStringList>

namespace folby::bench {

// The file grid over generated files: first paint and scroll steps of 120 points with
// thumbnails arriving behind; with --shot DIR it also writes the grid in light and dark.
int runGridBench(const QStringList &args);

} // namespace folby::bench
