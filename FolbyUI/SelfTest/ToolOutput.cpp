/*
 * Writes a line of text as UTF-8 to standard output and flushes it before returning.
 */
#include "FolbyUI/SelfTest/ToolOutput.h"

#include <cstdio>

namespace folby::ToolOutput {

void line(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace folby::ToolOutput
