#pragma once

#include <QStringList>

namespace folby::bench {

// `folby-bench threads [--roots N] [--idle S]`: a real engine over N small roots,
// started and left idle; its threads counted from /proc/self/task, by name, right
// after the start and again after S seconds of quiet (when idle pool threads expire).
int runThreadBench(const QStringList &args);

} // namespace folby::bench
