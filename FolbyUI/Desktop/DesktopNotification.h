#pragma once

#include <QString>

#include <optional>

namespace folby {

// A notification on the desktop (org.freedesktop.Notifications on the session bus):
// how Folby says something while none of its windows shows, with Quick Find or the
// tray. Offscreen (tests, tools) nothing is sent; the last one asked for is kept.
class DesktopNotification
{
public:
    DesktopNotification() = delete;

    struct Shown
    {
        QString summary;
        QString body;
    };

    static void show(const QString &summary, const QString &body);
    // The notification asked for last in this process, sent or not.
    static std::optional<Shown> last();
};

} // namespace folby
