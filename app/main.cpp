#include "FolbyUI/App/CommandLine.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/App/Watchdog.h"
#include "FolbyUI/SelfTest/SelfTest.h"
#include "FolbyUI/Snapshot/SnapshotTool.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The developer tools run on the GUI thread inside the application's event loop (their
// waits suspend them while the loop goes on); the process ends with the tool's status.
int runTool(int &argc, char **argv, const std::function<int()> &tool)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folby"));
    QApplication::setApplicationDisplayName(QStringLiteral("Folby"));
    // The tools' windows come and go; none of them ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    folby::Theme::install();
    QTimer::singleShot(0, &app, [&tool] { QCoreApplication::exit(tool()); });
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Line-buffered before anything prints: the tools' lines reach a pipe as they happen.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLBY_VERSION));

    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const folby::CommandLine line = folby::CommandLine::parse(arguments);

    switch (line.mode) {
    case folby::CommandLine::Mode::snapshot:
        return runTool(argc, argv,
            [&line] { return folby::SnapshotTool::run(line.outputFolder, line.only, line.windowSize); });
    case folby::CommandLine::Mode::selfTest:
        folby::Watchdog::arm(folby::Watchdog::selfTestDelay, folby::Watchdog::selfTestLine(),
            folby::Watchdog::selfTestStatus);
        return runTool(argc, argv, [] { return folby::SelfTest::run(); });
    case folby::CommandLine::Mode::application:
        break;
    }
    return folby::FolbyApp::main(argc, argv);
}
