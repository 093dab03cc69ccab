#pragma once

#include "FolbyCore/DatePreset.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyUI/Model/ModelReads.h"

#include <QTimer>

#include <functional>

#include <optional>

namespace folby {

class AppModel;

// Keeps the model's file list in step with the destination and the search: loads the
// files of the destination's query on a worker (at most 100,000, the exact total from a
// COUNT only when the limit is reached), and for a search with words, after a typing
// pause, the files whose content holds them, which load the list again.
//
// A long list shows its first page at once; the rest is read only after a typing pause
// (ModelTimings::fullListDelayMs), so a keystroke's page never waits behind the whole
// list of the keystroke before it.
//
// Every request has a generation. A list load applies only while it is the newest
// load; a content search applies only while no reload or newer search came after it
// and its query is still the one searched for. A superseded read is cancelled.
class FileListLoader
{
public:
    explicit FileListLoader(AppModel &model);
    ~FileListLoader();

    static constexpr int contentLimit = 300;
    // The rows of the quick first read of a list.
    static constexpr qint64 firstPage = 200;

    void reloadFiles(bool keepSelection);
    void loadFiles(const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection);
    void searchContent(const QuerySpec &spec);
    void removeChip(const QString &chipID);
    void setDatePreset(std::optional<DatePreset> preset);
    void syncQuickLook();

    // Makes every pending load and content search stale (the list is being set directly).
    void supersede();

private:
    void finishLoad(const ModelReads::FilePage &page, bool keepSelection);
    void runContentSearch();
    void cancelLoad();
    void cancelContent();

    AppModel &m_model;
    quint64 m_loadGeneration = 0;
    quint64 m_contentGeneration = 0;
    ModelReads::CancelFlag m_loadCancel;
    ModelReads::CancelFlag m_contentCancel;
    // The reads in flight: cancelling them interrupts their statements.
    QFuture<ModelReads::FilePage> m_loadRead;
    QFuture<QList<qint64>> m_contentRead;
    QTimer m_contentDelay;
    QuerySpec m_contentSpec;
    QTimer m_fullListDelay; // the pause before the rest of a long list is read
    std::function<void()> m_readFullList;
};

} // namespace folby
