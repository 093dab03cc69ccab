#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Shell/DetailRouting.h"

namespace folby {

class AppModel;
class ThemedLabel;
class IconTile;

// Stands in the detail area for a screen that is not part of this build yet: the
// destination's tile and title, what the model holds for it (the number of files
// listed, for a file list), and a line that says the screen itself is still to come.
class PendingScreen : public DetailScreenWidget
{
    Q_OBJECT
public:
    PendingScreen(DetailScreen screen, AppModel &model, QWidget *parent = nullptr);

    void setDestination(const SidebarItem &destination) override;
    DetailScreen screen() const { return m_screen; }

private:
    void refresh();

    DetailScreen m_screen;
    AppModel &m_model;
    IconTile *m_tile;
    ThemedLabel *m_title;
    ThemedLabel *m_detail;
    ThemedLabel *m_note;
};

} // namespace folby
