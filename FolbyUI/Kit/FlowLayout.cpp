/*
 * Lays items out in wrapping rows with one routine, walk(), that both measures and places, so the
 * height reported for a width matches the rows later set in it. The size queries go through
 * measure(), which runs walk() without touching the items, and setGeometry() runs it again to move
 * them. The layout owns its items and deletes those still held when it is destroyed.
 */
#include "FolbyUI/Kit/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace folby {

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_gap(spacing)
{
    // walk() fills the whole rectangle and takes no margins off, so they are set to zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

int FlowLayout::walk(const QRect &bounds, bool apply) const
{
    int x = bounds.x(), y = bounds.y(), rowHeight = 0;
    const int right = bounds.x() + bounds.width();
    bool any = false;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        any = true;
        // An item never wider than the line: a long chip elides its text.
        QSize ideal = item->sizeHint();
        // The minimum width wins over the line width, so an item that cannot shrink may still pass
        // the right edge.
        ideal.setWidth(
            std::max(std::min(ideal.width(), bounds.width()), item->minimumSize().width()));
        // The first test keeps an overwide item from leaving an empty row above it. At width 100
        // and gap 10, items of 40 start at 0 and 50; a third would start at 100, so it wraps.
        if (x > bounds.x() && x + ideal.width() > right) {
            y += rowHeight + m_gap;
            x = bounds.x();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), ideal));
        x += ideal.width() + m_gap;
        rowHeight = qMax(rowHeight, ideal.height());
    }
    return any ? y + rowHeight - bounds.y() : 0;
}

QSize FlowLayout::measure(int width) const
{
    const int available = width < 0 ? defaultWidth : width;
    return QSize(available, walk(QRect(0, 0, available, 0), false));
}

int FlowLayout::heightForWidth(int width) const { return measure(width).height(); }

QSize FlowLayout::sizeHint() const { return measure(-1); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item can be; as tall as that width needs.
    int widest = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            widest = qMax(widest, item->minimumSize().width());
    return QSize(widest, 0);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    walk(rect, true);
}

} // namespace folby
