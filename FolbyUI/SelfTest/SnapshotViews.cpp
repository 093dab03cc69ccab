#include "FolbyUI/SelfTest/SnapshotViews.h"

#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Onboarding/OnboardingBackdrop.h"
#include "FolbyUI/Onboarding/RevealStep.h"
#include "FolbyUI/Onboarding/ScopeStep.h"
#include "FolbyUI/Onboarding/WelcomeStep.h"
#include "FolbyUI/Palette/CommandPalette.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/Settings/SettingsWindow.h"
#include "FolbyUI/Sidebar/QuickSettings.h"
#include "FolbyUI/Tray/MenuBarContent.h"

#include "FolbyUI/Theme/Theme.h"

#include <QAbstractScrollArea>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace folby::SnapshotViews {

namespace {

// An onboarding step as the first run shows it: over the backdrop, which it fills.
QWidget *onBackdrop(QWidget *step)
{
    auto *backdrop = new OnboardingBackdrop;
    auto *layout = new QVBoxLayout(backdrop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(step);
    return backdrop;
}

// What a desktop might show behind the Quick Find panel: the system blue at half
// strength at the top fading to the system purple, a little fainter, at the bottom.
class QuickFindBackdrop : public QWidget
{
public:
    static constexpr ThemeColor blue = ThemeColor::pair(0x007AFF, 0x0A84FF, 0.5);
    static constexpr ThemeColor purple = ThemeColor::pair(0xAF52DE, 0xBF5AF2, 0.4);

    QuickFindBackdrop() { setObjectName(QStringLiteral("quickFindBackdrop")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::color(Theme::background, this));
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Theme::color(blue, this));
        gradient.setColorAt(1, Theme::color(purple, this));
        p.fillRect(rect(), gradient);
    }
};

} // namespace

QWidget *settings(AppModel &model) { return new SettingsWindow(model); }

QWidget *settingsAtEnd(AppModel &model)
{
    auto *window = new SettingsWindow(model);
    QWidget *pane = window->tabs()->currentWidget();
    auto *area = qobject_cast<QAbstractScrollArea *>(pane);
    if (!area && pane)
        area = pane->findChild<QAbstractScrollArea *>();
    if (area) {
        // The pane's length is known once it is laid out, and it stays at its end.
        QScrollBar *bar = area->verticalScrollBar();
        QObject::connect(
            bar, &QScrollBar::rangeChanged, bar, [bar](int, int max) { bar->setValue(max); });
    }
    return window;
}

QWidget *welcomeStep(AppModel &)
{
    return onBackdrop(new WelcomeStep([] {}));
}

QWidget *scopeStep(AppModel &)
{
    return onBackdrop(new ScopeStep([](const QStringList &) {}));
}

QWidget *revealStep(AppModel &model)
{
    return onBackdrop(new RevealStep(model, [] {}));
}

QWidget *quickFind(Engine &engine, const QString &query)
{
    // The panel's card over a desktop's colours, with a search state of its own.
    auto *backdrop = new QuickFindBackdrop;
    auto *state = new QuickFindState(backdrop);
    state->setEngine(&engine);
    auto *layout = new QVBoxLayout(backdrop);
    layout->setContentsMargins(50, 45, 50, 45);
    layout->addWidget(new QuickFindView(*state, {}), 0, Qt::AlignCenter);
    state->setQuery(query);
    return backdrop;
}

QWidget *menuBar(AppModel &model) { return new MenuBarContent(model, {}); }

QWidget *commandPalette(AppModel &model) { return new CommandPalette(model); }

QWidget *quickSettings(AppModel &model) { return new QuickSettings(model); }

QWidget *inspector(AppModel &model) { return new InspectorView(model); }

} // namespace folby::SnapshotViews
