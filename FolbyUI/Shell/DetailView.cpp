#include "FolbyUI/Shell/DetailView.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/DetailScreens.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace folby {

DetailView::DetailView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("detail"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&model, &AppModel::selectionChanged, this, &DetailView::route);
    connect(&model, &AppModel::searchTextChanged, this, [this] {
        if (m_model.selection().kind() == SidebarItem::search)
            route();
    });
    route();
}

void DetailView::route()
{
    const SidebarItem &selection = m_model.selection();
    const DetailScreen type = DetailRouting::screenFor(selection, m_model.searchText());
    if (m_screen && m_type == type) {
        if (!(m_screen->destination() == selection))
            m_screen->setDestination(selection);
        // The search was left for another destination of the same screen.
        if (m_searchTurn && selection.kind() != SidebarItem::search) {
            m_searchTurn->deleteLater();
            m_searchTurn = nullptr;
        }
        return;
    }
    // Where the old screen held the focus, the new one takes it. Hidden with the focus,
    // the old screen would pass it along the tab chain, to the search field, as if Tab
    // had been pressed, and that is a search.
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = m_screen && focus && m_screen->isAncestorOf(focus);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    // The search's two screens take turns as the first letter is typed and the field is
    // emptied again: the one left is kept hidden for the next turn, not built again. Out
    // of search mode the turns are Home's and the results': emptying the field goes back
    // to Home, and the next letter typed shows the results kept.
    const bool leftSearch = m_screen && m_type == DetailScreen::library
        && m_screen->destination().kind() == SidebarItem::search;
    const bool searchTurn
        = (selection.kind() == SidebarItem::search
              && ((m_type == DetailScreen::searchHome && type == DetailScreen::library)
                  || (m_type == DetailScreen::library && type == DetailScreen::searchHome)
                  || (m_type == DetailScreen::home && type == DetailScreen::library)))
        || (leftSearch && type == DetailScreen::home);
    DetailScreenWidget *parked = nullptr;
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        if (m_type == DetailScreen::home) {
            // Home is kept, following the model while away: typing a search and emptying
            // the field comes back to it without building and laying out its dashboard.
            m_home = m_screen;
        } else if (searchTurn) {
            parked = m_screen;
        } else {
            // Later, not now: the change may come from a click inside the old screen,
            // whose handler is still running.
            m_screen->deleteLater();
        }
    }
    DetailScreenWidget *screen = nullptr;
    bool kept = false;
    if (type == DetailScreen::home && m_home) {
        screen = m_home;
        m_home = nullptr;
        kept = true;
    } else if (searchTurn && m_searchTurn && m_searchTurnType == type) {
        screen = m_searchTurn;
        m_searchTurn = nullptr;
        kept = true;
    } else if (type == DetailScreen::library && m_spareResults) {
        screen = m_spareResults;
        m_spareResults = nullptr;
        kept = true;
    } else {
        screen = DetailScreens::make(type, m_model);
        screen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    if (type == DetailScreen::library)
        m_resultsBuilt = true;
    // A screen kept for a turn that did not come (the search was left) goes; but the
    // results kept while the search's home showed stay for Home's turn, when the field
    // emptied out of search mode goes back there.
    const bool resultsForHome = type == DetailScreen::home && !parked && m_searchTurn
        && m_searchTurnType == DetailScreen::library;
    if (!resultsForHome) {
        if (m_searchTurn)
            m_searchTurn->deleteLater();
        m_searchTurn = parked;
        m_searchTurnType = m_type.value_or(DetailScreen::home);
    }
    screen->setDestination(selection);
    m_layout->addWidget(screen);
    if (kept)
        screen->show(); // hidden on leaving, so the layout would not show it
    m_screen = screen;
    m_type = type;
    if (hadFocus)
        screen->setFocus(Qt::OtherFocusReason);
    emit screenReplaced();
}

void DetailView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

void DetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleSpareResults();
}

void DetailView::scheduleSpareResults()
{
    // A moment after the window shows, the results screen is built ahead while nothing
    // else happens: the first letter typed (or the first place opened) then shows it at
    // once, rather than building it and its grid, header and inspector on that key.
    if (m_resultsBuilt || m_spareScheduled || !isVisible())
        return;
    m_spareScheduled = true;
    QTimer::singleShot(buildAheadDelayMs, this, &DetailView::buildSpareResults);
}

void DetailView::buildSpareResults()
{
    m_spareScheduled = false;
    if (m_resultsBuilt) // they were opened meanwhile
        return;
    m_resultsBuilt = true;
    DetailScreenWidget *spare = DetailScreens::make(DetailScreen::library, m_model);
    spare->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    spare->setParent(this); // hidden until it is taken
    spare->resize(size());
    spare->ensurePolished();
    m_spareResults = spare;
}

} // namespace folby
