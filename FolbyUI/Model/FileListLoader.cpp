#include "FolbyUI/Model/FileListLoader.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/DateFilter.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/FutureResult.h"
#include "FolbyUI/Model/ModelTrace.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace folby {

FileListLoader::FileListLoader(AppModel &model)
    : m_model(model)
{
    m_contentDelay.setSingleShot(true);
    m_contentDelay.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_contentDelay, &QTimer::timeout, &m_model, [this] { runContentSearch(); });
    m_fullListDelay.setSingleShot(true);
    QObject::connect(&m_fullListDelay, &QTimer::timeout, &m_model, [this] {
        if (auto read = std::exchange(m_readFullList, {}))
            read();
    });
}

FileListLoader::~FileListLoader()
{
    cancelLoad();
    cancelContent();
}

void FileListLoader::cancelLoad()
{
    m_fullListDelay.stop();
    m_readFullList = {};
    if (m_loadCancel)
        m_loadCancel->store(true);
    m_loadCancel.reset();
    m_loadRead.cancel();
    m_loadRead = {};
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
    cancelLoad();
    cancelContent();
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
        m_model.setFiles({});
        return;
    }
    loadFiles(*spec, {}, keepSelection);
    if (selection.kind() == SidebarItem::search && !spec->textNeedles().isEmpty())
        searchContent(*spec);
}

void FileListLoader::loadFiles(
    const QuerySpec &spec, const QList<qint64> &contentMatches, bool keepSelection)
{
    cancelLoad();
    const quint64 generation = ++m_loadGeneration;
    m_loadCancel = ModelReads::newFlag();
    m_model.setIsLoadingFiles(true);
    // A first page comes back quickly even from a large index; when it holds the whole
    // list it is the result, otherwise it is shown while the full list is read.
    QElapsedTimer asked;
    asked.start();
    m_loadRead = m_model.reads().files(spec, contentMatches, firstPage, m_loadCancel, false);
    onResult(&m_model, m_loadRead,
        [this, generation, spec, contentMatches, keepSelection, asked](const ModelReads::FilePage &page) {
            if (ModelTrace::enabled())
                ModelTrace::line(QStringLiteral("first page of %1 files in %2 ms%3")
                                     .arg(page.files.size())
                                     .arg(asked.elapsed())
                                     .arg(generation != m_loadGeneration ? QStringLiteral(", superseded") : QString()));
            if (generation != m_loadGeneration)
                return;
            if (page.files.size() < firstPage) {
                finishLoad(page, keepSelection);
                return;
            }
            m_model.setFiles(page.files);
            m_loadRead = {};
            m_readFullList = [this, generation, spec, contentMatches, keepSelection] {
                if (generation != m_loadGeneration)
                    return;
                m_loadRead = m_model.reads().files(
                    spec, contentMatches, ModelReads::fileLimit, m_loadCancel);
                onResult(&m_model, m_loadRead,
                    [this, generation, keepSelection](const ModelReads::FilePage &full) {
                        if (generation == m_loadGeneration)
                            finishLoad(full, keepSelection);
                    });
            };
            m_fullListDelay.start(m_model.timings().fullListDelayMs);
        });
}

void FileListLoader::finishLoad(const ModelReads::FilePage &page, bool keepSelection)
{
    m_loadCancel.reset();
    m_loadRead = {};
    m_model.setFiles(page.files);
    m_model.setFilesTotal(page.total);
    m_model.setIsLoadingFiles(false);
    if (keepSelection) {
        FileIDSet listed;
        for (const FileItem &f : page.files) {
            if (f.id)
                listed.insert(*f.id);
        }
        m_model.setSelectedIDs(m_model.selectedIDs() & listed);
    }
    emit m_model.filesLoaded();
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
    QList<QUrl> urls;
    urls.reserve(m_model.files().size());
    qsizetype index = -1;
    for (const FileItem &f : m_model.files()) {
        urls.append(QUrl::fromLocalFile(f.path));
        if (index < 0 && urls.last() == url)
            index = urls.size() - 1;
    }
    if (index < 0) {
        urls = { url };
        index = 0;
    }
    emit m_model.quickLookShowRequested(urls, int(index));
}

} // namespace folby
