#include "FolbyUI/SelfTest/SnapshotViews.h"

#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Kit/EmptyStateView.h"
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

} // namespace

QWidget *settings(AppModel &model) { return new SettingsWindow(model); }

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
    // The panel's card over a plain backdrop, with a search state of its own.
    auto *backdrop = new QWidget;
    backdrop->setObjectName(QStringLiteral("quickFindBackdrop"));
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

QWidget *orStandIn(QWidget *view, const QString &title)
{
    if (view)
        return view;
    auto *standIn = new EmptyStateView(
        QStringLiteral("app.dashed"), title, QStringLiteral("This view is not in this build yet."));
    standIn->setObjectName(QStringLiteral("snapshotStandIn"));
    return standIn;
}

} // namespace folby::SnapshotViews
