#pragma once

#include <QString>

class QWidget;

namespace folby {

class AppModel;
class Engine;

// The views the developer tools host besides the main window, each built fresh, with
// actions that do nothing. Each gives null while its view is not part of the build:
// the snapshot renderer then draws a stand-in that names it (standIn), and the
// self-test leaves its check out.
namespace SnapshotViews {

QWidget *settings(AppModel &model);
// The settings window with its pane scrolled to the end, as a person scrolls a pane
// taller than the window (General is) to see the rest of it.
QWidget *settingsAtEnd(AppModel &model);
QWidget *welcomeStep(AppModel &model);
QWidget *scopeStep(AppModel &model);
QWidget *revealStep(AppModel &model);
// The Quick Find panel's content over its backdrop, searching `engine` for `query`.
QWidget *quickFind(Engine &engine, const QString &query);
QWidget *menuBar(AppModel &model);
QWidget *commandPalette(AppModel &model);
QWidget *quickSettings(AppModel &model);
QWidget *inspector(AppModel &model);

} // namespace SnapshotViews

} // namespace folby
