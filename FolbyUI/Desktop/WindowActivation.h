#pragma once

#include <QByteArray>

class QWidget;

namespace folby {

// Brings a window of this process to the front for a request that came from another
// process (a second start of the program): restored when minimised, raised, and given
// the keyboard with the activation token that the desktop handed the requester, so the
// desktop's guard against windows stealing the focus lets it through.
class WindowActivation
{
public:
    WindowActivation() = delete;

    // The token the desktop started this process with: a Wayland activation token or
    // an X11 startup id; empty when it was started without one.
    static QByteArray tokenFromEnvironment();
    // Whether a token can travel as the rest of one line: printable ASCII, no space,
    // not too long. Anything else is dropped rather than passed on.
    static bool isValidToken(const QByteArray &token);
    // The X11 user time a startup id carries ("…_TIME<n>"), or 0 when it names none.
    static quint32 startupTime(const QByteArray &startupId);

    static void bringToFront(QWidget *window, const QByteArray &token = {});
};

} // namespace folby
