#include "FolbyPlatform/ReleaseOffThread.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace folby;

namespace {

// Where and how often a value was freed.
struct Freed
{
    std::atomic<int> times { 0 };
    std::atomic<QThread *> on { nullptr };
};

// A value that notes where it is freed; a moved-from one notes nothing.
struct Noted
{
    explicit Noted(std::shared_ptr<Freed> freed)
        : freed(std::move(freed))
    { }
    Noted(const Noted &) = default;
    Noted(Noted &&) noexcept = default;
    Noted &operator=(const Noted &) = default;
    Noted &operator=(Noted &&) noexcept = default;
    ~Noted()
    {
        if (freed) {
            freed->on = QThread::currentThread();
            ++freed->times;
        }
    }
    std::shared_ptr<Freed> freed;
};

enum class Kind { value, sharedObject };

// Lets go of a value of `kind` on the calling thread; false if a shared object was freed
// while another owner was left.
bool letGo(Kind kind, const std::shared_ptr<Freed> &freed)
{
    if (kind == Kind::value) {
        ReleaseOffThread::drop(Noted(freed));
        return true;
    }
    std::shared_ptr<Noted> owner = ReleaseOffThread::makeShared<Noted>(freed);
    std::shared_ptr<Noted> other = owner;
    owner.reset();
    const bool kept = freed->times.load() == 0;
    other.reset();
    return kept;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestReleaseOffThread : public QObject
{
    Q_OBJECT
private slots:
    // What the main thread lets go of is freed once, on the release thread; what another
    // thread lets go of is freed there and then.
    void freedOffTheMainThreadOnly_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("onMain");
        QTest::newRow("value, main thread") << Kind::value << true;
        QTest::newRow("value, worker") << Kind::value << false;
        QTest::newRow("last owner of a shared object, main thread") << Kind::sharedObject << true;
        QTest::newRow("last owner of a shared object, worker") << Kind::sharedObject << false;
    }
    void freedOffTheMainThreadOnly()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, onMain);
        auto freed = std::make_shared<Freed>();
        const quint64 releasedBefore = ReleaseOffThread::released();
        if (onMain) {
            QVERIFY(letGo(kind, freed));
            ReleaseOffThread::waitForDone();
            QCOMPARE(freed->times.load(), 1);
            QVERIFY(freed->on.load() != QThread::currentThread());
            QVERIFY(freed->on.load() != nullptr);
            QCOMPARE(ReleaseOffThread::released(), releasedBefore + 1);
        } else {
            QThread *worker = nullptr;
            int timesWhenLetGo = -1;
            bool kept = false;
            std::thread thread([&] {
                worker = QThread::currentThread();
                kept = letGo(kind, freed);
                timesWhenLetGo = freed->times.load();
            });
            thread.join();
            QVERIFY(kept);
            QCOMPARE(timesWhenLetGo, 1);
            QCOMPARE(freed->on.load(), worker);
            ReleaseOffThread::waitForDone();
            QCOMPARE(freed->times.load(), 1);
            QCOMPARE(ReleaseOffThread::released(), releasedBefore);
        }
    }
};

QTEST_GUILESS_MAIN(TestReleaseOffThread)
#include "tst_releaseoffthread.moc"
