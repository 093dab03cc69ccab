#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;
class QSplitter;

namespace folby {

class AppModel;
class DetailView;
class MainToolbar;
class SidebarView;
class ToastView;

// The main window once onboarding is over: the toolbar over a split view of sidebar
// (220–300, 246 at first), detail area and inspector column (260–380, 290 at first),
// the toast floating 18 above the bottom edge of the whole window, and the command
// palette sheet. It keeps no state: every decision reads the model, so menus, toolbar
// and sidebar change the window by changing the model.
class RootView : public QWidget
{
    Q_OBJECT
public:
    explicit RootView(AppModel &model, QWidget *parent = nullptr);

    static constexpr int sidebarMinimum = 220, sidebarIdeal = 246, sidebarMaximum = 300;
    static constexpr int inspectorMinimum = 260, inspectorIdeal = 290, inspectorMaximum = 380;

    MainToolbar *toolbar() const { return m_toolbar; }
    QWidget *sidebar() const;
    DetailView *detail() const { return m_detail; }
    QWidget *inspector() const { return m_inspector; }

    // Whether the inspector column may show: wanted, and the destination lists files.
    bool inspectorShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncColumns();
    void syncPalette();

    AppModel &m_model;
    MainToolbar *m_toolbar;
    QSplitter *m_splitter;
    SidebarView *m_sidebar;
    DetailView *m_detail;
    QWidget *m_inspector;
    ToastView *m_toast;
    QPointer<QDialog> m_palette;
    bool m_syncing = false;
};

} // namespace folby
