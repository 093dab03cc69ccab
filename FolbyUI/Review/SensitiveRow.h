#pragma once

#include "FolbyUI/Review/TickedRow.h"

#include <functional>

namespace folby {

// One file of the sensitive-files list: its tick, its picture (a click previews it),
// its name, one amber label per kind found, its folder and the day it was added, and
// while the pointer is over it the actions "Not Sensitive" and "Move…". The row decides
// nothing: the tick and the two actions go to the closures the list hands in.
class SensitiveRow : public TickedRow
{
    Q_OBJECT
public:
    SensitiveRow(AppModel &model, const FileItem &item, QWidget *parent = nullptr);

    std::function<void()> onMove;
    std::function<void()> onSafe;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHovering(bool hovering);

    AppModel &m_model;
    QWidget *m_actions;
    bool m_hovering = false;
};

} // namespace folby
