/*
 * Runs the model's reads and small store writes away from the calling thread and hands each result
 * back as a future. Reads the interface waits for go through the engine's Library, small writes
 * through a pool of this class, and long scans and memory release through two more pools, so that
 * they do not take each other's threads. Most store calls are wrapped so that a failure becomes a
 * fallback value in a finished future. Two kinds of stop exist: a flag the caller may pass with a
 * read, and one flag for the scans, set on destruction. The destructor then waits for the class's
 * own pools.
 */
#include "FolbyUI/Model/ModelReads.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/NameState.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/AutoNamer.h"
#include "FolbyEngine/CleanupScanner.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyPlatform/HeapSettings.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyPlatform/UtilityPriority.h"
#include "FolbyStore/FileKeyLists.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/DatabaseError.h"
#include "FolbyUI/Model/OverviewLoader.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace folby {

namespace {

// Runs one store call; a failure is logged once with what was being done and gives
// the fallback.
// A read stopped because its caller cancelled it is not a failure and is not logged.
template <typename T, typename F> T guarded(const char *operation, F call, T fallback = T())
{
    try {
        // DatabaseError is caught ahead of the general handlers because only it can tell an
        // interrupted statement from a real failure.
        return call();
    } catch (const DatabaseError &e) {
        if (!e.isInterrupted())
            qCWarning(lcUi) << operation << "failed:" << e.what();
    } catch (const std::exception &e) {
        qCWarning(lcUi) << operation << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcUi) << operation << "failed";
    }
    // A caller cannot tell this fallback from a true result of the same value. Where the
    // difference matters, as in selectedRecords and goneIDs, T is an optional, so that a failure
    // is empty and "nothing found" is a value.
    return fallback;
}

// A null flag means the read cannot be cancelled this way. Tasks capture their own copy of the
// flag, so it lives as long as they do.
bool isCancelled(const ModelReads::CancelFlag &flag) { return flag && flag->load(); }

// A read through the engine's Library: it runs on the user-initiated pool, never on the
// thread that waits for it, and cancelling its future interrupts the running statement.
template <typename T, typename F> QFuture<T> libraryRead(Engine &engine, F body)
{
    // The database handed in is not used: the bodies reach the store through the engine they
    // capture, so one wrapper serves list, search and overview reads alike.
    return engine.library().read<T>(
        [body = std::move(body)](const FolbyDatabase &) { return body(); });
}

} // namespace

ModelReads::ModelReads(Engine &engine)
    : m_engine(engine)
{
    // Writes may run four at a time. Two of the three scans (clean-up, exact duplicates,
    // look-alikes) can run together and a third waits. Housekeeping runs one task after another.
    m_userInitiated.setMaxThreadCount(4);
    m_utility.setMaxThreadCount(2);
    m_housekeeping.setMaxThreadCount(1);
    // Started here so that releaseIdleMemory has a time to measure from before the first
    // noteActivity.
    m_quietSince.start();
}

ModelReads::~ModelReads()
{
    // Scans of the whole library stop at their next file rather than hold up quitting.
    m_stopping = true;
    // Tasks on these pools use the engine by reference, and the scans hold a pointer to
    // m_stopping, so none may outlive this object. Waiting also lets writes already queued finish.
    // Library reads are not waited for here: they refer to the engine, not to this object.
    m_userInitiated.waitForDone();
    m_utility.waitForDone();
    m_housekeeping.waitForDone();
}

QFuture<QList<IndexRoot>> ModelReads::roots()
{
    return libraryRead<QList<IndexRoot>>(m_engine, [&engine = m_engine] { return engine.roots(); });
}

QFuture<ModelReads::FilePage> ModelReads::files(const QuerySpec &spec,
    const QList<qint64> &contentMatches, qint64 limit, const CancelFlag &cancelled,
    bool countBeyond)
{
    ++m_firstPagesAsked;
    return libraryRead<FilePage>(
        m_engine, [&engine = m_engine, spec, contentMatches, limit, cancelled, countBeyond] {
            FilePage page;
            // Cancelled before it started: an empty page with no total, without touching the
            // store.
            if (isCancelled(cancelled))
                return page;
            page.files = guarded<QList<FileItem>>("file list query",
                [&] { return engine.search().page(spec, contentMatches, limit); });
            // A full page may have more rows behind it, so only then is a count needed. With a
            // limit of 200, 57 rows are the whole list and are added up below, while 200 rows lead
            // to the count query.
            if (page.files.size() >= limit) {
                // The rows are handed back with the total left at its default, so a caller that
                // passes countBeyond as false must not take it for the real total.
                if (isCancelled(cancelled) || !countBeyond)
                    return page;
                // If the count fails, the total falls back to the limit, which is at least known
                // to exist, with no bytes.
                page.total = guarded<FileTotals>(
                    "file list count", [&] { return engine.search().count(spec, contentMatches); },
                    FileTotals { limit, 0 });
            } else {
                // Fewer rows than the limit are taken as the whole list, so its total comes from
                // the records at hand without a second query. A failed read also arrives here, as
                // an empty list.
                page.total.count = page.files.size();
                for (const FileItem &f : std::as_const(page.files))
                    page.total.bytes += f.size;
            }
            return page;
        });
}

QFuture<ModelReads::KeyPage> ModelReads::fileKeys(const QuerySpec &spec,
    const QList<qint64> &contentMatches, qint64 limit, const CancelFlag &cancelled, bool sectioned)
{
    return libraryRead<KeyPage>(
        m_engine, [&engine = m_engine, spec, contentMatches, limit, cancelled, sectioned] {
            KeyPage page;
            if (isCancelled(cancelled))
                return page;
            // The keys and the total together: from one pass where the names in memory
            // answer the query.
            SearchEngine::Listed listed = guarded<SearchEngine::Listed>("file list keys",
                [&] { return engine.search().list(spec, contentMatches, limit); });
            // The totals and keys come from the same call, so they describe the same state of the
            // list. The keys are moved because a long list is costly to copy.
            page.keys = std::move(listed.keys);
            page.total = listed.totals;
            // Made on the worker so that the window's first look-up need not build it. When
            // cancelled it stays null, and FileWindow then makes an index of its own. It must be
            // built from exactly these keys, as FileWindow drops an index whose row count differs.
            if (!isCancelled(cancelled))
                page.rows = FileWindow::rowIndex(page.keys);
            // Sections depend on the present time and the local time zone, both taken here on the
            // worker, so they age with the page. They are made only when asked for.
            if (sectioned && !isCancelled(cancelled))
                page.sections = DateSections::of(
                    page.keys, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
            return page;
        });
}

// Runs a throwaway list read on each user-initiated thread, so that later ones find their memory
// ready. Returns false when there are no names in memory to read from, true once the reads are
// queued, not when they are done.
bool ModelReads::warmListReads(const CancelFlag &cancelled)
{
    ++m_warmingsAsked;
    if (!m_engine.db().hasNameCatalog())
        return false;
    const QuerySpec spec = QueryParser::current().parse(QStringLiteral("e"));
    // The reads are queued together, so each is taken by a thread of its own.
    for (int i = 0; i < ThreadPools::userInitiatedThreads(); ++i) {
        // The futures are dropped, so the caller's flag is what can hold these reads back. It is
        // checked as each one starts, as is the name catalogue, which may have gone since the
        // check above.
        libraryRead<bool>(m_engine, [&engine = m_engine, spec, cancelled] {
            // From the names in memory or not at all: the database's own plan would
            // read every row.
            if (isCancelled(cancelled) || !engine.db().hasNameCatalog())
                return false;
            SearchEngine::Listed listed = guarded<SearchEngine::Listed>("warming the list reads",
                [&] { return engine.search().list(spec, {}, fileLimit); });
            // The same steps as fileKeys, with the results thrown away. The index's table returns
            // to the pool of kept tables when it is long enough: 21,845 keys need 21,845 * 3 / 2 +
            // 1 = 32,768 places, which is FileRowIndex::keptFrom.
            const auto rows = FileWindow::rowIndex(listed.keys);
            DateSections::of(
                listed.keys, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
            // Last, because the index and the sections are made from these keys. Their storage is
            // then there for the next list.
            FileKeyLists::giveBack(std::move(listed.keys));
            return true;
        });
    }
    return true;
}

QFuture<QList<FileItem>> ModelReads::filesByID(const QList<qint64> &ids)
{
    return libraryRead<QList<FileItem>>(m_engine, [&engine = m_engine, ids] {
        // A failed read gives an empty list, the same as when none of the ids is found.
        return guarded<QList<FileItem>>("file records", [&] { return engine.db().files(ids); });
    });
}

QFuture<ModelReads::SelectedRecords> ModelReads::selectedRecords(
    const QList<FileKey> &keys, const QSet<qint64> &selected, const CancelFlag &cancelled)
{
    return libraryRead<SelectedRecords>(m_engine, [&engine = m_engine, keys, selected, cancelled] {
        // Collected by walking the keys, so the records come in the list's order, which a set does
        // not have. Selected ids that are not among the keys are not read.
        QList<qint64> ids;
        ids.reserve(std::min(keys.size(), selected.size()));
        for (const FileKey &key : keys) {
            if (selected.contains(key.id))
                ids.append(key.id);
        }
        SelectedRecords read;
        read.files.reserve(ids.size());
        // The store's look-up holds a chunk's records twice (by id, then in order): a
        // few thousand at a time, the whole selection only once, in the list handed back.
        constexpr qsizetype chunk = 4000;
        // With 9,000 ids this reads 4,000, 4,000 and 1,000, and looks at the flag before each
        // chunk, so a cancelled read stops within one chunk.
        for (qsizetype start = 0; start < ids.size(); start += chunk) {
            if (isCancelled(cancelled))
                return SelectedRecords();
            const QList<qint64> part = ids.mid(start, chunk);
            auto records = guarded<std::optional<QList<FileItem>>>("selected file records",
                [&] { return std::optional<QList<FileItem>>(engine.db().files(part)); });
            // A file gone since it was listed: nothing acts on part of a selection.
            if (!records || records->size() != part.size())
                return SelectedRecords();
            // Moved, not copied, so that a chunk's records are not held twice while the list
            // grows.
            for (FileItem &f : *records)
                read.files.append(std::move(f));
        }
        // Reached only when each chunk came back whole. Callers must check it before acting, since
        // a cancelled, failed or partial read gives no files and leaves it unset. An empty
        // selection is complete with no files.
        read.complete = true;
        return read;
    });
}

QFuture<SelectionFacts> ModelReads::selectionFacts(
    const QList<qint64> &ids, const CancelFlag &cancelled)
{
    return libraryRead<SelectionFacts>(m_engine, [&engine = m_engine, ids, cancelled] {
        SelectionFacts facts;
        // A few hundred ids a statement, each looked up by its row id.
        constexpr qsizetype chunk = 500;
        for (qsizetype start = 0; start < ids.size(); start += chunk) {
            // Each fact asks whether at least one selected file has it, so once both are true the
            // remaining ids cannot change the answer. A cancelled read returns what it has found
            // so far.
            if (isCancelled(cancelled) || (facts.recognisedText && facts.suggestedName))
                break;
            // The last chunk may be shorter: 1,200 ids make chunks of 500, 500 and 200.
            const qsizetype n = std::min(chunk, ids.size() - start);
            // Three ids give "id IN (?,?,?)". The ids are bound as arguments, and the number of
            // marks must match the number of arguments.
            QString among = QStringLiteral("id IN (");
            QList<SqlValue> arguments;
            // One more than the ids, for the state value.
            arguments.reserve(n + 1);
            for (qsizetype i = 0; i < n; ++i) {
                among += i ? QStringLiteral(",?") : QStringLiteral("?");
                arguments.append(SqlValue(ids.at(start + i)));
            }
            among += u')';
            // Asks whether one file of the chunk passes the test. The test's own mark stands last
            // in the text, so its value goes after the ids. Counting up to 1 is enough, and a
            // failed query counts as no match.
            const auto any = [&](const char *operation, const QString &test, qint64 value) {
                return guarded<qint64>(operation, [&] {
                    return engine.db().countUpTo(
                        among + test, arguments + QList<SqlValue> { SqlValue(value) }, 1);
                }) > 0;
            };
            // A fact already found in an earlier chunk is not asked for again.
            if (!facts.recognisedText)
                facts.recognisedText = any("selection text facts",
                    QStringLiteral(" AND ocr_state = ?"), EnrichState::done);
            if (!facts.suggestedName)
                facts.suggestedName = any("selection name facts",
                    QStringLiteral(" AND name_state = ?"), NameState::suggested);
        }
        return facts;
    });
}

QFuture<QList<qint64>> ModelReads::contentMatches(
    const QStringList &needles, const QStringList &scopes, int limit, const CancelFlag &cancelled)
{
    return libraryRead<QList<qint64>>(
        m_engine, [&engine = m_engine, needles, scopes, limit, cancelled] {
            QList<qint64> ids;
            // The search gives paths, while the list query takes ids, so each path is looked up
            // below. The raw pointer holds because the lambda keeps its own copy of the flag
            // during the call.
            const QStringList paths
                = engine.search().contentSearch(needles, scopes, limit, cancelled.get());
            for (const QString &path : paths) {
                // A cancelled look-up returns the ids found so far, so the result may be partial
                // and belongs to a search the caller has given up.
                if (isCancelled(cancelled))
                    break;
                const auto file = guarded<std::optional<FileItem>>(
                    "content match lookup", [&] { return engine.db().file(path); });
                // A path the index does not know, or whose look-up failed, is left out and the
                // rest go on.
                if (file && file->id)
                    ids.append(*file->id);
            }
            return ids;
        });
}

QFuture<Overview> ModelReads::overview()
{
    return libraryRead<Overview>(m_engine, [&engine = m_engine] {
        // The time is taken when the read runs, not when it was asked for, so waiting in the queue
        // does not date the overview.
        return OverviewLoader::load(engine.db(), QDir::homePath(), QDateTime::currentDateTime());
    });
}

QFuture<QList<ActionBatch>> ModelReads::batches(qint64 limit)
{
    return libraryRead<QList<ActionBatch>>(m_engine, [&engine = m_engine, limit] {
        return guarded<QList<ActionBatch>>(
            "history read", [&] { return engine.db().batches(limit); });
    });
}

QFuture<ModelReads::Lists> ModelReads::lists(qint64 batchLimit)
{
    return libraryRead<Lists>(m_engine, [&engine = m_engine, batchLimit] {
        // Saved searches and history are guarded one by one, so a failure in one leaves it empty
        // and still delivers the other.
        Lists lists;
        lists.roots = engine.roots();
        lists.savedSearches = guarded<QList<SavedSearch>>(
            "saved searches read", [&] { return engine.db().savedSearches(); });
        lists.batches = guarded<QList<ActionBatch>>(
            "history read", [&] { return engine.db().batches(batchLimit); });
        return lists;
    });
}

QFuture<ModelReads::CleanupScan> ModelReads::cleanup()
{
    return QtConcurrent::run(&m_utility, [&engine = m_engine, stop = &m_stopping] {
        // Each task sets this for itself, since it applies to whichever pool thread happens to run
        // it.
        UtilityPriority::applyToCurrentThread();
        CleanupScan scan;
        CleanupScanner scanner = engine.cleanup();
        // Must be set before the scan starts. The pointer stays valid because the destructor waits
        // for this pool.
        scanner.setStopFlag(stop);
        const auto found
            = guarded<CleanupScanner::Scan>("clean-up scan", [&] { return scanner.scan(); });
        scan.cards = found.cards;
        scan.bytes = found.bytes;
        QList<qint64> ids;
        // The sample ids of all cards are gathered first, so one look-up serves them all. After a
        // failed scan there are no cards and so no ids.
        for (const CleanupCard &card : std::as_const(scan.cards))
            ids += card.sampleIDs;
        scan.samples = guarded<QList<FileItem>>(
            "clean-up samples read", [&] { return engine.db().files(ids); });
        return scan;
    });
}

// Restarts the quiet period and allows one more heap give-back, so there is at most one for each
// quiet spell. Without these calls the heap would be walked while the interface is busy, or never
// again after the first time.
void ModelReads::noteActivity()
{
    m_quietSince.start();
    m_heapGiven = false;
}

QFuture<void> ModelReads::releaseIdleMemory(std::chrono::milliseconds idleFor)
{
    // Lists of a superseded search, freed in the threads that read them, stay in those
    // threads' heaps until they are given back: once the interface is quiet, so that
    // nothing it does waits for the heap's locks, and once only, as the heap walks its
    // every free block each time.
    const bool heap = !m_heapGiven && m_quietSince.elapsed() >= qint64(idleFor.count());
    if (heap) {
        // Set when the task is queued, not when it ends, so a second call in the same quiet spell
        // does not queue another walk. With idleFor at 30 s and the last activity 40 s ago, this
        // call gives the heap back and the next one does not.
        m_heapGiven = true;
        ++m_heapGiveBacks;
    }
    return QtConcurrent::run(&m_housekeeping, [&engine = m_engine, idleFor, heap] {
        UtilityPriority::applyToCurrentThread();
        // Done at every call, whether or not the heap's turn has come, as the store decides from
        // idleFor which readers to release.
        guarded<int>("giving back idle readers' memory",
            [&] { return engine.db().releaseIdleMemory(idleFor); });
        if (heap) {
            // The storage kept for the next long list goes too.
            FileKeyLists::clear();
            // After the clear, so that the storage just freed can go back as well.
            HeapSettings::giveBackFree();
        }
    });
}

QFuture<QList<DuplicateGroup>> ModelReads::exactGroups()
{
    // A scan of every file of a shared size: background work, which must never hold a
    // thread or a reader that the next keystroke's page waits for.
    return QtConcurrent::run(&m_utility, [&engine = m_engine, stop = &m_stopping] {
        UtilityPriority::applyToCurrentThread();
        DuplicateFinder finder = engine.duplicates();
        // Lets the destructor end the scan early. A scan that never saw this flag would hold up
        // quitting until it had gone through the files.
        finder.setStopFlag(stop);
        return guarded<QList<DuplicateGroup>>(
            "duplicate scan", [&] { return finder.exactGroups(); });
    });
}

QFuture<QList<DuplicateGroup>> ModelReads::lookAlikeGroups(double threshold, qint64 limit)
{
    // Shares the two-thread pool with the clean-up and exact scans, so it may wait for one of them
    // to end before it starts.
    return QtConcurrent::run(
        &m_utility, [&engine = m_engine, stop = &m_stopping, threshold, limit] {
            UtilityPriority::applyToCurrentThread();
            DuplicateFinder finder = engine.duplicates();
            finder.setStopFlag(stop);
            return guarded<QList<DuplicateGroup>>(
                "look-alike scan", [&] { return finder.lookAlikeGroups(threshold, limit); });
        });
}

QFuture<QList<SearchSuggestion>> ModelReads::suggestionCounts(const QList<SearchSuggestion> &rows)
{
    return libraryRead<QList<SearchSuggestion>>(m_engine, [&engine = m_engine, rows] {
        QList<SearchSuggestion> kept;
        // Taken by value, since the count is written into the copy that is kept. The order of the
        // suggestions stays as given.
        for (SearchSuggestion row : rows) {
            const QuerySpec spec = QueryParser::current().parse(row.query);
            try {
                row.count = engine.search().matchCount(spec);
            } catch (const std::exception &e) {
                qCWarning(lcUi) << "suggestion count failed:" << e.what();
                // A suggestion whose count fails is left out, and the others are still counted.
                continue;
            }
            // A suggestion that would lead to an empty list is not offered, so the result may be
            // shorter than the input.
            if (row.count > 0)
                kept.append(row);
        }
        return kept;
    });
}

QFuture<ModelReads::NamePairs> ModelReads::nameSuggestions(const QList<FileItem> &files)
{
    return libraryRead<NamePairs>(m_engine, [&engine = m_engine, files] {
        NamePairs pairs;
        for (const FileItem &file : files) {
            if (!file.id)
                continue;
            auto text = guarded<std::optional<QString>>(
                "stored text read", [&] { return engine.db().ocrText(*file.id); });
            // The text is extracted from the file only when the store has none, as extraction is
            // the slower way. A failed read of the stored text ends here too.
            if (!text || text->isEmpty())
                text = TextExtractor::text(file);
            // Files with no suggestion, like those without an id, get no pair. Each pair carries
            // its file, so the result need not line up with the input.
            if (const auto name = AutoNamer::suggestion(file, *text))
                pairs.append({ file, *name });
        }
        return pairs;
    });
}

QFuture<QSet<qint64>> ModelReads::goneIDs(const QList<qint64> &ids)
{
    return libraryRead<QSet<qint64>>(m_engine, [&engine = m_engine, ids] {
        // The optional keeps a failed look-up apart from one that found nothing. With a plain
        // empty set as the fallback, every id would be reported gone below.
        const auto present = guarded<std::optional<QSet<qint64>>>("file lookup",
            [&] { return std::optional<QSet<qint64>>(engine.db().presentIDs(ids)); });
        if (!present) // unknown: every id kept
            return QSet<qint64>();
        QSet<qint64> gone;
        for (qint64 id : ids) {
            if (!present->contains(id))
                gone.insert(id);
        }
        return gone;
    });
}

QFuture<bool> ModelReads::dismissSensitive(const QList<qint64> &ids)
{
    // A write, so it runs on this class's own pool, which the destructor waits for. The result is
    // true only if the store call returned without throwing.
    return QtConcurrent::run(&m_userInitiated, [&engine = m_engine, ids] {
        return guarded<bool>("marking files not sensitive", [&] {
            engine.db().dismissSensitive(ids);
            return true;
        });
    });
}

QFuture<bool> ModelReads::settleName(const QList<qint64> &ids)
{
    return QtConcurrent::run(&m_userInitiated, [&engine = m_engine, ids] {
        // The fallback of guarded is false here, which LibraryOperations turns into an error
        // toast.
        return guarded<bool>("keeping current names", [&] {
            engine.db().settleName(ids);
            return true;
        });
    });
}

QFuture<std::optional<qint64>> ModelReads::saveSearch(
    const QString &name, const QString &queryText, const QuerySpec &spec)
{
    return QtConcurrent::run(&m_userInitiated, [&engine = m_engine, name, queryText, spec] {
        // Gives the new shelf's id, or nothing when the store call failed, so the caller needs no
        // special id to mean failure.
        return guarded<std::optional<qint64>>("saving a smart shelf",
            [&] { return std::optional<qint64>(engine.db().saveSearch(name, queryText, spec)); });
    });
}

QFuture<bool> ModelReads::deleteSavedSearch(qint64 id)
{
    return QtConcurrent::run(&m_userInitiated, [&engine = m_engine, id] {
        // True means the call did not throw. It does not say whether a shelf with this id was
        // there.
        return guarded<bool>("removing a smart shelf", [&] {
            engine.db().deleteSavedSearch(id);
            return true;
        });
    });
}

} // namespace folby
