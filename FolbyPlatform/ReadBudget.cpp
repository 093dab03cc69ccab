/*
 * Keeps one reader's size cap and deadline, and the limit it met. The deadline starts in the
 * constructor, and both checks write their refusal to one atomic that exceeded() reads.
 */
#include "FolbyPlatform/ReadBudget.h"

namespace folby {

ReadBudget::ReadBudget(qint64 largestFile, std::chrono::milliseconds time)
    : m_largestFile(largestFile)
    , m_time(time)
    , m_deadline(time)
{ }

bool ReadBudget::admits(qint64 size)
{
    if (size <= m_largestFile)
        return true;
    m_exceeded.store(Limit::Size, std::memory_order_relaxed);
    return false;
}

bool ReadBudget::expired() const
{
    if (!m_deadline.hasExpired())
        return false;
    Limit none = Limit::None;
    // Time is noted only while nothing else is, so a size refusal recorded earlier stays the
    // reason given.
    m_exceeded.compare_exchange_strong(none, Limit::Time, std::memory_order_relaxed);
    return true;
}

qint64 ReadBudget::remainingMs() const { return qMax<qint64>(0, m_deadline.remainingTime()); }

QString ReadBudget::describe(Limit limit)
{
    switch (limit) {
    case Limit::Size:
        return QStringLiteral("the size cap");
    case Limit::Time:
        return QStringLiteral("the time limit");
    case Limit::None:
        break;
    }
    return QStringLiteral("no limit");
}

} // namespace folby
