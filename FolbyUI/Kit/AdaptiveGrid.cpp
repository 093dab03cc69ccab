/*
 * Places child widgets row by row in equal columns worked out from the available width.
 * heightForWidth() tells the parent's layout how tall the rows will be, and place() measures the
 * rows the same way before setting geometry, so a change to one needs the same change in the
 * other. Placing runs after each added widget and on each resize.
 */
#include "FolbyUI/Kit/AdaptiveGrid.h"

namespace folby {

AdaptiveGrid::AdaptiveGrid(int minColumn, int maxColumn, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_min(minColumn)
    , m_max(maxColumn)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::addWidget(QWidget *widget)
{
    widget->setParent(this);
    // A child added to a parent that is already visible stays hidden until shown.
    widget->show();
    m_widgets.append(widget);
    updateGeometry();
    place(width());
}

int AdaptiveGrid::columnsFor(int width, int minColumn, int spacing)
{
    // The last column has no gap after it, so one spacing is added to the width before dividing:
    // 500 wide with a minimum of 160 and spacing 12 gives 512 / 172, so 2 columns. A narrower grid
    // still gets one.
    return std::max(1, (width + spacing) / (minColumn + spacing));
}

int AdaptiveGrid::columnWidth(int width, int columns) const
{
    // In that example (500 - 12) / 2 = 244, or 220 if that is the maximum.
    return std::min(m_max, (width - (columns - 1) * m_spacing) / columns);
}

int AdaptiveGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width, m_min, m_spacing);
    const int cw = columnWidth(width, columns);
    int height = 0;
    for (int start = 0; start < m_widgets.size(); start += columns) {
        int row = 0;
        for (int i = start; i < std::min<int>(start + columns, m_widgets.size()); ++i) {
            QWidget *w = m_widgets[i];
            row = std::max(
                row, w->hasHeightForWidth() ? w->heightForWidth(cw) : w->sizeHint().height());
        }
        height += row + (start > 0 ? m_spacing : 0);
    }
    return height;
}

QSize AdaptiveGrid::sizeHint() const
{
    const int w = std::max(width(), m_min);
    return QSize(m_min, heightForWidth(w));
}

QSize AdaptiveGrid::minimumSizeHint() const { return QSize(std::min(m_min, 200), 0); }

void AdaptiveGrid::resizeEvent(QResizeEvent *) { place(width()); }

void AdaptiveGrid::place(int width)
{
    if (width <= 0)
        return;
    const int columns = columnsFor(width, m_min, m_spacing);
    const int cw = columnWidth(width, columns);
    const int used = std::min<int>(columns, m_widgets.size()) * cw
        + (std::min<int>(columns, m_widgets.size()) - 1) * m_spacing;
    // With two columns of 220, 452 of 500 is used and 24 is left on each side. Fewer cards than
    // columns start at the left edge.
    const int left = m_widgets.size() >= columns ? std::max(0, (width - used) / 2) : 0;
    int y = 0;
    for (int start = 0; start < m_widgets.size(); start += columns) {
        int row = 0;
        const int end = std::min<int>(start + columns, m_widgets.size());
        for (int i = start; i < end; ++i) {
            QWidget *w = m_widgets[i];
            row = std::max(
                row, w->hasHeightForWidth() ? w->heightForWidth(cw) : w->sizeHint().height());
        }
        for (int i = start; i < end; ++i)
            m_widgets[i]->setGeometry(left + (i - start) * (cw + m_spacing), y, cw, row);
        y += row + m_spacing;
    }
    // Asks the layout for a new height only while the current one does not fit this width.
    if (heightForWidth(width) != height())
        updateGeometry();
}

} // namespace folby
