#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

namespace folby {

// One named worker thread running jobs strictly one after another, in the order
// they were queued. Services that serialise their own work (indexer, enricher,
// file actions) own one and return QFutures from it.
class SerialQueue
{
public:
    explicit SerialQueue(QString name);
    ~SerialQueue(); // finishes the queued jobs, then joins the thread

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Queues a job and returns a future of its result. An exception thrown by the
    // job is carried by the future (QFuture rethrows it on result()/waitForFinished()).
    template <typename F> auto run(F job) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                } else {
                    promise->addResult(job());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Queues a job whose result nobody waits for.
    void post(std::function<void()> job);

    // True when called from this queue's worker thread.
    bool isCurrent() const;

    const QString &name() const { return m_name; }

private:
    void loop();

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace folby
