#include "FolbyCore/ParallelSlices.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace folby;

class TestParallelSlices : public QObject
{
    Q_OBJECT
private slots:
    void runsEverySliceOnceBeforeReturning_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("more than the threads") << 64;
    }
    void runsEverySliceOnceBeforeReturning()
    {
        QFETCH(int, count);
        std::vector<std::atomic<int>> runs(size_t(std::max(count, 1)));
        forEachSlice(count, [&](int slice) {
            // Long enough that the helpers take some of the slices.
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // a slice's work
            runs[size_t(slice)].fetch_add(1);
        });
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[size_t(i)].load(), 1);
    }

    // Reads at once each split their work: the helpers are shared, and a call whose
    // helpers are all busy runs its slices itself rather than wait for them.
    void callsAtOnceEachFinishTheirOwnSlices()
    {
        constexpr int callers = 8;
        constexpr int rounds = 50;
        constexpr int slices = 12;
        std::vector<std::vector<int>> sums(callers, std::vector<int>(slices, 0));
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c) {
            threads.emplace_back([&, c] {
                for (int r = 0; r < rounds; ++r)
                    forEachSlice(
                        slices, [&, c](int slice) { sums[size_t(c)][size_t(slice)] += 1; });
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (const std::vector<int> &sum : sums) {
            for (int n : sum)
                QCOMPARE(n, rounds);
        }
        QVERIFY(sliceThreads() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestParallelSlices)
#include "tst_parallelslices.moc"
