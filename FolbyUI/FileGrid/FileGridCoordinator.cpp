#include "FolbyUI/FileGrid/FileGridCoordinator.h"

#include "FolbyPlatform/ReleaseOffThread.h"
#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/FileMenu.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/GridSectionHeader.h"
#include "FolbyUI/FileGrid/IndexPathSet.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/CopyText.h"
#include "FolbyUI/Model/SelectionFocus.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Model/ViewSettings.h"

#include <QMenu>
#include <QMimeData>
#include <QRegion>

#include <algorithm>
#include <numeric>

namespace folby {

FileGridCoordinator::FileGridCoordinator(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{ }

GridCollectionView *FileGridCoordinator::collectionView() const { return m_collectionView; }

void FileGridCoordinator::setCollectionView(GridCollectionView *view) { m_collectionView = view; }

QString FileGridCoordinator::signature(const FileGridSection &section)
{
    QList<int> rows(section.files.size());
    std::iota(rows.begin(), rows.end(), 0);
    return signature(section.title, rows, section.files);
}

QString FileGridCoordinator::signature(
    const std::optional<QString> &title, const QList<int> &rows, const FileWindow &files)
{
    QString text = title.value_or(QString());
    text.reserve(text.size() + rows.size() * 7 + 8);
    text += QLatin1Char(':');
    bool first = true;
    for (int row : rows) {
        const qint64 id = files.id(row);
        if (!id)
            continue;
        if (!first)
            text += QLatin1Char(',');
        text += QString::number(id);
        first = false;
    }
    text += QLatin1Char(';') + QString::number(rows.size());
    return text;
}

QList<FileGridSection> FileGridCoordinator::sections() const
{
    QList<FileGridSection> result;
    for (const SectionRows &section : m_rows) {
        FileGridSection s { section.title, {} };
        for (int row : section.rows)
            s.files.append(m_files[row]);
        result.append(s);
    }
    return result;
}

void FileGridCoordinator::rebuildPaths()
{
    // A position a row, found through the list's own id → row index: a long list is not
    // hashed again here.
    m_pathOfRow.fill(IndexPath { -1, -1 }, m_files.size());
    m_counts.clear();
    IndexPath *paths = m_pathOfRow.data();
    const qsizetype places = m_pathOfRow.size();
    for (int s = 0; s < m_rows.size(); ++s) {
        const QList<int> &rows = m_rows.at(s).rows;
        m_counts.append(int(rows.size()));
        const int *row = rows.constData();
        for (int i = 0; i < rows.size(); ++i) {
            if (row[i] >= 0 && row[i] < places)
                paths[row[i]] = IndexPath { s, i };
        }
    }
}

std::optional<IndexPath> FileGridCoordinator::pathOf(qint64 id) const
{
    if (!id)
        return std::nullopt;
    const qsizetype row = m_files.rowOf(id);
    if (row < 0 || row >= m_pathOfRow.size() || m_pathOfRow[row].section < 0)
        return std::nullopt;
    return m_pathOfRow[row];
}

void FileGridCoordinator::update(const FileWindow &files, bool grouped, CellDetail detail,
    const FileIDSet &selectedIDs, double cellSize)
{
    GridCollectionView *view = m_collectionView;
    if (!view)
        return;
    // A stored size that is zero, negative or not a number never reaches the layout.
    cellSize = ViewSettings::clampedCellSize(cellSize);
    m_cellSize = cellSize;
    const bool relayout = view->gridLayout().setTargetSize(cellSize);
    view->setSectionHeadersPinToVisibleBounds(grouped);

    // The sections are worked out once per list (and day): a new selection or cell size
    // hands the grid the same list again.
    const QDate today = QDate::currentDate();
    if (files.sharesRows(m_files) && grouped == m_grouped && detail == m_detail
        && m_sectionedOn == today && m_sectioned) {
        if (relayout)
            view->invalidateLayout();
        syncSelection(selectedIDs);
        return;
    }
    QList<SectionRows> rows;
    if (grouped) {
        // A long list comes with its sections made on the worker that read it, while they
        // hold (the same day).
        const QDateTime now = QDateTime::currentDateTime();
        const DateSections *made = files.dateSections();
        rows = made && made->holdsAt(now, QTimeZone::systemTimeZone())
            ? made->rows
            : FileGrid::dateSectionRows(files, now);
    } else {
        SectionRows all;
        all.rows.resize(files.size());
        std::iota(all.rows.begin(), all.rows.end(), 0);
        rows = { all };
    }
    ++m_sectionings;
    m_sectioned = true;
    m_sectionedOn = today;

    const bool changed = detail != m_detail || grouped != m_grouped;
    m_detail = detail;
    m_grouped = grouped;

    if (!changed && extendsList(rows, files)) {
        // A first page followed by its whole list: the cells shown stay as they are, the
        // layout, the scroll range and the headers' counts follow.
        takeList(files, std::move(rows));
        ++m_extensions;
        view->extendData();
        refreshVisible();
    } else if (changed || !sameSections(rows, files)) {
        takeList(files, std::move(rows));
        ++m_reloads;
        view->reloadData();
    } else {
        if (relayout)
            view->invalidateLayout();
        if (rows != m_rows || files != m_files) {
            // Same files in the same places, some of their fields changed: only the
            // cells on screen are told; the others hear of it when next shown.
            m_files = files;
            m_rows = std::move(rows);
            sumSections();
            refreshVisible();
        } else {
            m_files = files;
        }
    }
    syncSelection(selectedIDs);
}

bool FileGridCoordinator::sameSections(
    const QList<SectionRows> &rows, const FileWindow &files) const
{
    // The same titles, the same positions in each, and the same file at each position:
    // what the signatures of the sections tell apart, without writing them out.
    if (rows != m_rows || files.size() != m_files.size())
        return false;
    const QList<FileKey> &a = files.keys();
    const QList<FileKey> &b = m_files.keys();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id != b.at(i).id)
            return false;
    }
    return true;
}

void FileGridCoordinator::takeList(const FileWindow &files, QList<SectionRows> &&rows)
{
    m_files = files;
    m_rows = std::move(rows);
    rebuildPaths();
    sumSections();
    m_synced.reset();
}

bool FileGridCoordinator::extendsList(const QList<SectionRows> &rows, const FileWindow &files) const
{
    if (m_files.size() == 0 || rows.size() < m_rows.size() || files.size() <= m_files.size())
        return false;
    for (qsizetype s = 0; s < m_rows.size(); ++s) {
        const SectionRows &was = m_rows.at(s);
        const SectionRows &now = rows.at(s);
        if (was.title != now.title || now.rows.size() < was.rows.size())
            return false;
        for (qsizetype i = 0; i < was.rows.size(); ++i) {
            if (files.key(now.rows.at(i)).id != m_files.key(was.rows.at(i)).id)
                return false;
        }
    }
    return true;
}

void FileGridCoordinator::sumSections()
{
    // Once per list: a header is configured again whenever records arrive for the rows
    // on screen, and its section may hold the whole list.
    if (const DateSections *made = m_files.dateSections(); made && made->rows == m_rows) {
        m_sectionBytes = made->bytes;
        return;
    }
    m_sectionBytes = sectionBytes(m_rows, m_files.keys());
}

void FileGridCoordinator::refreshVisible()
{
    GridCollectionView *view = m_collectionView;
    if (!view)
        return;
    // The cells in the margin too: one configured there while its record was being
    // read is not configured again when it scrolls into view.
    QRegion changed;
    const QRect shown = view->viewport()->rect();
    for (const IndexPath &path : view->indexPathsForPreparedItems()) {
        if (FileCellView *cell = view->cellForItem(path)) {
            const std::optional<FileItem> before = cell->item();
            const int size = cell->pointSize();
            const bool reload = configureCell(*cell, path);
            if (reload)
                cell->loadThumbnail(
                    view->thumbnails(), view, [view] { view->viewport()->update(); });
            // Most records that arrive are those of rows in the margin, not on screen
            // yet: only the cells on screen whose file changed are painted again.
            if (reload || before != cell->item() || size != cell->pointSize())
                changed += view->visualRect(path).adjusted(-8, -8, 8, 8) & shown;
        }
    }
    // The section headers on screen sum those fields (count and size): they are told too.
    for (GridSectionHeader *header : view->headerViews())
        configureHeader(*header, header->section());
    ++m_refreshes;
    if (!changed.isEmpty())
        view->viewport()->update(changed);
}

std::optional<FileItem> FileGridCoordinator::file(const IndexPath &path) const
{
    if (const auto row = rowOf(path); row && m_files.isRead(*row))
        return m_files.at(*row);
    return std::nullopt;
}

std::optional<int> FileGridCoordinator::rowOf(const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_rows.size())
        return std::nullopt;
    const QList<int> &rows = m_rows[path.section].rows;
    if (path.item < 0 || path.item >= rows.size())
        return std::nullopt;
    return rows[path.item];
}

FileList FileGridCoordinator::selectedFiles() const
{
    FileList result;
    if (!m_collectionView)
        return result;
    bool whole = true;
    result.reserve(m_collectionView->selection().size());
    m_collectionView->selection().forEach([&](const IndexPath &path) {
        const auto row = whole ? rowOf(path) : std::nullopt;
        if (!row)
            return;
        // Nothing acts on part of a selection: none until every record is read.
        if (!m_files.isRead(*row)) {
            whole = false;
            return;
        }
        result.append(m_files.at(*row));
    });
    return whole ? result : FileList();
}

QSet<qint64> FileGridCoordinator::selectedIDsInGrid() const
{
    QSet<qint64> ids;
    ids.reserve(m_collectionView->selection().size());
    m_collectionView->selection().forEach([&](const IndexPath &path) {
        if (auto row = rowOf(path); row && m_files.id(*row))
            ids.insert(m_files.id(*row));
    });
    return ids;
}

void FileGridCoordinator::syncSelection(const FileIDSet &ids)
{
    if (!m_collectionView)
        return;
    // The selection the grid itself handed the model comes back unchanged (a set shared
    // with it compares at once): a long selection is not walked again.
    if (!(m_synced && *m_synced == ids)) {
        // The positions of the ids as one bit a cell, compared with the grid's at once.
        IndexPathSet paths = IndexPathSet::sized(m_counts);
        const std::vector<bool> *flags = m_model->selectedRowFlags();
        if (flags && flags->size() == size_t(m_pathOfRow.size())
            && m_files.sharesRows(m_model->files()) && ids == m_model->selectedIDs()) {
            // A long selection kept through a refresh comes with its rows flagged: placed
            // row by row, without a look-up for each of its ids.
            for (size_t row = 0; row < flags->size(); ++row) {
                if ((*flags)[row] && m_pathOfRow[qsizetype(row)].section >= 0)
                    paths.insert(m_pathOfRow[qsizetype(row)]);
            }
        } else {
            for (qint64 id : ids) {
                if (const auto path = pathOf(id))
                    paths.insert(*path);
            }
        }
        if (paths != m_collectionView->selection()) {
            m_applyingSelection = true;
            m_collectionView->setSelection(std::move(paths));
            m_applyingSelection = false;
        }
        ReleaseOffThread::drop(std::exchange(m_synced, ids));
    }
    // Moves and Shift-clicks go on from where the list left them.
    const SelectionFocus focus = SelectionFocus::of(*m_model);
    m_collectionView->setFocusIndexPaths(pathOf(focus.anchor), pathOf(focus.current));
}

void FileGridCoordinator::selectionDidChange()
{
    if (m_applyingSelection || !m_collectionView)
        return;
    const QSet<qint64> ids = selectedIDsInGrid();
    const auto idAt = [this](const std::optional<IndexPath> &path) {
        const auto row = path ? rowOf(*path) : std::nullopt;
        return row ? m_files.id(*row) : qint64(0);
    };
    SelectionFocus::set(*m_model,
        { idAt(m_collectionView->anchorIndexPath()), idAt(m_collectionView->currentIndexPath()) });
    ReleaseOffThread::drop(std::exchange(m_synced, ids));
    if (ids != m_model->selectedIDs())
        m_model->setSelectedIDs(ids);
    if (quickLookVisible() && !m_collectionView->selection().isEmpty()) {
        const QList<IndexPath> paths = m_collectionView->selectionIndexPaths();
        if (auto f = file(paths.last()))
            m_model->setQuickLookURL(QUrl::fromLocalFile(f->path));
    }
}

bool FileGridCoordinator::quickLookVisible() const
{
    return previewVisible ? previewVisible() : !m_model->quickLookURL().isEmpty();
}

bool FileGridCoordinator::reduceMotion() const { return m_model->reduceMotion(); }

void FileGridCoordinator::toggleQuickLook()
{
    if (quickLookVisible()) {
        m_model->setQuickLookURL(QUrl());
        return;
    }
    // The first file selected, in grid order.
    if (!m_collectionView)
        return;
    const auto first = m_collectionView->selection().first();
    if (!first)
        return;
    if (const auto firstFile = file(*first))
        m_model->setQuickLookURL(QUrl::fromLocalFile(firstFile->path));
}

void FileGridCoordinator::trashSelection()
{
    if (!m_collectionView || m_collectionView->selection().isEmpty())
        return;
    // Through the model, as every other Move to Trash: a long selection goes by ids.
    m_model->trashSelected();
}

void FileGridCoordinator::openSelection()
{
    withSelection([self = QPointer(this)](const FileList &files) {
        if (self)
            self->openFiles(files);
    });
}

void FileGridCoordinator::withSelection(const std::function<void(const FileList &)> &action)
{
    if (!m_collectionView || m_collectionView->selection().isEmpty())
        return;
    const FileList files = selectedFiles();
    if (!files.isEmpty()) {
        action(files);
        return;
    }
    // Some records are not at hand (a long selection): the model reads them first.
    m_model->withSelectedFiles([action](const FileList &files) {
        if (!files.isEmpty())
            action(files);
    });
}

void FileGridCoordinator::openFiles(const FileList &files) { SharedFileActions::openFiles(files); }

void FileGridCoordinator::quickLook(const FileItem &file)
{
    m_model->setQuickLookURL(QUrl::fromLocalFile(file.path));
}

void FileGridCoordinator::copyText(const FileItem &file) { CopyText::run({ file }, *m_model); }

int FileGridCoordinator::numberOfItems(int section) const
{
    return section >= 0 && section < m_rows.size() ? int(m_rows[section].rows.size()) : 0;
}

bool FileGridCoordinator::hasHeader(int section) const
{
    return section >= 0 && section < m_rows.size() && m_rows[section].title.has_value();
}

QSize FileGridCoordinator::headerSize(int section, int width) const
{
    return hasHeader(section) ? QSize(width, 46) : QSize(0, 0);
}

void FileGridCoordinator::configureHeader(GridSectionHeader &header, int section) const
{
    if (section < 0 || section >= m_rows.size())
        return;
    const SectionRows &s = m_rows[section];
    header.configure(s.title.value_or(QString()), s.rows.size(), m_sectionBytes.value(section));
}

bool FileGridCoordinator::configureCell(FileCellView &cell, const IndexPath &path) const
{
    if (path.section < 0 || path.section >= m_rows.size())
        return false;
    const QList<int> &rows = m_rows[path.section].rows;
    if (path.item < 0 || path.item >= rows.size())
        return false;
    // The cell as laid out, which the grid widens past the chosen size to fill a row.
    int size = int(m_cellSize);
    if (m_collectionView)
        size = std::max(size, m_collectionView->gridLayout().itemSize().width());
    // A row not read yet shows its stub (size and date) until its record arrives; its
    // picture is loaded then.
    const int row = rows[path.item];
    if (!m_files.isCurrent(row))
        m_model->needFile(row);
    const bool reload = cell.configure(m_files.at(row), m_detail, size);
    return reload && m_files.isRead(row);
}

QMimeData *FileGridCoordinator::dragData(const QList<IndexPath> &paths) const
{
    FileList files;
    for (const IndexPath &path : paths) {
        if (auto row = rowOf(path); row && m_files.isRead(*row))
            files.append(m_files.at(*row));
    }
    if (files.isEmpty())
        return nullptr;
    return SharedFileActions::fileMimeData(files);
}

QMenu *FileGridCoordinator::menu(QWidget *view, const QPoint &pos)
{
    const FileList files = selectedFiles();
    if (!files.isEmpty())
        return FileMenu::menu(files, *m_model, view, pos);
    // A selection whose records are not all at hand: its menu shows once they are read.
    if (!m_collectionView || m_collectionView->selection().isEmpty())
        return nullptr;
    m_model->withSelectedFiles([self = QPointer(this), grid = QPointer(m_collectionView),
                                   view = QPointer(view), pos](const FileList &files) {
        if (!self || !grid || !view || files.isEmpty())
            return;
        QMenu *menu = FileMenu::menu(files, *self->m_model, view, pos);
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint globalPos = view->mapToGlobal(pos);
        if (grid->menuPresenter)
            grid->menuPresenter(menu, globalPos);
        else
            menu->popup(globalPos);
    });
    return nullptr;
}

} // namespace folby
