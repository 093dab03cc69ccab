#include "FolbyUI/Settings/SettingsWindow.h"

#include "FolbyCore/Settings.h"
#include "FolbyEngine/KeeperSettings.h"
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
    setFixedSize(sizeHint());

    const int stored = int(tags().indexOf(model.settings().stringValue(tabKey)));
    m_tabs->setCurrentIndex(stored >= 0 ? stored : 0);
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
    // The frame is known once the window is on screen.
    QTimer::singleShot(0, this, &SettingsWindow::keepOnScreen);
}

void SettingsWindow::keepOnScreen()
{
    if (!isVisible() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveLeft(
        qBound(area.left(), frame.left(), qMax(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(
        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() + 1 - frame.height())));
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft());
}

void SettingsWindow::placeOver(const QWidget *window)
{
    QScreen *screen = window ? window->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint centre
        = window && window->isVisible() ? window->frameGeometry().center() : area.center();
    QRect frame(QPoint(0, 0), frameGeometry().size().expandedTo(size()).expandedTo(sizeHint()));
    frame.moveCenter(centre);
    frame.moveLeft(
        qBound(area.left(), frame.left(), qMax(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(
        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

} // namespace folby
