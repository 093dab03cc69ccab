#pragma once

#include "FolbyStore/ActionItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace folby {

// The files of an open batch card, one row each, of which only the rows in view (and
// a screen's margin around them) exist as widgets: a batch of thousands of files
// opens at once and scrolls without building every row. New items remake only the
// rows whose item changed.
class BatchItemList : public QWidget
{
public:
    using RowFactory = std::function<QWidget *(const ActionItem &)>;

    static constexpr int topSpace = 12;
    static constexpr int spacing = 2;

    explicit BatchItemList(RowFactory factory, QWidget *parent = nullptr);

    void setItems(const QList<ActionItem> &items);
    const QList<ActionItem> &items() const { return m_items; }
    // The row of the item at `index`, or null while it is out of view.
    QWidget *row(qsizetype index) const { return m_rows.value(index); }
    qsizetype builtRows() const { return m_rows.size(); }
    // Where the row of the item at `index` lies, in this widget.
    QRect rowRect(qsizetype index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findScrollArea();
    void scheduleRows();
    void updateRows();
    QRect visibleRect() const;
    int rowHeight();
    void dropRow(qsizetype index);

    RowFactory m_factory;
    QList<ActionItem> m_items;
    QHash<qsizetype, QWidget *> m_rows;
    QPointer<QAbstractScrollArea> m_scroll;
    int m_rowHeight = 0;
    bool m_scheduled = false;
};

} // namespace folby
