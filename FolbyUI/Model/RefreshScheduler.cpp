#include "FolbyUI/Model/RefreshScheduler.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/Overview.h"

#include <QPointer>

namespace folby {

namespace {
constexpr qint64 historyLimit = 200;
}

RefreshScheduler::RefreshScheduler(AppModel &model)
    : m_model(model)
{
    m_debounce.setSingleShot(true);
    m_debounce.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_debounce, &QTimer::timeout, &m_model, [this] {
        refreshStats();
        m_model.reloadFiles(true);
    });
}

RefreshScheduler::~RefreshScheduler() { m_model.engine().events().clearConsumer(); }

void RefreshScheduler::start()
{
    m_model.engine().events().setConsumer(
        &m_model, [model = QPointer<AppModel>(&m_model)](const EngineEvent &e) {
            if (model)
                model->handle(e);
        });
    refreshStats();
    m_model.reloadFiles(false);
    reloadLists({});
    if (!m_model.onboardingNeeded()) {
        m_model.setEngineStarted(true);
        m_model.setIsIndexing(true);
        // The end of the crawl arrives as an index-finished event.
        m_model.engine().start();
    }
}

void RefreshScheduler::handle(const EngineEvent &event)
{
    switch (event.kind()) {
    case EngineEvent::Kind::Indexing:
        m_model.setIsIndexing(true);
        m_model.setIndexedFound(event.found());
        break;
    case EngineEvent::Kind::IndexFinished:
        // A run the model started after this one began (folders added meanwhile) is
        // still crawling: the indicator stays on until its own event.
        m_model.setIsIndexing(m_model.engine().indexer().isIndexing());
        readIndexerHealth();
        m_model.setIndexedFound(event.total());
        refreshStats();
        m_model.reloadFiles(false);
        if (m_crawlAgain) {
            m_crawlAgain = false;
            m_model.setIsIndexing(true);
            onDone(&m_model, m_model.engine().indexer().indexAll(),
                [&engine = m_model.engine()] { engine.enricher().poke(); });
        }
        break;
    case EngineEvent::Kind::Enrichment:
        m_model.setOcrDone(event.ocrDone());
        m_model.setOcrTotal(event.ocrTotal());
        break;
    case EngineEvent::Kind::ActionFinished:
        reloadBatches();
        break;
    case EngineEvent::Kind::LibraryChanged:
        readIndexerHealth(); // writes going through again, entries passed over
        scheduleRefresh();
        break;
    case EngineEvent::Kind::CrawlFailed:
        // Indexing stopped (a full disk, a read-only index): the status line says why
        // until a retry goes through. The rows written stay.
        m_model.setIndexingProblem(event.problem());
        m_model.setPassedOver(m_model.engine().indexer().passedOver());
        break;
    }
}

void RefreshScheduler::readIndexerHealth()
{
    const Indexer &indexer = m_model.engine().indexer();
    m_model.setIndexingProblem(indexer.writeProblem());
    m_model.setPassedOver(indexer.passedOver());
}

void RefreshScheduler::scheduleRefresh()
{
    // The delay is chosen now: a change seen during a crawl waits the longer time even
    // when the crawl ends meanwhile.
    const ModelTimings &t = m_model.timings();
    m_debounce.start(m_model.isIndexing() ? t.refreshWhileIndexingMs : t.refreshMs);
}

void RefreshScheduler::refreshStats()
{
    const quint64 generation = ++m_statsGeneration;
    onResult(&m_model, m_model.reads().overview(), [this, generation](const Overview &overview) {
        if (generation == m_statsGeneration)
            apply(overview);
    });
}

void RefreshScheduler::apply(const Overview &o)
{
    CategoryStatMap categories;
    qint64 count = 0;
    qint64 bytes = 0;
    for (const CategoryStat &c : o.categories) {
        if (!categories.contains(c.category))
            categories.insert(c.category, c);
        count += c.count;
        bytes += c.bytes;
    }
    m_model.setCategoryStats(categories);
    m_model.setSourceStats(o.sources);
    m_model.setShelfSamples(o.shelfSamples);
    m_model.setRecentPhotos(o.recentPhotos);
    m_model.setRecentVideos(o.recentVideos);
    m_model.setRecentDocuments(o.recentDocuments);
    m_model.setTotalCount(count);
    m_model.setTotalBytes(bytes);
    m_model.setDiskFree(o.diskFree);
    m_model.setDiskTotal(o.diskTotal);
    m_model.setGrowth(o.growth);
    m_model.setScreenshotCount(o.screenshotCount);
    m_model.setLargeCount(o.largeCount);
    m_model.setSensitiveCount(o.sensitiveCount);
    m_model.setRenameSuggestionCount(o.renameSuggestionCount);
    emit m_model.overviewApplied();
    m_model.scanCleanup();
}

void RefreshScheduler::reloadLists(std::function<void()> then)
{
    const quint64 generation = ++m_listsGeneration;
    // The history is part of this read: a batches read in flight is superseded.
    ++m_batchesGeneration;
    onResult(&m_model, m_model.reads().lists(historyLimit),
        [this, generation, then](const ModelReads::Lists &lists) {
            if (generation != m_listsGeneration)
                return;
            m_model.setRoots(lists.roots);
            m_model.setSavedSearches(lists.savedSearches);
            m_model.setBatches(lists.batches);
            // A shelf or location shown before its list arrived lists its files now.
            const auto kind = m_model.selection().kind();
            if (kind == SidebarItem::smartShelf || kind == SidebarItem::location)
                m_model.reloadFiles(true);
            if (then)
                then();
        });
}

void RefreshScheduler::reloadBatches()
{
    const quint64 generation = ++m_batchesGeneration;
    onResult(&m_model, m_model.reads().batches(historyLimit),
        [this, generation](const BatchList &batches) {
            if (generation == m_batchesGeneration)
                m_model.setBatches(batches);
        });
}

} // namespace folby
