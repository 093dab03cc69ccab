#pragma once

#include <QWidget>

namespace folby {

class AppModel;
class SidebarToggleButton;

// The top of the sidebar, 30 high: the application's mark at 24, "Folby" in 15 bold,
// and at the trailing end the button that hides the sidebar.
class BrandHeader : public QWidget
{
    Q_OBJECT
public:
    explicit BrandHeader(AppModel &model, QWidget *parent = nullptr);

private:
    SidebarToggleButton *m_toggle;
};

} // namespace folby
