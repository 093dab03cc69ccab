/*
 * Carries engine events from sending threads to one consumer through a bounded queue guarded by
 * one mutex. A send appends the event and, if a consumer is set, posts a drain to its context's
 * thread; the drain takes the whole queue and hands it to the handler. Pulling with next() or
 * takeAll() empties the same queue, so an event goes to a pull or to the handler, not both.
 * Changing the consumer bumps a generation number that voids drains already posted.
 */
#include "FolbyEngine/EventHub.h"

#include <QMetaObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace folby {

struct EventHub::State
{
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<EngineEvent> queue;
    qint64 dropped = 0;

    QPointer<QObject> context;
    Handler handler;
    QMetaObject::Connection contextGone;
    quint64 generation = 0; // bumped whenever the consumer changes
    // Stays true from posting a drain until it runs, so three sends before then share one drain
    // and one batch.
    bool drainPending = false;

    // Called with the mutex held: posts one drain to the consumer's thread.
    static void scheduleDrain(const std::shared_ptr<State> &self)
    {
        if (self->drainPending || !self->context || !self->handler || self->queue.empty())
            return;
        self->drainPending = true;
        std::weak_ptr<State> weak = self;
        const quint64 generation = self->generation;
        QMetaObject::invokeMethod(
            self->context.data(), [weak, generation] { drain(weak, generation); },
            Qt::QueuedConnection);
    }

    static void drain(const std::weak_ptr<State> &weak, quint64 generation)
    {
        const std::shared_ptr<State> self = weak.lock();
        if (!self)
            return; // the hub is gone
        std::deque<EngineEvent> batch;
        Handler handler;
        {
            std::lock_guard lock(self->mutex);
            if (generation != self->generation)
                return; // a newer consumer has its own drain
            self->drainPending = false;
            // The flag and the queue change under one lock, so an event sent while the handler
            // runs gets a new drain. The handler is called unlocked and may itself call send().
            batch.swap(self->queue);
            handler = self->handler;
        }
        if (!handler)
            return;
        for (const EngineEvent &event : batch)
            handler(event);
    }
};

EventHub::EventHub()
    : m_state(std::make_shared<State>())
{ }

EventHub::~EventHub() { clearConsumer(); }

void EventHub::send(const EngineEvent &event)
{
    {
        std::lock_guard lock(m_state->mutex);
        // With 64 waiting, the 65th event pushes out the oldest and the size stays 64.
        if (int(m_state->queue.size()) >= capacity) {
            m_state->queue.pop_front();
            ++m_state->dropped;
        }
        m_state->queue.push_back(event);
        State::scheduleDrain(m_state);
    }
    m_state->arrived.notify_one();
}

void EventHub::setConsumer(QObject *context, Handler handler)
{
    // Must come before the lock below, because it takes the same non-recursive mutex.
    clearConsumer();
    std::lock_guard lock(m_state->mutex);
    ++m_state->generation;
    m_state->context = context;
    m_state->handler = std::move(handler);
    m_state->drainPending = false;
    if (context) {
        std::weak_ptr<State> weak = m_state;
        // A direct connection runs inside the context's destruction, so drains still posted are
        // void before it ends.
        m_state->contextGone = QObject::connect(
            context, &QObject::destroyed, context,
            [weak] {
                if (const auto self = weak.lock()) {
                    std::lock_guard lock(self->mutex);
                    ++self->generation;
                    self->handler = nullptr;
                    self->drainPending = false;
                }
            },
            Qt::DirectConnection);
    }
    State::scheduleDrain(m_state);
}

void EventHub::clearConsumer()
{
    QMetaObject::Connection connection;
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->generation;
        m_state->context.clear();
        m_state->handler = nullptr;
        m_state->drainPending = false;
        connection = std::exchange(m_state->contextGone, {});
    }
    // Runs after the lock is released, so the mutex isn't held while Qt takes its own locks.
    QObject::disconnect(connection);
}

std::optional<EngineEvent> EventHub::next(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    if (!m_state->arrived.wait_for(lock, timeout, [this] { return !m_state->queue.empty(); }))
        return std::nullopt;
    EngineEvent event = std::move(m_state->queue.front());
    m_state->queue.pop_front();
    return event;
}

QList<EngineEvent> EventHub::takeAll()
{
    std::lock_guard lock(m_state->mutex);
    QList<EngineEvent> all(m_state->queue.begin(), m_state->queue.end());
    // A drain already posted then finds an empty batch and calls nothing.
    m_state->queue.clear();
    return all;
}

int EventHub::waiting() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->queue.size());
}

qint64 EventHub::dropped() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->dropped;
}

} // namespace folby
