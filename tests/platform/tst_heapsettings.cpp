#include "FolbyPlatform/HeapSettings.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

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

// The process's resident memory.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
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
        constexpr size_t block = HeapSettings::mappedBlockBytes / 2;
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

    // A block of a quarter of a megabyte or more, freed between records that live on (a
    // batch of a long action, a file's text), goes back to the system at once: kept in
    // the heap, it is a hole that small records only partly fill and that the heap
    // cannot give back while they live.
    void largeBlocksFreedAmongLiveRecordsGoBackAtOnce()
    {
        HeapSettings::apply();
        constexpr size_t block = 384 * 1024;
        constexpr int blocks = 96; // 36 MiB, within the trim threshold
        static_assert(block >= size_t(HeapSettings::mappedBlockBytes));
        constexpr qint64 freed = qint64(block) * blocks;
        qint64 kept = 0;
        std::thread worker([&] {
            std::vector<char *> large;
            std::vector<void *> small;
            for (int i = 0; i < blocks; ++i) {
                char *p = static_cast<char *>(std::malloc(block));
                std::memset(p, 1, block);
                large.push_back(p);
                small.push_back(std::malloc(256));
            }
            const qint64 before = residentBytes();
            for (char *p : large)
                std::free(p);
            kept = residentBytes() - (before - freed);
            for (void *p : small)
                std::free(p);
        });
        worker.join();
        QVERIFY2(kept < freed / 4,
            qPrintable(QStringLiteral("%1 bytes of %2 freed still resident").arg(kept).arg(freed)));
    }

    // Memory freed between blocks still in use (a long action's chunk let go while the
    // records after it live on) goes back to the system when asked, not only what lies
    // at a heap's top.
    void freeMemoryBetweenBlocksIsGivenBack()
    {
        HeapSettings::apply();
        constexpr size_t block = 64 * 1024;
        constexpr int blocks = 1024; // 64 MiB, within the trim threshold
        static_assert(block < size_t(HeapSettings::mappedBlockBytes));
        qint64 released = 0;
        std::thread worker([&] {
            std::vector<char *> all;
            for (int i = 0; i < blocks; ++i) {
                char *p = static_cast<char *>(std::malloc(block));
                std::memset(p, 1, block);
                all.push_back(p);
            }
            // Every eighth block stays: the others are free space between them.
            for (int i = 0; i < blocks; ++i) {
                if (i % 8 != 0)
                    std::free(std::exchange(all[size_t(i)], nullptr));
            }
            const qint64 before = residentBytes();
            HeapSettings::giveBackFree();
            released = before - residentBytes();
            for (char *p : all)
                std::free(p);
        });
        worker.join();
        const qint64 freed = qint64(block) * blocks * 7 / 8;
        QVERIFY2(released > freed / 2,
            qPrintable(QStringLiteral("%1 of %2 bytes given back").arg(released).arg(freed)));
    }
};

QTEST_GUILESS_MAIN(TestHeapSettings)
#include "tst_heapsettings.moc"
