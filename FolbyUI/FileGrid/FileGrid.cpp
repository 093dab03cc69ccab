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
#include <vector>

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
    connect(&model, &AppModel::selectedIDsChanged, this, &FileGrid::update);
    connect(&model, &AppModel::cellSizeChanged, this, &FileGrid::update);
    connect(
        &model, &AppModel::fileItemsChanged, m_coordinator, &FileGridCoordinator::refreshVisible);
    connect(
        &model, &AppModel::reduceMotionChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    update();
    // Date sections are the day's: at midnight "Today" becomes "Yesterday".
    m_midnight.setSingleShot(true);
    m_midnight.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        update();
        armMidnight();
    });
    armMidnight();
    // The grid takes the keyboard once it is on screen.
    QTimer::singleShot(0, m_view, [view = m_view] {
        if (view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

FileGrid::~FileGrid() = default;

void FileGrid::setContent(const FileWindow &files, bool groupedByDate, CellDetail detail)
{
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
    // The boundaries once, as instants: the first instant of today and of the days 1, 7
    // and 30 back (after a daylight-saving gap at midnight, the first that exists).
    const Calendar calendar(zone, QLocale());
    const QDate today = calendar.localDate(now);
    const qint64 bounds[4] = { calendar.startOfDay(today).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-1)).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-7)).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-30)).toMSecsSinceEpoch() };
    static const QString titles[5] = { QStringLiteral("Today"), QStringLiteral("Yesterday"),
        QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"), QStringLiteral("Earlier") };
    // Two passes over a list of up to a hundred thousand keys, on the interface's thread
    // for each keystroke: each row's bucket and the buckets' sizes first, then each
    // section's rows written into a list of its final size.
    const QList<FileKey> &keys = files.keys();
    const qsizetype count = keys.size();
    std::vector<quint8> bucketOf(static_cast<size_t>(count));
    qsizetype sizes[5] = {};
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 ms = keys[i].dateMs;
        // The bounds fall day by day: the bucket is the number of them later than the date.
        const int bucket = ms == FileKey::noDate
            ? 4
            : int(ms < bounds[0]) + int(ms < bounds[1]) + int(ms < bounds[2]) + int(ms < bounds[3]);
        bucketOf[size_t(i)] = quint8(bucket);
        ++sizes[bucket];
    }
    // The sections in the order their first rows come.
    QList<SectionRows> sections;
    int indexOf[5] = { -1, -1, -1, -1, -1 };
    int *next[5] = {};
    for (qsizetype i = 0; i < count && sections.size() < 5; ++i) {
        const int bucket = bucketOf[size_t(i)];
        if (indexOf[bucket] < 0) {
            indexOf[bucket] = int(sections.size());
            sections.append(SectionRows { titles[bucket], QList<int>(sizes[bucket]) });
        }
    }
    for (int bucket = 0; bucket < 5; ++bucket) {
        if (indexOf[bucket] >= 0)
            next[bucket] = sections[indexOf[bucket]].rows.data();
    }
    for (qsizetype i = 0; i < count; ++i)
        *next[bucketOf[size_t(i)]]++ = int(i);
    return sections;
}

QList<FileGrid::Section> FileGrid::dateSections(
    const FileList &files, const QDateTime &now, const QTimeZone &zone)
{
    QList<Section> sections;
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
