/*
 * Waits in a local event loop until the single-shot timer's `timeout` quits it.
 */
#include <QEventLoop>

void Sample::waits()
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(500);
    loop.exec();
}
