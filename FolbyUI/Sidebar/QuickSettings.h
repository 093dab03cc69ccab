#pragma once

#include <QFrame>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace folby {

class AppModel;
class ThemedLabel;

// The small panel of the settings changed most often: appearance, auto-naming of
// screenshots, Quick Find in the tray, opening at login, pausing the scan, and a link
// to every setting. Every control acts at once. Built afresh at each opening, so it
// starts from the stored settings and the login entry as they are then; while open it
// follows changes made elsewhere.
class QuickSettings : public QFrame
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;

    explicit QuickSettings(AppModel &model, QWidget *parent = nullptr);

    // The controls, for tests and the self-test.
    QAbstractButton *appearanceSegment(const QString &rawValue) const;
    QAbstractButton *autoNameSegment(const QString &rawValue) const;
    QLabel *autoNameExplanation() const;
    QAbstractButton *menuBarSwitch() const { return m_menuBar; }
    QAbstractButton *openAtLoginSwitch() const { return m_login; }
    QAbstractButton *pauseSwitch() const { return m_pause; }
    ThemedLabel *openAtLoginError() const { return m_loginError; }
    QAbstractButton *allSettingsLink() const { return m_allSettings; }

    // Opens the panel as a popup above `anchor`; it closes when the user clicks
    // elsewhere and deletes itself.
    static QuickSettings *popUp(AppModel &model, QWidget *anchor);

signals:
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void setOpenAtLogin(bool on);

    AppModel &m_model;
    QButtonGroup *m_appearance;
    QButtonGroup *m_autoName;
    ThemedLabel *m_explanation;
    QAbstractButton *m_menuBar;
    QAbstractButton *m_login;
    QAbstractButton *m_pause;
    ThemedLabel *m_loginError;
    QAbstractButton *m_allSettings;
};

} // namespace folby
