#pragma once

#include "FolbyUI/FileGrid/IndexPath.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QLineEdit;
class QWidget;

namespace folby {

class AppModel;
class GridCollectionView;
class SidebarItem;
class ToastView;

// What the self-test reads off the main window and how it gets around in it, as a
// person does: sidebar rows, the search field, the file grid's drawn cells, the title
// of the screen shown. Built on SelfTestInput.
namespace SelfTestScreen {

// The sidebar row of a destination, clicked (after leaving search mode, which hides the
// sidebar); false when it is not there to click.
bool openDestination(const SidebarItem &item);
// Whether the sidebar is shown.
bool sidebarShown();
// Escape in the search field, as often as it takes (the first empties it, the next
// leaves search mode): the sidebar is back. False when it is not.
bool leaveSearch();
// The toolbar's search field.
QLineEdit *searchField();
// Clicks into the search field unless it has the focus, clears it with the keyboard
// (select all, delete) and types `text` one key at a time, `gapMs` apart; false when
// the focus was not in the field.
bool search(const QString &text, int gapMs = 0);

// The file grid shown in the window, once it has laid out cells (null when none
// shows within `seconds`).
GridCollectionView *grid(double seconds = 4);
// How many cells the grid lays out, in all its sections.
int cellCount(const GridCollectionView *grid);
// The names drawn on the cells on screen, in grid order.
QStringList cellTitles(GridCollectionView *grid);
// The cell on screen whose drawn name is `title`.
std::optional<IndexPath> cellNamed(GridCollectionView *grid, const QString &title);
// Clicks a cell (with Ctrl or Shift for a multiple selection); false when not on screen.
bool clickCell(GridCollectionView *grid, const IndexPath &path,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool right = false);
// Counts the file lists the model applies, so a wait can ask for the list loaded
// after an action rather than the one already shown.
class ListLoads
{
public:
    explicit ListLoads(AppModel &model);
    ~ListLoads();
    int count() const { return m_loads; }
    // Waits until a list loaded after `since` is applied and the grid shows as many
    // cells as it holds (or the library shows its empty state for none).
    bool settled(int since, double seconds = 4) const;

private:
    AppModel &m_model;
    int m_loads = 0;
    QMetaObject::Connection m_connection;
};

// The toast of the next action: one with another id than the toast shown now.
class ToastWatch
{
public:
    explicit ToastWatch(QWidget *window);
    // Its Undo button, once a new toast shows one on screen (null when none does).
    QWidget *undo(double seconds = 3) const;
    // The message a new toast shows, once it reads `expected` (an action's toast may
    // first say what it is doing, then what it did), else the last one it showed
    // within `seconds` (empty when no new toast showed).
    QString message(const QString &expected, double seconds = 5) const;

private:
    ToastView *m_view;
    QUuid m_before;
};

// The title of the screen the detail column shows (its header label), empty when none.
QString screenTitle();

} // namespace SelfTestScreen

} // namespace folby
