/*
 * Builds the main window's menu bar and runs its commands. Each item is made by add(), which ties
 * a name, a title and a key to a callback; most callbacks just change the model, whose signals
 * then bring syncEnabled back to refresh the items that depend on it. Undo and redo are shared
 * with the focused text field, and an application-wide event filter settles who gets the undo key
 * before the menu's shortcut is tried. The constructor has to create the items before its first
 * syncEnabled call, which uses the stored action pointers.
 */
#include "FolbyUI/Shell/FolbyCommands.h"

#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/Shell/RestartCommand.h"
#include "FolbyUI/Theme/AppearanceSetting.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace folby {

namespace {

QKeySequence keys(QKeyCombination combination) { return QKeySequence(combination); }

// Subclasses of the three editors count too. A null pointer gives false, because qobject_cast
// passes null through.
bool isTextEditor(const QObject *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w);
}

// Whether a text field holds typing of its own that its undo would take back.
bool hasOwnUndo(const QObject *w)
{
    // A read-only field is passed over even if its history is not empty, so undo cannot change
    // text the user may not edit.
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly() && line->isUndoAvailable();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly() && text->document()->isUndoAvailable();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly() && plain->document()->isUndoAvailable();
    return false;
}

} // namespace

// The window is the parent and deletes this object with itself. The model is held by reference and
// not owned, so it has to be alive whenever a command runs.
FolbyCommands::FolbyCommands(AppModel &model, QMainWindow &window, Hooks hooks)
    : QObject(&window)
    , m_model(model)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    // A text field takes Ctrl+Z before the menu sees it; the filter lets one with nothing
    // to undo pass it on.
    qApp->installEventFilter(this);

    // QMainWindow creates an empty menu bar on the first call if it has none yet.
    QMenuBar *bar = window.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    constexpr auto Ctrl = Qt::CTRL;
    constexpr auto Shift = Qt::SHIFT;
    constexpr auto Alt = Qt::ALT;

    // The application's own menu.
    QMenu *app = bar->addMenu(QStringLiteral("&Folby"));
    app->setObjectName(QStringLiteral("menu.folby"));
    QAction *updates = add(app, QStringLiteral("command.checkForUpdates"),
        QStringLiteral("Check for Updates\u2026"), {}, [] { Updater::shared().checkNow(); });
    // Read once while the menu is built; syncEnabled does not revisit it.
    updates->setEnabled(Updater::shared().hasController());
    updates->setToolTip(QStringLiteral("This build doesn\u2019t check for updates."));
    add(app, QStringLiteral("command.settings"), QStringLiteral("Settings\u2026"),
        keys(Ctrl | Qt::Key_Comma), [this] {
            // Calling an empty std::function throws, so without this hook the command does
            // nothing.
            if (m_hooks.openSettings)
                m_hooks.openSettings();
        });
    app->addSeparator();
    add(app, QStringLiteral("command.restart"), QStringLiteral("Restart Folby"),
        keys(Alt | Ctrl | Qt::Key_R), [this] {
            if (m_hooks.restart)
                m_hooks.restart();
            else
                restartApp();
        });
    app->addSeparator();
    add(app, QStringLiteral("command.quit"), QStringLiteral("Quit Folby"), keys(Ctrl | Qt::Key_Q),
        [] { QCoreApplication::quit(); });

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu.file"));
    add(file, QStringLiteral("command.addLocation"), QStringLiteral("Add Location\u2026"),
        keys(Shift | Ctrl | Qt::Key_O), [this] { addLocation(); });
    file->addSeparator();
    add(file, QStringLiteral("command.closeWindow"), QStringLiteral("Close Window"),
        keys(Ctrl | Qt::Key_W), [this] { m_window.close(); });

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menu.edit"));
    add(edit, QStringLiteral("command.undo"), QStringLiteral("Undo"), keys(Ctrl | Qt::Key_Z),
        [this] { undo(); });
    add(edit, QStringLiteral("command.redo"), QStringLiteral("Redo"),
        keys(Shift | Ctrl | Qt::Key_Z), [this] { redo(); });
    edit->addSeparator();
    // Actions put in m_needSelection are the ones syncEnabled turns off while nothing is selected.
    // Their shortcuts go quiet with them, since Qt does not trigger a disabled action.
    m_needSelection << add(edit, QStringLiteral("command.copyText"),
        QStringLiteral("Copy Text from Selection"), keys(Shift | Ctrl | Qt::Key_C), [this] {
            // The inner callback holds a pointer to the model instead of this, so it does not
            // depend on the menu object.
            m_model.withSelectedFiles([model = &m_model](const FileList &files) {
                SharedFileActions::copyText(files, *model);
            });
        });
    m_needSelection << add(edit, QStringLiteral("command.moveToTrash"),
        QStringLiteral("Move to Trash"), keys(Ctrl | Qt::Key_Delete), [this] { moveToTrash(); });

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu.view"));
    QMenu *appearance = view->addMenu(QStringLiteral("Appearance"));
    appearance->setObjectName(QStringLiteral("menu.appearance"));
    // An action group is exclusive by default: checking one appearance unchecks the previous one.
    m_appearance = new QActionGroup(this);
    for (const AppearanceSetting choice : AppearanceSetting::allCases()) {
        QAction *a = add(appearance, QStringLiteral("command.appearance.") + choice.rawValue(),
            choice.title(), {}, [this, choice] {
                // Saved before the tick changes, so code that reacts to the tick and reads the
                // settings finds the new choice. The tick's number means nothing in itself; it
                // only has to differ from the last one.
                choice.save(m_model.settings());
                m_model.setAppearanceTick(m_model.appearanceTick() + 1);
            });
        a->setCheckable(true);
        a->setActionGroup(m_appearance);
        // The raw value is what the aboutToShow handler compares with the stored setting to find
        // the item to check.
        a->setData(choice.rawValue());
    }
    // The check mark is worked out each time the menu opens, so it also follows a setting that was
    // changed somewhere other than in this menu.
    connect(appearance, &QMenu::aboutToShow, this, [this] {
        const QString stored = AppearanceSetting::stored(m_model.settings()).rawValue();
        for (QAction *a : m_appearance->actions())
            a->setChecked(a->data().toString() == stored);
    });
    view->addSeparator();
    // Counting up makes each request a new value, say 3 to 4, so asking for the search field twice
    // in a row is still seen as a change.
    add(view, QStringLiteral("command.search"), QStringLiteral("Search"), keys(Ctrl | Qt::Key_F),
        [this] { m_model.setSearchFocusToken(m_model.searchFocusToken() + 1); });
    add(view, QStringLiteral("command.quickFind"), QStringLiteral("Quick Find Anywhere"), {},
        [] { QuickFindController::shared().show(); });
    view->addSeparator();
    add(view, QStringLiteral("command.asGrid"), QStringLiteral("as Grid"), keys(Ctrl | Qt::Key_1),
        [this] { m_model.setViewMode(ViewMode::grid); });
    add(view, QStringLiteral("command.asList"), QStringLiteral("as List"), keys(Ctrl | Qt::Key_2),
        [this] { m_model.setViewMode(ViewMode::list); });
    // The title is left empty here because syncEnabled sets it to Show or Hide according to the
    // model. The same goes for the sidebar item below.
    m_inspector = add(view, QStringLiteral("command.inspector"), QString(), keys(Ctrl | Qt::Key_I),
        [this] { m_model.setShowInspector(!m_model.showInspector()); });
    m_sidebar = add(
        view, QStringLiteral("command.sidebar"), QString(), keys(Ctrl | Alt | Qt::Key_S), [this] {
            // Just the state with all columns collapses to the detail column; from any other state
            // the command brings all columns back.
            m_model.setColumnVisibility(m_model.columnVisibility() == ColumnVisibility::all
                    ? ColumnVisibility::detailOnly
                    : ColumnVisibility::all);
        });
    view->addSeparator();

    QMenu *doMenu = bar->addMenu(QStringLiteral("&Do"));
    doMenu->setObjectName(QStringLiteral("menu.do"));
    add(doMenu, QStringLiteral("command.doIt"), QStringLiteral("Do It\u2026"),
        keys(Ctrl | Qt::Key_K), [this] { m_model.setShowCommandPalette(true); });
    add(doMenu, QStringLiteral("command.refresh"), QStringLiteral("Refresh Library"),
        keys(Ctrl | Qt::Key_R), [this] { m_model.rescan(); });

    QMenu *go = bar->addMenu(QStringLiteral("&Go"));
    go->setObjectName(QStringLiteral("menu.go"));
    // The name becomes part of the object name, so "home" is found as "command.go.home". The
    // destination is built from its kind alone, which suits places that need no further value,
    // unlike a particular category or location.
    const auto goTo = [this, go](const char *name, const QString &title, QKeyCombination k,
                          SidebarItem::Kind kind) {
        add(go, QStringLiteral("command.go.") + QLatin1String(name), title, keys(k),
            [this, kind] { m_model.setSelection(SidebarItem(kind)); });
    };
    goTo("home", QStringLiteral("Home"), Shift | Ctrl | Qt::Key_H, SidebarItem::home);
    goTo("recents", QStringLiteral("Recents"), Shift | Ctrl | Qt::Key_R, SidebarItem::recents);
    goTo("downloadedFrom", QStringLiteral("Downloaded From"), Shift | Ctrl | Qt::Key_J,
        SidebarItem::downloadedFrom);
    goTo(
        "sensitive", QStringLiteral("Sensitive"), Shift | Ctrl | Qt::Key_P, SidebarItem::sensitive);
    goTo("autoName", QStringLiteral("Auto-name"), Shift | Ctrl | Qt::Key_N, SidebarItem::autoName);
    go->addSeparator();
    goTo("cleanup", QStringLiteral("Clean Up"), Shift | Ctrl | Qt::Key_K, SidebarItem::cleanup);
    goTo("duplicates", QStringLiteral("Duplicates"), Shift | Ctrl | Qt::Key_D,
        SidebarItem::duplicates);
    goTo("history", QStringLiteral("History"), Shift | Ctrl | Qt::Key_Y, SidebarItem::history);

    connect(&model, &AppModel::selectedIDsChanged, this, &FolbyCommands::syncEnabled);
    connect(&model, &AppModel::showInspectorChanged, this, &FolbyCommands::syncEnabled);
    connect(&model, &AppModel::columnVisibilityChanged, this, &FolbyCommands::syncEnabled);
    // Sets the first titles and enabled states, as the signals above report later changes only. It
    // must stay after the creation of m_inspector and m_sidebar, which it uses without a null
    // check.
    syncEnabled();
}

// The menu owns the action, while the connection is bound to this object and ends with it, so a
// callback cannot run on a deleted FolbyCommands. An empty key sequence leaves the command without
// a shortcut. With the window context, the key works wherever the focus is in the window, not just
// in the menu.
QAction *FolbyCommands::add(QMenu *menu, const QString &name, const QString &title,
    const QKeySequence &keys, std::function<void()> run)
{
    auto *action = new QAction(title, menu);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(action);
    return action;
}

QAction *FolbyCommands::action(const QString &objectName) const
{
    // The search is recursive, so items of the nested Appearance menu are found as well. An
    // unknown name gives null.
    return m_window.menuBar()->findChild<QAction *>(objectName);
}

// Brings the items in line with the model, and is safe to repeat because it reads the current
// state instead of toggling. The titles name what the next trigger will do: with the inspector
// shown, the item reads "Hide Inspector".
void FolbyCommands::syncEnabled()
{
    const bool any = !m_model.selectedIDs().isEmpty();
    for (QAction *a : std::as_const(m_needSelection))
        a->setEnabled(any);
    m_inspector->setText(m_model.showInspector() ? QStringLiteral("Hide Inspector")
                                                 : QStringLiteral("Show Inspector"));
    m_sidebar->setText(m_model.columnVisibility() == ColumnVisibility::all
            ? QStringLiteral("Hide Sidebar")
            : QStringLiteral("Show Sidebar"));
}

// Installed on the application, this sees the events of every object in the GUI thread, so the
// cheap type test comes first and makes the QKeyEvent cast valid. Qt sends ShortcutOverride to the
// focused widget before it tries shortcuts; a widget that accepts it gets the key as ordinary
// input. The isTextEditor test likewise has to precede the QWidget cast. Fields in other windows,
// such as a dialog, keep their normal handling.
bool FolbyCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)
        && watched == QApplication::focusWidget() && isTextEditor(watched)
        && static_cast<QWidget *>(watched)->window() == &m_window && !hasOwnUndo(watched)) {
        // Not taken by the field: the window's Undo shortcut runs.
        event->ignore();
        // Returning true keeps the event from the field, which could otherwise accept it and
        // swallow the key. Because it stays ignored, Qt goes on to look for a shortcut.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FolbyCommands::undo()
{
    // Typing in the focused field is undone first; once it has nothing of its own to
    // undo (an empty search field, say), Undo puts back the latest action.
    QWidget *focus = QApplication::focusWidget();
    // Without a focused widget this is false, and the model's undo runs.
    if (hasOwnUndo(focus)) {
        if (auto *line = qobject_cast<QLineEdit *>(focus))
            line->undo();
        else if (auto *text = qobject_cast<QTextEdit *>(focus))
            text->undo();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
            plain->undo();
        // One press undoes either typing or an action, not both.
        return;
    }
    m_model.undoLatest();
}

void FolbyCommands::redo()
{
    // No availability test is needed as in undo(): these editors do nothing when there is nothing
    // to redo, and no second choice follows.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->redo();
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->redo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->redo();
    // There is no redo of file actions.
}

void FolbyCommands::addLocation()
{
    const QStringList folders = FolderPicker::chooseFolders(&m_window);
    if (folders.isEmpty())
        return;
    // The call is queued, so addFolders runs from the event loop after this handler has returned,
    // with its own copy of the list. If the model is destroyed before then, Qt drops the call, and
    // the QPointer would read null.
    QPointer<AppModel> model(&m_model);
    QMetaObject::invokeMethod(
        &m_model,
        [model, folders] {
            if (model)
                model->addFolders(folders);
        },
        Qt::QueuedConnection);
}

void FolbyCommands::moveToTrash() { m_model.trashSelected(); }

// Counts each key over the enabled actions found anywhere below the window, using its portable
// text as the hash key. Two enabled actions on Ctrl+R give a count of 2 and one entry in the
// result, while Shift+Ctrl+R is a different text and is counted apart.
QStringList FolbyCommands::sharedShortcuts(QWidget *window)
{
    QHash<QString, int> uses;
    for (QAction *a : window->findChildren<QAction *>()) {
        // The result depends on the current state: with nothing selected, Copy Text and Move to
        // Trash are left out, so a clash with their keys shows up only during a selection.
        if (!a->isEnabled())
            continue;
        for (const QKeySequence &k : a->shortcuts())
            if (!k.isEmpty())
                ++uses[k.toString(QKeySequence::PortableText)];
    }
    QStringList shared;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        if (it.value() > 1)
            shared << it.key();
    // The order follows the hash and is not fixed, so sort the list before comparing it with
    // another.
    return shared;
}

void FolbyCommands::restartApp()
{
    // The launch has to come first: the helper is given the path and the process id while this
    // process still exists, so it has something to wait for.
    RestartCommand::launch(
        QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid());
    QCoreApplication::quit();
}

} // namespace folby
