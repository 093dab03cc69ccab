/*
 * Sleeps three times with the thread blocked, then runs events for about 500 ms.
 */
#include <QEventLoop>

void Sample::waits()
{
    QThread::sleep(1);
    ::sleep(1);
    nanosleep(&half, nullptr);
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}
