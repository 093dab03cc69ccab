#pragma once

#include "FolbyCore/DatePreset.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyUI/Model/FileWindow.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QElapsedTimer>
#include <QSet>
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
// A list is a window (FileWindow): the keys of all its rows, and the records of the rows
// a view shows or the selection holds, read on demand in small batches into a cache of
// stated size. A new list shows its first page of records as soon as it is read; the keys
// of every row and the total are read beside it (from the names in memory for most
// searches, in a few tens of milliseconds), and the next keystroke cancels both, so its
// page never waits behind the list of the keystroke before it. The same list read again
// (the library changed) keeps its rows until the new keys arrive, then reads again the
// records on screen.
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
    // The rows of the quick first read of a list: a screenful of cells or rows; the
    // rest of a long list comes as keys, read beside it.
    static constexpr qint64 firstPage = 50;
    // Every warmPollMs (at most warmPolls times) until the names are in memory, then
    // never again, the list reads are warmed (ModelReads::warmListReads); a list's load
    // cancels the warming reads not begun.
    static constexpr int warmPollMs = 250;
    static constexpr int warmPolls = 480;

    void reloadFiles(bool keepSelection);
    void loadFiles(const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection);
    // Starts the reads of a new list of `spec` (its first page and its keys) ahead of the
    // load that will ask for them: a keystroke's list is then read while the screens
    // follow the new text, and its first page is in the first paint. The next load of
    // the same spec without content matches takes the reads over; any other load, or a
    // newer read-ahead, cancels them.
    void readAhead(const QuerySpec &spec);
    void dropReadAhead();
    bool isReadingAhead() const { return m_readAhead.has_value(); }
    void searchContent(const QuerySpec &spec);
    void removeChip(const QString &chipID);
    void setDatePreset(std::optional<DatePreset> preset);
    void syncQuickLook();

    // Makes every pending load and content search stale (the list is being set directly).
    void supersede();

    // Reads the record of a listed row soon (with the others asked for meanwhile),
    // unless it was read in the current epoch.
    void needFile(qsizetype row);
    // A selection of at most `selectionKeptRead` files has its records read and kept in
    // the cache, so that actions on it act at once; a larger one is read only when an
    // action needs it (withSelectedFiles), and its records are not kept.
    static constexpr qsizetype selectionKeptRead = 500;
    void readSelected();
    // See AppModel::withSelectedFiles.
    void withSelectedFiles(std::function<void(const FileList &)> action);
    // See AppModel::trashSelected.
    void trashSelected();
    // Records read per batch for an action on a large selection.
    static constexpr qsizetype actionBatch = 5000;
    // The records read, by id: shared with the windows the model lists.
    const std::shared_ptr<FileItemCache> &cache() const { return m_cache; }

    // Records read per batch: one screenful of small cells, a few screens of list rows.
    static constexpr qsizetype recordBatch = 500;

private:
    // Drops the action that waits for the selection's records, if any.
    void dropActionRead();
    void readKeys(quint64 generation, const QuerySpec &spec, const QList<qint64> &contentMatches,
        bool keepSelection);
    void applyKeys(quint64 generation, const ModelReads::KeyPage &page, bool keepSelection);
    void finishLoad(const FileWindow &files, FileTotals total, bool keepSelection);
    void keepLongSelection(quint64 generation, const FileWindow &files, FileTotals total);
    void readWanted();
    struct ActionRead;
    void readForAction(const std::shared_ptr<ActionRead> &read);
    void runContentSearch();
    void cancelLoad();
    void cancelContent();
    // Cancels the warming reads not begun.
    void stopWarming();

    AppModel &m_model;
    QTimer m_warmPoll;
    int m_warmPolled = 0;
    ModelReads::CancelFlag m_warmCancel;
    quint64 m_loadGeneration = 0;
    quint64 m_contentGeneration = 0;
    ModelReads::CancelFlag m_loadCancel;
    ModelReads::CancelFlag m_contentCancel;
    // The reads in flight: cancelling them interrupts their statements.
    QFuture<ModelReads::FilePage> m_loadRead;
    QFuture<QList<qint64>> m_contentRead;
    QTimer m_contentDelay;
    QuerySpec m_contentSpec;
    QFuture<ModelReads::KeyPage> m_keysRead;
    // The load whose first page is shown, and keys that came before their first page.
    quint64 m_firstPage = 0;
    std::optional<ModelReads::KeyPage> m_earlyKeys;
    // The reads started ahead of their load.
    struct ReadAhead
    {
        QuerySpec spec;
        ModelReads::CancelFlag cancel;
        QFuture<ModelReads::FilePage> page;
        QFuture<ModelReads::KeyPage> keys;
        QElapsedTimer asked;
    };
    std::optional<ReadAhead> m_readAhead;
    // What the listed window is the result of: a load of the same is a refresh.
    std::optional<std::pair<QuerySpec, QList<qint64>>> m_listed;

    std::shared_ptr<FileItemCache> m_cache = std::make_shared<FileItemCache>();
    // Records asked for, not yet being read, and the order they were asked in (an id
    // asked again comes again; the later place counts).
    QSet<qint64> m_wanted;
    QList<qint64> m_wantedOrder;
    void want(qint64 id);
    QSet<qint64> m_absent; // asked for this epoch and not found: not asked for again
    QFuture<QList<FileItem>> m_recordsRead;
    QTimer m_wantedSoon;
    std::shared_ptr<ActionRead> m_actionRead; // the action waiting for its records
};

} // namespace folby
