#include "FolbyUI/SelfTest/Suspend.h"

#include <QCoreApplication>
#include <QDateTime>

#include <exception>

namespace folby::Suspend {

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, milliseconds), &loop, &QEventLoop::quit); // the pause itself
    loop.exec();
    // Widgets let go of (deleteLater) in the loop just left: the tools never return to
    // the application's own loop, so without this none of them would ever be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

bool holds(const std::function<bool()> &condition)
{
    try {
        return condition();
    } catch (const std::exception &) {
        return false; // a failed read is "not yet"; the caller's check names the outcome
    }
}

} // namespace

bool until(double seconds, const std::function<bool()> &condition)
{
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + qint64(seconds * 1000);
    while (QDateTime::currentMSecsSinceEpoch() < deadline) {
        if (holds(condition))
            return true;
        pause(100); // the interval between two looks at the condition
    }
    return holds(condition);
}

} // namespace folby::Suspend
