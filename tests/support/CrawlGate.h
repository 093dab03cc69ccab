#pragma once

#include "FolbyEngine/Indexer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace folby::test {

// Holds every crawl right before its walk until released or until the crawl is
// cancelled: a crawl that lasts exactly as long as a test needs. Must outlive the
// indexer it is given to.
class CrawlGate
{
public:
    // Options whose beforeCrawl hook is this gate.
    Indexer::Options options(Indexer::Options base = {});
    void release();

    // Crawls that reached the gate, and those of them that were cancelled there.
    int entered() const { return m_entered.load(); }
    int cancelled() const { return m_cancelled.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
    std::atomic<int> m_entered = 0;
    std::atomic<int> m_cancelled = 0;
};

} // namespace folby::test
