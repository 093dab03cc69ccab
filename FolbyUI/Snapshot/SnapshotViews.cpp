#include "FolbyUI/Snapshot/SnapshotViews.h"

#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Settings/SettingsWindow.h"

#include <QString>

namespace folby::SnapshotViews {

namespace {

QWidget *standIn(const QString &symbol, const QString &title, const QString &name)
{
    auto *view = new EmptyStateView(symbol, title,
        QStringLiteral("This view is not in this build yet."));
    view->setObjectName(name);
    return view;
}

} // namespace

QWidget *settings(AppModel &)
{
    return new SettingsWindow;
}

QWidget *welcomeStep(AppModel &)
{
    return standIn(QStringLiteral("sparkles"), QStringLiteral("Welcome to Folby"),
        QStringLiteral("welcomeStep"));
}

QWidget *scopeStep(AppModel &)
{
    return standIn(QStringLiteral("folder.badge.plus"), QStringLiteral("What should Folby index?"),
        QStringLiteral("scopeStep"));
}

QWidget *revealStep(AppModel &)
{
    return standIn(QStringLiteral("checkmark.circle"), QStringLiteral("You're all set"),
        QStringLiteral("revealStep"));
}

QWidget *quickFind(Engine &, const QString &)
{
    return standIn(QStringLiteral("magnifyingglass"), QStringLiteral("Quick Find"),
        QStringLiteral("quickFindView"));
}

QWidget *menuBar(AppModel &)
{
    return standIn(QStringLiteral("sparkles.rectangle.stack.fill"), QStringLiteral("Folby"),
        QStringLiteral("menuBarContent"));
}

} // namespace folby::SnapshotViews
