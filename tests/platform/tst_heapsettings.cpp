#include "FolbyPlatform/HeapSettings.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/resource.h>

using namespace folby;

namespace {

// Page faults of the calling thread so far.
long threadFaults()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

class TestHeapSettings : public QObject
{
    Q_OBJECT
private slots:
    // A block a worker thread frees stays with its heap for the next record instead of
    // going back to the system and being faulted in again, record after record: the
    // trim threshold is not left at 128 KiB by the mapped-block threshold.
    void freedBlocksStayWithTheThreadsHeap()
    {
        HeapSettings::apply();
        constexpr size_t block = 512 * 1024;
        constexpr int cycles = 50;
        constexpr long pagesPerBlock = long(block / 4096);
        static_assert(block < size_t(HeapSettings::mappedBlockBytes));
        long faults = 0;
        std::thread worker([&] {
            void *keep = std::malloc(64);
            const auto cycle = [] {
                char *volatile p = static_cast<char *>(std::malloc(block));
                std::memset(p, 1, block);
                std::free(p);
            };
            cycle(); // the heap grows once
            const long before = threadFaults();
            for (int i = 0; i < cycles; ++i)
                cycle();
            faults = threadFaults() - before;
            std::free(keep);
        });
        worker.join();
        // Given back each time, every cycle faults the whole block in again.
        QVERIFY2(faults < cycles * pagesPerBlock / 4,
            qPrintable(QStringLiteral("%1 page faults").arg(faults)));
    }
};

QTEST_GUILESS_MAIN(TestHeapSettings)
#include "tst_heapsettings.moc"
