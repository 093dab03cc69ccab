// Lets events run for 500 ms, then compares the count once, without retrying.
void Sample::waits()
{
    engine.start();
    QTest::qWait(500);
    QCOMPARE(engine.count(), 3);
}
