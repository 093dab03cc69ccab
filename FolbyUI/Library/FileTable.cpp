/*
 * Shows the file list as a table and keeps its selection in step with the application's. A change
 * made in the table runs through pushSelection() to AppModel, a change made elsewhere comes back
 * through pullSelection(), and m_syncing keeps one direction from setting off the other.
 * Selections are matched by file id, since rows move when the list changes, and records are read
 * on demand, so a row can exist before its record does. A shared anchor and current file let Shift
 * ranges go on from where another view left them.
 */
#include "FolbyUI/Library/FileTable.h"

#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SourceMonogram.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Library/FileTableModel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SelectionFocus.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace folby {

namespace {

constexpr int kSideInset = 16;

// Paints the cells: the name with its thumbnail, secondary texts, the source with its
// monogram, "—" in the tertiary colour.
class FileCellDelegate : public QStyledItemDelegate
{
public:
    FileCellDelegate(FileTable *table, FileTableModel *rows)
        : QStyledItemDelegate(table)
        , m_table(table)
        , m_rows(rows)
    {
        connect(&ThumbnailCache::shared(), &ThumbnailCache::thumbnailReady, this,
            [this] { m_table->viewport()->update(); });
    }

    void paint(
        QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        // Background and selection from the style, without text.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);

        const FileItem file = m_rows->file(index.row());
        const QWidget *w = m_table;
        const QRect r = option.rect.adjusted(8, 0, -6, 0);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QFont font = Theme::plainFont(13);
        // A selected row uses one colour for all three levels of text, the palette's highlighted
        // text, which belongs with the selection background the style has just drawn.
        const QColor primary = selected ? option.palette.color(QPalette::HighlightedText)
                                        : Theme::color(Theme::text, w);
        const QColor secondary = selected ? primary : Theme::color(Theme::textSecondary, w);
        const QColor tertiary = selected ? primary : Theme::color(Theme::textTertiary, w);
        const QString text = FileTableModel::cellText(file, index.column());
        switch (index.column()) {
        case FileTableModel::name: {
            const QRectF thumb(r.left(), r.center().y() - 10.5, 22, 22);
            QPainterPath clip;
            clip.addRoundedRect(thumb, 4, 4);
            // The clip lives in its own save/restore pair, so the edge and the name drawn
            // afterwards are not cut off by it.
            p->save();
            p->setClipPath(clip);
            ThumbnailCache &cache = ThumbnailCache::shared();
            QPixmap picture = cache.cachedPixmap(file, 22);
            if (picture.isNull()) {
                const QString key = ThumbnailCache::key(file, ThumbnailCache::bucket(22));
                if (!m_asked.contains(key)) { // once per file: a file may have no picture
                    m_asked.insert(key);
                    cache.thumbnail(file, 22); // repaints when ready
                }
            }
            ThumbnailView::paint(*p, thumb, picture, file, 22, ThumbnailView::ContentMode::fill);
            p->restore();
            // A faint edge, so a white page shows on a white row.
            p->setPen(QPen(Theme::color(Theme::text.withOpacity(0.14), w), 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
            p->setFont(font);
            p->setPen(primary);
            // 22 for the thumbnail plus a gap of 8; the source column below does the same with 14
            // + 5 = 19.
            const QRect textRect = r.adjusted(30, 0, 0, 0);
            p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(font).elidedText(oneLine(text), Qt::ElideMiddle, textRect.width()));
            break;
        }
        case FileTableModel::from:
            if (file.sourceName) {
                const QString kind = file.sourceKind.value_or(QStringLiteral("web"));
                const QRectF tile(r.left(), r.center().y() - 7, 14, 14);
                IconTile::paint(*p, tile, sourceSymbol(kind),
                    Theme::color(SourceMonogram::tintFor(kind, *file.sourceName), w), false);
                p->setFont(font);
                p->setPen(primary);
                const QRect textRect = r.adjusted(19, 0, 0, 0);
                p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
            } else {
                p->setFont(font);
                p->setPen(tertiary);
                p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
            }
            break;
        default:
            if (index.column() == FileTableModel::size)
                font = Theme::monospacedDigits(font);
            p->setFont(font);
            p->setPen(secondary);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(FileTableModel::idealWidth(index.column()), 30);
    }

private:
    FileTable *m_table;
    FileTableModel *m_rows;
    mutable QSet<QString> m_asked;
};

} // namespace

FileTable::FileTable(AppModel &model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_rows(new FileTableModel(this))
{
    setObjectName(QStringLiteral("fileTable"));
    setAccessibleName(QStringLiteral("Files"));
    setModel(m_rows);
    // Rows are filled lazily: the table model names a row it wants, AppModel is asked for it, and
    // fileItemsChanged brings the table model the news.
    m_rows->setWantRow([this](qsizetype row) { m_model.needFile(row); });
    connect(&m_model, &AppModel::fileItemsChanged, m_rows, &FileTableModel::recordsArrived);
    setItemDelegate(new FileCellDelegate(this, m_rows));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scroll bar values are pixels in this mode, which updateGeometries() and scrollTo() rely on
    // when they add the inset.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFrameShape(QFrame::NoFrame);
    // Inset from the screen's edges like the header above it.
    setContentsMargins(kSideInset, 0, kSideInset, 0);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header knows one minimum for all columns; the sectionResized handler below holds each
    // column to its own.
    header->setMinimumSectionSize(FileTableModel::minimumWidth(FileTableModel::size));
    header->setStretchLastSection(true);
    for (int c = 0; c < FileTableModel::columnCount_; ++c)
        header->resizeSection(c, FileTableModel::idealWidth(c));
    // Resizing in here emits sectionResized again, but with the size equal to the minimum, so the
    // second call goes no further.
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int size) {
        const int minimum = FileTableModel::minimumWidth(column);
        if (size < minimum)
            header->resizeSection(column, minimum);
    });

    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(
        selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileTable::pushSelection);
    connect(&m_model, &AppModel::selectedIDsChanged, this, &FileTable::pullSelection);
    connect(&m_model, &AppModel::appearanceTickChanged, viewport(), qOverload<>(&QWidget::update));

    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid())
            return; // empty space: no menu
        // The files may come later, when the table could be gone, hence the guarded pointer. An
        // empty answer opens no menu.
        withFilesForClick(index.row(), [self = QPointer(this), pos](const FileList &files) {
            if (!self || files.isEmpty())
                return;
            auto *menu = new FileContextMenu(self->m_model, files, self);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(self->viewport()->mapToGlobal(pos));
        });
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            withFilesForClick(
                index.row(), [](const FileList &files) { SharedFileActions::openFiles(files); });
    });
}

// Replaces the rows with the guard up, so that selection changes caused by the swap do not
// overwrite the model's selection. The guard must be down again before pullSelection(), which
// otherwise returns at once; that call then selects the same files at their new rows.
void FileTable::setFiles(const FileWindow &files)
{
    m_syncing = true;
    m_rows->setFiles(files);
    m_syncing = false;
    pullSelection();
}

// Passes on the files a click on the row is meant for, at once or after their records have been
// read. A row out of range, or an unselected row whose record has not been read, leads to no call
// at all.
void FileTable::withFilesForClick(int row, const std::function<void(const FileList &)> &then)
{
    if (row < 0 || row >= m_rows->rowCount())
        return;
    const qint64 id = m_rows->files().id(row);
    // A selected row stands for the whole selection, its records read first when they
    // are not at hand.
    if (id && m_model.selectedIDs().contains(id)) {
        m_model.withSelectedFiles(then);
        return;
    }
    if (m_rows->files().isRead(row))
        then({ m_rows->file(row) });
}

void FileTable::pushSelection()
{
    if (m_syncing)
        return;
    // Rows with id 0 are left out, as 0 stands for no file here.
    FileIDSet ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        if (const qint64 id = m_rows->files().id(index.row()))
            ids.insert(id);
    // A range keeps its anchor; any other change starts from the row it made current.
    const QModelIndex current = currentIndex();
    const qint64 currentID = current.isValid() ? m_rows->files().id(current.row()) : 0;
    // The focus goes first, so that code reacting to the new ids already finds the matching anchor
    // and current file. A plain click on file 7 stores 7 and 7; a Shift range from there to file 9
    // stores 7 and 9.
    SelectionFocus::set(
        m_model, { m_extending ? SelectionFocus::of(m_model).anchor : currentID, currentID });
    m_syncing = true;
    m_model.setSelectedIDs(ids);
    m_syncing = false;
}

// Selects the rows of the model's ids. Ids without a row in this list are passed over, and
// m_syncing keeps pushSelection() from writing the reduced set back over the model's.
void FileTable::pullSelection()
{
    // An empty table (the grid shows the list) has nothing to select.
    if (m_syncing || m_rows->rowCount() == 0)
        return;
    QList<int> rows;
    for (const qint64 id : m_model.selectedIDs()) {
        const int row = m_rows->rowOf(id);
        if (row >= 0)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int last = m_rows->columnCount() - 1;
    // Joins neighbouring rows into ranges, which needs them sorted: rows 2, 3, 4 and 7 become the
    // ranges 2–4 and 7.
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_rows->index(rows[i], 0), m_rows->index(rows[j], last));
        i = j + 1;
    }
    m_syncing = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Moves go on from the file the grid left current.
    const qint64 currentID = SelectionFocus::of(m_model).current;
    const int current = currentID ? m_rows->rowOf(currentID) : -1;
    if (current >= 0)
        selectionModel()->setCurrentIndex(m_rows->index(current, 0), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// Selects the rows from the shared anchor to this one. Returns false, with nothing changed, when
// the anchor is unset or has no row here or the row is out of range, so that callers fall back on
// Qt's own handling.
bool FileTable::extendTo(int row)
{
    const qint64 anchorID = SelectionFocus::of(m_model).anchor;
    const int anchor = anchorID ? m_rows->rowOf(anchorID) : -1;
    if (anchor < 0 || row < 0 || row >= m_rows->rowCount())
        return false;
    const int last = m_rows->columnCount() - 1;
    // While this is set, pushSelection() keeps the anchor. The current row moves before select(),
    // because select() sets off pushSelection(), which reads currentIndex().
    m_extending = true;
    selectionModel()->setCurrentIndex(m_rows->index(row, 0), QItemSelectionModel::NoUpdate);
    // The range is rebuilt from the anchor each time, so it can also shrink: anchor 5, then row 9,
    // then row 7 leaves rows 5–7.
    selectionModel()->select(QItemSelection(m_rows->index(std::min(anchor, row), 0),
                                 m_rows->index(std::max(anchor, row), last)),
        QItemSelectionModel::ClearAndSelect);
    m_extending = false;
    scrollTo(m_rows->index(row, 0));
    return true;
}

void FileTable::setBottomInset(int inset)
{
    inset = std::max(0, inset);
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    updateGeometries();
}

void FileTable::updateGeometries()
{
    QTableView::updateGeometries();
    // Room to scroll the last row above what floats over the bottom edge.
    QScrollBar *bar = verticalScrollBar();
    // The base class has just set the range anew, so the inset does not pile up over repeated
    // calls: a maximum of 500 with an inset of 60 becomes 560.
    if (m_bottomInset > 0 && model() && model()->rowCount() > 0)
        bar->setRange(0, std::max(0, bar->maximum() + m_bottomInset));
}

void FileTable::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || m_bottomInset <= 0
        || (hint != EnsureVisible && hint != PositionAtBottom))
        return;
    const QRect row = visualRect(index);
    // The base class takes the whole viewport as visible. With 400 pixels and an inset of 60, 340
    // count: a row ending at 359 scrolls by 359 - 340 + 1 = 20 and then ends at 339.
    const int shown = std::max(1, viewport()->height() - m_bottomInset);
    if (row.bottom() >= shown)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + row.bottom() - shown + 1);
}

// Home and End go to the first and last row, where QTableView would move along the columns of the
// current row.
QModelIndex FileTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && m_rows->rowCount() > 0)
        return m_rows->index(action == MoveHome ? 0 : m_rows->rowCount() - 1, 0);
    return QTableView::moveCursor(action, modifiers);
}

void FileTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && extendTo(index.row())) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void FileTable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // The first file selected, in list order.
        const SelectionSummary &selection = m_model.selectionSummary();
        if (!selection.firstRows.isEmpty()) {
            if (const FileItem *first = m_model.files().record(selection.firstRows.first()))
                m_model.setQuickLookURL(QUrl::fromLocalFile(first->path));
        }
        // Accepted even when there was nothing to show, as the base class would let Space act on
        // the selection.
        event->accept();
        return;
    }
    // The keypad flag is masked out so that the arrow keys there extend the range too.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        static const QHash<int, CursorAction> moves { { Qt::Key_Up, MoveUp },
            { Qt::Key_Down, MoveDown }, { Qt::Key_PageUp, MovePageUp },
            { Qt::Key_PageDown, MovePageDown }, { Qt::Key_Home, MoveHome },
            { Qt::Key_End, MoveEnd } };
        const auto move = moves.constFind(event->key());
        if (move != moves.cend()) {
            // moveCursor() works out the target from the current row, which is the moving end of
            // the range, while the anchor stays put. With 10 rows and the anchor at row 3,
            // Shift+End selects rows 3–9.
            const QModelIndex to = moveCursor(*move, Qt::NoModifier);
            if (to.isValid() && extendTo(to.row())) {
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace folby
