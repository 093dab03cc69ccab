#include "FolbyUI/Shell/MainWindow.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>

namespace folby {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Folby"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("mainContent"));
    setCentralWidget(content);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
