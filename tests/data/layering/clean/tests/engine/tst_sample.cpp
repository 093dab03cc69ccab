#include "FolbyEngine/Engine.h"
#include "FolbyUI/Kit/Window.h"
#include "tests/support/TempTree.h"
#include "tst_sample.moc"

// Größe: a line with non-ASCII text, and an array's brackets: values[0], values[
void Sample::waits()
{
    // Never QTest::qWait(500) here: wait on the signal.
    QVERIFY(QTest::qWaitFor([&] { return engine.idle(); }));
    QTRY_COMPARE(engine.count(), 3);
    QThread::msleep(20); // the sender, not the test, is slow
    // A change a second for a while: the pace of the writes
    // is what is tested.
    QTest::qWait(1000);
    QEventLoop loop;
    QTimer::singleShot(0, &engine, [&] { engine.start(); });
    connect(&engine, &Engine::idle, &loop, &QEventLoop::quit);
    loop.exec();
    QTest::qWait(server.delay(QStringLiteral("http://localhost/slow"))); // its delay is tested
    QTimer timer;
    // A timer that quits the loop: the timer's own firing is what is tested.
    connect(&timer, &QTimer::timeout, &loop,
        &QEventLoop::quit);
    QEventLoop deadline;
    connect(&watcher, &Watcher::finished, &deadline, &QEventLoop::quit);
    QTimer::singleShot(5000, &deadline, &QEventLoop::quit);
    deadline.exec();
    const char *quote = "\"//"; // an escaped quote ends no literal
}
