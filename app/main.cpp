#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/HeapSettings.h"
#include "FolbyStore/LibraryLock.h"
#include "FolbyUI/App/CommandLine.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/App/Watchdog.h"
#include "FolbyUI/Desktop/WindowActivation.h"
#include "FolbyUI/SelfTest/SelfTest.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Snapshot/SnapshotTool.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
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

// What a second start asks of the process that holds the library ("show", then a
// space and the desktop's activation token when it was given one), and the answer.
constexpr char kShowRequest[] = "show";
constexpr char kShownAnswer[] = "shown\n";

// A second start on a library another process holds: hands its request over (that
// process shows and raises its window) and ends. Its exit status.
int handOver(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(folby::LibraryLock::socketName(folby::DataDirectory::root()));
    if (socket.waitForConnected(5000)) {
        QByteArray request(kShowRequest);
        if (const QByteArray token = folby::WindowActivation::tokenFromEnvironment();
            !token.isEmpty())
            request += ' ' + token;
        socket.write(request + '\n');
        if (socket.waitForBytesWritten(5000) && socket.waitForReadyRead(5000)
            && socket.readLine() == QByteArray(kShownAnswer))
            return 0;
    }
    qCWarning(lcUi) << "start-up: the running Folby didn't take the request:"
                    << socket.errorString();
    std::fputs("Folby is already running with this library.\n", stderr);
    return 0;
}

// The application, listening for the requests of later starts on its library.
int runApplication(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folby"));
    QApplication::setApplicationDisplayName(QStringLiteral("Folby"));
    QApplication::setDesktopFileName(folby::DataDirectory::bundleID());
    folby::Theme::install();
    folby::FolbyApp application;
    if (!application.start())
        return 1;
    application.showScenes();

    QLocalServer server;
    const QString name = folby::LibraryLock::socketName(folby::DataDirectory::root());
    // A socket left by a process that ended without closing it: this process holds
    // the library, so nobody listens there.
    QLocalServer::removeServer(name);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(name))
        qCWarning(lcUi) << "start-up: later starts can't reach this one:" << server.errorString();
    else
        qCInfo(lcUi) << "start-up: listening for later starts on" << name;
    QObject::connect(&server, &QLocalServer::newConnection, &application, [&server, &application] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(
                socket, &QLocalSocket::readyRead, &application, [socket, &application] {
                    while (socket->canReadLine()) {
                        const QByteArray line = socket->readLine().chopped(1);
                        const qsizetype space = line.indexOf(' ');
                        if ((space < 0 ? line : line.left(space)) != QByteArray(kShowRequest))
                            continue;
                        // A token that can't be one is dropped; the window still comes up.
                        const QByteArray token = space < 0 ? QByteArray() : line.mid(space + 1);
                        qCInfo(lcUi) << "another start handed over its request: showing the window";
                        application.openMainWindow(
                            folby::WindowActivation::isValidToken(token) ? token : QByteArray());
                        socket->write(kShownAnswer);
                        socket->flush();
                    }
                });
        }
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    folby::HeapSettings::apply();
    // Line-buffered before anything prints: the tools' lines reach a pipe as they happen.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLBY_VERSION));

    // An argument that isn't valid text would be read as another name (a folder to
    // write into, for one), so the start stops instead.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        const auto argument = folby::PathText::fromLocalBytes(argv[i]);
        if (!argument) {
            qCWarning(lcUi) << "start-up: argument" << i
                            << "isn't valid text:" << QByteArray(argv[i]).toPercentEncoding("/");
            std::fprintf(stderr, "Folby: the argument \"%s\" isn't valid text. %s\n",
                QByteArray(argv[i]).toPercentEncoding("/").constData(),
                qPrintable(folby::PathText::unreadableText()));
            return 2;
        }
        arguments << *argument;
    }
    // The same for the folders the environment names: the library, the home and the
    // folders to index would be another folder's.
    for (const char *name :
        { "FOLBY_DATA_DIR", "FOLBY_HOME", "FOLBY_ROOTS", "XDG_DATA_HOME", "HOME" }) {
        const QByteArray value = qgetenv(name);
        if (folby::PathText::fromLocalBytes(value))
            continue;
        qCWarning(lcUi) << "start-up:" << name
                        << "isn't valid text:" << value.toPercentEncoding("/");
        std::fprintf(stderr, "Folby: %s (\"%s\") isn't valid text. %s\n", name,
            value.toPercentEncoding("/").constData(),
            qPrintable(folby::PathText::unreadableText()));
        return 2;
    }
    const folby::CommandLine line = folby::CommandLine::parse(arguments);

    switch (line.mode) {
    case folby::CommandLine::Mode::help:
        std::fputs(qPrintable(folby::CommandLine::usage()), stdout);
        return 0;
    case folby::CommandLine::Mode::version:
        std::printf("Folby %s\n", FOLBY_VERSION);
        return 0;
    case folby::CommandLine::Mode::unknownOption:
        std::fprintf(stderr, "Folby: unknown option \"%s\".\n\n%s", qPrintable(line.unknown),
            qPrintable(folby::CommandLine::usage()));
        return 2;
    case folby::CommandLine::Mode::snapshot:
        // A window smaller than the main window's smallest would cut every screen.
        if (const QSize smallest = folby::MainWindow::minimumWindowSize; line.windowSize
            && line.windowSize->isValid()
            && (line.windowSize->width() < smallest.width()
                || line.windowSize->height() < smallest.height())) {
            std::fprintf(stderr,
                "Folby: --size %dx%d is smaller than the window's smallest, %dx%d.\n",
                line.windowSize->width(), line.windowSize->height(), smallest.width(),
                smallest.height());
            return 2;
        }
        return runTool(argc, argv, [&line] {
            return folby::SnapshotTool::run(line.outputFolder, line.only, line.windowSize);
        });
    case folby::CommandLine::Mode::selfTest:
        folby::Watchdog::arm(folby::Watchdog::selfTestDelay, folby::Watchdog::selfTestLine(),
            folby::Watchdog::selfTestStatus);
        return runTool(argc, argv, [] { return folby::SelfTest::run(); });
    case folby::CommandLine::Mode::application:
        break;
    }
    // One process per library: the lock is taken before anything else, so of two
    // starts at once exactly one goes on; the other hands over and ends.
    std::shared_ptr<folby::LibraryLock> lock;
    try {
        folby::DataDirectory::ensure();
        lock = folby::LibraryLock::acquire(folby::DataDirectory::database());
    } catch (const folby::Error &e) {
        if (folby::LibraryLock::isHeldElsewhere(folby::DataDirectory::database()))
            return handOver(argc, argv);
        // Anything else is said by the application when it opens the library.
        qCWarning(lcUi) << "start-up: the library can't be locked:" << e.message();
    }
    return runApplication(argc, argv);
}
