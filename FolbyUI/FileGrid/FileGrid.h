#pragma once

#include "FolbyUI/FileGrid/CellDetail.h"
#include "FolbyUI/FileGrid/FileGridSection.h"
#include "FolbyUI/Model/DateSections.h"
#include "FolbyUI/Model/ModelTypes.h"

#include <QDateTime>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace folby {

class AppModel;
class CellThumbnails;
class FileGridCoordinator;
class GridCollectionView;

// The file grid as the library places it: thumbnail cells of a list of files, in date
// sections with the current header pinned, or in one list. It follows the model's
// selection and cell size by itself; the library hands it the files, the grouping and
// the caption detail.
class FileGrid : public QWidget
{
    Q_OBJECT
public:
    using Section = FileGridSection;
    using Coordinator = FileGridCoordinator;

    explicit FileGrid(AppModel &model, QWidget *parent = nullptr);
    ~FileGrid() override;

    void setContent(const FileWindow &files, bool groupedByDate, CellDetail detail);
    const FileWindow &files() const { return m_files; }
    bool groupedByDate() const { return m_grouped; }
    CellDetail detail() const { return m_detail; }
    void setThumbnails(CellThumbnails *thumbnails);

    GridCollectionView *collectionView() const { return m_view; }
    FileGridCoordinator *coordinator() const { return m_coordinator; }

    // Date sections in first-occurrence order, each with its files in input order.
    static QList<Section> dateSections(const FileList &files, const QDateTime &now,
        const QTimeZone &zone = QTimeZone::systemTimeZone());
    // The same sections as positions in `files`, from the rows' keys: "Today",
    // "Yesterday", "Last 7 days", "Last 30 days" or "Earlier", each boundary the start
    // of a calendar day (today, 1, 7 and 30 days back) in `zone`.
    static QList<SectionRows> dateSectionRows(const FileWindow &files, const QDateTime &now,
        const QTimeZone &zone = QTimeZone::systemTimeZone());

private:
    void update();
    void armMidnight();

    AppModel &m_model;
    GridCollectionView *m_view;
    FileGridCoordinator *m_coordinator;
    std::unique_ptr<CellThumbnails> m_ownThumbnails;
    FileWindow m_files;
    bool m_grouped = false;
    CellDetail m_detail = CellDetail::standard;
    QTimer m_midnight;
};

} // namespace folby
