#pragma once

#include "FolbyUI/Model/SidebarItem.h"

#include <QWidget>

namespace folby {

// A screen of the detail area. The detail view keeps one screen per screen type and
// tells it when the destination changes within its type (one category to another, one
// clean-up kind to another), so its state carries over.
class DetailScreenWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setDestination(const SidebarItem &destination) { m_destination = destination; }
    const SidebarItem &destination() const { return m_destination; }

private:
    SidebarItem m_destination;
};

} // namespace folby
