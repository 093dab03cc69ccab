/*
 * Builds the scrolling home page and keeps it in step with AppModel through signals. The
 * constructor lays out a permanent header and leaves slot 1 of m_column for the body, which
 * refreshBody fills with either the dashboard or the empty state and swaps when the model's answer
 * changes. refreshHeader rewrites the header texts but puts the work off while the screen is kept
 * hidden, and showEvent catches up. refreshShelves works inside the dashboard through m_shelves,
 * which is null while the empty state shows. The member pointers are handles: the widgets belong
 * to their Qt parents.
 */
#include "FolbyUI/Home/HomeView.h"

#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Home/AskRow.h"
#include "FolbyUI/Home/CleanupListCard.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/OverviewRow.h"
#include "FolbyUI/Home/RecentTabs.h"
#include "FolbyUI/Home/ShelfTile.h"
#include "FolbyUI/Home/SourcesCard.h"
#include "FolbyUI/Home/TextRuns.h"
#include "FolbyUI/Home/TidyRing.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SectionHeader.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace folby {

namespace {

// The capsule behind "Scanning · <n>".
class ScanCapsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF r = QRectF(rect());
        // Half the height as radius makes the ends full semicircles: a capsule 30 high gets a
        // radius of 15.
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, Theme::color(Theme::accentSoft, this));
    }
};

} // namespace

// Keeps a reference to the model, so the model must outlive the view. The header widgets have to
// exist before the first refreshHeader at the end, which writes to them without null checks.
HomeView::HomeView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("screen.home"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("home.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // The column: at most 1180 wide, centred, padded 32 at the sides, 24 top, 40 bottom.
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 24, 32, 40);
    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(1180);
    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(28);
    // The column has the stretch, so it grows first; once it reaches its maximum the two spacers
    // share the rest. In a viewport 1400 wide, 1336 remain inside the padding, the column takes
    // 1180 and 78 are left on each side.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    // The scroll area takes ownership of the page here. Its layout is set before this call, as
    // QScrollArea requires for the page to be sized properly.
    m_scroll->setWidget(page);

    // Header.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("home-top"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(18);
    m_ring = new TidyRing(model.healthScore());
    headerRow->addWidget(m_ring);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    m_date = new ThemedLabel(QString(), Theme::textTertiary);
    m_date->setObjectName(QStringLiteral("home.date"));
    QFont dateFont = Theme::plainFont(11, QFont::DemiBold);
    dateFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_date->setFont(dateFont);
    texts->addWidget(m_date);
    m_headline = new TextRuns;
    m_headline->setObjectName(QStringLiteral("home.headline"));
    texts->addWidget(m_headline);
    m_advice = new ThemedLabel(QString(), Theme::textSecondary);
    m_advice->setObjectName(QStringLiteral("home.advice"));
    m_advice->setFont(Theme::plainFont(13));
    // A long advice wraps under itself instead of widening the page past the window.
    m_advice->setWordWrap(true);
    texts->addWidget(m_advice);
    // The texts take the spare width, which pushes the scan capsule and Refresh to the right edge.
    headerRow->addLayout(texts, 1);

    m_scanIndicator = new ScanCapsule;
    m_scanIndicator->setObjectName(QStringLiteral("home.scanning"));
    auto *scanRow = new QHBoxLayout(m_scanIndicator);
    scanRow->setContentsMargins(12, 6, 12, 6);
    scanRow->setSpacing(7);
    scanRow->addWidget(new WorkingDots);
    m_scanText = new ThemedLabel(QString(), Theme::accentDeep);
    m_scanText->setObjectName(QStringLiteral("home.scanText"));
    m_scanText->setFont(Theme::monospacedDigits(Theme::roundedFont(12, QFont::Medium)));
    scanRow->addWidget(m_scanText);
    // Fixed in both directions, so the capsule hugs its dots and text instead of stretching with
    // the row.
    m_scanIndicator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerRow->addWidget(m_scanIndicator, 0, Qt::AlignVCenter);
    m_refresh = new GlyphButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), GlyphButton::Look::quiet());
    m_refresh->setObjectName(QStringLiteral("home.refresh"));
    m_refresh->setToolTip(QStringLiteral("Rescan your folders"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model.rescan(); });
    headerRow->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_column->addWidget(header);
    // The stretch stays last and soaks up spare height, keeping header and body at the top. The
    // body is inserted at index 1, between the header (0) and this stretch.
    m_column->addStretch(1);

    // The braced list is deduced as one type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : { &AppModel::cleanupCardsChanged, &AppModel::totalBytesChanged,
             &AppModel::sensitiveCountChanged, &AppModel::renameSuggestionCountChanged,
             &AppModel::isIndexingChanged, &AppModel::indexedFoundChanged,
             &AppModel::exactGroupsChanged })
        connect(&model, signal, this, &HomeView::refreshHeader);
    connect(&model, &AppModel::totalCountChanged, this, &HomeView::refreshBody);
    // A change of isIndexing reaches both refreshes: the header switches between capsule and
    // Refresh, and the body may have to appear for a crawl that has found nothing yet.
    connect(&model, &AppModel::isIndexingChanged, this, &HomeView::refreshBody);
    connect(&model, &AppModel::categoryStatsChanged, this, &HomeView::refreshShelves);
    connect(&model, &AppModel::shelfSamplesChanged, this, &HomeView::refreshShelves);
    refreshHeader();
    refreshBody();
}

void HomeView::showEvent(QShowEvent *event)
{
    // By now the widget no longer counts as hidden, so the refreshHeader call below gets past its
    // own hidden check.
    DetailScreenWidget::showEvent(event);
    // Each time the screen comes on screen it starts at the header.
    m_scroll->verticalScrollBar()->setValue(0);
    if (m_headerStale)
        refreshHeader();
}

void HomeView::refreshHeader()
{
    // Kept hidden while another screen shows, the header is brought up to date when it
    // comes back: a crawl's progress would otherwise change its texts and lay them out
    // many times a second, in turns of the GUI thread the screen shown waits for.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_headerStale = true;
        return;
    }
    m_headerStale = false;
    const int score = m_model.healthScore();
    m_ring->setScore(score);
    m_date->setText(HomeDashboard::dateLine(QDate::currentDate()));
    const QFont title = Theme::titleFont();
    // Three runs form one sentence with the score in the accent colour: a score of 82 reads "Your
    // computer is 82% tidy".
    m_headline->setRuns({ { QStringLiteral("Your computer is "), title, Theme::text },
        { QString::number(score) + QLatin1Char('%'), title, Theme::accent },
        { QStringLiteral(" tidy"), title, Theme::text } });
    m_advice->setText(m_model.healthAdvice());
    const bool indexing = m_model.isIndexing();
    m_scanText->setText(HomeDashboard::scanText(m_model.indexedFound()));
    // The capsule and Refresh exclude each other, so a rescan can't be started from this button
    // while a crawl runs.
    m_scanIndicator->setVisible(indexing);
    m_refresh->setVisible(!indexing);
}

// Switches the body between dashboard and empty state. It runs at each change of the total count,
// so it must cost nothing when the choice stays the same.
void HomeView::refreshBody()
{
    const bool dashboard
        = HomeDashboard::showsDashboard(m_model.totalCount(), m_model.isIndexing());
    // The second half matters on the first call: with no files and no crawl, false equals "no
    // dashboard" although nothing is built yet, and only the missing m_empty lets the empty state
    // be made.
    if (dashboard == (m_dashboard != nullptr) && (m_dashboard || m_empty))
        return;
    // At most one of the two exists, and deleting null does nothing. m_shelves is a descendant of
    // the dashboard and dies with it, so its pointer is cleared as well; otherwise refreshShelves
    // would touch a deleted widget.
    delete m_dashboard;
    delete m_empty;
    m_dashboard = nullptr;
    m_empty = nullptr;
    m_shelves = nullptr;
    if (!dashboard) {
        auto *empty = new EmptyStateView(QStringLiteral("sparkle.magnifyingglass"),
            QStringLiteral("Nothing here yet"),
            QStringLiteral(
                "Add a folder and Folby will show everything in it as big, clear thumbnails."),
            QStringLiteral("Add Location…"), [this] { addLocation(); });
        empty->setObjectName(QStringLiteral("home.empty"));
        if (empty->actionButton())
            empty->actionButton()->setObjectName(QStringLiteral("home.addLocation"));
        empty->setFixedHeight(360);
        m_empty = empty;
        m_column->insertWidget(1, empty);
        return;
    }
    m_dashboard = new QWidget;
    m_dashboard->setObjectName(QStringLiteral("home.dashboard"));
    auto *sections = new QVBoxLayout(m_dashboard);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(28);
    sections->addWidget(new AskRow(m_model));
    sections->addWidget(new OverviewRow(m_model));
    auto *library = new QWidget;
    auto *libraryColumn = new QVBoxLayout(library);
    libraryColumn->setContentsMargins(0, 0, 0, 0);
    libraryColumn->setSpacing(12);
    libraryColumn->addWidget(new SectionHeader(QStringLiteral("Library")));
    m_shelves = new QWidget;
    m_shelves->setObjectName(QStringLiteral("home.shelves"));
    auto *grid = new QGridLayout(m_shelves);
    grid->setContentsMargins(0, 0, 0, 0);
    // Neighbouring tiles each bring a shadow margin to the gap, so both are taken off and the
    // visible distance between cards stays 14. The clean-up and sources cards do the same with 16.
    grid->setSpacing(14 - 2 * CardButton::shadowMargin);
    // Equal stretch gives the three columns the same share of the spare width.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    libraryColumn->addWidget(m_shelves);
    sections->addWidget(library);
    sections->addWidget(new RecentTabs(m_model));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16 - 2 * CardButton::shadowMargin);
    // Top alignment lets each card keep its own height when the other one has more rows.
    cards->addWidget(new CleanupListCard(m_model), 1, Qt::AlignTop);
    cards->addWidget(new SourcesCard(m_model), 1, Qt::AlignTop);
    sections->addLayout(cards);
    m_column->insertWidget(1, m_dashboard);
    // Comes last because it needs m_shelves and its grid; it creates the tiles that later calls
    // reuse.
    refreshShelves();
}

// Fills the shelf grid in the order of FileCategory::shelves(), three to a row. The first run
// after refreshBody finds empty cells and makes the tiles.
void HomeView::refreshShelves()
{
    // The statistics can change while the empty state shows, when there is no grid to update.
    if (!m_shelves)
        return;
    // The tiles are made once and then given their new figures and samples: a refresh of
    // the statistics (after every change of the library) builds no widget.
    auto *grid = static_cast<QGridLayout *>(m_shelves->layout());
    int i = 0;
    for (FileCategory category : FileCategory::shelves()) {
        const auto stat = m_model.categoryStats().constFind(category);
        // Stays empty for a category without statistics, which tells the tile apart from one that
        // has an entry.
        std::optional<CategoryStat> s;
        if (stat != m_model.categoryStats().constEnd())
            s = *stat;
        const QList<FileItem> samples = m_model.shelfSamples().value(category);
        // Index 4 lands in row 1, column 1. A cell not yet filled gives null, which leads to a new
        // tile below.
        QLayoutItem *item = grid->itemAtPosition(i / 3, i % 3);
        auto *tile = item ? qobject_cast<ShelfTile *>(item->widget()) : nullptr;
        if (tile && tile->category() == category)
            tile->setContent(s, samples);
        else
            grid->addWidget(new ShelfTile(m_model, category, s, samples), i / 3, i % 3);
        ++i;
    }
}

void HomeView::addLocation()
{
    const QStringList folders = FolderPicker::chooseLocations(this);
    // A cancelled picker gives an empty list, and the model is left alone.
    if (folders.isEmpty())
        return;
    QPointer<AppModel> model(&m_model);
    if (model)
        model->addFolders(folders);
}

} // namespace folby
