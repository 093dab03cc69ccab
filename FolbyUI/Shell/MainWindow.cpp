#include "FolbyUI/Shell/MainWindow.h"

#include "FolbyUI/Shell/MainWindowContent.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

MainWindow::MainWindow(AppModel *model, FolbyCommands::Hooks hooks, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Folby"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    if (model) {
        m_content = new MainWindowContent(*model, this);
        setCentralWidget(m_content);
        m_commands = new FolbyCommands(*model, *this, std::move(hooks));
    } else {
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("mainContent"));
        setCentralWidget(empty);
    }
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
