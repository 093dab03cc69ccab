#pragma once

#include <QByteArray>

#include <chrono>

namespace folby {

// A last resort for the developer modes: after `delay`, whatever the main thread is
// doing, writes `line` to standard output, flushes it and ends the process at once
// with `status` (_exit: no destructors, no handlers, safe from a second thread). It is
// never cancelled; a run that ends in time simply never reaches it.
class Watchdog
{
public:
    Watchdog() = delete;

    static constexpr std::chrono::seconds selfTestDelay { 420 };
    static constexpr int selfTestStatus = 3;
    static QByteArray selfTestLine();

    static void arm(std::chrono::milliseconds delay, QByteArray line, int status);
};

} // namespace folby
