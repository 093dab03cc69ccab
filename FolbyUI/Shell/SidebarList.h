#pragma once

#include "FolbyUI/Model/SidebarItem.h"

#include <QListWidget>

namespace folby {

class AppModel;

// The sidebar column's list of destinations (Home, the library's kinds and categories,
// the review screens, smart shelves and locations) until the full sidebar with its
// sections, counts and footer is built. Choosing a row sets the model's selection; the
// row follows the selection wherever it is changed.
class SidebarList : public QListWidget
{
    Q_OBJECT
public:
    explicit SidebarList(AppModel &model, QWidget *parent = nullptr);

    static QList<SidebarItem> fixedDestinations();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void followSelection();

    AppModel &m_model;
    QList<SidebarItem> m_items;
    bool m_syncing = false;
};

} // namespace folby
