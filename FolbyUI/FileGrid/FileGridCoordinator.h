#pragma once

#include "FolbyUI/FileGrid/CellDetail.h"
#include "FolbyUI/FileGrid/FileGridSection.h"
#include "FolbyUI/FileGrid/IndexPath.h"
#include "FolbyUI/Model/DateSections.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;
class QMimeData;

namespace folby {

class AppModel;
class FileCellView;
class GridCollectionView;
class GridSectionHeader;

// Feeds the grid view and carries its commands. It splits its file list into sections
// (by date, or one untitled section), decides between a full reload and an in-place
// refresh of the cells on screen, and keeps the grid's selection and the model's
// `selectedIDs` in step in both directions.
class FileGridCoordinator : public QObject
{
    Q_OBJECT
public:
    explicit FileGridCoordinator(AppModel &model, QObject *parent = nullptr);

    AppModel &model() const { return *m_model; }
    GridCollectionView *collectionView() const;
    void setCollectionView(GridCollectionView *view);

    void update(const FileWindow &files, bool grouped, CellDetail detail,
        const FileIDSet &selectedIDs, double cellSize);

    // "title:ids;count": the title (empty when absent), a colon, the ids of the files
    // that have one joined by commas, then the number of files, so a file without an id
    // that comes or goes also reloads the grid.
    static QString signature(const FileGridSection &section);
    static QString signature(
        const std::optional<QString> &title, const QList<int> &rows, const FileWindow &files);
    void rebuildPaths();
    // Configures again the cells on screen and in the margin around it, and the headers
    // on screen: records of their rows arrived.
    void refreshVisible();

    // The sections as lists of files (a copy; the grid keeps positions).
    QList<FileGridSection> sections() const;
    CellDetail detail() const { return m_detail; }
    bool grouped() const { return m_grouped; }
    double cellSize() const { return m_cellSize; }
    int reloadCount() const { return m_reloads; }
    // How many times a longer list kept the cells shown (see GridCollectionView::extendData).
    int extensionCount() const { return m_extensions; }
    int refreshCount() const { return m_refreshes; }
    // How many times a list was split into sections.
    int sectioningCount() const { return m_sectionings; }

    // The record of a path; none while it is being read.
    std::optional<FileItem> file(const IndexPath &path) const;
    // The list row of a path.
    std::optional<int> rowOf(const IndexPath &path) const;
    std::optional<IndexPath> pathOf(qint64 id) const;
    // The records of the selected cells; none while some are still being read.
    FileList selectedFiles() const;
    void syncSelection(const FileIDSet &ids);
    void selectionDidChange();

    // Keyboard, mouse and menu commands.
    void toggleQuickLook();
    void trashSelection();
    void openSelection();
    void openFiles(const FileList &files);
    void quickLook(const FileItem &file);
    void copyText(const FileItem &file);
    // Whether the preview window is showing; by default: the model names a file to preview.
    std::function<bool()> previewVisible;
    bool quickLookVisible() const;
    bool reduceMotion() const;

    // What the view asks of its data.
    int numberOfSections() const { return int(m_rows.size()); }
    int numberOfItems(int section) const;
    bool hasHeader(int section) const;
    // Zero for a section without title; otherwise the width by 46.
    QSize headerSize(int section, int width) const;
    void configureHeader(GridSectionHeader &header, int section) const;
    // Configures a cell for a path; returns whether its picture must be loaded.
    bool configureCell(FileCellView &cell, const IndexPath &path) const;
    // The files of the paths as file URLs (text/uri-list, and the copied-files list of
    // the desktop's file managers); none when no path holds a file.
    QMimeData *dragData(const QList<IndexPath> &paths) const;
    QMenu *menu(QWidget *view, const QPoint &pos);

private:
    QSet<qint64> selectedIDsInGrid() const;
    bool sameSections(const QList<SectionRows> &rows, const FileWindow &files) const;
    // Whether the list held is the start of a longer one: every section it has under the
    // same title, every file at the same place.
    bool extendsList(const QList<SectionRows> &rows, const FileWindow &files) const;
    // Holds a new list and its sections: each row's place, each section's size total.
    void takeList(const FileWindow &files, QList<SectionRows> &&rows);
    void sumSections();
    // Runs `action` with the selected cells' files: at once when all are read, else once
    // the model has read the selection's records.
    void withSelection(const std::function<void(const FileList &)> &action);

    AppModel *m_model;
    QPointer<GridCollectionView> m_collectionView;
    FileWindow m_files;
    QList<SectionRows> m_rows;
    bool m_sectioned = false;
    QDate m_sectionedOn;
    int m_sectionings = 0;
    QList<IndexPath> m_pathOfRow; // the grid position of each list row
    QList<int> m_counts; // the number of files in each section
    QList<qint64> m_sectionBytes; // the sizes of each section's files, summed
    CellDetail m_detail = CellDetail::standard;
    bool m_grouped = false;
    bool m_applyingSelection = false;
    std::optional<FileIDSet> m_synced; // the ids the grid's selection was last made of
    double m_cellSize = 168;
    int m_reloads = 0;
    int m_extensions = 0;
    int m_refreshes = 0;
};

} // namespace folby
