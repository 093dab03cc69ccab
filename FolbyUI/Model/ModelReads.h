#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyEngine/CleanupCard.h"
#include "FolbyEngine/DuplicateGroup.h"
#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/FileKey.h"
#include "FolbyStore/FileTotals.h"
#include "FolbyStore/SavedSearch.h"
#include "FolbyUI/Model/FileWindow.h"
#include "FolbyUI/Model/Overview.h"
#include "FolbyUI/Model/SearchSuggestion.h"
#include "FolbyUI/Model/SelectionSummary.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace folby {

class Engine;

// Every read and write of the index that the model asks for, each one run away from
// the GUI thread and handed back as a future. Reads that fail give empty values (and
// are logged once); writes report whether they succeeded. Reads that may take long
// take a cancel flag that stops them at their next step; the caller drops their
// results by generation anyway.
//
// What a screen waits on runs on the user-initiated pool; the clean-up, duplicate and
// look-alike scans on the utility pool. Destroying the object waits for the jobs it started,
// which hold the engine by reference; the scans of the whole library stop at their next
// file then.
class ModelReads
{
public:
    using CancelFlag = std::shared_ptr<std::atomic_bool>;
    static CancelFlag newFlag() { return std::make_shared<std::atomic_bool>(false); }

    struct FilePage
    {
        QList<FileItem> files;
        FileTotals total;
    };
    struct KeyPage
    {
        QList<FileKey> keys;
        FileTotals total;
        // The keys' id → row index, made with them: the GUI thread's first look-up of a
        // row in a long list does not build it.
        std::shared_ptr<FileWindow::RowIndex> rows;
        // Their date sections as of the read, when asked for: the GUI thread does not
        // work them out for a long list at each keystroke.
        std::shared_ptr<const DateSections> sections;
    };
    // The records of a selection, in list order; not complete when one of its files has
    // no row any more, or the read failed or was stopped.
    struct SelectedRecords
    {
        QList<FileItem> files;
        bool complete = false;
    };
    struct Lists
    {
        QList<IndexRoot> roots;
        QList<SavedSearch> savedSearches;
        QList<ActionBatch> batches;
    };
    struct CleanupScan
    {
        QList<CleanupCard> cards;
        qint64 bytes = 0; // what the cards free together, each file once
        QList<FileItem> samples;
    };
    using NamePairs = QList<QPair<FileItem, QString>>;

    static constexpr qint64 fileLimit = 100'000;

    explicit ModelReads(Engine &engine);
    ~ModelReads();

    ModelReads(const ModelReads &) = delete;
    ModelReads &operator=(const ModelReads &) = delete;

    Engine &engine() const { return m_engine; }

    QFuture<QList<IndexRoot>> roots();
    // The files the query finds (content matches joined as the compiler decides), at most
    // `limit`; the total comes from a COUNT only when the limit was reached.
    QFuture<FilePage> files(const QuerySpec &spec, const QList<qint64> &contentMatches,
        qint64 limit, const CancelFlag &cancelled, bool countBeyond = true);
    // The keys of the files the query finds, at most `limit`, and their total (from a
    // COUNT only when the limit was reached); with their date sections when `sectioned`.
    QFuture<KeyPage> fileKeys(const QuerySpec &spec, const QList<qint64> &contentMatches,
        qint64 limit, const CancelFlag &cancelled, bool sectioned = false);
    // Once the names are in memory, reads a long list (the files whose name holds an
    // "e") on each of the threads that read the lists, and lets it go: the storage of
    // the first list typed (its keys, its row index, the thread's buffers) is then in
    // place rather than faulted in page by page on that key. False, reading nothing,
    // while the names are not in memory. A read not begun when `cancelled` is set is
    // left out.
    bool warmListReads(const CancelFlag &cancelled);
    // The records of these files, in the order given; ids without a row are left out.
    QFuture<QList<FileItem>> filesByID(const QList<qint64> &ids);
    // The records of the listed files among `selected`, in the order of `keys`, read a
    // few thousand at a time into the one list handed back: what an action on a long
    // selection acts on, put together away from the GUI thread.
    QFuture<SelectedRecords> selectedRecords(
        const QList<FileKey> &keys, const QSet<qint64> &selected, const CancelFlag &cancelled);
    // Whether some of these files have recognised text, and some a suggested name, read
    // without their records; stops once both are found, or when cancelled.
    QFuture<SelectionFacts> selectionFacts(const QList<qint64> &ids, const CancelFlag &cancelled);
    // The ids of indexed files whose content holds every needle, below the scopes.
    QFuture<QList<qint64>> contentMatches(const QStringList &needles, const QStringList &scopes,
        int limit, const CancelFlag &cancelled);
    QFuture<Overview> overview();
    QFuture<QList<ActionBatch>> batches(qint64 limit);
    QFuture<Lists> lists(qint64 batchLimit);
    QFuture<CleanupScan> cleanup();
    QFuture<QList<DuplicateGroup>> exactGroups();
    QFuture<QList<DuplicateGroup>> lookAlikeGroups(double threshold, qint64 limit);
    // The rows whose query finds at least one file, with their counts, in order.
    QFuture<QList<SearchSuggestion>> suggestionCounts(const QList<SearchSuggestion> &rows);
    // A suggested name for each file that gets one, from its stored or extracted text.
    QFuture<NamePairs> nameSuggestions(const QList<FileItem> &files);
    // Which of the ids have no row in the index any more; none when that can't be read.
    // Worked out here, so that a long list of files acted on is not walked on the GUI
    // thread.
    QFuture<QSet<qint64>> goneIDs(const QList<qint64> &ids);

    // Gives back memory nothing uses now: the page caches (and maps, if any) of readers
    // idle for `idleFor`, and the heap's free pages once the interface has been quiet
    // that long (once for each quiet spell). Background work, on a thread of its own so
    // that it never waits behind a scan. The heap holds each of its locks while it walks
    // its free blocks (seconds on a loaded machine), and any thread that allocates
    // meanwhile, the GUI thread too, waits for it.
    QFuture<void> releaseIdleMemory(std::chrono::milliseconds idleFor);
    // The interface did something (a list or records applied, a selection, a key): the
    // quiet spell starts again. GUI thread.
    void noteActivity();
    // How many times the heap was asked to give back its free pages.
    int heapGiveBacks() const { return m_heapGiveBacks; }
    // How many lists' first pages were asked for (files()).
    int firstPagesAsked() const { return m_firstPagesAsked; }
    // How many times warmListReads() was asked (for tests).
    int warmingsAsked() const { return m_warmingsAsked; }

    QFuture<bool> dismissSensitive(const QList<qint64> &ids);
    QFuture<bool> settleName(const QList<qint64> &ids);
    QFuture<std::optional<qint64>> saveSearch(
        const QString &name, const QString &queryText, const QuerySpec &spec);
    QFuture<bool> deleteSavedSearch(qint64 id);

private:
    Engine &m_engine;
    QThreadPool m_userInitiated;
    QThreadPool m_utility;
    QThreadPool m_housekeeping;
    std::atomic_bool m_stopping = false; // set when the object goes: long scans stop
    QElapsedTimer m_quietSince; // GUI thread
    bool m_heapGiven = false; // in this quiet spell
    int m_heapGiveBacks = 0;
    int m_firstPagesAsked = 0;
    int m_warmingsAsked = 0;
};

} // namespace folby
