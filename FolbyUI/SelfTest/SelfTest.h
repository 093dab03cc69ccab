#pragma once

#include "FolbyUI/SelfTest/SelfTestFixture.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace folby {

class AppModel;
class Engine;

// "folby --selftest": drives the real engine, model and main-window views against the
// generated fixture (SelfTestFixture) in a scratch data folder and home, section by
// section the way a user would, one line per check, and ends with a summary. The
// waits suspend the run while the event loop goes on; their limits add up to well
// under the entry's watchdog, so a failing run still reaches its summary.
class SelfTest
{
public:
    SelfTest() = delete;

    // The run state every section reads.
    struct Context
    {
        QString home; // the fixture folder
        Engine *engine = nullptr;
        AppModel *model = nullptr;
        QWidget *window = nullptr; // the off-screen window hosting the root view
        QList<SelfTestFixture::File> files; // what the fixture wrote, with its dates
    };

    // 0 when every check passed, 1 when one failed or the library cannot be opened,
    // 2 when the scratch folders were refused.
    static int run();

    // One check: "  ✓ <name>" and a pass, or "  ✗ <name>" and a failure.
    static void check(bool condition, const QString &name);
    // A line about the run that is not a check (outside the tally): "  · <text>".
    static void note(const QString &text);
    // A section's header line "▸ <header>".
    static void section(const QString &header);
    // "      … <text>" while FOLBY_TRACE is set (any value).
    static void trace(const QString &text);
    static bool waitUntil(double seconds, const std::function<bool()> &condition);

    // Every wait of a run ends by this many seconds after the run began, whatever its
    // own limit: the watchdog fires at 420 s, and a run that waits out every limit
    // still prints its summary.
    static constexpr double waitDeadline = 380;
};

} // namespace folby
