/*
 * Checks when the Enricher's loop starts, repeats, waits, retries and stops, without touching any
 * file content. FakeEnricher keeps the real loop and batchLoop() but replaces the passes with
 * invented batches and counts each step, so a test can compare exact numbers. A Gate holds the
 * loop thread at the first file of a cycle, which lets a test poke, pause or hold at a known
 * point. The usual order is to set the governor and the batches, close the gate if needed, poke,
 * act, open the gate and wait for isRunning() to turn false.
 */
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyStore/FolbyDatabase.h"

#include "tests/support/TempTree.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace folby;

namespace {

// A gate the loop thread waits at until the test opens it.
class Gate
{
public:
    // Also resets the count of arrivals, so close the gate before the poke whose arrival is to be
    // seen.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        m_waiting = 0;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait and never taken back, so the number means arrivals since the
        // last close(), including those that found the gate open. A test that sees 1 after closing
        // knows the loop is held here.
        ++m_waiting;
        // The condition is checked again under the lock, so an open() that came first, or a
        // spurious wakeup, does no harm.
        m_cv.wait(lock, [&] { return m_open; });
    }
    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    // Mutable so that waiting() can lock it while staying const.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    // Open from the start, so tests that never call close() run straight through.
    bool m_open = true;
    int m_waiting = 0;
};

// The real loop and batch loop over fake passes: each pass has `batches` batches of
// `batchSize` files and records what it fetched and handled.
class FakeEnricher : public Enricher
{
public:
    using Enricher::Enricher;
    // The loop thread calls runPass() and uses the members below, so it has to be stopped while
    // this part of the object still exists. The base destructor runs too late for that.
    ~FakeEnricher() override { stop(); }

    // Atomic, as the loop thread counts while the test thread reads.
    std::atomic<int> cycles = 0;
    std::atomic<int> passesRun = 0;
    std::atomic<int> fetches = 0;
    std::atomic<int> filesHandled = 0;
    std::atomic<int> afterBatches = 0;
    std::atomic<int> batches = 0; // per pass
    int batchSize = 3;
    Gate atFirstFile; // held at the first file of each cycle's facts pass
    std::atomic<bool> stopAtFirstFile = false;

protected:
    // Hands batchLoop() three steps: fetch a batch, handle one file, and finish a batch. An empty
    // batch ends the pass.
    void runPass(Pass pass) override
    {
        ++passesRun;
        if (pass == Pass::Facts)
            ++cycles;
        // Local to the call, so each pass serves its batches anew. With batches at 2 the fetches
        // give a batch, a batch and an empty list.
        int served = 0;
        bool first = true;
        batchLoop(
            [&] {
                ++fetches;
                QList<FileItem> batch;
                if (served++ < batches) {
                    for (int i = 0; i < batchSize; ++i) {
                        FileItem f;
                        // Of ids 0, none and 2, two files reach the handler, so a batch of three
                        // counts as two handled files.
                        if (i != 1) // a file without an id is passed over
                            f.id = i;
                        batch << f;
                    }
                }
                return batch;
            },
            [&](const FileItem &) {
                if (pass == Pass::Facts && first) {
                    first = false;
                    atFirstFile.pass();
                    // stop() is called on the loop thread itself, in the middle of a file. The
                    // file is still counted below, because stopping takes effect between files.
                    if (stopAtFirstFile)
                        stop();
                }
                ++filesHandled;
            },
            [&] { ++afterBatches; });
    }
};

struct Fixture
{
    // The tree comes first so that it is destroyed last, after the database inside it has been
    // closed.
    test::TempTree tree;
    FolbyDatabase db { tree.path(u"Folby.sqlite"_qs) };
    EventHub hub;
};

} // namespace

class TestEnricherLoop : public QObject
{
    Q_OBJECT
private slots:
    void pokeWhileIdleStartsALoop()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.batches = 2;
        enricher.poke();
        // Relies on poke() having marked the loop as running before it returns; otherwise this
        // wait could end before the cycle began.
        QTRY_VERIFY(!enricher.isRunning());
        QCOMPARE(enricher.cycles.load(), 1);
        QCOMPARE(enricher.passesRun.load(), 4);
        // The four passes fetch three times each, which makes 12. They handle two files in each of
        // two batches, which makes 16, and finish 8 batches, as the empty fetch does not count as
        // one.
        QCOMPARE(enricher.fetches.load(), 4 * 3); // two batches and the empty one
        QCOMPARE(enricher.filesHandled.load(), 4 * 2 * 2); // id-less files skipped
        QCOMPARE(enricher.afterBatches.load(), 4 * 2);
    }

    void pokesDuringACycleGiveExactlyOneMore_data()
    {
        QTest::addColumn<int>("pokes");
        QTest::addColumn<bool>("viaResume");
        QTest::newRow("one poke") << 1 << false;
        QTest::newRow("three pokes") << 3 << false;
        QTest::newRow("resume while running") << 1 << true;
    }

    void pokesDuringACycleGiveExactlyOneMore()
    {
        QFETCH(int, pokes);
        QFETCH(bool, viaResume);
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.batches = 1;
        enricher.atFirstFile.close();
        enricher.poke();
        // The first cycle is now held inside its facts pass, so the pokes below arrive while it
        // runs.
        QTRY_COMPARE(enricher.atFirstFile.waiting(), 1);
        QVERIFY(enricher.isRunning());
        for (int i = 0; i < pokes; ++i) {
            // Resuming an enricher that was not paused acts as a poke, and so must bring one
            // further cycle as well.
            if (viaResume)
                enricher.setPaused(false);
            else
                enricher.poke();
        }
        enricher.atFirstFile.open();
        QTRY_VERIFY(!enricher.isRunning());
        // One held cycle and one for all the pokes together: three pokes are remembered as a
        // single request, not as a queue.
        QCOMPARE(enricher.cycles.load(), 2);
    }

    void pokeWhilePausedPassesThroughQuickly()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        std::atomic<int> governorCalls = 0;
        enricher.setGovernor([&](bool paused) {
            ++governorCalls;
            return !paused;
        });
        enricher.batches = 5;
        enricher.setPaused(true);
        enricher.poke();
        QTRY_VERIFY(!enricher.isRunning());
        QCOMPARE(enricher.cycles.load(), 1);
        QCOMPARE(enricher.passesRun.load(), 4);
        // The cycle walks through its four passes, but the pause is seen before any fetch and
        // before the governor is asked, so a paused poke costs neither a query nor a check of the
        // machine's state.
        QCOMPARE(enricher.fetches.load(), 0);
        QCOMPARE(governorCalls.load(), 0);
    }

    void pauseMidBatchFinishesTheBatch()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.batches = 3;
        enricher.atFirstFile.close();
        enricher.poke();
        QTRY_COMPARE(enricher.atFirstFile.waiting(), 1);
        // The pause arrives during the first of three batches. Its second file is still handled,
        // which gives the 2 below, and the loop stops before the next fetch.
        enricher.setPaused(true);
        enricher.poke(); // a poke while paused does not bring another cycle
        enricher.atFirstFile.open();
        QTRY_VERIFY(!enricher.isRunning());
        QCOMPARE(enricher.cycles.load(), 1);
        QCOMPARE(enricher.fetches.load(), 1); // only the first facts batch
        QCOMPARE(enricher.filesHandled.load(), 2); // which was finished
        QCOMPARE(enricher.afterBatches.load(), 1);

        // Resuming while idle starts a loop at once.
        enricher.setPaused(false);
        QTRY_COMPARE(enricher.cycles.load(), 2);
        QTRY_VERIFY(!enricher.isRunning());
    }

    void refusedWorkIsRetriedWithoutAPoke()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        // Atomic because the governor reads it on the loop thread while the test changes it.
        std::atomic<bool> allowed = false;
        enricher.setGovernor([&](bool paused) { return !paused && allowed; });
        enricher.setRetryInterval(std::chrono::milliseconds(20));
        enricher.batches = 1;
        enricher.poke();
        QTRY_VERIFY(enricher.cycles.load() >= 3); // the first cycle and retries
        QCOMPARE(enricher.fetches.load(), 0); // a refused cycle queries nothing
        // Polled, since a retry may be running at this very moment and the next one is arranged
        // only when that cycle has been refused.
        QTRY_VERIFY(enricher.isRetryPending());
        allowed = true; // plugged in, cooled down
        QTRY_VERIFY(enricher.filesHandled.load() > 0);
        QTRY_VERIFY(!enricher.isRunning());
        QVERIFY(!enricher.isRetryPending()); // nothing refused any more
        // One batch with two usable files in each of the four passes.
        QCOMPARE(enricher.filesHandled.load(), 4 * 2);
    }

    void pausedWorkIsNotRetried()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        // Refuses whatever the pause says, so a missing retry below is due to the pause and not to
        // a willing governor. Resuming starts the loop itself, which makes retries needless here.
        enricher.setGovernor([](bool) { return false; });
        enricher.setRetryInterval(std::chrono::milliseconds(10));
        enricher.setPaused(true);
        enricher.poke();
        QTRY_VERIFY(!enricher.isRunning());
        QVERIFY(!enricher.isRetryPending());
        QCOMPARE(enricher.cycles.load(), 1);
    }

    // While the interface holds it, the loop waits before its next file: stop() still
    // ends it at once, and a hold that runs out lets it go on by itself.
    void aHoldKeepsTheNextFileWaiting()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.batches = 1;
        enricher.atFirstFile.close();
        enricher.poke();
        QTRY_COMPARE(enricher.atFirstFile.waiting(), 1);
        // Set while the first file is in hand, so it affects the second one. An hour is far beyond
        // the test's life, so the loop cannot go on by running out of it.
        enricher.holdFor(std::chrono::hours(1));
        enricher.atFirstFile.open();
        QTRY_COMPARE(enricher.filesHandled.load(), 1);
        enricher.stop();
        QVERIFY(!enricher.isRunning());
        QCOMPARE(enricher.filesHandled.load(), 1);
        // The batch was cut short after one of its two files, so the step that finishes a batch
        // must not run.
        QCOMPARE(enricher.afterBatches.load(), 0);

        FakeEnricher next(fx.db, fx.hub);
        next.setGovernor([](bool paused) { return !paused; });
        next.batches = 1;
        next.holdFor(std::chrono::milliseconds(50));
        next.poke();
        QTRY_VERIFY(!next.isRunning());
        QCOMPARE(next.filesHandled.load(), 4 * 2); // every pass, once the hold ran out
    }

    void stopEndsTheLoopAfterTheCurrentFile()
    {
        Fixture fx;
        FakeEnricher enricher(fx.db, fx.hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        // Far more work than one file, so the single file and single pass counted below can come
        // only from the stop.
        enricher.batches = 1000;
        enricher.stopAtFirstFile = true;
        enricher.poke();
        QTRY_VERIFY(!enricher.isRunning());
        QCOMPARE(enricher.filesHandled.load(), 1);
        QCOMPARE(enricher.passesRun.load(), 1);
        // stop() is final, unlike a pause: the same object takes no new work afterwards.
        enricher.poke(); // no loop starts after stop
        QVERIFY(!enricher.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestEnricherLoop)
#include "tst_enricherloop.moc"
