void Sample::waits()
{
    engine.start();
    QTest::qWait(500); // ok
    QCOMPARE(engine.count(), 3);
}
