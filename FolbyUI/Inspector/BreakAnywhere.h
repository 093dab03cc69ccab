#pragma once

#include <QString>

namespace folby {

// A text that may wrap inside long words: a zero-width space after each character of a
// run of more than `run` characters without a space (an e-mail address, a long file
// name), so a label wraps it at any character instead of growing wider than its column.
QString breakAnywhere(const QString &text, int run = 20);

} // namespace folby
