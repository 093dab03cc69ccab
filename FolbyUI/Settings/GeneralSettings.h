#pragma once

#include <QScrollArea>

class QComboBox;

namespace folby {

class AppModel;
class AppearancePicker;
class SwitchToggle;
class ThemedLabel;

// The General pane: appearance, open at login, the tray, how new screenshots and
// downloads are named, the Quick Find shortcut, updates, and the pause switch. The
// stored keys it shows ("appearance", "menuBarEnabled", "autoNameMode") and the
// model's pause follow changes made elsewhere at once; the login status is read when
// the pane is built and read back after every change.
class GeneralSettings : public QScrollArea
{
    Q_OBJECT
public:
    explicit GeneralSettings(AppModel &model, QWidget *parent = nullptr);

    AppearancePicker *appearancePicker() const { return m_appearance; }
    SwitchToggle *loginSwitch() const { return m_login; }
    ThemedLabel *loginProblem() const { return m_loginProblem; }
    SwitchToggle *traySwitch() const { return m_tray; }
    QComboBox *autoNamePicker() const { return m_autoName; }
    ThemedLabel *autoNameExplanation() const { return m_autoNameText; }
    SwitchToggle *pauseSwitch() const { return m_pause; }

    // The caption under the shortcut.
    static QString shortcutCaption();
    static QString shortcutText();
    // In place of both where the desktop lets no application take a global key.
    static QString noShortcutCaption();
    // Under the tray switch where the desktop has no tray.
    static QString noTrayCaption();

private:
    void syncFromSettings(const QString &key);
    void changeLogin(bool on);

    AppModel &m_model;
    AppearancePicker *m_appearance;
    SwitchToggle *m_login;
    ThemedLabel *m_loginProblem;
    SwitchToggle *m_tray;
    QComboBox *m_autoName;
    ThemedLabel *m_autoNameText;
    SwitchToggle *m_pause;
};

} // namespace folby
