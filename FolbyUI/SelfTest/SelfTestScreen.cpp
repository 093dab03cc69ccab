/*
 * Drives the main window through SelfTestInput and reads back what it draws. Lookups that may come
 * too early poll until a condition holds or time runs out. Cells are found by their drawn title
 * and clicked by index path. `ListLoads` and `ToastWatch` compare against the state before an
 * action, so they must be created before it for the wait that follows to recognise what is new.
 */
#include "FolbyUI/SelfTest/SelfTestScreen.h"

#include "FolbyUI/FileGrid/FileCellView.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/Shell/ToastView.h"

#include <QLineEdit>

namespace folby::SelfTestScreen {

namespace I = SelfTestInput;

bool openDestination(const SidebarItem &item)
{
    leaveSearch();
    return I::click(I::find(QStringLiteral("sidebarRow.") + item.debugName(), 2));
}

bool sidebarShown()
{
    const QList<QWidget *> sidebars = I::shown(QStringLiteral("sidebar"));
    return !sidebars.isEmpty() && sidebars.first()->width() > 0;
}

bool leaveSearch()
{
    // With text in the field, the first Escape only empties it and its one-second wait runs out;
    // the second brings the sidebar back. A third round is spare, and none runs when the sidebar
    // already shows.
    for (int i = 0; i < 3 && !sidebarShown(); ++i) {
        if (!I::hasFocus(searchField()))
            I::click(searchField());
        I::key(Qt::Key_Escape);
        Suspend::until(1, [] { return sidebarShown(); });
    }
    return sidebarShown();
}

QLineEdit *searchField()
{
    return qobject_cast<QLineEdit *>(I::find(QStringLiteral("searchField"), 2));
}

bool search(const QString &text, int gapMs)
{
    // A click into the field first, as a person makes; the keys then go wherever the
    // focus is.
    QLineEdit *field = searchField();
    if (!I::hasFocus(field) && !I::click(field))
        return false;
    // Old text has to go first, or the new text would be added to it. If the select-all is not
    // delivered, Backspace is not sent and nothing is typed.
    if (!field->text().isEmpty()
        && !(I::keyInto(field, Qt::Key_A, Qt::ControlModifier)
            && I::keyInto(field, Qt::Key_Backspace)))
        return false;
    return I::typeInto(field, text, gapMs);
}

GridCollectionView *grid(double seconds)
{
    GridCollectionView *found = nullptr;
    Suspend::until(seconds, [&] {
        for (QWidget *w : I::shown(QStringLiteral("fileGrid"))) {
            auto *grid = qobject_cast<GridCollectionView *>(w);
            if (grid && !grid->indexPathsForVisibleItems().isEmpty()) {
                found = grid;
                return true;
            }
        }
        return false;
    });
    return found;
}

int cellCount(const GridCollectionView *grid)
{
    if (!grid || !grid->isVisible())
        return 0;
    int n = 0;
    // Frames include cells scrolled out of view: sections of 12 and 30 give 42, however few are on
    // screen.
    for (int s = 0; s < grid->numberOfSections(); ++s)
        n += int(grid->itemFrames(s).size());
    return n;
}

QStringList cellTitles(GridCollectionView *grid)
{
    QStringList titles;
    if (!grid)
        return titles;
    for (const IndexPath &path : grid->indexPathsForVisibleItems()) {
        if (const FileCellView *cell = grid->cellForItem(path))
            titles << cell->title();
    }
    return titles;
}

std::optional<IndexPath> cellNamed(GridCollectionView *grid, const QString &title)
{
    if (!grid)
        return std::nullopt;
    for (const IndexPath &path : grid->indexPathsForVisibleItems()) {
        const FileCellView *cell = grid->cellForItem(path);
        if (cell && cell->title() == title)
            return path;
    }
    return std::nullopt;
}

bool clickCell(
    GridCollectionView *grid, const IndexPath &path, Qt::KeyboardModifiers modifiers, bool right)
{
    if (!grid)
        return false;
    const QRect rect = grid->visualRect(path);
    // The click lands on the centre, so a partly visible cell needs its centre inside: in a
    // viewport 600 px high, a cell 120 px high at y 550 has its centre at 609 and is refused.
    if (rect.isEmpty() || !grid->viewport()->rect().contains(rect.center()))
        return false;
    return I::click(grid->viewport(), modifiers, rect.center(), right);
}

ListLoads::ListLoads(AppModel &model)
    : m_model(model)
    , m_connection(QObject::connect(&model, &AppModel::filesLoaded, [this] { ++m_loads; }))
{ }

// The connection has no receiver object that would end it, so without this a later `filesLoaded`
// would write to a destroyed counter.
ListLoads::~ListLoads() { QObject::disconnect(m_connection); }

bool ListLoads::settled(int since, double seconds) const
{
    return Suspend::until(seconds, [&] {
        // `since` is `count()` taken before the action: with 4, it takes at least a fifth load,
        // and no other still under way.
        if (m_loads <= since || m_model.isLoadingFiles())
            return false;
        const qsizetype n = m_model.files().size();
        if (n == 0)
            return !I::shown(QStringLiteral("library.emptyState")).isEmpty()
                || !I::shown(QStringLiteral("library.empty")).isEmpty();
        // A grid passes only with all `n` cells laid out; a shown table is accepted without
        // counting its rows.
        for (QWidget *w : I::shown(QStringLiteral("fileGrid"))) {
            if (cellCount(qobject_cast<GridCollectionView *>(w)) == n)
                return true;
        }
        return !I::shown(QStringLiteral("fileTable")).isEmpty();
    });
}

ToastWatch::ToastWatch(QWidget *window)
    : m_view(window->findChild<ToastView *>())
    , m_before(m_view ? m_view->shownID() : QUuid())
{ }

QWidget *ToastWatch::undo(double seconds) const
{
    QWidget *button = nullptr;
    Suspend::until(seconds, [&] {
        if (!m_view || m_view->shownID() == m_before || m_view->shownID().isNull())
            return false;
        button = I::find(QStringLiteral("toastUndo"), 0, m_view);
        return I::onScreen(button) && button->isEnabled();
    });
    return I::onScreen(button) ? button : nullptr;
}

QString ToastWatch::message(const QString &expected, double seconds) const
{
    QString shown;
    Suspend::until(seconds, [&] {
        if (!m_view || m_view->shownID() == m_before || m_view->shownID().isNull())
            return false;
        QWidget *label = I::find(QStringLiteral("toastMessage"), 0, m_view);
        // Each poll overwrites the last text, so a timeout returns the latest one seen, not the
        // first.
        shown = I::onScreen(label) ? I::text(label) : QString();
        return shown == expected;
    });
    return shown;
}

QString screenTitle()
{
    QWidget *detail = I::find(QStringLiteral("detail"), 1);
    if (!detail)
        return {};
    for (const char *name :
        { "libraryHeader.title", "screenTitle", "review.title", "home.headline" }) {
        // Hidden widgets are found too, so a title counts only when visible and not empty; the
        // first name in the list with such a widget wins.
        for (QWidget *w : detail->findChildren<QWidget *>(QLatin1String(name))) {
            if (w->isVisible() && !I::text(w).isEmpty())
                return I::text(w);
        }
    }
    return {};
}

} // namespace folby::SelfTestScreen
