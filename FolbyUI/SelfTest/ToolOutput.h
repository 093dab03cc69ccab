#pragma once

#include <QString>

namespace folby {

// The developer tools' one channel: lines on standard output (UTF-8), each written
// the moment it is complete.
namespace ToolOutput {
void line(const QString &text);
}

} // namespace folby
