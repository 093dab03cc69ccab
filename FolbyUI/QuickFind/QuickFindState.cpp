/*
 * Turns the typed text into a query, runs it on the engine's library and publishes the outcome
 * through signals. A change of text goes through setQuery() to runSearch(), whose continuation
 * replaces the results and then resets the selection. A generation number shared by runSearch()
 * and its continuations decides which result may be applied. The preview URL is matched against
 * the current results to build the list the preview pages through.
 */
#include "FolbyUI/QuickFind/QuickFindState.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"

namespace folby {

QuickFindState::QuickFindState(QObject *parent)
    : QObject(parent)
{ }

std::optional<FileItem> QuickFindState::selectedItem() const
{
    if (m_selected >= 0 && m_selected < m_results.size())
        return m_results.at(m_selected);
    return std::nullopt;
}

void QuickFindState::setEngine(Engine *engine) { m_engine = engine; }

void QuickFindState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Listeners hear of the text while the spec is still the old one; specChanged follows from
    // runSearch() if the parsed query differs.
    emit queryChanged();
    runSearch();
}

void QuickFindState::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedChanged();
}

void QuickFindState::bumpFocusToken() { emit focusTokenChanged(); }

void QuickFindState::setQuickLookURL(const QUrl &url)
{
    m_quickLookURL = url;
    syncQuickLook();
}

QuerySpec QuickFindState::specFor(const QString &query)
{
    const QString trimmed = AppModel::trimmedSpaces(query);
    if (!trimmed.isEmpty())
        return QueryParser::current().parse(trimmed);
    QuerySpec newest;
    newest.sort = ResultSort::newest;
    return newest;
}

void QuickFindState::runSearch()
{
    if (m_task.isRunning())
        m_task.cancel();
    if (!m_engine)
        return;
    const QuerySpec spec = specFor(m_query);
    if (!(spec == m_spec)) {
        m_spec = spec;
        emit specChanged();
    }
    // If search 5 is running when the next letter starts search 6, the continuation of 5 finds 6
    // here and leaves the results alone.
    const int generation = ++m_generation;
    m_task = m_engine->library().searchPage(spec, {}, 0, resultLimit);
    // The continuation takes the finished future itself: a search cancelled by a newer
    // one has no result to hand over, and reading one would fail.
    whenFinished(this, m_task, [this, generation](const QFuture<QList<FileItem>> &done) {
        if (generation != m_generation)
            return; // a newer search was started: this result is stale
        QList<FileItem> files;
        // The count is of delivered lists, not files: a search without matches that hands over an
        // empty list is not a failure.
        bool failed = done.isCanceled() || done.resultCount() == 0;
        if (!failed) {
            try {
                // Reading the result rethrows an exception stored in the future.
                files = done.result();
            } catch (...) {
                failed = true;
            }
        }
        if (failed) {
            qCWarning(lcUi) << "quick find: the search failed or was cancelled";
            if (!m_results.isEmpty()) {
                m_results.clear();
                emit resultsChanged();
            }
            setSelected(0);
            emit searchDelivered();
            return;
        }
        if (files != m_results) {
            m_results = files;
            emit resultsChanged();
        }
        // Results go out before the selection. With item 7 selected and three new files, listeners
        // first rebuild with nothing selected, then select item 0.
        setSelected(0);
        emit searchDelivered();
    });
}

void QuickFindState::syncQuickLook()
{
    if (m_quickLookURL.isEmpty()) {
        emit quickLookCloseRequested();
        return;
    }
    QList<QUrl> urls;
    int index = -1;
    for (const FileItem &f : m_results) {
        const QUrl url = QUrl::fromLocalFile(f.path);
        if (index < 0 && url == m_quickLookURL)
            index = int(urls.size());
        urls << url;
    }
    if (urls.isEmpty())
        return;
    // A URL that is not among the results leaves the index at -1, and the preview starts at the
    // first file.
    emit quickLookShowRequested(urls, qMax(0, index));
}

} // namespace folby
