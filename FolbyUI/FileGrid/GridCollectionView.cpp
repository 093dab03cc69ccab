/*
 * Lays out, scrolls and paints a grid of files and turns mouse and keyboard input into selection
 * changes and commands, with pooled cell objects in place of one per file. Counts come from the
 * coordinator, prepareLayout turns them into frames, updateScrollRange follows the content height,
 * and updateVisibleCells binds cells to the paths in view; the steps run in that order because
 * each reads what an earlier one set. Frames are in content coordinates, and the scroll offset is
 * taken off for the screen. User input reports to the coordinator through userChangedSelection,
 * while setSelection takes a selection without reporting back.
 */
#include "FolbyUI/FileGrid/GridCollectionView.h"

#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace folby {

namespace {
// Cells kept configured above and below the visible area, in viewport heights.
constexpr double poolMargin = 1.0;
} // namespace

GridCollectionView::GridCollectionView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("fileGrid"));
    setAccessibleName(QStringLiteral("Files"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Hovering needs mouse moves while no button is down, which Qt sends only with tracking on.
    viewport()->setMouseTracking(true);
    // paintEvent fills every part it is asked for, so Qt need not clear the viewport first. A part
    // left unfilled would show stale pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40); // a wheel notch (three steps) moves 120 points
    // The default blocks in exec until the menu closes. The coordinator calls the same function
    // for a menu that had to wait for records, so a replacement serves both paths.
    menuPresenter = [](QMenu *menu, const QPoint &globalPos) { menu->exec(globalPos); };
}

GridCollectionView::~GridCollectionView() = default;

// Pinning moves the header widgets and leaves the cell frames alone, so no layout pass is needed.
void GridCollectionView::setSectionHeadersPinToVisibleBounds(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    updateHeaders();
}

// Takes the section sizes from the coordinator into three parallel lists, one entry a section. An
// offset is the number of files before its section: counts 3, 0, 2 give offsets 0, 3, 3. The
// layout, flatIndex, pathAt and setSelection rely on these lists, so they are refreshed first when
// the list changes.
void GridCollectionView::refreshCounts()
{
    m_counts.clear();
    m_headers.clear();
    m_offsets.clear();
    if (m_coordinator) {
        const int sections = m_coordinator->numberOfSections();
        int offset = 0;
        for (int s = 0; s < sections; ++s) {
            const int count = m_coordinator->numberOfItems(s);
            m_counts.append(count);
            m_headers.append(m_coordinator->headerSize(s, viewport()->width()).height() > 0
                || m_coordinator->hasHeader(s));
            m_offsets.push_back(offset);
            offset += count;
        }
    }
}

// Starts over for a list whose paths may now mean other files: selection, focus and hover are
// dropped, and every live cell goes back to the free list so that it is configured anew. The
// coordinator puts the selection back afterwards with syncSelection. The scroll position is kept
// as far as the new range allows.
void GridCollectionView::reloadData()
{
    refreshCounts();
    m_selected.clear();
    m_anchor.reset();
    m_current.reset();
    m_hover.reset();
    for (auto it = m_live.begin(); it != m_live.end(); ++it) {
        it.value()->prepareForReuse();
        m_free.append(it.value());
    }
    m_live.clear();
    // A header with section -1 counts as spare in updateHeaders, so it is configured again even
    // when it is handed the same section number as before.
    for (GridSectionHeader *header : std::as_const(m_headerPool))
        header->setSection(-1);
    prepareLayout();
    updateScrollRange();
    updateVisibleCells(false);
    updateHeaders();
    viewport()->update();
}

// Takes a longer list in which every old path still means the same file, so live cells can stay
// bound to their paths. Only places where a cell moved, came or went are repainted. Headers that
// keep their section are not configured here; the coordinator calls refreshVisible right after,
// which brings their counts up to date.
void GridCollectionView::extendData()
{
    // The old places must be noted before prepareLayout runs, since visualRect reads the current
    // layout and scroll offset.
    QHash<IndexPath, QRect> before;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        before.insert(it.key(), visualRect(it.key()));
    refreshCounts();
    // The coordinator has forgotten its last synced ids by now, so its syncSelection fills the
    // selection and focus again from the model.
    m_selected.clear();
    m_anchor.reset();
    m_current.reset();
    m_hover.reset();
    prepareLayout();
    updateScrollRange();
    updateVisibleCells(false);
    updateHeaders();
    QRegion changed;
    const QRect shown = viewport()->rect();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!m_live.contains(it.key()) || visualRect(it.key()) != it.value())
            changed += it.value().adjusted(-8, -8, 8, 8) & shown;
    }
    // A cell that is new has no entry in the old places; value() then gives a null rectangle,
    // which differs from its real frame, so it is painted too.
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const QRect now = visualRect(it.key());
        if (before.value(it.key()) != now)
            changed += now.adjusted(-8, -8, 8, 8) & shown;
    }
    if (!changed.isEmpty())
        viewport()->update(changed);
}

void GridCollectionView::invalidateLayout()
{
    prepareLayout();
    updateScrollRange();
    updateVisibleCells(false);
    updateHeaders();
    viewport()->update();
}

// Tries the full width first and keeps that layout if the content and the bottom inset fit the
// height, or if the bar takes no room. Otherwise it lays out a second time beside the bar: in an
// area 1000 points wide with a bar of 20, the second pass gets 980.
void GridCollectionView::prepareLayout()
{
    // Laid out for the viewport as it is, cells made wide by a scroll bar that a longer
    // list had left could stand too tall to fit beside it, and so keep it: one file shown
    // as a single stretched cell with a bar to scroll it, where the same file shown
    // afresh fits two to a row with none. The width is chosen from the content instead.
    const QSize whole = maximumViewportSize();
    QScrollBar *bar = verticalScrollBar();
    m_layout.prepare(whole.width(), m_counts, m_headers);
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        || m_layout.contentHeight() + m_bottomInset <= whole.height())
        return;
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        return; // the bar is drawn over the content
    // A bar that is not visible yet has taken nothing from the viewport, so its expected width is
    // subtracted by hand.
    const int beside
        = bar->isVisible() ? viewport()->width() : whole.width() - bar->sizeHint().width();
    m_layout.prepare(beside, m_counts, m_headers);
}

// The range ends where the last row of content stands just above the bottom inset: content of
// 1000, an inset of 60 and a viewport of 400 give a maximum of 660. Setting the range may show or
// hide the bar, which resizes the viewport and comes back through resizeEvent.
void GridCollectionView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, std::max(0, m_layout.contentHeight() + m_bottomInset - viewport()->height()));
}

void GridCollectionView::setBottomInset(int inset)
{
    inset = std::max(0, inset);
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    updateScrollRange();
}

int GridCollectionView::contentOffset() const { return verticalScrollBar()->value(); }

QRect GridCollectionView::visibleContentRect() const
{
    return QRect(0, contentOffset(), viewport()->width(), viewport()->height());
}

int GridCollectionView::itemTotal() const
{
    return m_offsets.empty() ? 0 : m_offsets.back() + m_counts.back();
}

// Numbers the cells across sections, so that ranges and left or right moves can ignore section
// borders. The path must lie in the grid: nothing is checked here.
int GridCollectionView::flatIndex(const IndexPath &path) const
{
    return m_offsets[size_t(path.section)] + path.item;
}

IndexPath GridCollectionView::pathAt(int flat) const
{
    // upper_bound finds the first section that starts after the cell, and the one before it holds
    // the cell. With offsets 0, 3, 3 for counts 3, 0, 2, flat index 3 gives section 2, item 0,
    // past the empty section.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), flat);
    int section = int(std::distance(m_offsets.begin(), it)) - 1;
    // Skip empty sections that share an offset with the next one.
    while (section + 1 < int(m_offsets.size())
        && m_offsets[size_t(section)] + m_counts[section] <= flat)
        ++section;
    return IndexPath { section, flat - m_offsets[size_t(section)] };
}

// Binds cells to the paths in range in two passes: the screen at once, and the margin when the
// event loop turns. Cells out of range are released before new ones are bound, so they can be used
// again in the same pass.
void GridCollectionView::updateVisibleCells(bool withMargin, bool keepMargin)
{
    const QRect visible = visibleContentRect();
    // The cells beyond the screen wait for the next turn of the event loop, so a new
    // list (or a scrolled one) is on screen before its margin is prepared.
    if (!withMargin && !m_marginQueued) {
        // Several calls in one turn of the event loop share a single queued pass. The flag is
        // cleared before that pass runs, so a later change can queue another.
        m_marginQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_marginQueued = false;
            updateVisibleCells(true);
        });
    }
    // With a viewport of 600 the margin is 600 on both sides, so the second pass prepares cells
    // over 1800 points of content.
    const int margin = int(visible.height() * poolMargin);
    const QRect range = withMargin ? visible.adjusted(0, -margin, 0, margin) : visible;
    const QList<IndexPath> wanted = m_layout.indexPathsIn(range);
    QSet<IndexPath> keep(wanted.begin(), wanted.end());
    // While scrolling, cells already prepared in the margin stay bound, or they would be released
    // now and configured again by the queued pass. After a new layout they are let go instead.
    if (!withMargin && keepMargin) {
        const QList<IndexPath> kept
            = m_layout.indexPathsIn(visible.adjusted(0, -margin, 0, margin));
        keep.unite(QSet<IndexPath>(kept.begin(), kept.end()));
    }
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (!keep.contains(it.key())) {
            it.value()->prepareForReuse();
            m_free.append(it.value());
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_coordinator)
        return;
    const auto configure = [this](FileCellView *cell, const IndexPath &path) {
        // Known before the picture comes, so it is fitted to the cell off this thread.
        cell->setFrameHint(m_layout.itemFrame(path).width(), viewport()->devicePixelRatioF());
        if (m_coordinator->configureCell(*cell, path)) {
            cell->loadThumbnail(m_thumbnails, this, [this, cell] {
                // The cell may have been bound to another path since the request, so its place is
                // looked up when the picture arrives. A cell that is no longer live has nothing to
                // repaint.
                for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
                    if (it.value() == cell) {
                        viewport()->update(visualRect(it.key()).adjusted(-8, -8, 8, 8));
                        break;
                    }
                }
            });
        }
    };
    for (const IndexPath &path : wanted) {
        if (FileCellView *live = m_live.value(path)) {
            // A cell that grew past the size its picture was asked for (larger cells, a
            // wider window) asks again; the cell reloads only for a sharper picture.
            if (live->pointSize() < m_layout.itemSize().width())
                configure(live, path);
            continue;
        }
        FileCellView *cell = nullptr;
        if (!m_free.isEmpty()) {
            cell = m_free.takeLast();
        } else {
            // m_cells owns the cells for the life of the view; m_live and m_free hold plain
            // pointers, and a cell is in one of the two. The pool grows to the largest number
            // bound at one time and does not shrink.
            m_cells.push_back(std::make_unique<FileCellView>());
            cell = m_cells.back().get();
        }
        m_live.insert(path, cell);
        configure(cell, path);
    }
}

FileCellView *GridCollectionView::cellForItem(const IndexPath &path) const
{
    return m_live.value(path, nullptr);
}

// Gives a header widget to every section whose header shows, pinned or in its natural place. A
// widget that already serves a section stays with it and is only moved, without being configured
// again, so changed counts must come through the coordinator's refreshVisible.
void GridCollectionView::updateHeaders()
{
    const QRect visible = visibleContentRect();
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the end: at
    // offset 100 with height 400 it is 499, and 500 is passed.
    const QList<int> sections = m_layout.sectionsIn(visible.top(), visible.bottom() + 1);
    QList<int> shown;
    for (int s : sections) {
        if (!m_layout.headerFrame(s).isEmpty()
            && (m_pinned ? m_layout.pinnedHeaderFrame(s, visible.top()) : m_layout.headerFrame(s))
                   .intersects(visible))
            shown.append(s);
    }
    // Keep the header widget a section already has; hand out the rest.
    QList<GridSectionHeader *> spare;
    QHash<int, GridSectionHeader *> bySection;
    for (GridSectionHeader *header : std::as_const(m_headerPool)) {
        if (shown.contains(header->section()) && !bySection.contains(header->section()))
            bySection.insert(header->section(), header);
        else
            spare.append(header);
    }
    for (int s : std::as_const(shown)) {
        GridSectionHeader *header = bySection.value(s);
        if (!header) {
            if (!spare.isEmpty()) {
                header = spare.takeFirst();
            } else {
                header = new GridSectionHeader(viewport());
                m_headerPool.append(header);
            }
            header->setSection(s);
            if (m_coordinator)
                m_coordinator->configureHeader(*header, s);
            bySection.insert(s, header);
        }
        const QRect frame
            = m_pinned ? m_layout.pinnedHeaderFrame(s, visible.top()) : m_layout.headerFrame(s);
        // Headers are child widgets of the viewport, not painted content, so they are placed in
        // viewport coordinates and moved by hand on every scroll.
        header->setGeometry(frame.translated(0, -visible.top()));
        header->show();
        header->raise();
    }
    for (GridSectionHeader *header : std::as_const(spare)) {
        header->setSection(-1);
        header->hide();
    }
}

QList<GridSectionHeader *> GridCollectionView::headerViews() const
{
    QList<GridSectionHeader *> result;
    for (GridSectionHeader *header : m_headerPool) {
        if (header->section() >= 0 && !header->isHidden())
            result.append(header);
    }
    // The pool is in order of creation, and widgets change sections as they are handed out again,
    // so the order on screen has to be worked out from their positions.
    std::sort(result.begin(), result.end(),
        [](const GridSectionHeader *a, const GridSectionHeader *b) { return a->y() < b->y(); });
    return result;
}

// Tells how far the header at the top edge has been moved from its natural place: a natural top of
// 300 and a pinned top of 500 give 200. Zero when headers are not pinned or the section there has
// none.
int GridCollectionView::pinnedHeaderOffset() const
{
    if (!m_pinned)
        return 0;
    const int top = contentOffset();
    for (int s : m_layout.sectionsIn(top, top + 1)) {
        const QRect natural = m_layout.headerFrame(s);
        if (!natural.isEmpty())
            return m_layout.pinnedHeaderFrame(s, top).top() - natural.top();
    }
    return 0;
}

QList<QRect> GridCollectionView::itemFrames(int section) const
{
    QList<QRect> frames;
    const int count = m_layout.itemCount(section);
    frames.reserve(count);
    for (int i = 0; i < count; ++i)
        frames.append(m_layout.itemFrame({ section, i }));
    return frames;
}

int GridCollectionView::visibleWidth() const { return viewport()->width(); }

QRect GridCollectionView::visualRect(const IndexPath &path) const
{
    return m_layout.itemFrame(path).translated(0, -contentOffset());
}

std::optional<IndexPath> GridCollectionView::indexPathForItemAt(const QPoint &point) const
{
    return m_layout.indexPathAt(point + QPoint(0, contentOffset()));
}

QList<IndexPath> GridCollectionView::indexPathsForVisibleItems() const
{
    return m_layout.indexPathsIn(visibleContentRect());
}

void GridCollectionView::scrollToItem(const IndexPath &path)
{
    // An empty frame means there is no such cell to scroll to.
    QRect frame = m_layout.itemFrame(path);
    if (frame.isEmpty())
        return;
    frame.adjust(0, -AdaptiveGridLayout::insetTop, 0, AdaptiveGridLayout::insetTop);
    const int top = contentOffset();
    // A pinned header covers the top of the viewport, so a cell brought to the very edge would be
    // hidden under it. Its height is added to the room needed above the cell.
    const int pinnedHeader = m_pinned && !m_layout.headerFrame(path.section).isEmpty()
        ? AdaptiveGridLayout::headerHeight
        : 0;
    // What floats over the bottom edge (the selection bar) covers the last points.
    const int shown = std::max(1, viewport()->height() - m_bottomInset);
    if (frame.top() - pinnedHeader < top)
        verticalScrollBar()->setValue(frame.top() - pinnedHeader);
    else if (frame.bottom() > top + shown)
        verticalScrollBar()->setValue(frame.bottom() - shown + 1);
}

QList<IndexPath> GridCollectionView::selectionIndexPaths() const { return m_selected.toList(); }

// Takes a selection from the coordinator's side. Paths outside the current counts are dropped, and
// the change is painted but not reported back, unlike in userChangedSelection.
void GridCollectionView::setSelection(IndexPathSet paths)
{
    paths.keepWithin(m_counts);
    if (paths == m_selected)
        return;
    m_selected = std::move(paths);
    if (m_current && !m_selected.contains(*m_current))
        m_current.reset();
    // With no current cell left, keyboard moves start from the first selected cell.
    // setFocusIndexPaths may then replace both values with those the model remembers.
    if (!m_current && !m_selected.isEmpty()) {
        m_current = m_selected.first();
        m_anchor = m_current;
    }
    viewport()->update();
}

// Sets the ends that Shift ranges and key moves start from. A missing path, or one outside the
// counts, leaves the value held as it is. Nothing is painted, since neither end is drawn by this
// view.
void GridCollectionView::setFocusIndexPaths(
    const std::optional<IndexPath> &anchor, const std::optional<IndexPath> &current)
{
    const auto inside = [this](const std::optional<IndexPath> &p) {
        return p && p->section >= 0 && p->section < m_counts.size() && p->item >= 0
            && p->item < m_counts[p->section];
    };
    if (inside(anchor))
        m_anchor = anchor;
    if (inside(current))
        m_current = current;
}

// Ends every selection change made by the user: paint, then accessibility, then the coordinator.
// m_selected and m_current must be final before the call. Without a set to compare with, or when
// both sets together hold more than 64 cells, the whole viewport is repainted.
void GridCollectionView::userChangedSelection(const IndexPathSet *before, bool paintNow)
{
    // A step from cell to cell repaints the two cells (and the tint around them), not
    // the screen: the rest of the grid, and what floats over it, stay as they are.
    constexpr qsizetype fewCells = 64;
    QRegion changed;
    if (before && before->size() + m_selected.size() <= fewCells) {
        const auto add = [&](const IndexPathSet &from, const IndexPathSet &to) {
            from.forEach([&](const IndexPath &path) {
                if (!to.contains(path))
                    changed += visualRect(path).adjusted(-8, -8, 8, 8);
            });
        };
        add(*before, m_selected);
        add(m_selected, *before);
    } else {
        changed = viewport()->rect();
    }
    // A step by key is drawn and shown here, before the model, the inspector and the
    // counts take their turn: they are painted after it.
    if (paintNow)
        viewport()->repaint(changed);
    else
        viewport()->update(changed);
    // Screen readers hear the cell the selection moved to.
    const FileCellView *cell = m_current ? cellForItem(*m_current) : nullptr;
    const QString label = cell ? cell->accessibleLabel() : QString();
    if (label != accessibleDescription()) {
        setAccessibleDescription(label);
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // The coordinator notes these ids as synced before it hands them to the model, so the same set
    // coming back through syncSelection is not applied a second time.
    if (m_coordinator)
        m_coordinator->selectionDidChange();
}

void GridCollectionView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const Appearance appearance = Theme::appearanceOf(this);
    const int top = contentOffset();
    const bool reduceMotion = m_coordinator && m_coordinator->reduceMotion();
    // The area to paint leaves out the section headers above it, so it is most often a few
    // bands: each is painted under a clip of its own rectangle. Under a clip of many
    // rectangles every picture and fill is blended in runs of single rows, which the toolkit
    // hands to its thread pool while the paint waits; under one rectangle it is copied. An
    // area of many pieces (cells updated one by one) is painted once, under its own clip.
    constexpr int mostParts = 8;
    const QRegion &region = event->region();
    const QList<QRect> parts = region.rectCount() <= mostParts
        ? QList<QRect>(region.begin(), region.end())
        : QList<QRect> { region.boundingRect() };
    for (const QRect &part : parts) {
        // With a single part the painter keeps the clip of the paint event itself, so none is set.
        if (parts.size() > 1)
            painter.setClipRect(part);
        painter.fillRect(part, Theme::background.resolve(appearance));
        // Cells may paint up to 8 points outside their frame, so a neighbour just beyond the part
        // is painted as well. The part is moved into content coordinates to be compared with
        // layout frames.
        const QRect dirty = part.translated(0, top).adjusted(-8, -8, 8, 8);
        for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
            const QRect frame = m_layout.itemFrame(it.key());
            if (!frame.intersects(dirty))
                continue;
            FileCellView *cell = it.value();
            // Selection and hover are handed to the cell at paint time. Changing m_selected or
            // m_hover therefore needs a repaint and no walk over the cells.
            cell->setSelected(m_selected.contains(it.key()));
            cell->setHovering(m_hover == it.key());
            cell->paint(painter, frame.translated(0, -top), appearance, reduceMotion);
        }
    }
    painter.setClipping(false);
    if (m_gesture == Gesture::band) {
        // Both corners are kept in content coordinates, so the band stays with the files while the
        // grid scrolls. normalized() allows dragging in any direction.
        const QRect band = QRect(m_pressContent, m_bandEnd).normalized().translated(0, -top);
        QColor fill = Theme::accent.resolve(appearance);
        fill.setAlphaF(0.15f);
        painter.fillRect(band, fill);
        painter.setPen(Theme::accent.resolve(appearance));
        // A pen of one point draws the right and bottom edges one point outside the rectangle, so
        // the outline is drawn one smaller to stay within the fill.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void GridCollectionView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    prepareLayout();
    updateScrollRange();
    updateVisibleCells(false);
    updateHeaders();
    viewport()->update();
}

// Replaces the base class's handling of a scroll: cells for the new offset are bound, headers are
// moved, and the whole viewport is painted again.
void GridCollectionView::scrollContentsBy(int, int)
{
    // What scrolled into view first; the margin on the next turn of the event loop.
    updateVisibleCells(false, true);
    updateHeaders();
    viewport()->update();
}

bool GridCollectionView::viewportEvent(QEvent *event)
{
    // Cells are not widgets, so their tooltips are found by position. The visual rectangle passed
    // along makes the tip go away when the mouse leaves the cell.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto path = indexPathForItemAt(help->pos());
        FileCellView *cell = path ? cellForItem(*path) : nullptr;
        if (cell)
            QToolTip::showText(help->globalPos(), cell->toolTip(), viewport(), visualRect(*path));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void GridCollectionView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Colours are resolved while painting, so a repaint is enough to take up a new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

// Finds where a key leads from a cell, or nothing when there is no cell that way. Left, Right,
// Home and End use flat indexes and so cross sections; Up and Down keep to the column. from must
// lie in the grid.
std::optional<IndexPath> GridCollectionView::step(const IndexPath &from, int key) const
{
    const int flat = flatIndex(from);
    switch (key) {
    case Qt::Key_Left:
        return flat > 0 ? std::optional(pathAt(flat - 1)) : std::nullopt;
    case Qt::Key_Right:
        return flat + 1 < itemTotal() ? std::optional(pathAt(flat + 1)) : std::nullopt;
    case Qt::Key_Home:
        return itemTotal() > 0 ? std::optional(pathAt(0)) : std::nullopt;
    case Qt::Key_End:
        return itemTotal() > 0 ? std::optional(pathAt(itemTotal() - 1)) : std::nullopt;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int columns = m_layout.currentFit().columns;
        // With 3 columns, item 7 is in column 1 (7 % 3), which is kept when the move goes on into
        // another section.
        const int column = from.item % columns;
        const int row = m_layout.rowOf(from) + (key == Qt::Key_Down ? 1 : -1);
        if (row >= 0 && row < m_layout.rowCount(from.section))
            return m_layout.cellAt(from.section, row, column);
        // Across sections: the last row of the section above, the first of the one below.
        for (int s = from.section + (key == Qt::Key_Down ? 1 : -1); s >= 0 && s < m_counts.size();
             s += key == Qt::Key_Down ? 1 : -1) {
            if (m_counts[s] == 0)
                continue;
            return m_layout.cellAt(s, key == Qt::Key_Down ? 0 : m_layout.rowCount(s) - 1, column);
        }
        return std::nullopt;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QRect frame = m_layout.itemFrame(from);
        frame.translate(0, key == Qt::Key_PageDown ? viewport()->height() : -viewport()->height());
        frame.moveTop(std::clamp(frame.top(), 0, std::max(0, m_layout.contentHeight() - 1)));
        // The spot a page away may fall on a header or in a gap between cells. The search then
        // goes back towards the starting cell in steps of 8 points: up for Page Down, down for
        // Page Up.
        for (int dy = 0; dy < m_layout.contentHeight(); dy += 8) {
            const int y
                = key == Qt::Key_PageDown ? frame.center().y() - dy : frame.center().y() + dy;
            if (auto p = m_layout.indexPathAt(QPoint(frame.center().x(), y)))
                return p;
            if (y < 0 || y > m_layout.contentHeight())
                break;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Moves the current cell. With Shift, the selection becomes the range between anchor and target in
// flat order, and the anchor stays: from anchor 7, a move to 3 selects 3 to 7, and a following
// move to 9 selects 7 to 9. Without Shift, the target is selected alone and becomes the anchor.
void GridCollectionView::moveCurrent(const IndexPath &target, Qt::KeyboardModifiers modifiers)
{
    const IndexPathSet before = m_selected;
    if (modifiers & Qt::ShiftModifier) {
        if (!m_anchor)
            m_anchor = m_current ? *m_current : target;
        const int a = flatIndex(*m_anchor);
        const int b = flatIndex(target);
        m_selected.clear();
        for (int i = std::min(a, b); i <= std::max(a, b); ++i)
            m_selected.insert(pathAt(i));
    } else {
        m_selected = { target };
        m_anchor = target;
    }
    m_current = target;
    // Scrolling comes first so that the target cell is bound when its label is read. If the offset
    // changed, every cell has moved, so the old selection is withheld and the whole viewport is
    // painted.
    const int top = contentOffset();
    scrollToItem(target);
    userChangedSelection(contentOffset() == top ? &before : nullptr, true);
}

void GridCollectionView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is taken off because Select All compares the modifiers for an exact match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_coordinator)
            m_coordinator->openSelection();
        return;
    case Qt::Key_Backspace:
        if (mods & Qt::ControlModifier) {
            if (m_coordinator)
                m_coordinator->trashSelection();
            return;
        }
        // Without Control the key is left to the base class and trashes nothing.
        break;
    case Qt::Key_Space:
        if (m_coordinator)
            m_coordinator->toggleQuickLook();
        return;
    case Qt::Key_Escape:
        if (m_coordinator && m_coordinator->quickLookVisible()) {
            m_coordinator->toggleQuickLook();
            return;
        }
        event->ignore(); // on to the window: search mode, sheets
        return;
    case Qt::Key_A:
        if (mods == Qt::ControlModifier) {
            m_selected = IndexPathSet::all(m_counts);
            userChangedSelection();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (itemTotal() == 0)
            return;
        if (!m_current) {
            const QList<IndexPath> selected = selectionIndexPaths();
            if (selected.isEmpty()) {
                // Nothing selected yet: the first cell, or the last going backwards.
                const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up
                    || event->key() == Qt::Key_End || event->key() == Qt::Key_PageUp;
                moveCurrent(pathAt(back ? itemTotal() - 1 : 0), mods);
                return;
            }
            // A selection without a current cell: the move starts from its first cell in grid
            // order.
            m_current = selected.first();
        }
        if (auto to = step(*m_current, event->key()))
            moveCurrent(*to, mods);
        return;
    }
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void GridCollectionView::setHover(std::optional<IndexPath> path)
{
    if (m_hover == path)
        return;
    // The cell left behind must be repainted as well, and this has to happen while m_hover still
    // names it.
    if (m_hover)
        viewport()->update(visualRect(*m_hover).adjusted(-8, -8, 8, 8));
    m_hover = path;
    if (m_hover)
        viewport()->update(visualRect(*m_hover).adjusted(-8, -8, 8, 8));
}

void GridCollectionView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // Kept in content coordinates, so that scrolling during a drag or a band does not shift the
    // starting point.
    m_pressContent = pos + QPoint(0, contentOffset());
    m_bandEnd = m_pressContent;
    m_pressModifiers = event->modifiers();
    m_pressPath = indexPathForItemAt(pos);
    if (event->button() != Qt::LeftButton) {
        m_gesture = Gesture::none;
        return;
    }
    if (m_pressPath) {
        // A hover button acts at once and leaves the selection alone.
        setHover(m_pressPath);
        FileCellView *cell = cellForItem(*m_pressPath);
        if (cell && m_coordinator) {
            const auto button = cell->buttonAt(visualRect(*m_pressPath), pos);
            if (button != FileCellView::Button::none) {
                // Marks the press as used up: the release leaves the selection alone and a double
                // click does not open the file.
                m_gesture = Gesture::button;
                if (cell->item()) {
                    if (button == FileCellView::Button::quickLook)
                        m_coordinator->quickLook(*cell->item());
                    else
                        m_coordinator->copyText(*cell->item());
                }
                return;
            }
        }
        const IndexPath path = *m_pressPath;
        m_gesture = Gesture::pressOnCell;
        // Noted before the selection changes, since the release needs to know whether this press
        // found the cell already selected.
        m_pressWasSelected = m_selected.contains(path);
        if (m_pressModifiers & Qt::ControlModifier) {
            if (m_pressWasSelected)
                m_selected.remove(path);
            else
                m_selected.insert(path);
            m_anchor = path;
            m_current = path;
            userChangedSelection();
        } else if (m_pressModifiers & Qt::ShiftModifier) {
            moveCurrent(path, Qt::ShiftModifier);
        } else if (!m_pressWasSelected) {
            const IndexPathSet before = std::exchange(m_selected, { path });
            m_anchor = path;
            m_current = path;
            userChangedSelection(&before);
        } else {
            m_current = path; // a selected cell: the whole selection may be dragged
        }
        return;
    }
    // Empty space: a rubber band; without a modifier it starts from nothing.
    m_gesture = Gesture::band;
    m_bandBase = (m_pressModifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ? m_selected
                                                                                : IndexPathSet();
    // A press on empty space with nothing selected changes nothing, so the coordinator is not
    // told.
    if (m_bandBase != m_selected) {
        m_selected = m_bandBase;
        userChangedSelection();
    }
}

void GridCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        setHover(indexPathForItemAt(pos));
        return;
    }
    // The press becomes a drag once the pointer has gone the system's start distance, counted as
    // horizontal plus vertical movement. Smaller moves still count as a click.
    if (m_gesture == Gesture::pressOnCell) {
        if ((pos + QPoint(0, contentOffset()) - m_pressContent).manhattanLength()
            >= QApplication::startDragDistance()) {
            // The gesture is ended before startDrag, whose exec does not return until the drop. A
            // release afterwards would otherwise count as a click and cut the selection down to
            // one cell.
            m_gesture = Gesture::none;
            startDrag();
        }
        return;
    }
    if (m_gesture == Gesture::band) {
        // Scroll along when the band reaches an edge.
        if (pos.y() < 0)
            verticalScrollBar()->setValue(contentOffset() + pos.y());
        else if (pos.y() > viewport()->height())
            verticalScrollBar()->setValue(contentOffset() + pos.y() - viewport()->height());
        // Read after the scrolling above, so that the band's end matches the new offset.
        m_bandEnd = pos + QPoint(0, contentOffset());
        const QRect band = QRect(m_pressContent, m_bandEnd).normalized();
        // Worked out from the selection at the press on every move, so cells the band no longer
        // covers go back to their former state. With Control, covered cells are toggled: a base of
        // 2 and 3 with a band over 3 and 4 gives 2 and 4.
        IndexPathSet next = m_bandBase;
        for (const IndexPath &p : m_layout.indexPathsIn(band)) {
            if (m_pressModifiers & Qt::ControlModifier && m_bandBase.contains(p))
                next.remove(p);
            else
                next.insert(p);
        }
        if (next != m_selected) {
            m_selected = next;
            userChangedSelection();
        }
        viewport()->update();
    }
}

void GridCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_gesture == Gesture::pressOnCell && m_pressPath && m_pressWasSelected
        && !(m_pressModifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        && event->button() == Qt::LeftButton) {
        // A click on a selected cell, not a drag: that cell alone.
        if (m_selected != IndexPathSet { *m_pressPath }) {
            m_selected = { *m_pressPath };
            m_anchor = m_pressPath;
            userChangedSelection();
        }
    }
    if (m_gesture == Gesture::band)
        viewport()->update();
    m_gesture = Gesture::none;
}

void GridCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event alone, so the usual press handling
    // is run by hand.
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_gesture == Gesture::button)
        return;
    // Keeps the release that follows from being taken for a click on a selected cell.
    m_gesture = Gesture::none;
    const auto path = indexPathForItemAt(event->position().toPoint());
    if (!path || !m_coordinator)
        return;
    // Opens the file under the pointer, not the whole selection. Nothing opens while its record is
    // still being read.
    if (auto file = m_coordinator->file(*path))
        m_coordinator->openFiles({ *file });
}

void GridCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu is for the current cell, shown at it.
    QPoint pos = event->pos();
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && m_current) {
        // Scrolled first, since the cell's place on screen depends on the offset.
        scrollToItem(*m_current);
        pos = visualRect(*m_current).center();
        globalPos = viewport()->mapToGlobal(pos);
    }
    const auto path = indexPathForItemAt(pos);
    if (!path || !m_coordinator)
        return; // nothing over empty space
    // A cell outside the selection replaces it; a cell inside leaves it whole, so the menu serves
    // all selected files. The change is reported before the menu is asked for, because the
    // coordinator may have the model read the records of its own selection.
    if (!m_selected.contains(*path)) {
        m_selected = { *path };
        m_anchor = path;
        m_current = path;
        userChangedSelection();
    }
    QMenu *menu = m_coordinator->menu(this, pos);
    // No menu may also mean that records are still being read; the coordinator then shows the menu
    // itself once they arrive.
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menuPresenter(menu, globalPos);
}

void GridCollectionView::leaveEvent(QEvent *event)
{
    setHover(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void GridCollectionView::startDrag()
{
    if (!m_coordinator)
        return;
    QMimeData *data = m_coordinator->dragData(selectionIndexPaths());
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    if (m_pressPath) {
        if (FileCellView *cell = cellForItem(*m_pressPath)) {
            const QRect frame = visualRect(*m_pressPath);
            // Sized in device pixels and then given the ratio, so the painter works in points and
            // the picture stays sharp: 170 points at ratio 2 make 340 pixels.
            QPixmap pixmap(frame.size() * devicePixelRatioF());
            pixmap.setDevicePixelRatio(devicePixelRatioF());
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setOpacity(0.85);
            cell->paint(
                painter, QRect(QPoint(0, 0), frame.size()), Theme::appearanceOf(this), true);
            painter.end();
            drag->setPixmap(pixmap);
            // Keeps the picture under the pointer where the cell was pressed: a press at content y
            // 1250 with offset 1000 and a cell top of 200 on screen gives 50.
            drag->setHotSpot(m_pressContent - QPoint(0, contentOffset()) - frame.topLeft());
        }
    }
    // Copying is the one action offered, so a drop target is not given a move to choose.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace folby
