#include "FolbyPlatform/HeapSettings.h"

#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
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

// The process's resident memory. Read without allocating: a block allocated here, above
// those a test frees, would keep them from the heap's top.
qint64 residentBytes()
{
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long size = 0;
    long resident = 0;
    if (length <= 0 || std::sscanf(text, "%ld %ld", &size, &resident) != 2)
        return 0;
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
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

    // Records freed together at a heap's top (a long list's, a batch's) go back to the
    // system once they pass a few megabytes, rather than staying with each heap for
    // nothing.
    void memoryFreedAtAHeapsTopGoesBack()
    {
        HeapSettings::apply();
        constexpr size_t block = 64 * 1024;
        constexpr int blocks = 512; // 32 MiB
        static_assert(block < size_t(HeapSettings::mappedBlockBytes));
        constexpr qint64 freed = qint64(block) * blocks;
        static_assert(freed > 2 * qint64(HeapSettings::trimThresholdBytes));
        qint64 kept = 0;
        std::thread worker([&] {
            // Reserved first, so that nothing of the test's own lies above the blocks.
            std::vector<char *> all;
            all.reserve(blocks);
            for (int i = 0; i < blocks; ++i) {
                char *p = static_cast<char *>(std::malloc(block));
                std::memset(p, 1, block);
                all.push_back(p);
            }
            const qint64 before = residentBytes();
            for (auto p = all.rbegin(); p != all.rend(); ++p)
                std::free(*p);
            kept = residentBytes() - (before - freed);
        });
        worker.join();
        QVERIFY2(kept < freed / 2,
            qPrintable(QStringLiteral("%1 bytes of %2 freed still resident").arg(kept).arg(freed)));
    }

    // A block of a quarter of a megabyte or more, freed between records that live on (a
    // batch of a long action, a file's text), goes back to the system at once: kept in
    // the heap, it is a hole that small records only partly fill and that the heap
    // cannot give back while they live.
    void largeBlocksFreedAmongLiveRecordsGoBackAtOnce()
    {
        HeapSettings::apply();
        constexpr size_t block = 384 * 1024;
        constexpr int blocks = 96; // 36 MiB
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
        constexpr int blocks = 1024; // 64 MiB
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
