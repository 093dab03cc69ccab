#pragma once

#include "FolbyEngine/EngineEvent.h"

#include <QTimer>

#include <functional>

namespace folby {

class AppModel;
struct Overview;

// Brings the model to life and keeps it current: the first loads and the engine's
// start, the engine's events, one delayed refresh per burst of library changes, the
// statistics pass and the rereading of roots, smart shelves and history. Each load has
// a generation: a result that a newer request of its kind has superseded is dropped.
class RefreshScheduler
{
public:
    explicit RefreshScheduler(AppModel &model);
    ~RefreshScheduler();

    void start();
    void handle(const EngineEvent &event);
    void scheduleRefresh();
    void readIndexerHealth();
    void refreshStats();
    void reloadLists(std::function<void()> then);
    void reloadBatches();
    void apply(const Overview &overview);

    // Set by an operation that adds folders while a crawl runs: when that crawl ends,
    // one more crawl picks the new folders up.
    void crawlAgainAfterCurrent() { m_crawlAgain = true; }

private:
    AppModel &m_model;
    QTimer m_debounce;
    quint64 m_statsGeneration = 0;
    quint64 m_listsGeneration = 0;
    quint64 m_batchesGeneration = 0;
    bool m_crawlAgain = false;
};

} // namespace folby
