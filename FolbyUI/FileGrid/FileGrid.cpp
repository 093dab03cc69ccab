/*
 * Hosts the collection view and feeds its coordinator. The grid remembers the last files, grouping
 * and caption detail, and update() sends them together with the model's current selection and cell
 * size. New content, a selection or cell size change and the passing of midnight all go through
 * that one call, while changed file items only refresh the visible cells.
 */
#include "FolbyUI/FileGrid/FileGrid.h"

#include "FolbyCore/Calendar.h"

#include "FolbyUI/FileGrid/CellThumbnails.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/FileGrid/SharedCellThumbnails.h"
#include "FolbyUI/Model/AppModel.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace folby {

FileGrid::FileGrid(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_view(new GridCollectionView(this))
    , m_coordinator(new FileGridCoordinator(model, this))
{
    setObjectName(QStringLiteral("fileGridHost"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setCoordinator(m_coordinator);
    m_ownThumbnails = std::make_unique<SharedCellThumbnails>();
    m_view->setThumbnails(m_ownThumbnails.get());
    m_coordinator->setCollectionView(m_view);
    // FileGrid::update hides QWidget::update, so these connections send state to the coordinator
    // rather than ask for a repaint.
    connect(&model, &AppModel::selectedIDsChanged, this, &FileGrid::update);
    connect(&model, &AppModel::cellSizeChanged, this, &FileGrid::update);
    connect(
        &model, &AppModel::fileItemsChanged, m_coordinator, &FileGridCoordinator::refreshVisible);
    connect(
        &model, &AppModel::reduceMotionChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    update();
    // Date sections are the day's: at midnight "Today" becomes "Yesterday".
    m_midnight.setSingleShot(true);
    // Whole-second accuracy is enough here. The timer is single-shot and armed anew each time
    // because a day with a clock change is not 24 hours long.
    m_midnight.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        update();
        armMidnight();
    });
    armMidnight();
    // The grid takes the keyboard once it is on screen.
    QTimer::singleShot(0, m_view, [view = m_view] {
        // Runs on the next pass of the event loop; if the view is not visible by then, focus is
        // left where it is.
        if (view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

// Defined here because the unique_ptr member needs the complete CellThumbnails type, which the
// header only declares.
FileGrid::~FileGrid() = default;

void FileGrid::setContent(const FileWindow &files, bool groupedByDate, CellDetail detail)
{
    // Stored before the push, since later selection changes and midnight send the same content
    // again.
    m_files = files;
    m_grouped = groupedByDate;
    m_detail = detail;
    update();
}

void FileGrid::setThumbnails(CellThumbnails *thumbnails) { m_view->setThumbnails(thumbnails); }

void FileGrid::armMidnight()
{
    const Calendar calendar = Calendar::current();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // At 23:50:00 local time the next day starts in 600000 ms, so the timer is set to 601000. The
    // upper limit of two days, 172800000 ms, keeps the value within an int.
    const QDateTime next = calendar.startOfDay(calendar.localDate(now).addDays(1));
    // A second past the day's start, so the sections are read in the new day.
    m_midnight.start(int(std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 2 * 86400000LL)));
}

void FileGrid::update()
{
    m_coordinator->update(m_files, m_grouped, m_detail, m_model.selectedIDs(), m_model.cellSize());
}

QList<SectionRows> FileGrid::dateSectionRows(
    const FileWindow &files, const QDateTime &now, const QTimeZone &zone)
{
    // The qualifier is needed: the bare name would find this member instead of the free function.
    return folby::dateSectionRows(files.keys(), now, zone);
}

QList<FileGrid::Section> FileGrid::dateSections(
    const FileList &files, const QDateTime &now, const QTimeZone &zone)
{
    QList<Section> sections;
    // The window is made from the same list, so its row positions index `files` directly.
    const FileWindow window(files);
    for (const SectionRows &rows : dateSectionRows(window, now, zone)) {
        Section section { rows.title, {} };
        section.files.reserve(rows.rows.size());
        for (int row : rows.rows)
            section.files.append(files[row]);
        sections.append(section);
    }
    return sections;
}

} // namespace folby
