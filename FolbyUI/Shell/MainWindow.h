#pragma once

#include "FolbyUI/Shell/FolbyCommands.h"

#include <QMainWindow>

namespace folby {

class AppModel;
class MainWindowContent;

// The main window: "Folby", object name "main", 1300 × 840 at first (the screen's free
// area on a smaller screen, its frame included) and never smaller than 940 × 600,
// painted in the window background colour. With a model it shows the model's content
// and carries the menu commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(
        AppModel *model = nullptr, FolbyCommands::Hooks hooks = {}, QWidget *parent = nullptr);

    static constexpr QSize defaultSize { 1300, 840 };
    static constexpr QSize minimumWindowSize { 940, 600 };

    MainWindowContent *content() const { return m_content; }

    // Cuts the window to its screen's free area (a size asked for is a wish) before it
    // is first shown, and once more when the window manager's frame is known; after
    // that the size and place are the person's.
    void fitOnScreen();
    FolbyCommands *commands() const { return m_commands; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QMargins frameExtents() const;

    bool m_fitWhenFramed = false;
    MainWindowContent *m_content = nullptr;
    FolbyCommands *m_commands = nullptr;
};

} // namespace folby
