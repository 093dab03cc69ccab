/*
 * Tests that SerialQueue runs jobs one at a time and in order, passes results and exceptions on
 * through futures, and finishes waiting jobs before it is destroyed.
 */
#include "FolbyCore/Error.h"
#include "FolbyCore/SerialQueue.h"

#include <QtTest>

#include <atomic>
#include <vector>

using namespace folby;

class TestSerialQueue : public QObject
{
    Q_OBJECT
private slots:
    void runsJobsInOrderOnOneThread()
    {
        SerialQueue queue(QStringLiteral("test.queue"));
        // Has no lock: the jobs must not overlap, and the test reads it only after waiting for all
        // futures.
        std::vector<int> seen;
        std::atomic<int> wrongThread = 0;
        QList<QFuture<void>> futures;
        for (int i = 0; i < 200; ++i)
            futures << queue.run([&, i] {
                if (!queue.isCurrent())
                    ++wrongThread;
                seen.push_back(i);
            });
        for (auto &f : futures)
            f.waitForFinished();
        QCOMPARE(wrongThread.load(), 0);
        QCOMPARE(int(seen.size()), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(seen[i], i);
        QVERIFY(!queue.isCurrent());
    }

    void carriesResultsAndExceptions()
    {
        SerialQueue queue(QStringLiteral("test.queue"));
        QCOMPARE(queue.run([] { return 42; }).result(), 42);
        auto failing = queue.run([]() -> int { throw Error(QStringLiteral("boom")); });
        try {
            // The future throws the job's exception again on the waiting thread, so QFAIL is
            // reached only if it was lost.
            failing.waitForFinished();
            QFAIL("expected the job's exception");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("boom"));
        }
        // The queue keeps working after a job threw.
        QCOMPARE(queue.run([] { return 7; }).result(), 7);
    }

    void destructorDrainsQueuedJobs()
    {
        // Declared outside the block so that it outlives the queue, whose destructor must run all
        // 50 jobs; post() leaves no future to wait for.
        std::atomic<int> ran = 0;
        {
            SerialQueue queue(QStringLiteral("test.queue"));
            for (int i = 0; i < 50; ++i)
                queue.post([&] { ++ran; });
        }
        QCOMPARE(ran.load(), 50);
    }
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serialqueue.moc"
