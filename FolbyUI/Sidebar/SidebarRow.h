#pragma once

#include "FolbyUI/Sidebar/SidebarRowSpec.h"

#include <QAbstractButton>

namespace folby {

class AppModel;

// One destination of the sidebar: its tile, its title and its figure on a rounded
// highlight (stronger while selected, faint under the pointer). A click makes its item
// the model's selection; the row is drawn selected exactly while the model's selection
// equals its item.
class SidebarRow : public QAbstractButton
{
    Q_OBJECT
public:
    using Trailing = SidebarTrailing;

    SidebarRow(AppModel &model, SidebarRowSpec spec, QWidget *parent = nullptr);

    const SidebarRowSpec &spec() const { return m_spec; }
    void setSpec(const SidebarRowSpec &spec);
    bool isSelected() const;
    bool isHovering() const { return m_hovering; }
    // For a list that moved under a pointer that did not: no enter or leave comes then.
    void setHovering(bool hovering);

    static constexpr int rowHeight = 34; // a 24 tile plus 5 above and below

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void followSelection();

    AppModel &m_model;
    SidebarRowSpec m_spec;
    bool m_hovering = false;
};

} // namespace folby
