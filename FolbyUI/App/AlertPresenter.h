#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace folby {

// Where the application's fatal and modal alerts go. By default a modal message box,
// or, without a display to show one on (off the screen, no GUI), the standard error;
// tests install a handler that records the alert and answers at once, so no test
// ever waits on a dialog.
class AlertPresenter
{
public:
    AlertPresenter() = delete;

    using Handler = std::function<void(const QString &message, const QString &informative)>;

    // Shows a critical alert with one default button and returns when it is dismissed.
    static void critical(
        const QString &message, const QString &informative, QWidget *parent = nullptr);
    // Replaces the presenter (an empty handler restores the message box).
    static void setHandler(Handler handler);
};

} // namespace folby
