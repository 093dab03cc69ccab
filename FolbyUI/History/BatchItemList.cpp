/*
 * Builds row widgets for a long list on demand and places them by arithmetic instead of a layout.
 * New items, scrolling, showing and resizing all lead to updateRows, which turns the visible area
 * into an index range, drops rows well outside it and asks the factory for the missing ones.
 * Scroll steps and new items run it directly; the other triggers go through a zero timer that
 * merges them. Positions rest on one cached row height, which has to be measured before rowRect
 * gives useful results.
 */
#include "FolbyUI/History/BatchItemList.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace folby {

BatchItemList::BatchItemList(RowFactory factory, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int BatchItemList::rowHeight()
{
    // Zero means not measured yet. The floor of 1 below keeps a measured height apart from that
    // and keeps the row step positive.
    if (m_rowHeight == 0 && !m_items.isEmpty()) {
        // Every row has the same two lines of text beside its control: one measures all.
        QWidget *probe = m_factory(m_items.first());
        m_rowHeight = std::max(probe->sizeHint().height(), 1);
        delete probe;
    }
    return m_rowHeight;
}

QRect BatchItemList::rowRect(qsizetype index) const
{
    const int h = m_rowHeight;
    // With rows 40 high, index 3 starts at 12 + 3 * 42 = 138.
    return QRect(0, topSpace + int(index) * (h + spacing), width(), h);
}

QSize BatchItemList::sizeHint() const
{
    const qsizetype n = m_items.size();
    const int h = const_cast<BatchItemList *>(this)->rowHeight();
    // There is one gap fewer than rows: three rows of 40 need 12 + 120 + 4 = 136.
    return QSize(200, n == 0 ? 0 : topSpace + int(n) * h + int(n - 1) * spacing);
}

void BatchItemList::setItems(const QList<ActionItem> &items)
{
    if (items.size() != m_items.size()) {
        // keys() is a copy, so dropRow may take entries out of m_rows during the loop.
        for (qsizetype index : m_rows.keys())
            dropRow(index);
    } else {
        // The same files: only the rows whose item changed are made again.
        for (qsizetype index : m_rows.keys())
            if (!(items.at(index) == m_items.at(index)))
                dropRow(index);
    }
    m_items = items;
    updateGeometry();
    updateRows();
}

void BatchItemList::dropRow(qsizetype index)
{
    // The entry goes at once although the widget is deleted later, so updateRows can already build
    // a successor at the same index.
    QWidget *w = m_rows.take(index);
    if (!w)
        return;
    // Hidden at once so it never paints under its successor; a row holding the focus
    // is left to its deletion, which hands the focus on.
    if (!w->isAncestorOf(QApplication::focusWidget()))
        w->hide();
    w->deleteLater();
}

void BatchItemList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    findScrollArea();
    scheduleRows();
}

void BatchItemList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setGeometry(rowRect(it.key()));
    scheduleRows();
}

bool BatchItemList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        scheduleRows();
    return QWidget::eventFilter(watched, event);
}

void BatchItemList::findScrollArea()
{
    if (m_scroll)
        return;
    // The nearest enclosing scroll area wins. If there is none, the next show searches again.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            m_scroll = area;
            // A scroll step shows its rows in the same paint.
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { updateRows(); });
            connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this] { scheduleRows(); });
            area->viewport()->installEventFilter(this);
            return;
        }
    }
}

void BatchItemList::scheduleRows()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so a request raised while it runs gets a timer of its own.
        m_scheduled = false;
        updateRows();
    });
}

QRect BatchItemList::visibleRect() const
{
    // An empty rectangle makes updateRows build nothing and drop the rows it holds, except one
    // with the focus.
    if (!isVisible())
        return {};
    const QWidget *frame = m_scroll ? m_scroll->viewport() : window();
    return QRect(mapFrom(frame, QPoint(0, 0)), frame->size()).intersected(rect());
}

void BatchItemList::updateRows()
{
    const QRect visible = visibleRect();
    const int h = rowHeight();
    if (m_items.isEmpty() || h == 0)
        return;
    const int step = h + spacing;
    const qsizetype last = m_items.size() - 1;
    qsizetype first = 0;
    // With no visible area the range stays 0 to -1, so the building loop does not run.
    qsizetype end = -1;
    if (!visible.isEmpty()) {
        // The rows in view and a screen's worth on either side.
        const int margin = visible.height();
        // With a step of 42 and 100 items, a view from 840 to 1259 gives (840 - 420 - 12) / 42 = 9
        // here and (1259 + 420 - 12) / 42 = 39 as the end.
        first = std::clamp<qsizetype>((visible.top() - margin - topSpace) / step, 0, last);
        end = std::clamp<qsizetype>((visible.bottom() + margin - topSpace) / step, 0, last);
    }
    // Rows far out of view go, unless one holds the keyboard.
    const qsizetype keepFirst = first - (end - first + 1);
    // The range kept is wider than the range built, so small scrolls back and forth do not destroy
    // and rebuild rows: 9 to 39 is 31 rows, which keeps -22 to 70.
    const qsizetype keepEnd = end + (end - first + 1);
    for (qsizetype index : m_rows.keys()) {
        if (index >= keepFirst && index <= keepEnd)
            continue;
        if (m_rows.value(index)->isAncestorOf(QApplication::focusWidget()))
            continue;
        dropRow(index);
    }
    for (qsizetype index = first; index <= end; ++index) {
        if (m_rows.contains(index))
            continue;
        QWidget *w = m_factory(m_items.at(index));
        w->setParent(this);
        w->setGeometry(rowRect(index));
        w->show();
        m_rows.insert(index, w);
    }
}

} // namespace folby
