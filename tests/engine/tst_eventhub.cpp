/*
 * Pins down how EventHub queues events and hands them over. The queue is bounded and gives up its
 * oldest events when full; it is emptied by a blocking next(), by takeAll(), or by a consumer
 * called on the thread of its context object. The later tests cover several sending threads and
 * the cases where the context or the hub is destroyed while a delivery is still pending.
 */
#include "FolbyEngine/EventHub.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace folby;
using namespace std::chrono_literals;

class TestEventHub : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheNewestUndelivered_data()
    {
        // The rows sit on both sides of a capacity of 64: with 65 sent, 64 should wait and 1 be
        // dropped.
        QTest::addColumn<int>("sent");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("exactly full") << 64;
        QTest::newRow("one over") << 65;
        QTest::newRow("seventy") << 70;
        QTest::newRow("many") << 1000;
    }
    void keepsTheNewestUndelivered()
    {
        QFETCH(int, sent);
        EventHub hub;
        for (int i = 0; i < sent; ++i)
            hub.send(EngineEvent::indexing(i, QStringLiteral("Documents")));
        // With 70 sent, 64 are kept and 6 dropped, so the loop below expects events 6 to 69.
        const int kept = std::min(sent, EventHub::capacity);
        QCOMPARE(hub.waiting(), kept);
        QCOMPARE(hub.dropped(), qint64(sent - kept));
        // The blocking pull hands them over oldest first, and only the newest survive.
        for (int i = sent - kept; i < sent; ++i) {
            const auto e = hub.next(0ms);
            QVERIFY(e.has_value());
            QCOMPARE(*e, EngineEvent::indexing(i, QStringLiteral("Documents")));
        }
        QVERIFY(!hub.next(10ms).has_value());
    }

    void blockingPullWaitsForASender()
    {
        EventHub hub;
        std::thread sender([&] {
            QThread::msleep(20); // the sender, not the test, is slow
            hub.send(EngineEvent::actionFinished(7));
        });
        const auto e = hub.next(5s);
        // Joined before the first check, because a failed check returns at once and destroying a
        // joinable std::thread ends the program.
        sender.join();
        QVERIFY(e.has_value());
        QCOMPARE(e->kind(), EngineEvent::Kind::ActionFinished);
        QCOMPARE(e->batchID(), qint64(7));
    }

    void consumerGetsAccumulatedEventsThenLiveOnes()
    {
        EventHub hub;
        for (int i = 0; i < 70; ++i)
            hub.send(EngineEvent::enrichment(i, 70));
        QList<EngineEvent> got;
        QObject context;
        hub.setConsumer(&context, [&](const EngineEvent &e) { got << e; });
        QTRY_COMPARE(got.size(), 64);
        // Events 0 to 5 gave way to the last six sent, so the first one delivered is number 6.
        QCOMPARE(got.first(), EngineEvent::enrichment(6, 70));
        QCOMPARE(got.last(), EngineEvent::enrichment(69, 70));

        hub.send(EngineEvent::libraryChanged());
        hub.send(EngineEvent::actionFinished(12));
        QTRY_COMPARE(got.size(), 66);
        QCOMPARE(got.at(64).kind(), EngineEvent::Kind::LibraryChanged);
        QCOMPARE(got.at(65), EngineEvent::actionFinished(12));
        QCOMPARE(hub.waiting(), 0);
    }

    void deliversOnTheContextThreadInEachSendersOrder()
    {
        EventHub hub;
        QThread consumerThread;
        consumerThread.start();
        QObject context;
        // The hub is to call the consumer on the thread its context lives in, so the move comes
        // before setConsumer().
        context.moveToThread(&consumerThread);

        std::mutex mutex;
        std::vector<std::vector<int>> perSender(3);
        std::atomic<int> wrongThread = 0;
        std::atomic<int> received = 0;
        hub.setConsumer(&context, [&](const EngineEvent &e) {
            if (QThread::currentThread() != &consumerThread)
                ++wrongThread;
            std::lock_guard lock(mutex);
            // The two progress numbers are borrowed as labels: the total carries the sender's
            // index, the done count its sequence number.
            perSender[e.ocrTotal()].push_back(e.ocrDone());
            // Counted after the push, so once delivered and dropped add up to 6000 the vectors no
            // longer change and can be read without the mutex.
            ++received;
        });

        std::vector<std::thread> senders;
        for (int s = 0; s < 3; ++s)
            senders.emplace_back([&hub, s] {
                for (int i = 0; i < 2000; ++i)
                    hub.send(EngineEvent::enrichment(i, s));
            });
        for (auto &t : senders)
            t.join();
        // Whatever was dropped while the consumer lagged, every event is either
        // delivered or counted as dropped, and each sender's events arrive in order.
        QTRY_COMPARE_WITH_TIMEOUT(qint64(received.load()) + hub.dropped(), qint64(3 * 2000), 10000);
        QCOMPARE(wrongThread.load(), 0);
        // Drops leave gaps in a sequence, so only the order is checked, not that the numbers are
        // consecutive.
        for (const auto &seq : perSender)
            QVERIFY(std::is_sorted(seq.begin(), seq.end()));
        // The consumer goes first, then its thread is stopped and waited for, since a QThread must
        // not be destroyed while running.
        hub.clearConsumer();
        consumerThread.quit();
        consumerThread.wait();
    }

    void sendingAfterTheConsumerIsGoneNeitherBlocksNorFails()
    {
        EventHub hub;
        int got = 0;
        {
            QObject context;
            hub.setConsumer(&context, [&](const EngineEvent &) { ++got; });
            hub.send(EngineEvent::libraryChanged()); // drain posted, context dies first
        }
        for (int i = 0; i < 200; ++i)
            hub.send(EngineEvent::indexFinished(i));
        QCoreApplication::processEvents();
        QCOMPARE(got, 0);
        QCOMPARE(hub.waiting(), EventHub::capacity);
        QCOMPARE(hub.takeAll().last(), EngineEvent::indexFinished(199));

        // A new consumer takes over.
        QObject next;
        // The takeAll() above emptied the queue, so this consumer sees just the event sent next
        // and the count goes from 0 to 1.
        hub.setConsumer(&next, [&](const EngineEvent &) { ++got; });
        hub.send(EngineEvent::libraryChanged());
        QTRY_COMPARE(got, 1);
    }

    void hubMayGoAwayWithADrainPending()
    {
        QObject context;
        int got = 0;
        {
            EventHub hub;
            hub.setConsumer(&context, [&](const EngineEvent &) { ++got; });
            hub.send(EngineEvent::libraryChanged());
        }
        QCoreApplication::processEvents(); // the posted drain finds no hub
        QCOMPARE(got, 0);
    }
};

QTEST_GUILESS_MAIN(TestEventHub)
#include "tst_eventhub.moc"
