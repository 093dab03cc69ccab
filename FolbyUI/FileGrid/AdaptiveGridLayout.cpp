/*
 * Computes where the cells and headers of a sectioned grid lie, and which of them a point or
 * rectangle meets. prepare() has to run first, and again after a change of width, counts or target
 * size: it stores the fit, the column step and a table of sections, and the lookups derive frames
 * from these without storing one per cell. Sections follow each other without gaps in rising
 * order, which the binary search in sectionAtY() relies on.
 */
#include "FolbyUI/FileGrid/AdaptiveGridLayout.h"

#include <algorithm>
#include <cmath>

namespace folby {

GridFit AdaptiveGridLayout::fit(double width, double targetSize)
{
    if (!std::isfinite(targetSize) || targetSize <= 0)
        targetSize = defaultTargetSize;
    const double spacing = interItemSpacing;
    const double available = width - insetLeft - insetRight;
    GridFit result;
    // n columns need n cells and n - 1 gaps, so one gap is added to the space before dividing. For
    // a width of 1000 and a target of 168: 952 is available, 968 / 184 = 5.26 gives 5 columns, and
    // (952 - 64) / 5 = 177.6 gives cells 177 wide.
    const double quotient = std::trunc((available + spacing) / (spacing + targetSize));
    // The upper bound keeps the conversion to int in range for a huge width.
    result.columns = quotient < 1 ? 1 : int(std::min(quotient, 100000.0));
    const double item = std::floor((available - spacing * (result.columns - 1)) / result.columns);
    // A width smaller than the insets makes this negative, hence the floor of 1.
    result.itemWidth = item < 1 || !std::isfinite(item) ? 1 : int(item);
    // FileCellView draws its second text line from a width of 110 on, so the two limits have to
    // match.
    result.itemHeight = result.itemWidth + (result.itemWidth < 110 ? 26 : 46);
    return result;
}

bool AdaptiveGridLayout::setTargetSize(double size)
{
    // Replaced before the comparison, so an invalid size reports no change when the default is
    // already set.
    if (!std::isfinite(size) || size <= 0)
        size = defaultTargetSize;
    if (size == m_targetSize)
        return false;
    m_targetSize = size;
    return true;
}

void AdaptiveGridLayout::prepare(int width, const QList<int> &counts, const QList<bool> &headers)
{
    // Without a usable width the old width and fit stay, but the sections below are still laid out
    // with the new counts.
    if (width > 0) {
        m_width = width;
        const GridFit next = fit(width, m_targetSize);
        if (next.columns != m_fit.columns || next.itemWidth != m_fit.itemWidth
            || next.itemHeight != m_fit.itemHeight)
            m_fit = next;
    }
    const int available = m_width - insetLeft - insetRight;
    // Spreads the pixels lost by rounding the cell width down over the gaps. With 5 cells of 177
    // in 952 the step is 775 / 4 = 193.75 instead of 193, so the last cell ends exactly at the
    // right inset.
    m_columnStep = m_fit.columns > 1 ? std::max(double(m_fit.itemWidth + interItemSpacing),
                       double(available - m_fit.itemWidth) / (m_fit.columns - 1))
                                     : 0;

    m_sections.assign(size_t(counts.size()), Section {});
    int y = 0;
    for (qsizetype s = 0; s < counts.size(); ++s) {
        Section &section = m_sections[size_t(s)];
        section.top = y;
        section.header = s < headers.size() && headers[s] ? headerHeight : 0;
        section.count = std::max(0, counts[s]);
        section.itemsTop = y + section.header + insetTop;
        // Rounds up, so a partly filled last row counts: 12 cells in 5 columns give 16 / 5 = 3
        // rows.
        section.rows = (section.count + m_fit.columns - 1) / m_fit.columns;
        const int itemsHeight = section.rows > 0
            ? section.rows * m_fit.itemHeight + (section.rows - 1) * lineSpacing
            : 0;
        // An empty section still takes its header and both insets.
        section.bottom = section.itemsTop + itemsHeight + insetBottom;
        y = section.bottom;
    }
    m_contentHeight = y;
}

int AdaptiveGridLayout::itemCount(int section) const
{
    return section >= 0 && section < sectionCount() ? m_sections[size_t(section)].count : 0;
}

int AdaptiveGridLayout::columnX(int column) const
{
    // Rounds the whole product and not each step, so errors do not add up across the columns.
    return insetLeft + int(std::lround(column * m_columnStep));
}

QRect AdaptiveGridLayout::itemFrame(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= sectionCount())
        return {};
    const Section &s = m_sections[size_t(path.section)];
    if (path.item < 0 || path.item >= s.count)
        return {};
    const int row = path.item / m_fit.columns;
    const int column = path.item % m_fit.columns;
    return QRect(columnX(column), s.itemsTop + row * (m_fit.itemHeight + lineSpacing),
        m_fit.itemWidth, m_fit.itemHeight);
}

QRect AdaptiveGridLayout::headerFrame(int section) const
{
    if (section < 0 || section >= sectionCount() || m_sections[size_t(section)].header == 0)
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRect(0, s.top, m_width, s.header);
}

QRect AdaptiveGridLayout::pinnedHeaderFrame(int section, int viewTop) const
{
    QRect frame = headerFrame(section);
    if (frame.isEmpty())
        return frame;
    const Section &s = m_sections[size_t(section)];
    // For a section from 0 to 727 with a header of 46, a view top of 300 puts the header at 300,
    // while 700 puts it at 681, where it ends with its section. The max keeps the bounds in the
    // order std::clamp requires.
    const int y = std::clamp(viewTop, s.top, std::max(s.top, s.bottom - s.header));
    frame.moveTop(y);
    return frame;
}

QRect AdaptiveGridLayout::sectionFrame(int section) const
{
    if (section < 0 || section >= sectionCount())
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRect(0, s.top, m_width, s.bottom - s.top);
}

int AdaptiveGridLayout::sectionAtY(int y) const
{
    // The last section whose top is at or above y.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), y,
        [](int value, const Section &s) { return value < s.top; });
    // A y above the first section gives that section, and -1 means there are none. A y below the
    // content gives the last section, so callers have to check its bottom themselves.
    if (it == m_sections.begin())
        return m_sections.empty() ? -1 : 0;
    return int(std::distance(m_sections.begin(), it)) - 1;
}

std::optional<IndexPath> AdaptiveGridLayout::indexPathAt(const QPoint &point) const
{
    const int s = sectionAtY(point.y());
    if (s < 0)
        return std::nullopt;
    const Section &section = m_sections[size_t(s)];
    if (point.y() < section.itemsTop || point.y() >= section.bottom)
        return std::nullopt;
    const int row = (point.y() - section.itemsTop) / (m_fit.itemHeight + lineSpacing);
    if (row >= section.rows)
        return std::nullopt;
    const int column = m_fit.columns > 1 && m_columnStep > 0
        ? std::clamp(int((point.x() - insetLeft) / m_columnStep), 0, m_fit.columns - 1)
        : 0;
    // Row and column are only candidates, since points in gaps and side insets yield a cell too.
    // The checks below drop places past the end of a short row and points outside the cell's
    // frame.
    const IndexPath path { s, row * m_fit.columns + column };
    if (path.item >= section.count)
        return std::nullopt;
    if (!itemFrame(path).contains(point))
        return std::nullopt;
    return path;
}

QList<IndexPath> AdaptiveGridLayout::indexPathsIn(const QRect &rect) const
{
    QList<IndexPath> result;
    if (rect.isEmpty() || m_sections.empty())
        return result;
    const int rowHeight = m_fit.itemHeight + lineSpacing;
    // QRect::bottom() is the last row of pixels inside the rectangle, while sectionsIn() expects
    // an exclusive end.
    for (int s : sectionsIn(rect.top(), rect.bottom() + 1)) {
        const Section &section = m_sections[size_t(s)];
        if (section.rows == 0)
            continue;
        // Starts one row early, and the frame test below removes what does not meet the rectangle.
        // Only rows near it are visited, however long the section is.
        const int firstRow = std::max(0, (rect.top() - section.itemsTop) / rowHeight - 1);
        const int lastRow
            = std::min(section.rows - 1, (rect.bottom() - section.itemsTop) / rowHeight);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 0; column < m_fit.columns; ++column) {
                const IndexPath path { s, row * m_fit.columns + column };
                if (path.item >= section.count)
                    break;
                if (itemFrame(path).intersects(rect))
                    result.append(path);
            }
        }
    }
    return result;
}

QList<int> AdaptiveGridLayout::sectionsIn(int top, int bottom) const
{
    QList<int> result;
    // The search starts at the section containing `top`; the max turns the -1 of an empty grid
    // into a start at which the loop ends at once.
    int s = std::max(0, sectionAtY(top));
    for (; s < sectionCount(); ++s) {
        const Section &section = m_sections[size_t(s)];
        if (section.top >= bottom)
            break;
        // Fails when `top` lies below the end of the content, where the search still returned the
        // last section.
        if (section.bottom > top)
            result.append(s);
    }
    return result;
}

// Does not check the path. The division is sound because a fit has at least one column.
int AdaptiveGridLayout::rowOf(const IndexPath &path) const { return path.item / m_fit.columns; }

int AdaptiveGridLayout::rowCount(int section) const
{
    return section >= 0 && section < sectionCount() ? m_sections[size_t(section)].rows : 0;
}

std::optional<IndexPath> AdaptiveGridLayout::cellAt(int section, int row, int column) const
{
    if (section < 0 || section >= sectionCount())
        return std::nullopt;
    const Section &s = m_sections[size_t(section)];
    if (row < 0 || row >= s.rows)
        return std::nullopt;
    // With 12 cells in 5 columns, row 2 and column 4 would be item 14 and become 11, the last one.
    // An existing row implies at least one cell, so the result is not negative.
    const int item
        = std::min(row * m_fit.columns + std::clamp(column, 0, m_fit.columns - 1), s.count - 1);
    return IndexPath { section, item };
}

} // namespace folby
