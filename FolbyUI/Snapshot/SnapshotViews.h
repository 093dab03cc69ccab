#pragma once

class QWidget;

namespace folby {

class AppModel;
class Engine;

// The views the snapshot renderer hosts besides the main window, each built fresh for
// its shot, with actions that do nothing. A view that is not part of this build yet is
// drawn as a stand-in that names it.
namespace SnapshotViews {

QWidget *settings(AppModel &model);
QWidget *welcomeStep(AppModel &model);
QWidget *scopeStep(AppModel &model);
QWidget *revealStep(AppModel &model);
// The Quick Find panel's content over its backdrop, searching `engine` for `query`.
QWidget *quickFind(Engine &engine, const QString &query);
QWidget *menuBar(AppModel &model);

} // namespace SnapshotViews

} // namespace folby
