#pragma once

#include "FolbyUI/FileGrid/AdaptiveGridLayout.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/IndexPath.h"
#include "FolbyUI/FileGrid/IndexPathSet.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace folby {

class CellThumbnails;
class FileGridCoordinator;
class GridSectionHeader;

// The file grid's scrolling view. Its cells are drawn, not widgets: a small pool of
// FileCellView holds the cells on screen plus a margin, so a grid of a hundred thousand
// files costs what one screenful costs. It keeps the selection (click, Ctrl-click,
// Shift-click, arrows across sections, rubber band), pins the current date header,
// drags files out, and hands its commands (open, preview, move to the Trash, the menu)
// to its coordinator. It has no scroll-edge blur: `allowedPocketEdges` is always 0.
class GridCollectionView : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(int allowedPocketEdges READ allowedPocketEdges WRITE setAllowedPocketEdges)
public:
    explicit GridCollectionView(QWidget *parent = nullptr);
    ~GridCollectionView() override;

    FileGridCoordinator *coordinator() const { return m_coordinator; }
    void setCoordinator(FileGridCoordinator *coordinator) { m_coordinator = coordinator; }
    void setThumbnails(CellThumbnails *thumbnails) { m_thumbnails = thumbnails; }
    CellThumbnails *thumbnails() const { return m_thumbnails; }

    AdaptiveGridLayout &gridLayout() { return m_layout; }
    const AdaptiveGridLayout &gridLayout() const { return m_layout; }
    bool sectionHeadersPinToVisibleBounds() const { return m_pinned; }
    void setSectionHeadersPinToVisibleBounds(bool pinned);

    // Room below the last row for what floats over the view's bottom edge (the
    // selection bar), so the last captions can scroll clear of it.
    void setBottomInset(int inset);

    int allowedPocketEdges() const { return 0; }
    void setAllowedPocketEdges(int) { }

    // Asks the coordinator for everything again; the selection is emptied.
    void reloadData();
    // Lays the same data out again (a new width or cell size).
    void invalidateLayout();
    // Asks the coordinator for the sections' sizes again after its list grew past what
    // it held, each cell prepared still showing the same file at the same place (a first
    // page followed by its whole list): the cells are kept, and only those whose place
    // moved, and those that came, are painted. The selection is emptied.
    void extendData();

    // Selection, in grid order. Setting it does not call back into the coordinator.
    QList<IndexPath> selectionIndexPaths() const;
    // The same as a set, which a long selection is handed in and read as without a walk.
    const IndexPathSet &selection() const { return m_selected; }
    void setSelection(IndexPathSet paths);
    bool isSelected(const IndexPath &path) const { return m_selected.contains(path); }
    // Where keyboard moves and Shift-clicks start: the cell a range is drawn from and the
    // cell the selection last moved to. Paths outside the grid leave them as they are.
    const std::optional<IndexPath> &anchorIndexPath() const { return m_anchor; }
    const std::optional<IndexPath> &currentIndexPath() const { return m_current; }
    void setFocusIndexPaths(
        const std::optional<IndexPath> &anchor, const std::optional<IndexPath> &current);

    // Points are the viewport's.
    std::optional<IndexPath> indexPathForItemAt(const QPoint &point) const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    // The cells drawn or ready to be: those on screen and those in the margin around it.
    QList<IndexPath> indexPathsForPreparedItems() const { return m_live.keys(); }
    // The cell drawn for a path, when it is in the pool (on screen or in the margin).
    FileCellView *cellForItem(const IndexPath &path) const;
    // Where a cell is drawn, in viewport coordinates.
    QRect visualRect(const IndexPath &path) const;
    void scrollToItem(const IndexPath &path);

    // What the self-test reads.
    QList<QRect> itemFrames(int section) const; // content coordinates
    int numberOfSections() const { return int(m_counts.size()); }
    int visibleWidth() const;
    QList<GridSectionHeader *> headerViews() const; // the headers shown, top first
    // How far the pinned header sits below its own place (0 when none is pinned).
    int pinnedHeaderOffset() const;
    int contentOffset() const;

    // Shows a built menu; tests replace it to look at the menu instead.
    std::function<void(QMenu *, const QPoint &globalPos)> menuPresenter;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays the cells out for the viewport's width as it will be: the whole width when
    // they fit without scrolling, else the width beside the scroll bar.
    void prepareLayout();
    void updateScrollRange();
    // Prepares the cells on screen, and with `withMargin` those a screen above and below.
    // Without it the margin follows on the next turn of the event loop; `keepMargin` then
    // keeps the cells already prepared there.
    void updateVisibleCells(bool withMargin, bool keepMargin = false);
    void updateHeaders();
    void refreshCounts();
    // The person changed the selection. Given the selection before, and the view not
    // scrolled since, only the cells whose highlight changed are painted again; with
    // `paintNow` they are painted before the rest of the window hears of the change.
    void userChangedSelection(const IndexPathSet *before = nullptr, bool paintNow = false);
    void setHover(std::optional<IndexPath> path);
    void moveCurrent(const IndexPath &target, Qt::KeyboardModifiers modifiers);
    std::optional<IndexPath> step(const IndexPath &from, int key) const;
    int flatIndex(const IndexPath &path) const;
    IndexPath pathAt(int flat) const;
    int itemTotal() const;
    void startDrag();
    QRect visibleContentRect() const;

    QPointer<FileGridCoordinator> m_coordinator;
    CellThumbnails *m_thumbnails = nullptr;
    AdaptiveGridLayout m_layout;
    bool m_pinned = false;
    int m_bottomInset = 0;
    QList<int> m_counts;
    QList<bool> m_headers;
    std::vector<int> m_offsets; // flat index of each section's first cell

    IndexPathSet m_selected;
    std::optional<IndexPath> m_anchor;
    std::optional<IndexPath> m_current;
    std::optional<IndexPath> m_hover;

    std::vector<std::unique_ptr<FileCellView>> m_cells;
    QList<FileCellView *> m_free;
    QHash<IndexPath, FileCellView *> m_live;
    QList<GridSectionHeader *> m_headerPool;
    bool m_marginQueued = false;

    // Mouse gesture in progress.
    enum class Gesture { none, pressOnCell, band, button };
    Gesture m_gesture = Gesture::none;
    QPoint m_pressContent;
    QPoint m_bandEnd;
    std::optional<IndexPath> m_pressPath;
    bool m_pressWasSelected = false;
    Qt::KeyboardModifiers m_pressModifiers;
    IndexPathSet m_bandBase;
};

} // namespace folby
