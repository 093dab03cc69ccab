#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Rules/TickedFiles.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace folby {

class AppModel;

// The rules of the review list of one clean-up kind, apart from any widget: it loads
// the kind's candidates through the engine, ticks them (all but unused apps) after a
// full load, keeps the ticks of files still listed after a reload, sorts, totals the
// ticked files and hands files to the model's move to the Trash. Each load carries a
// sequence number and its kind; only the newest load for the current kind is applied,
// so a late answer for another kind never replaces the list nor ticks its files. It
// reloads, keeping the ticks, whenever a new action batch is recorded.
class CleanupReviewList : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<QFuture<QList<FileItem>>(CleanupKind)>;

    CleanupReviewList(AppModel &model, CleanupKind kind, QObject *parent = nullptr);

    // Replaces the engine's read (tests answer loads in the order they choose).
    void setLoader(Loader loader) { m_loader = std::move(loader); }

    CleanupKind kind() const { return m_kind; }
    // Another kind: the list and its ticks are cleared and a full load starts.
    void setKind(CleanupKind kind);
    const QList<FileItem> &items() const { return m_items; }
    const QSet<qint64> &checked() const { return m_checked.ids(); }
    bool loading() const { return m_loading; }
    ResultSort sort() const { return m_sort; }
    void setSort(ResultSort sort);

    // Starts a load: a full one shows the progress indicator and ticks the new list;
    // one that keeps the selection keeps the ticks of files still listed.
    void load(bool keepSelection);

    // Derived, recomputed on every call.
    QList<FileItem> sortedItems() const;
    QList<FileItem> selectedItems() const;
    qint64 selectedBytes() const;
    bool isChecked(const FileItem &file) const;
    void setChecked(const FileItem &file, bool on);
    bool allSelected() const;
    void setAllSelected(bool on);

    // Moves the files to the Trash as one batch and takes them off the list at once.
    void trash(const QList<FileItem> &files);

    // Texts.
    QString selectedCountText() const; // "<n> selected", a plain integer
    QString batchTitle(qsizetype count) const;
    QString confirmTitle() const;
    QString confirmMessage() const;
    QString emptyMessage() const;

    // Whether a full load ticks every file of the kind.
    static bool preselects(CleanupKind kind);
    // The orders the screen offers, with their menu texts.
    static const QList<std::pair<ResultSort, QString>> &sortOptions();
    static QList<FileItem> sorted(const QList<FileItem> &items, ResultSort sort);

signals:
    void changed();

private:
    void apply(
        quint64 sequence, CleanupKind kind, bool keepSelection, const QList<FileItem> &files);

    AppModel &m_model;
    CleanupKind m_kind;
    Loader m_loader;
    QList<FileItem> m_items;
    TickedFiles m_checked;
    bool m_loading = true;
    ResultSort m_sort = ResultSort::largest;
    quint64 m_sequence = 0;
};

} // namespace folby
