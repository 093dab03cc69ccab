// Gives the started engine two 500 ms waits, events still running, before comparing its count.
void Sample::waits()
{
    engine.start();
    QTest::qWait(500); // ok
    // settle
    QTest::qWait(500);
    QCOMPARE(engine.count(), 3);
}
