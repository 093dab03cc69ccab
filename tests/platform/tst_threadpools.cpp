#include "FolbyPlatform/ThreadPools.h"
#include "FolbyPlatform/UtilityPriority.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace folby;

namespace {

// The nice value of the calling thread as the kernel reports it: field 19 of
// /proc/self/task/<tid>/stat (counted after the parenthesised command name).
int niceOfCurrentThread()
{
    const auto tid = ::syscall(SYS_gettid);
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return -100;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // fields[0] is field 3 (state); the nice value is field 19.
    return fields.size() > 16 ? fields.at(16).toInt() : -100;
}

} // namespace

class TestThreadPools : public QObject
{
    Q_OBJECT

private slots:
    void utilityThreadsRunAtUtilityPriority()
    {
        const int ownNice = niceOfCurrentThread();
        QVERIFY(ownNice > -100);
        auto future = ThreadPools::runUtility([] {
            return std::make_pair(
                niceOfCurrentThread(), ThreadPools::utility()->contains(QThread::currentThread()));
        });
        // result() could run the job on this thread; poll so it runs on the pool.
        QTRY_VERIFY(future.isFinished());
        const auto [nice, onPool] = future.result();
        QVERIFY(onPool);
        QVERIFY2(nice >= UtilityPriority::niceValue, qPrintable(QString::number(nice)));
        QCOMPARE(niceOfCurrentThread(), ownNice);
    }

    void userInitiatedThreadsKeepNormalPriority()
    {
        const int ownNice = niceOfCurrentThread();
        auto future = ThreadPools::runUserInitiated([] {
            return std::make_pair(niceOfCurrentThread(),
                ThreadPools::userInitiated()->contains(QThread::currentThread()));
        });
        QTRY_VERIFY(future.isFinished());
        const auto [nice, onPool] = future.result();
        QVERIFY(onPool);
        QCOMPARE(nice, ownNice);
    }

    void aWaiterThatRunsAUtilityJobKeepsItsPriority()
    {
        // Fill the utility pool so the next job waits in the queue, then wait on it
        // here: the waiting thread may run it, but must not be lowered for good.
        const int ownNice = niceOfCurrentThread();
        QSemaphore release;
        QList<QFuture<void>> blockers;
        for (int i = 0; i < ThreadPools::utilityThreads(); ++i)
            blockers.append(ThreadPools::runUtility([&release] { release.acquire(); }));
        auto queued = ThreadPools::runUtility([] { return niceOfCurrentThread(); });
        release.release(ThreadPools::utilityThreads());
        queued.waitForFinished();
        for (auto &blocker : blockers)
            blocker.waitForFinished();
        QCOMPARE(niceOfCurrentThread(), ownNice);
        QVERIFY(!UtilityPriority::isAppliedToCurrentThread());
    }

    void poolsAreBounded()
    {
        QVERIFY(ThreadPools::userInitiated() != ThreadPools::utility());
        QCOMPARE(
            ThreadPools::userInitiated()->maxThreadCount(), ThreadPools::userInitiatedThreads());
        QCOMPARE(ThreadPools::utility()->maxThreadCount(), ThreadPools::utilityThreads());
        QVERIFY(ThreadPools::utilityThreads() >= 1);
        QVERIFY(ThreadPools::utilityThreads() <= qMax(1, QThread::idealThreadCount()));
    }

    // A process started lowered (`nice -n 10 folby`) still runs its background below
    // its interface: utility threads go as far below the process as the lowest value
    // allows. Last: the process stays lowered afterwards.
    void aLoweredProcessKeepsItsBackgroundBelowIt()
    {
        const int lowered = std::max(niceOfCurrentThread(), UtilityPriority::niceValue);
        QCOMPARE(::setpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()), lowered), 0);
        QCOMPARE(UtilityPriority::processNice(), lowered);
        int background = -100;
        std::thread thread([&] {
            UtilityPriority::applyToCurrentThread();
            background = niceOfCurrentThread();
        });
        thread.join();
        QVERIFY2(background > lowered || background == UtilityPriority::maxNice,
            qPrintable(QStringLiteral("%1 below a process at %2").arg(background).arg(lowered)));
    }
};

QTEST_GUILESS_MAIN(TestThreadPools)
#include "tst_threadpools.moc"
