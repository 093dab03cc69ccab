#include "FolbyUI/Library/LibraryView.h"

#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/FileGridScreen.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Library/FileTable.h"
#include "FolbyUI/Library/FileTableModel.h"
#include "FolbyUI/Library/LibraryContent.h"
#include "FolbyUI/Library/LibraryHeader.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Library/UnderstoodRow.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace folby {

namespace {

// The small spinner of an empty list that is loading.
class SmallSpinner : public QWidget
{
public:
    explicit SmallSpinner(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("library.loading"));
        setAccessibleName(QStringLiteral("Loading"));
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
        p.setPen(QPen(Theme::color(Theme::textTertiary.withOpacity(0.3), this), 2));
        p.drawEllipse(r);
        p.setPen(QPen(Theme::color(Theme::textSecondary, this), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, -m_angle * 16, 90 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

LibraryView::LibraryView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("libraryView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new LibraryHeader(model, this);
    column->addWidget(m_header);
    m_understoodBox = new QWidget(this);
    auto *understoodLayout = new QVBoxLayout(m_understoodBox);
    understoodLayout->setContentsMargins(24, 0, 24, 10);
    m_understood = new UnderstoodRow(model, m_understoodBox);
    understoodLayout->addWidget(m_understood);
    column->addWidget(m_understoodBox);
    column->addWidget(new Divider(Theme::hairline.withOpacity(0.5 / 0.07 * 0.12), 0, this));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("library.content"));
    m_loading = new SmallSpinner(m_pages);
    m_pages->addWidget(m_loading);
    m_emptyHost = new QWidget(m_pages);
    m_emptyHost->setObjectName(QStringLiteral("library.empty"));
    new QVBoxLayout(m_emptyHost);
    m_emptyHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_emptyHost);
    m_table = new FileTable(model, m_pages);
    m_pages->addWidget(m_table);
    m_grid = new FileGridScreen(model, m_pages); // follows the model itself
    // Space and a new selection ask whether the preview window is showing: the person
    // may have closed it with its own keys while the model still names its file.
    static_cast<FileGridScreen *>(m_grid)->grid()->coordinator()->previewVisible
        = [] { return QuickLook::shared().isVisible(); };
    m_grid->setObjectName(QStringLiteral("library.grid"));
    m_pages->addWidget(m_grid);
    column->addWidget(m_pages, 1);

    m_bar = new SelectionBar(model, this);
    m_bar->hide();
    auto *fade = new QGraphicsOpacityEffect(m_bar);
    fade->setOpacity(1.0);
    m_bar->setGraphicsEffect(fade);
    m_barMotion = new QVariantAnimation(this);
    m_barMotion->setObjectName(QStringLiteral("library.selectionBarMotion"));
    m_barMotion->setDuration(280);
    m_barMotion->setEasingCurve(QEasingCurve::OutBack);
    connect(m_barMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_barReveal = v.toReal();
        fadeBar();
        placeBar();
    });
    connect(m_barMotion, &QVariantAnimation::finished, this, [this] {
        if (m_barReveal <= 0.0)
            m_bar->hide();
    });
    connect(m_bar, &SelectionBar::presenceChanged, this, &LibraryView::animateBar);
    connect(m_bar, &SelectionBar::layoutChanged, this, &LibraryView::placeBar);

    for (auto signal : { &AppModel::selectionChanged, &AppModel::searchSpecChanged,
             &AppModel::filesChanged, &AppModel::isLoadingFilesChanged,
             &AppModel::isIndexingChanged, &AppModel::viewModeChanged,
             &AppModel::groupByDateChanged, &AppModel::sortOverrideChanged })
        connect(&m_model, signal, this, &LibraryView::sync);
    // Another destination opens at its top, not where the one before was scrolled to.
    connect(&m_model, &AppModel::selectionChanged, this, [this] {
        m_table->scrollToTop();
        static_cast<FileGridScreen *>(m_grid)
            ->grid()
            ->collectionView()
            ->verticalScrollBar()
            ->setValue(0);
    });
    connect(&m_model, &AppModel::toastChanged, this, &LibraryView::placeBar);
    connect(&m_model, &AppModel::selectedIDsChanged, this, &LibraryView::placeBar);
    connect(&m_model, &AppModel::filesChanged, this, &LibraryView::placeBar);
    sync();
    if (m_bar->hasSelection())
        animateBar(true);
}

QString LibraryView::currentPage() const
{
    QWidget *page = m_pages->currentWidget();
    if (page == m_loading)
        return QStringLiteral("loading");
    if (page == m_emptyHost)
        return QStringLiteral("empty");
    if (page == m_table)
        return QStringLiteral("table");
    return QStringLiteral("grid");
}

void LibraryView::sync()
{
    m_understoodBox->setVisible(LibraryContent::showsUnderstoodRow(m_model));
    syncContent();
}

void LibraryView::syncContent()
{
    // While another screen shows (Home, between two searches) the model passes through
    // states no one sees: the page is chosen once the view shows again.
    if (!isVisible()) {
        m_contentStale = true;
        return;
    }
    choosePage();
}

void LibraryView::choosePage()
{
    m_contentStale = false;
    const LibraryContent content = LibraryContent::of(m_model);
    switch (content.kind) {
    case LibraryContent::loading:
        m_pages->setCurrentWidget(m_loading);
        break;
    case LibraryContent::noMatches:
    case LibraryContent::stillLooking:
    case LibraryContent::nothingHere: {
        const QString key = content.symbol + u'|' + content.title;
        if (key != m_emptyKey) {
            delete m_empty;
            m_empty = new EmptyStateView(
                content.symbol, content.title, content.message, std::nullopt, {}, m_emptyHost);
            m_empty->setObjectName(QStringLiteral("library.emptyState"));
            m_emptyHost->layout()->addWidget(m_empty);
            m_empty->show();
            m_emptyKey = key;
        }
        m_pages->setCurrentWidget(m_emptyHost);
        break;
    }
    case LibraryContent::grid:
        m_pages->setCurrentWidget(m_grid);
        break;
    case LibraryContent::table:
        if (m_table->tableModel()->files() != m_model.files())
            m_table->setFiles(m_model.files());
        m_pages->setCurrentWidget(m_table);
        break;
    }
    // The table keeps its rows only while it is shown.
    if (m_pages->currentWidget() != m_table && !m_table->tableModel()->files().isEmpty())
        m_table->setFiles({});
}

void LibraryView::setVisible(bool visible)
{
    // A view kept hidden for a turn (Home's, or the search's own home) follows the model
    // while it is still hidden, just before it shows: its header's buttons, the row of
    // chips and the page change then with no one to see them, and show with it. Changed
    // once it shows, each would be shown on its own, and each widget shown while the
    // pointer is over the window asks the display where the pointer is.
    if (visible && isHidden()) {
        m_header->sync();
        m_understoodBox->setVisible(LibraryContent::showsUnderstoodRow(m_model));
        choosePage();
    }
    DetailScreenWidget::setVisible(visible);
}

void LibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_contentStale)
        syncContent();
}

int LibraryView::barBottomPadding() const { return m_model.toast() ? 74 : 18; }

void LibraryView::placeBar()
{
    // The bar gives up its words, then actions, rather than pass the view's edges.
    m_bar->setAvailableWidth(width());
    const QSize size = m_bar->sizeHint();
    const int restY = height() - barBottomPadding() - size.height() + SelectionBar::shadowMargin;
    const int hiddenY = height();
    const int y = int(hiddenY + (restY - hiddenY) * m_barReveal);
    m_bar->setGeometry((width() - size.width()) / 2, y, size.width(), size.height());
    m_bar->raise();
    // The grid and the list scroll their last row clear of the bar's capsule while the
    // bar is there.
    const int clearance = m_bar->hasSelection()
        ? barBottomPadding() + size.height() - 2 * SelectionBar::shadowMargin
        : 0;
    static_cast<FileGridScreen *>(m_grid)->grid()->collectionView()->setBottomInset(clearance);
    m_table->setBottomInset(clearance);
}

void LibraryView::animateBar(bool present)
{
    m_barMotion->stop();
    if (present)
        m_bar->show();
    if (reduceMotion() || !isVisible()) {
        m_barReveal = present ? 1.0 : 0.0;
        fadeBar();
        m_bar->setVisible(present);
        placeBar();
        return;
    }
    m_barMotion->setEasingCurve(present ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    m_barMotion->setStartValue(m_barReveal);
    m_barMotion->setEndValue(present ? 1.0 : 0.0);
    m_barMotion->start();
}

void LibraryView::fadeBar()
{
    // The fade draws the bar through a picture of it: only while it is partly shown.
    auto *fade = static_cast<QGraphicsOpacityEffect *>(m_bar->graphicsEffect());
    fade->setOpacity(std::clamp(m_barReveal, 0.0, 1.0));
    fade->setEnabled(m_barReveal < 1.0);
}

void LibraryView::resizeEvent(QResizeEvent *event)
{
    DetailScreenWidget::resizeEvent(event);
    placeBar();
}

} // namespace folby
