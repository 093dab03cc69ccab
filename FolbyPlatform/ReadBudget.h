#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <chrono>

namespace folby {

// How far one reader may go with one file: the largest file it opens and the time it
// may spend on it, counted from the budget's creation. A reader that meets either
// limit gives the file up and notes it here, so the caller can mark the file as passed
// over instead of trying it again and again.
//
// Readers ask admits() with the file's size before they read, and expired() between
// steps of their work (pages, blocks of bytes). expired() may be called from any
// thread, so a library's cancel callback can consult it.
class ReadBudget
{
public:
    enum class Limit { None, Size, Time };

    ReadBudget(qint64 largestFile, std::chrono::milliseconds time);

    // False, and noted, when the size is over the cap.
    bool admits(qint64 size);
    // True, and noted, once the time is spent.
    bool expired() const;
    // Milliseconds left (0 once spent).
    qint64 remainingMs() const;

    // The limit that made the reader give up, None when it did not.
    Limit exceeded() const { return m_exceeded.load(std::memory_order_relaxed); }
    bool passedOver() const { return exceeded() != Limit::None; }

    qint64 largestFile() const { return m_largestFile; }
    std::chrono::milliseconds time() const { return m_time; }

    // "the size cap" or "the time limit", for log messages.
    static QString describe(Limit limit);

private:
    qint64 m_largestFile;
    std::chrono::milliseconds m_time;
    QDeadlineTimer m_deadline;
    mutable std::atomic<Limit> m_exceeded { Limit::None };
};

} // namespace folby
