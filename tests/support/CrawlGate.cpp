#include "tests/support/CrawlGate.h"

namespace folby::test {

Indexer::Options CrawlGate::options(Indexer::Options base)
{
    base.beforeCrawl = [this](const IndexRoot &, const std::function<bool()> &isCancelled) {
        ++m_entered;
        std::unique_lock lock(m_mutex);
        // The cancellation test has no signal of its own: it is looked at again every
        // few milliseconds while the gate is closed.
        while (!m_open && !isCancelled())
            m_wake.wait_for(lock, std::chrono::milliseconds(5));
        if (isCancelled())
            ++m_cancelled;
    };
    return base;
}

void CrawlGate::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_wake.notify_all();
}

} // namespace folby::test
