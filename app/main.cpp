#include "FolbyUI/App/CommandLine.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/App/Watchdog.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The developer tools run on the application's event loop; until they are part of
// the build, each mode says so and ends with the status of an environment that is not
// set up.
int unavailable(int &argc, char **argv, const char *what)
{
    QApplication app(argc, argv);
    QTextStream(stdout) << what << " is not available in this build.\n";
    return 2;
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
        return unavailable(argc, argv, "The snapshot renderer");
    case folby::CommandLine::Mode::selfTest:
        folby::Watchdog::arm(folby::Watchdog::selfTestDelay, folby::Watchdog::selfTestLine(),
            folby::Watchdog::selfTestStatus);
        return unavailable(argc, argv, "The self-test");
    case folby::CommandLine::Mode::application:
        break;
    }
    return folby::FolbyApp::main(argc, argv);
}
