#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench text": the pure text rules on large inputs: parsing a long paste of
// distinct words (the search field parses on every change), titles drawn from texts
// with one very long line, and the sensitive-data scan of a long text.
int runTextBench(const QStringList &args);

} // namespace folby::bench
