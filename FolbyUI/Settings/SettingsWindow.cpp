/*
 * Builds the four settings panes in a tab widget, remembers the chosen tab and keeps the window,
 * frame included, on its screen. A tab's index links three lists: the panes in the order they are
 * added, tags() for the stored value, and kSymbols for the icons. For the position, placeOver()
 * chooses a place before the window is shown, and keepOnScreen() corrects it after a show, a
 * resize or a change of frame margins. Both go through placement(), which works on the outer
 * frame, not on the window's own area.
 */
#include "FolbyUI/Settings/SettingsWindow.h"

#include "FolbyCore/Settings.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyUI/Desktop/ScreenFit.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Settings/CleanupSettings.h"
#include "FolbyUI/Settings/GeneralSettings.h"
#include "FolbyUI/Settings/LocationsSettings.h"
#include "FolbyUI/Settings/PrivacySettings.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace folby {

namespace {
// Indexed by tab position in updateTabIcons(), so a new tab needs an entry here at the same place,
// and one in tags().
const char16_t *const kSymbols[] = { u"gearshape", u"folder", u"sparkles", u"lock.shield" };
}

const QStringList &SettingsWindow::tags()
{
    static const QStringList tags { QStringLiteral("general"), QStringLiteral("locations"),
        QStringLiteral("cleanup"), QStringLiteral("privacy") };
    return tags;
}

SettingsWindow::SettingsWindow(AppModel &model, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
{
    setObjectName(QStringLiteral("settings"));
    // The desktop adds the application's name: "Settings — Folby".
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("settings.tabs"));
    m_tabs->setAccessibleName(QStringLiteral("Settings"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->setFixedSize(560, 420);

    m_general = new GeneralSettings(model);
    m_locations = new LocationsSettings(model);
    m_cleanup = new CleanupSettings(model.settings(), KeeperSettings::order(model.settings()));
    m_privacy = new PrivacySettings;
    m_tabs->addTab(m_general, QStringLiteral("General"));
    m_tabs->addTab(m_locations, QStringLiteral("Locations"));
    m_tabs->addTab(m_cleanup, QStringLiteral("Clean Up"));
    m_tabs->addTab(m_privacy, QStringLiteral("Privacy"));
    updateTabIcons();
    layout->addWidget(m_tabs, 0, Qt::AlignCenter);
    // The size comes from the layout: the 560 × 420 tabs plus the top margin of 8 make 560 × 428.
    setFixedSize(sizeHint());

    const int stored = int(tags().indexOf(model.settings().stringValue(tabKey)));
    m_tabs->setCurrentIndex(stored >= 0 ? stored : 0);
    // Connected only after the stored tab has been restored, so building the window writes
    // nothing. A stored value that names no tab therefore stays in the settings until the user
    // switches tabs.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < tags().size())
            m_model.settings().setValue(tabKey, tags().at(index));
    });
}

QString SettingsWindow::currentTag() const { return tags().value(m_tabs->currentIndex()); }

void SettingsWindow::updateTabIcons()
{
    const QColor color = Theme::color(Theme::accent, this);
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabIcon(i, Symbols::icon(QString::fromUtf16(kSymbols[i]), color));
}

void SettingsWindow::changeEvent(QEvent *event)
{
    // The icons are created with the accent colour already resolved, so they must be made again
    // when the palette or the style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateTabIcons();
    QWidget::changeEvent(event);
}

void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    keepOnScreen();
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The zero timer puts the check off until control is back in the event loop, after the show
    // event has been handled.
    QTimer::singleShot(0, this, &SettingsWindow::keepOnScreen);
}

bool SettingsWindow::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // The frame arrives with one of these, once the window manager has framed the window.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        // Only changed margins lead to a correction, so the user can still drag the window partly
        // off the screen. It also ends the recursion: keepOnScreen() stores the margins before it
        // moves the window, so the Move event that follows finds them equal.
        if (isVisible() && frameMargins() != m_margins)
            keepOnScreen();
        break;
    default:
        break;
    }
    return done;
}

QMargins SettingsWindow::frameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // All four are zero while the window has no frame. With the frame's top at 100 and the
    // window's own top at 130, the top margin is 30.
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
        frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// For a 560 × 428 window with a top margin of 30 the outer size is 560 × 458. Centred on (960,
// 540), its corner is (681, 312), and the window's own area starts at (681, 342).
QPoint SettingsWindow::placement(
    const QRect &area, const QPoint &centre, const QSize &size, const QMargins &frame)
{
    // Centred on `centre`, frame included, then moved (never shrunk) onto the area.
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(centre);
    const QPoint inset(frame.left(), frame.top());
    const QRect placed = ScreenFit::fitted(QRect(outer.topLeft() + inset, size), frame, size, area);
    // Taking the inset off again turns the window's own corner back into the frame's corner, which
    // is what move() expects for a top-level window.
    return placed.topLeft() - inset;
}

void SettingsWindow::keepOnScreen()
{
    if (!isVisible() || !screen())
        return;
    m_margins = frameMargins();
    const QRect frame = frameGeometry();
    const QPoint at = placement(screen()->availableGeometry(), frame.center(), size(), m_margins);
    if (at != frame.topLeft())
        move(at);
}

void SettingsWindow::placeOver(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A hidden window still decides the screen, but the settings are then centred on that screen's
    // available area instead of on the window.
    const bool over = window && window->isVisible();
    // Before it is shown the window has no frame yet; the window manager will give it
    // the frame it gave the main window.
    QMargins frame = frameMargins();
    if (frame.isNull() && over)
        frame = QMargins(window->geometry().left() - window->frameGeometry().left(),
            window->geometry().top() - window->frameGeometry().top(),
            window->frameGeometry().right() - window->geometry().right(),
            window->frameGeometry().bottom() - window->geometry().bottom());
    const QPoint centre = over ? window->frameGeometry().center() : area.center();
    move(placement(area, centre, size().expandedTo(sizeHint()), frame));
}

} // namespace folby
