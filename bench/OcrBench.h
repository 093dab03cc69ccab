#pragma once

#include <QStringList>

namespace folby::bench {

// "folby-bench ocr": screenshots recognised per minute by Folby's text recognition
// (one engine reused on one utility thread) beside the `tesseract` command on the same
// images, both held to the same CPUs.
int runOcrBench(const QStringList &args);

} // namespace folby::bench
