#pragma once

#include <QObject>
#include <QPointer>

namespace folby {

class AppModel;
class GlobalHotKey;
class QuickFindPanel;
class QuickFindState;
class QuickFindView;

// The one Quick Find: owns the floating panel and its search state, grabs the global
// hot key Shift+Super+Space (which toggles the panel) when attached to the model, and
// shows the panel on the screen under the pointer with an empty query, the newest
// files and the field focused. The panel is built once and then only shown and hidden.
class QuickFindController : public QObject
{
    Q_OBJECT
public:
    static QuickFindController &shared();

    // Keeps the model (weakly), gives the state its engine, grabs the hot key (again,
    // when called again: one grab at a time) and builds the panel.
    void attach(AppModel &model, bool registerHotKey = true);
    void show();
    void hide();
    void toggle();
    QuickFindPanel *makePanel();

    QuickFindState &state() const { return *m_state; }
    QuickFindPanel *panel() const;
    QuickFindView *view() const;
    GlobalHotKey &hotKey() const { return *m_hotKey; }
    bool isShown() const;

private:
    QuickFindController();

    QPointer<AppModel> m_model;
    QuickFindState *m_state;
    GlobalHotKey *m_hotKey;
    QPointer<QuickFindPanel> m_panel;
    QPointer<QuickFindView> m_view;
};

} // namespace folby
