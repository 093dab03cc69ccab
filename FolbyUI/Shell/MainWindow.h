#pragma once

#include "FolbyUI/Shell/FolbyCommands.h"

#include <QMainWindow>

namespace folby {

class AppModel;
class MainWindowContent;

// The main window: "Folby", object name "main", 1300 × 840 at first and never smaller
// than 940 × 600, painted in the window background colour. With a model it shows the
// model's content and carries the menu commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(
        AppModel *model = nullptr, FolbyCommands::Hooks hooks = {}, QWidget *parent = nullptr);

    static constexpr QSize defaultSize { 1300, 840 };
    static constexpr QSize minimumWindowSize { 940, 600 };

    MainWindowContent *content() const { return m_content; }
    FolbyCommands *commands() const { return m_commands; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MainWindowContent *m_content = nullptr;
    FolbyCommands *m_commands = nullptr;
};

} // namespace folby
