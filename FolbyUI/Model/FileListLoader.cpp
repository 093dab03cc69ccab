#include "FolbyUI/Model/FileListLoader.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/DateFilter.h"
#include "FolbyCore/Logging.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelTrace.h"
#include "FolbyUI/Model/ToastText.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace folby {

FileListLoader::FileListLoader(AppModel &model)
    : m_model(model)
{
    m_contentDelay.setSingleShot(true);
    m_contentDelay.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_contentDelay, &QTimer::timeout, &m_model, [this] { runContentSearch(); });
    m_wantedSoon.setSingleShot(true);
    QObject::connect(&m_wantedSoon, &QTimer::timeout, &m_model, [this] { readWanted(); });
    m_warmPoll.setInterval(warmPollMs);
    QObject::connect(&m_warmPoll, &QTimer::timeout, &m_model, [this] {
        auto cancel = ModelReads::newFlag();
        if (m_model.reads().warmListReads(cancel))
            m_warmCancel = std::move(cancel);
        if (m_warmCancel || ++m_warmPolled >= warmPolls)
            m_warmPoll.stop();
    });
    m_warmPoll.start();
}

FileListLoader::~FileListLoader()
{
    dropReadAhead();
    cancelLoad();
    cancelContent();
}

void FileListLoader::stopWarming()
{
    if (m_warmCancel)
        m_warmCancel->store(true);
}

void FileListLoader::cancelLoad()
{
    stopWarming();
    if (m_loadCancel)
        m_loadCancel->store(true);
    m_loadCancel.reset();
    m_loadRead.cancel();
    m_loadRead = {};
    m_keysRead.cancel();
    m_keysRead = {};
    m_earlyKeys.reset();
}

void FileListLoader::dropReadAhead()
{
    if (!m_readAhead)
        return;
    m_readAhead->cancel->store(true);
    m_readAhead->page.cancel();
    m_readAhead->keys.cancel();
    m_readAhead.reset();
}

void FileListLoader::readAhead(const QuerySpec &spec)
{
    dropReadAhead();
    stopWarming();
    ReadAhead ahead;
    ahead.spec = spec;
    ahead.cancel = ModelReads::newFlag();
    ahead.asked.start();
    ahead.page = m_model.reads().files(spec, {}, firstPage, ahead.cancel, false);
    ahead.keys = m_model.reads().fileKeys(
        spec, {}, ModelReads::fileLimit, ahead.cancel, m_model.showsDateSections());
    m_readAhead = std::move(ahead);
}

void FileListLoader::cancelContent()
{
    m_contentDelay.stop();
    if (m_contentCancel)
        m_contentCancel->store(true);
    m_contentCancel.reset();
    m_contentRead.cancel();
    m_contentRead = {};
}

void FileListLoader::supersede()
{
    ++m_loadGeneration;
    ++m_contentGeneration;
    dropReadAhead();
    cancelLoad();
    cancelContent();
    m_listed.reset();
    m_model.setIsLoadingFiles(false);
}

void FileListLoader::reloadFiles(bool keepSelection)
{
    // Any reload makes a pending content search stale: it belongs to an older request.
    ++m_contentGeneration;
    cancelContent();

    const SidebarItem selection = m_model.selection();
    if (selection.kind() == SidebarItem::duplicates && !m_model.duplicatesScanned())
        m_model.scanDuplicates();
    if (selection.kind() == SidebarItem::history)
        m_model.reloadBatches();

    const std::optional<QuerySpec> spec = m_model.spec(selection);
    if (!spec) {
        dropReadAhead();
        m_listed.reset();
        m_model.setFiles({});
        return;
    }
    // A refresh of the list shown keeps the content matches it was read with until the
    // content search below finds them again: the list keeps its rows meanwhile.
    QList<qint64> matches;
    if (keepSelection && m_listed && m_listed->first == *spec)
        matches = m_listed->second;
    loadFiles(*spec, matches, keepSelection);
    if (selection.kind() == SidebarItem::search && !spec->textNeedles().isEmpty())
        searchContent(*spec);
}

void FileListLoader::loadFiles(
    const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection)
{
    cancelLoad();
    const quint64 generation = ++m_loadGeneration;
    m_model.setIsLoadingFiles(true);
    // The long list shown, read again: its rows stay until the new keys arrive. (A list
    // that fits in a first page is read again whole, records and all.)
    const bool refresh = m_listed && m_listed->first == spec && m_listed->second == contentMatches
        && m_model.files().size() >= firstPage;
    std::optional<ReadAhead> ahead;
    if (!refresh && m_readAhead && m_readAhead->spec == spec && contentMatches.isEmpty())
        ahead = std::exchange(m_readAhead, std::nullopt);
    dropReadAhead();
    if (refresh) {
        m_loadCancel = ModelReads::newFlag();
        readKeys(generation, spec, contentMatches, keepSelection);
        return;
    }
    // A new list: its first page and the keys of every row are read side by side, so
    // that the list with its count and size waits for the longer of the two reads, not
    // for both one after the other. The first page comes back quickly even from a large
    // index and is shown at once; keys that come before it wait for its records (rows
    // are never shown without their names), and both are shown together.
    QElapsedTimer asked;
    m_earlyKeys.reset();
    if (ahead) {
        // Started before the screens followed the change that asked for this list.
        asked = ahead->asked;
        m_loadCancel = std::move(ahead->cancel);
        m_loadRead = std::move(ahead->page);
        m_keysRead = std::move(ahead->keys);
    } else {
        asked.start();
        m_loadCancel = ModelReads::newFlag();
        m_loadRead = m_model.reads().files(spec, contentMatches, firstPage, m_loadCancel, false);
        m_keysRead = m_model.reads().fileKeys(
            spec, contentMatches, ModelReads::fileLimit, m_loadCancel, m_model.showsDateSections());
    }
    onResult(&m_model, m_loadRead,
        [this, generation, spec, contentMatches, keepSelection, asked](
            const ModelReads::FilePage &page) {
            if (ModelTrace::enabled())
                ModelTrace::line(
                    QStringLiteral("first page of %1 files in %2 ms%3")
                        .arg(page.files.size())
                        .arg(asked.elapsed())
                        .arg(generation != m_loadGeneration ? QStringLiteral(", superseded")
                                                            : QString()));
            if (generation != m_loadGeneration)
                return;
            m_loadRead = {};
            m_cache->advance();
            m_absent.clear();
            m_cache->insert(page.files);
            m_listed = std::pair(spec, contentMatches);
            if (page.files.size() < firstPage) {
                // The whole list: the keys read beside it are not needed.
                m_keysRead.cancel();
                m_keysRead = {};
                m_earlyKeys.reset();
                finishLoad(
                    FileWindow(FileWindow::keysOf(page.files), m_cache), page.total, keepSelection);
                // The same rows may have new records (a rename, new facts).
                emit m_model.fileItemsChanged();
                emit m_model.firstPageApplied();
                return;
            }
            m_firstPage = generation;
            if (m_earlyKeys) {
                // The keys came first and waited for these records: both are shown now.
                const ModelReads::KeyPage keys = std::move(*m_earlyKeys);
                m_earlyKeys.reset();
                emit m_model.firstPageApplied();
                applyKeys(generation, keys, keepSelection);
                return;
            }
            m_model.setFiles(FileWindow(FileWindow::keysOf(page.files), m_cache));
            emit m_model.fileItemsChanged();
            emit m_model.firstPageApplied();
        });
    onResult(&m_model, m_keysRead,
        [this, generation, keepSelection, asked](const ModelReads::KeyPage &page) {
            if (ModelTrace::enabled())
                ModelTrace::line(
                    QStringLiteral("keys of %1 files in %2 ms%3")
                        .arg(page.keys.size())
                        .arg(asked.elapsed())
                        .arg(generation != m_loadGeneration ? QStringLiteral(", superseded")
                                                            : QString()));
            if (generation != m_loadGeneration)
                return;
            m_keysRead = {};
            // Stubs without names are not shown: the keys wait for the first page.
            if (m_firstPage != generation) {
                m_earlyKeys = page;
                return;
            }
            applyKeys(generation, page, keepSelection);
            if (ModelTrace::enabled())
                ModelTrace::line(QStringLiteral("keys applied at %1 ms").arg(asked.elapsed()));
        });
}

void FileListLoader::readKeys(quint64 generation, const QuerySpec &spec,
    const QList<qint64> &contentMatches, bool keepSelection)
{
    if (generation != m_loadGeneration)
        return;
    m_keysRead = m_model.reads().fileKeys(
        spec, contentMatches, ModelReads::fileLimit, m_loadCancel, m_model.showsDateSections());
    onResult(&m_model, m_keysRead,
        [this, generation, spec, contentMatches, keepSelection](const ModelReads::KeyPage &page) {
            if (generation != m_loadGeneration)
                return;
            m_keysRead = {};
            // The records read before these keys may be out of date: each is read again
            // when its row is next shown.
            m_cache->advance();
            m_absent.clear();
            m_listed = std::pair(spec, contentMatches);
            applyKeys(generation, page, keepSelection);
        });
}

void FileListLoader::applyKeys(
    quint64 generation, const ModelReads::KeyPage &page, bool keepSelection)
{
    const FileWindow files(page.keys, m_cache, page.rows, page.sections);
    if (keepSelection && m_model.selectedIDs().size() > m_model.timings().selectionCountedAtOnce) {
        keepLongSelection(generation, files, page.total);
        return;
    }
    finishLoad(files, page.total, keepSelection);
    emit m_model.fileItemsChanged();
}

void FileListLoader::keepLongSelection(
    quint64 generation, const FileWindow &files, FileTotals total)
{
    // What is left of a long selection on the new list, its count and the list's id → row
    // index are worked out on a worker: a refresh while thousands of selected files leave
    // the list (a move to the Trash) walks none of them here.
    const quint64 selectionVersion = m_model.selectionVersion();
    struct Kept
    {
        FileIDSet ids;
        SelectionCount counted;
        std::shared_ptr<const std::vector<bool>> rows;
    };
    const auto work = [files, selected = m_model.selectedIDs()] {
        Kept kept;
        files.prepareRows();
        kept.counted = countSelection(files.keys(), selected);
        // The rows selected, one flag a row: the grid places the selection from them.
        auto rows = std::make_shared<std::vector<bool>>(size_t(files.size()));
        const QList<FileKey> &keys = files.keys();
        for (qsizetype row = 0; row < keys.size(); ++row)
            (*rows)[size_t(row)] = selected.contains(keys.at(row).id);
        kept.rows = std::move(rows);
        if (kept.counted.listed.size() == selected.size()) {
            kept.ids = selected;
        } else {
            kept.ids.reserve(kept.counted.listed.size());
            for (qint64 id : std::as_const(kept.counted.listed))
                kept.ids.insert(id);
        }
        return kept;
    };
    onResult(&m_model, ThreadPools::runUserInitiated(work),
        [this, generation, files, total, selectionVersion](const Kept &kept) {
            if (generation != m_loadGeneration)
                return;
            if (selectionVersion != m_model.selectionVersion()) {
                // The selection changed meanwhile: kept here.
                finishLoad(files, total, true);
            } else {
                m_loadCancel.reset();
                m_loadRead = {};
                m_model.setFilesKeeping(files, kept.ids, kept.counted, kept.rows);
                m_model.setFilesTotal(total);
                m_model.setIsLoadingFiles(false);
                emit m_model.filesLoaded();
            }
            emit m_model.fileItemsChanged();
        });
}

void FileListLoader::finishLoad(const FileWindow &files, FileTotals total, bool keepSelection)
{
    m_loadCancel.reset();
    m_loadRead = {};
    m_model.setFiles(files);
    m_model.setFilesTotal(total);
    m_model.setIsLoadingFiles(false);
    if (keepSelection) {
        FileIDSet kept;
        for (qint64 id : m_model.selectedIDs()) {
            if (files.contains(id))
                kept.insert(id);
        }
        m_model.setSelectedIDs(kept);
    }
    emit m_model.filesLoaded();
}

void FileListLoader::needFile(qsizetype row)
{
    const FileWindow &files = m_model.files();
    if (row < 0 || row >= files.size() || files.cache() != m_cache)
        return;
    const qint64 id = files.id(row);
    if (m_cache->isCurrent(id) || m_absent.contains(id))
        return;
    want(id);
    if (!m_recordsRead.isRunning() && !m_wantedSoon.isActive())
        m_wantedSoon.start(0);
}

void FileListLoader::want(qint64 id)
{
    m_wanted.insert(id);
    m_wantedOrder.append(id);
    // Places of ids read since, or asked for again, are dropped once they are most.
    if (m_wantedOrder.size() > 4 * m_wanted.size() + 64) {
        QSet<qint64> seen;
        QList<qint64> order;
        for (auto it = m_wantedOrder.crbegin(); it != m_wantedOrder.crend(); ++it) {
            if (m_wanted.contains(*it) && !seen.contains(*it)) {
                seen.insert(*it);
                order.append(*it);
            }
        }
        std::reverse(order.begin(), order.end());
        m_wantedOrder = std::move(order);
    }
}

void FileListLoader::readSelected()
{
    const FileWindow &files = m_model.files();
    const FileIDSet &ids = m_model.selectedIDs();
    const bool kept = ids.size() <= selectionKeptRead;
    m_cache->setPinned(kept ? ids : FileIDSet());
    if (!kept || files.cache() != m_cache)
        return;
    bool asked = false;
    for (qint64 id : m_model.selectedIDs()) {
        if (files.contains(id) && !m_cache->find(id) && !m_absent.contains(id)) {
            want(id);
            asked = true;
        }
    }
    if (asked && !m_recordsRead.isRunning() && !m_wantedSoon.isActive())
        m_wantedSoon.start(0);
}

void FileListLoader::readWanted()
{
    if (m_wanted.isEmpty() || m_recordsRead.isRunning())
        return;
    // The rows asked for last are the ones on screen now: they are read first, the rows
    // a fast scroll passed over after them.
    // A large selection is read in larger batches: fewer reads, fewer refreshes.
    const qsizetype batch = m_wanted.size() > 4 * recordBatch ? 10 * recordBatch : recordBatch;
    QList<qint64> ids;
    ids.reserve(std::min(batch, m_wanted.size()));
    while (!m_wantedOrder.isEmpty() && ids.size() < batch) {
        const qint64 id = m_wantedOrder.takeLast();
        if (m_wanted.remove(id))
            ids.append(id);
    }
    const quint64 epoch = m_cache->epoch();
    m_recordsRead = m_model.reads().filesByID(ids);
    onResult(&m_model, m_recordsRead, [this, ids, epoch](const QList<FileItem> &items) {
        m_recordsRead = {};
        // Records read before the list was read again are kept as stale ones: the rows
        // on screen ask for them once more, a selection can be acted on.
        m_cache->insert(items, epoch);
        if (epoch == m_cache->epoch()) {
            QSet<qint64> found;
            for (const FileItem &f : items)
                found.insert(f.id.value_or(0));
            for (qint64 id : ids) {
                if (!found.contains(id))
                    m_absent.insert(id);
            }
        }
        emit m_model.fileItemsChanged();
        readWanted();
    });
}

// An action waiting for the records of the selection it was asked on.
struct FileListLoader::ActionRead
{
    std::function<void(const FileList &)> action;
    FileWindow files;
    FileIDSet selected;
    QList<qsizetype> rows;
    QList<qint64> missing;
    qsizetype next = 0;
    QHash<qint64, FileItem> read;
    QFuture<QList<FileItem>> batch;
    // A long selection: read whole on a worker, in list order.
    ModelReads::CancelFlag cancel;
    QFuture<ModelReads::SelectedRecords> whole;
    // A long selection acted on by ids: put in list order on a worker.
    QFuture<QList<qint64>> ordered;
};

void FileListLoader::dropActionRead()
{
    if (m_actionRead) {
        m_actionRead->batch.cancel();
        if (m_actionRead->cancel)
            m_actionRead->cancel->store(true);
        m_actionRead->whole.cancel();
        m_actionRead->ordered.cancel();
    }
    m_actionRead.reset();
}

void FileListLoader::trashSelected()
{
    if (m_model.selectedIDs().size() <= selectionKeptRead || m_model.files().isWhole()) {
        withSelectedFiles([model = &m_model](const FileList &files) {
            if (!files.isEmpty())
                model->trash(files, ToastText::trashTitle(files));
        });
        return;
    }
    dropActionRead();
    // Neither the records nor a copy of them: the ids, in list order, worked out on a
    // worker; the action reads the records a chunk at a time.
    auto read = std::make_shared<ActionRead>();
    read->selected = m_model.selectedIDs();
    read->ordered
        = ThreadPools::runUserInitiated([keys = m_model.files().keys(), selected = read->selected] {
              QList<qint64> ids;
              ids.reserve(std::min(keys.size(), selected.size()));
              for (const FileKey &key : keys) {
                  if (selected.contains(key.id))
                      ids.append(key.id);
              }
              return ids;
          });
    m_actionRead = read;
    onResult(&m_model, read->ordered, [this, read](const QList<qint64> &ids) {
        // Only for the action asked for last, on the selection still made.
        if (m_actionRead != read || m_model.selectedIDs() != read->selected)
            return;
        m_actionRead.reset();
        m_model.trashByID(ids, ToastText::trashTitle(ids.size()));
    });
}

void FileListLoader::withSelectedFiles(std::function<void(const FileList &)> action)
{
    dropActionRead();
    auto read = std::make_shared<ActionRead>();
    read->action = std::move(action);
    if (m_model.selectedIDs().size() > selectionKeptRead && !m_model.files().isWhole()) {
        // A long selection's records are not kept (unless the list came with every
        // record): they are read, put in list order and handed over on a worker, so that
        // nothing here walks, hashes or copies them.
        read->selected = m_model.selectedIDs();
        read->cancel = ModelReads::newFlag();
        read->whole
            = m_model.reads().selectedRecords(m_model.files().keys(), read->selected, read->cancel);
        m_actionRead = read;
        onResult(&m_model, read->whole, [this, read](const ModelReads::SelectedRecords &records) {
            // Only for the action asked for last, on the selection still made.
            if (m_actionRead != read || m_model.selectedIDs() != read->selected)
                return;
            m_actionRead.reset();
            if (!records.complete) {
                // Gone from the index since it was listed (or not read): the list is read
                // again soon, and nothing acts on a selection it no longer holds.
                qCInfo(lcUi) << "an action waited for a selected file that is gone; not done";
                return;
            }
            read->action(records.files);
        });
        return;
    }
    read->files = m_model.files();
    read->selected = m_model.selectedIDs();
    read->rows = m_model.selectedRows();
    for (qsizetype row : std::as_const(read->rows)) {
        if (!read->files.record(row))
            read->missing.append(read->files.id(row));
    }
    if (read->missing.isEmpty()) {
        FileList files;
        files.reserve(read->rows.size());
        for (qsizetype row : std::as_const(read->rows))
            files.append(read->files.at(row));
        read->action(files);
        return;
    }
    m_actionRead = read;
    readForAction(read);
}

void FileListLoader::readForAction(const std::shared_ptr<ActionRead> &read)
{
    const QList<qint64> ids = read->missing.mid(read->next, actionBatch);
    read->next += ids.size();
    read->batch = m_model.reads().filesByID(ids);
    onResult(&m_model, read->batch, [this, read](const QList<FileItem> &items) {
        // Only for the action asked for last, on the selection still made (a list read
        // again keeps the selection's files listed).
        if (m_actionRead != read || m_model.selectedIDs() != read->selected)
            return;
        for (const FileItem &f : items)
            read->read.insert(f.id.value_or(0), f);
        if (read->next < read->missing.size()) {
            readForAction(read);
            return;
        }
        m_actionRead.reset();
        FileList files;
        files.reserve(read->rows.size());
        for (qsizetype row : std::as_const(read->rows)) {
            if (read->files.record(row)) {
                files.append(read->files.at(row));
            } else if (auto it = read->read.constFind(read->files.id(row));
                       it != read->read.constEnd()) {
                files.append(*it);
            } else {
                // Gone from the index since it was listed: the list is read again soon,
                // and nothing acts on a selection it no longer holds.
                qCInfo(lcUi) << "an action waited for a selected file that is gone; not done";
                return;
            }
        }
        read->action(files);
    });
}

void FileListLoader::searchContent(const QuerySpec &spec)
{
    QStringList quoted;
    for (const QString &needle : spec.textNeedles())
        quoted << u'"' + needle + u'"';
    ModelTrace::line(
        QStringLiteral("runContentSearch [") + quoted.join(QStringLiteral(", ")) + u']');
    ++m_contentGeneration;
    cancelContent();
    m_contentSpec = spec;
    m_contentDelay.start(m_model.timings().contentSearchDelayMs);
}

void FileListLoader::runContentSearch()
{
    const quint64 generation = m_contentGeneration;
    const QuerySpec spec = m_contentSpec;
    QStringList scopes;
    for (const IndexRoot &root : m_model.roots())
        scopes << root.path;
    m_contentCancel = ModelReads::newFlag();
    m_contentRead
        = m_model.reads().contentMatches(spec.textNeedles(), scopes, contentLimit, m_contentCancel);
    onResult(&m_model, m_contentRead, [this, generation, spec](const QList<qint64> &ids) {
        ModelTrace::line(QStringLiteral("content search found ") + QString::number(ids.size()));
        if (generation != m_contentGeneration)
            return;
        m_contentCancel.reset();
        m_contentRead = {};
        // Only for the search that is still shown.
        if (ids.isEmpty() || m_model.selection().kind() != SidebarItem::search
            || m_model.spec(m_model.selection()) != spec)
            return;
        loadFiles(spec, ids, true);
    });
}

void FileListLoader::removeChip(const QString &chipID)
{
    m_model.editSearchSpec([&](QuerySpec &spec) { spec.remove(chipID); });
    if (m_model.searchSpec().isEmpty())
        m_model.setSearchText(QString());
    else
        reloadFiles(false);
}

void FileListLoader::setDatePreset(std::optional<DatePreset> preset)
{
    std::optional<DateFilter> filter;
    if (preset)
        filter = preset->filter(QDateTime::currentDateTime(), Calendar::current());
    m_model.editSearchSpec([&](QuerySpec &spec) { spec.date = filter; });
    reloadFiles(false);
}

void FileListLoader::syncQuickLook()
{
    const QUrl &url = m_model.quickLookURL();
    if (url.isEmpty()) {
        emit m_model.quickLookCloseRequested();
        return;
    }
    // Every listed file, in order: the rows whose records are not read yet go without
    // their URL, and are read when the preview reaches them.
    const FileWindow &files = m_model.files();
    QList<QUrl> urls;
    urls.reserve(files.size());
    qsizetype index = -1;
    for (qsizetype row = 0; row < files.size(); ++row) {
        const FileItem *file = files.record(row);
        urls.append(file ? QUrl::fromLocalFile(file->path) : QUrl());
        if (index < 0 && file && urls.last() == url)
            index = row;
    }
    if (index < 0) {
        urls = { url };
        index = 0;
    }
    emit m_model.quickLookShowRequested(urls, int(index));
}

} // namespace folby
