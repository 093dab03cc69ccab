/*
 * Ends a hung process from a detached sleeping thread, so it needs neither the event loop nor the
 * stuck main thread.
 */
#include "FolbyUI/App/Watchdog.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace folby {

QByteArray Watchdog::selfTestLine()
{
    return QStringLiteral("\u2717 Self-test timed out (a step never finished)\n").toUtf8();
}

void Watchdog::arm(std::chrono::milliseconds delay, QByteArray line, int status)
{
    std::thread([delay, line = std::move(line), status] {
        std::this_thread::sleep_for(delay);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        // _exit doesn't flush stdio, so without this a line still buffered for a pipe would be
        // lost.
        std::fflush(stdout);
        ::_exit(status);
    }).detach();
}

} // namespace folby
