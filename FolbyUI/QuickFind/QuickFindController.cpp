/*
 * Ties the global hot key, the search state, the panel and the shared preview together. The hot
 * key's signal runs toggle(), which hides a visible panel or runs show(). Preview requests travel
 * from the state through the model's signals, and the preview's closing comes back to clear the
 * state's URL. attach() must come before a search can run, since it gives the state its engine.
 */
#include "FolbyUI/QuickFind/QuickFindController.h"

#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace folby {

QuickFindController &QuickFindController::shared()
{
    static QuickFindController *controller = new QuickFindController;
    return *controller;
}

QuickFindController::QuickFindController()
    : QObject(QCoreApplication::instance())
    , m_state(new QuickFindState(this))
    , m_hotKey(&GlobalHotKey::shared())
{
    connect(m_hotKey, &GlobalHotKey::activated, this, &QuickFindController::toggle);
}

QuickFindPanel *QuickFindController::panel() const { return m_panel; }
QuickFindView *QuickFindController::view() const { return m_view; }

void QuickFindController::attach(AppModel &model, bool registerHotKey)
{
    // Attaching the same model again skips these connections; a second set would make each preview
    // request arrive twice.
    if (m_model != &model) {
        // The engine goes when the model goes: searching stops with it.
        connect(
            &model, &QObject::destroyed, m_state, [state = m_state] { state->setEngine(nullptr); });
        // Quick Find's previews go where the main window's go.
        connect(m_state, &QuickFindState::quickLookShowRequested, &model,
            &AppModel::quickLookShowRequested);
        connect(m_state, &QuickFindState::quickLookCloseRequested, &model,
            &AppModel::quickLookCloseRequested);
    }
    m_model = &model;
    m_state->setEngine(&model.engine());
    if (registerHotKey)
        m_hotKey->registerHotKey();
    makePanel();
}

QuickFindPanel *QuickFindController::makePanel()
{
    if (m_panel)
        return m_panel;
    m_panel = new QuickFindPanel;
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view's callback may outlive this object, so it holds a guarded pointer.
    QPointer<QuickFindController> self(this);
    m_view = new QuickFindView(*m_state, [self] {
        if (self)
            self->hide();
    });
    m_view->setRoundedCorners(m_panel->testAttribute(Qt::WA_TranslucentBackground));
    layout->addWidget(m_view);
    m_panel->setFixedSize(QuickFindView::panelWidth, QuickFindView::panelHeight);
    // The preview opens above the panel and leaves it the keyboard; a preview closed
    // on its own is no longer open for the panel's Escape.
    QuickLook &quickLook = QuickLook::shared();
    quickLook.setAnchor(m_panel);
    // Clearing the URL sends another close request, but QuickLook has already marked itself
    // hidden, so no second signal follows and the exchange ends there.
    connect(&quickLook, &QuickLook::visibleChanged, m_state, [state = m_state](bool visible) {
        if (!visible && !state->quickLookURL().isEmpty())
            state->setQuickLookURL(QUrl());
    });
    return m_panel;
}

bool QuickFindController::isShown() const { return m_panel && m_panel->isVisible(); }

void QuickFindController::show()
{
    QuickFindPanel *panel = makePanel();
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        panel->move(QuickFindPanel::placement(screen->availableGeometry(), panel->size()));
    // Clearing the text starts a search only if there was text. The explicit run covers a panel
    // reopened with an empty query, whose newest files may have changed meanwhile.
    m_state->setQuery(QString());
    m_state->runSearch();
    panel->show();
    panel->raise();
    panel->activateWindow();
    // Comes after activation, so the field takes the focus in a window that is already shown.
    m_state->bumpFocusToken();
}

void QuickFindController::hide()
{
    if (m_panel)
        m_panel->hide();
    // An empty URL makes the state request the preview's closing.
    m_state->setQuickLookURL(QUrl());
}

void QuickFindController::toggle()
{
    if (isShown()) {
        m_panel->hide();
        m_state->setQuickLookURL(QUrl());
    } else {
        show();
    }
}

} // namespace folby
