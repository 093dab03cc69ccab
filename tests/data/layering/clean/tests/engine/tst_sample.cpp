#include "FolbyEngine/Engine.h"
#include "FolbyUI/Window.h"

void Sample::waits()
{
    // Never QTest::qWait(500) here: wait on the signal.
    QVERIFY(QTest::qWaitFor([&] { return engine.idle(); }));
    QTRY_COMPARE(engine.count(), 3);
    QThread::msleep(20); // the sender, not the test, is slow
}
