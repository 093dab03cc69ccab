/*
 * Waits about 500 ms in a local event loop, so events are still handled.
 */
#include <QEventLoop>

void Sample::waits()
{
    QEventLoop loop;
    QTimer::singleShot(500, &loop,
        &QEventLoop::quit);
    loop.exec();
}
