#pragma once

#include <QObject>

#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QWidget;

namespace folby {

class AppModel;

// The main window's menu bar: the Folby, File, Edit, View, Do and Go menus with every
// command, its key and its enabled rule. Almost every command forwards to the model.
// Keys: Command → Ctrl, Option → Alt; no two enabled actions of the window share one.
class FolbyCommands : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> openSettings;
        // Restarts the program; the default waits in /bin/sh for this process to end.
        std::function<void()> restart;
    };

    FolbyCommands(AppModel &model, QMainWindow &window, Hooks hooks = {});

    // The action of a command by its object name ("command.undo").
    QAction *action(const QString &objectName) const;

    // Shortcuts held by more than one enabled action of the window (should be none).
    static QStringList sharedShortcuts(QWidget *window);

    // Starts the waiting shell, then quits.
    static void restartApp();

protected:
    // Ctrl+Z in a text field with nothing of its own to undo goes on to Undo.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *add(QMenu *menu, const QString &name, const QString &title, const QKeySequence &keys,
        std::function<void()> run);
    void undo();
    void redo();
    void addLocation();
    void moveToTrash();
    void syncEnabled();

    AppModel &m_model;
    QMainWindow &m_window;
    Hooks m_hooks;
    QAction *m_inspector = nullptr;
    QAction *m_sidebar = nullptr;
    QList<QAction *> m_needSelection;
    QActionGroup *m_appearance = nullptr;
};

} // namespace folby
