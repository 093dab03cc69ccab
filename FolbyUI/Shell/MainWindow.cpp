/*
 * Sets up the window frame around the model's content and fits the window to its screen in two
 * passes. The first call of fitOnScreen may come before the frame is known, so it leaves a flag
 * behind. The event handler then repeats the fit once, when a visible window first reports a
 * frame.
 */
#include "FolbyUI/Shell/MainWindow.h"

#include "FolbyUI/Desktop/ScreenFit.h"
#include "FolbyUI/Shell/MainWindowContent.h"
#include "FolbyUI/Theme/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace folby {

MainWindow::MainWindow(AppModel *model, FolbyCommands::Hooks hooks, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Folby"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    // Without a model, content() and commands() stay null; the empty widget takes the same object
    // name as the real content.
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

bool MainWindow::event(QEvent *event)
{
    const bool done = QMainWindow::event(event);
    // The frame arrives with one of these, once the window manager has framed the window.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        // fitOnScreen drops the flag before it resizes or moves anything, so a Move event it
        // causes starts no second fit. Clearing it again below matters when it returns early, as
        // for a maximized window.
        if (m_fitWhenFramed && isVisible() && !frameExtents().isNull()) {
            fitOnScreen();
            m_fitWhenFramed = false;
        }
        break;
    default:
        break;
    }
    return done;
}

void MainWindow::fitOnScreen()
{
    if (isMaximized() || isFullScreen() || !screen())
        return;
    // All four margins zero means that no frame has been reported yet.
    m_fitWhenFramed = frameExtents().isNull();
    // The fit works on the inner rectangle, but move() takes the frame's corner, so the offset
    // between the two is subtracted. With the inner corner at (100, 130) and pos() at (100, 100),
    // a fitted corner of (0, 30) becomes a move to (0, 0).
    const QRect fitted = ScreenFit::fitted(
        geometry(), frameExtents(), minimumSize(), screen()->availableGeometry());
    if (fitted.size() != size())
        resize(fitted.size());
    // Before the first show the window manager places the window itself.
    if (isVisible() && fitted.topLeft() != geometry().topLeft())
        move(fitted.topLeft() - (geometry().topLeft() - pos()));
}

QMargins MainWindow::frameExtents() const
{
    // A frame top at 100 and an inner top at 130 give a top margin of 30.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
        frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

} // namespace folby
