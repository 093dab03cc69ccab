#pragma once

#include <QPointer>
#include <QWidget>

namespace folby {

class AppModel;
class ElidedLabel;
class FooterButton;
class QuickSettings;

// The strip at the bottom of the sidebar: a status line about the library and the
// background work with an activity indicator, and the buttons for quick settings,
// appearance, pausing, refreshing and, at the far end, all settings.
class SidebarFooter : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarFooter(AppModel &model, QWidget *parent = nullptr);

    QString statusText() const;
    // The open quick-settings panel, if any.
    QuickSettings *quickSettings() const;

    // The next appearance after the stored one (System → Light → Dark → System), stored
    // and applied; the appearance button follows.
    void cycleAppearance();
    void toggleQuickSettings();

    // Opens the settings window through the window's Settings command.
    static void openAllSettings(QWidget *from);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void syncAppearance();

    AppModel &m_model;
    QWidget *m_indicator;
    ElidedLabel *m_status;
    FooterButton *m_quick;
    FooterButton *m_appearance;
    FooterButton *m_pause;
    FooterButton *m_refresh;
    FooterButton *m_settings;
    QPointer<QuickSettings> m_popover;
};

} // namespace folby
