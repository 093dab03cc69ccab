#include "FolbyPlatform/HeapSettings.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace folby;

namespace {

// The process's resident memory in bytes (/proc/self/statm).
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

class TestHeapSettings : public QObject
{
    Q_OBJECT
private slots:
    // Memory a worker thread frees stays with its heap for the next records instead of
    // going back to the system block by block (and being faulted in again): blocks
    // under the mapped-block threshold are kept up to the trim threshold.
    void freedBlocksStayWithTheThreadsHeap()
    {
        HeapSettings::apply();
        constexpr size_t block = 256 * 1024;
        constexpr int blocks = 64; // 16 MiB, well under the trim threshold
        static_assert(block < size_t(HeapSettings::mappedBlockBytes));
        static_assert(block * blocks < size_t(HeapSettings::trimThresholdBytes));
        qint64 whileHeld = 0;
        qint64 afterFree = 0;
        std::thread worker([&] {
            std::vector<void *> held;
            for (int i = 0; i < blocks; ++i) {
                void *p = std::malloc(block);
                std::memset(p, 1, block);
                held.push_back(p);
            }
            whileHeld = residentBytes();
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                std::free(*it);
            afterFree = residentBytes();
        });
        worker.join();
        QVERIFY(whileHeld > 0 && afterFree > 0);
        const qint64 givenBack = whileHeld - afterFree;
        QVERIFY2(givenBack < qint64(block * blocks / 4),
                 qPrintable(QStringLiteral("%1 KiB given back").arg(givenBack / 1024)));
    }
};

QTEST_GUILESS_MAIN(TestHeapSettings)
#include "tst_heapsettings.moc"
