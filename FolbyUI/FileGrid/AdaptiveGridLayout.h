#pragma once

#include "FolbyUI/FileGrid/IndexPath.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace folby {

// The columns that fit a width around a wished cell width.
struct GridFit
{
    int columns = 1;
    int itemWidth = 1;
    int itemHeight = 27;
};

// The geometry of the file grid: fits as many columns as the width allows around the
// wished cell width and derives the cell size from the resulting column width, so a
// row of cells always fills the width exactly. Sections stack from top to bottom,
// each an optional header, then its rows of cells. Pure: no widgets, coordinates are
// the content's (y grows downward, 0 is the top of the first section).
class AdaptiveGridLayout
{
public:
    static constexpr int interItemSpacing = 16;
    static constexpr int lineSpacing = 14;
    static constexpr int insetTop = 10;
    static constexpr int insetLeft = 24;
    static constexpr int insetBottom = 20;
    static constexpr int insetRight = 24;
    static constexpr int headerHeight = 46;
    static constexpr double defaultTargetSize = 168;

    // Columns and cell size for a width and a wished cell width. A target that is not
    // a positive finite number counts as the default; the cell is at least 1 wide.
    static GridFit fit(double width, double targetSize);

    double targetSize() const { return m_targetSize; }
    // Returns whether the value changed (then the caller prepares again).
    bool setTargetSize(double size);

    // Lays out sections of `counts` cells; `headers` says which sections have a header
    // (missing entries mean none). A width that is not positive keeps the cell size of
    // the last preparation.
    void prepare(int width, const QList<int> &counts, const QList<bool> &headers);

    int width() const { return m_width; }
    const GridFit &currentFit() const { return m_fit; }
    QSize itemSize() const { return { m_fit.itemWidth, m_fit.itemHeight }; }
    int contentHeight() const { return m_contentHeight; }
    int sectionCount() const { return int(m_sections.size()); }
    int itemCount(int section) const;

    QRect itemFrame(const IndexPath &path) const;
    // The header where it lies in the content; empty when the section has none.
    QRect headerFrame(int section) const;
    // The header as drawn with headers pinned: it stays at the top of the visible area
    // `viewTop` while its section is under it, pushed up by the end of its section.
    QRect pinnedHeaderFrame(int section, int viewTop) const;
    // The whole extent of a section, header included.
    QRect sectionFrame(int section) const;

    std::optional<IndexPath> indexPathAt(const QPoint &point) const;
    // Every cell whose frame meets `rect`, in grid order.
    QList<IndexPath> indexPathsIn(const QRect &rect) const;
    // The sections that meet the band [top, bottom).
    QList<int> sectionsIn(int top, int bottom) const;

    // Row and column of a cell, and the cell at a row and column of a section (the
    // column clamped to the last cell of a short row); none outside the section.
    int rowOf(const IndexPath &path) const;
    int rowCount(int section) const;
    std::optional<IndexPath> cellAt(int section, int row, int column) const;

private:
    struct Section
    {
        int top = 0;
        int header = 0; // header height, 0 without one
        int itemsTop = 0;
        int rows = 0;
        int count = 0;
        int bottom = 0;
    };
    int columnX(int column) const;
    int sectionAtY(int y) const;

    double m_targetSize = defaultTargetSize;
    int m_width = 0;
    GridFit m_fit;
    double m_columnStep = 0;
    int m_contentHeight = 0;
    std::vector<Section> m_sections;
};

} // namespace folby
