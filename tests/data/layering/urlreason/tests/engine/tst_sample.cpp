// Waits as long as the server's own delay before comparing its count.
void Sample::waits()
{
    server.start();
    QTest::qWait(server.delay(QStringLiteral("http://localhost/slow/reply/page")));
    QCOMPARE(server.count(), 3);
}
