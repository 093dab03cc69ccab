#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/QuerySpec.h"

#include <QFuture>
#include <QObject>
#include <QUrl>

#include <optional>

namespace folby {

class Engine;

// The state behind the Quick Find panel: the text typed, the query parsed from it, the
// matching files (at most 40, in the query's order), the selected one, a token that
// asks the view to focus its field, and the file shown in the preview. Every change of
// the text starts a search at once (no debounce); a newer search makes an older one's
// result stale, and a stale result is never applied. Each delivered search selects its
// first file. GUI thread.
class QuickFindState : public QObject
{
    Q_OBJECT
public:
    static constexpr int resultLimit = 40;

    explicit QuickFindState(QObject *parent = nullptr);

    Engine *engine() const { return m_engine; }
    const QString &query() const { return m_query; }
    const QuerySpec &spec() const { return m_spec; }
    const QList<FileItem> &results() const { return m_results; }
    int selected() const { return m_selected; }
    const QUrl &quickLookURL() const { return m_quickLookURL; }
    std::optional<FileItem> selectedItem() const;
    // How many searches have started and been delivered (for tests).
    int searchesStarted() const { return m_generation; }

    // Always notifies (attaching the engine again counts as a change).
    void setEngine(Engine *engine);
    // A different text starts a search.
    void setQuery(const QString &query);
    void setSelected(int index);
    // Always notifies.
    void bumpFocusToken();
    // Every assignment, an equal one included, makes the preview follow.
    void setQuickLookURL(const QUrl &url);

    // The query for a text: its words parsed, or, for a text of only spaces and tabs,
    // an empty query sorted newest first.
    static QuerySpec specFor(const QString &query);
    // Starts a search for the current text; the previous one's result will be dropped.
    void runSearch();

signals:
    void queryChanged();
    void specChanged();
    void resultsChanged();
    void selectedChanged();
    void focusTokenChanged();
    // A search delivered its result (applied or equal to the shown one).
    void searchDelivered();
    // The preview should show these files from `index`, or close.
    void quickLookShowRequested(const QList<QUrl> &urls, int index);
    void quickLookCloseRequested();

private:
    void syncQuickLook();

    Engine *m_engine = nullptr;
    QString m_query;
    QuerySpec m_spec;
    QList<FileItem> m_results;
    int m_selected = 0;
    QUrl m_quickLookURL;
    int m_generation = 0;
    QFuture<QList<FileItem>> m_task;
};

} // namespace folby
