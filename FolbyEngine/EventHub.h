#pragma once

#include "FolbyEngine/EngineEvent.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace folby {

// The engine's event stream. Any thread may send; sending never waits for the
// consumer: at most `capacity` undelivered events are kept and the oldest is dropped
// when a newer one arrives. There is one consumer, which receives the events in the
// order they were sent, on the thread of its context object: each time the waiting
// list goes from empty to non-empty one queued drain is posted to that thread.
class EventHub
{
public:
    static constexpr int capacity = 64;

    using Handler = std::function<void(const EngineEvent &)>;

    EventHub();
    ~EventHub();

    EventHub(const EventHub &) = delete;
    EventHub &operator=(const EventHub &) = delete;

    void send(const EngineEvent &event);

    // Makes `handler` the one consumer; it runs on `context`'s thread and never after
    // `context` is destroyed. Events already waiting are delivered by the first drain.
    // Replaces any earlier consumer.
    void setConsumer(QObject *context, Handler handler);
    void clearConsumer();

    // Blocking pull, for tests and for consumers without an event loop: the oldest
    // waiting event, waiting up to `timeout` for one to arrive.
    std::optional<EngineEvent> next(std::chrono::milliseconds timeout);
    // Takes every waiting event at once, without waiting.
    QList<EngineEvent> takeAll();

    int waiting() const;
    // Events discarded so far because the consumer fell behind.
    qint64 dropped() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace folby
