#pragma once

#include <QStringList>

namespace folby::bench {

// The real application on an existing library (--data DIR, as `search` or `index` left
// it): start-up to the first painted main window, a scripted sequence typed into the
// search field with key events (keystroke to the first results painted), the longest
// stall of the GUI thread, scroll steps of the results, and the resident memory,
// anonymous and file-backed apart, over the run. Runs offscreen or under any display.
int runAppBench(const QStringList &args);

} // namespace folby::bench
