#pragma once

#include <QWidget>

class QLineEdit;

namespace folby {

class AppModel;
class SearchField;
class SidebarToggleButton;
class SymbolButton;

// The strip above the detail area: the sidebar toggle while the sidebar is hidden, the
// search field in the centre (480 wide), and, only while the detail area lists files,
// the grid/list switch and the inspector toggle. Their shortcuts belong to the menu
// commands; the help texts name them.
class MainToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit MainToolbar(AppModel &model, QWidget *parent = nullptr);

    static constexpr int searchFieldWidth = 480;

    SidebarToggleButton *sidebarToggle() const { return m_sidebarToggle; }
    QLineEdit *searchField() const;
    SearchField *searchBox() const { return m_search; }
    SymbolButton *gridButton() const { return m_grid; }
    SymbolButton *listButton() const { return m_list; }
    SymbolButton *inspectorToggle() const { return m_inspector; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    AppModel &m_model;
    SidebarToggleButton *m_sidebarToggle;
    SearchField *m_search;
    QWidget *m_trailing;
    SymbolButton *m_grid;
    SymbolButton *m_list;
    SymbolButton *m_inspector;
};

} // namespace folby
