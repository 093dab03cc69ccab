/*
 * Builds the widgets that a snapshot run hosts: three factories make a new view, the others return
 * null. orStandIn() turns such a null into a placeholder, so passing a factory's result through it
 * gives a widget either way.
 */
#include "FolbyUI/Snapshot/SnapshotViews.h"

#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Settings/SettingsWindow.h"
#include "FolbyUI/Sidebar/QuickSettings.h"

namespace folby::SnapshotViews {

QWidget *settings(AppModel &model) { return new SettingsWindow(model); }

QWidget *welcomeStep(AppModel &) { return nullptr; }

QWidget *scopeStep(AppModel &) { return nullptr; }

QWidget *revealStep(AppModel &) { return nullptr; }

QWidget *quickFind(Engine &, const QString &) { return nullptr; }

QWidget *menuBar(AppModel &) { return nullptr; }

QWidget *commandPalette(AppModel &) { return nullptr; }

QWidget *quickSettings(AppModel &model) { return new QuickSettings(model); }

QWidget *inspector(AppModel &model) { return new InspectorView(model); }

// A real view comes back untouched. The placeholder is made without a parent, so whoever receives
// it must own it.
QWidget *orStandIn(QWidget *view, const QString &title)
{
    if (view)
        return view;
    auto *standIn = new EmptyStateView(QStringLiteral("app.dashed"), title,
        QStringLiteral("This view is not in this build yet."));
    standIn->setObjectName(QStringLiteral("snapshotStandIn"));
    return standIn;
}

} // namespace folby::SnapshotViews
