#include "FolbyUI/Shell/DetailView.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/DetailScreens.h"
#include "FolbyUI/Shell/PendingScreen.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

DetailView::ScreenFactory &factory()
{
    static DetailView::ScreenFactory f;
    return f;
}

} // namespace

void DetailView::setScreenFactory(ScreenFactory f) { factory() = std::move(f); }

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
        return;
    }
    // Where the old screen held the focus, the new one takes it. Hidden with the focus,
    // the old screen would pass it along the tab chain, to the search field, as if Tab
    // had been pressed, and that is a search.
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = m_screen && focus && m_screen->isAncestorOf(focus);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    if (m_screen) {
        // Later, not now: the change may come from a click inside the old screen,
        // whose handler is still running.
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    DetailScreenWidget *screen
        = factory() ? factory()(type, m_model) : DetailScreens::make(type, m_model);
    if (!screen)
        screen = new PendingScreen(type, m_model);
    screen->setDestination(selection);
    screen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(screen);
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

} // namespace folby
