#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace folby {

class AppModel;
class RenameSheet;
class RootView;

// What fills the main window: the welcome screen (first run, until the user has seen
// it), the first-run onboarding (while the model needs it), or the root view. It also
// presents the rename sheet whenever the model names a file to rename, and clears the
// model's request when the sheet closes.
class MainWindowContent : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MainWindowContent(AppModel &model, QWidget *parent = nullptr);

    static inline const QString welcomeSeenKey = QStringLiteral("welcomeSeen");

    enum class Screen { welcome, onboarding, root };
    Screen screen() const { return m_screen; }
    RenameSheet *renameSheet() const;

private:
    void choose();
    void syncRename();
    QWidget *makeWelcome();
    QWidget *makeOnboarding();

    AppModel &m_model;
    Screen m_screen = Screen::root;
    QPointer<QWidget> m_welcome;
    QPointer<QWidget> m_onboarding;
    QPointer<RootView> m_root;
    QPointer<RenameSheet> m_sheet;
};

} // namespace folby
