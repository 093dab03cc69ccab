/*
 * Checks how the application starts, from reading its arguments to showing its windows, using real
 * FolbyApp objects on throwaway libraries. The custom main() sends settings to a scratch folder
 * before the first Settings access, then runs the slots in the order they are declared. Most
 * window tests follow one path: environment variables name a library, start() opens it,
 * showScenes() puts up the windows, and the end of a block destroys the app. Settings, the message
 * handler, the alert handler and the desktop hooks belong to the whole process, so a test that
 * changes one puts it back for the next. The same executable also serves as the child process that
 * the watchdog test lets time out.
 */
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/App/AlertPresenter.h"
#include "FolbyUI/App/CommandLine.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/App/Watchdog.h"
#include "FolbyUI/Desktop/DesktopNotification.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Desktop/WindowActivation.h"
#include "FolbyUI/Kit/AppIcon.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Preview/PreviewWindow.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/Settings/SettingsWindow.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/Environment.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace folby;

namespace {

// A start of the application on a scratch library: its data folder and one root
// ("docs"), both in a folder of the test's own, given to it for as long as this lives.
struct ScratchStart
{
    // The folder is declared before the environment because the variables below are built from its
    // paths. Members are destroyed in reverse order, so the variables are given back while the
    // folder still exists.
    test::TempTree dir;
    test::ScopedEnvironment env { { "FOLBY_DATA_DIR", dir.path(QStringLiteral("data")) },
        { "FOLBY_ROOTS", dir.mkdir(QStringLiteral("docs")) } };
};

} // namespace
using Mode = CommandLine::Mode;

// Lets the enum be a column of a QTest data table, where values are stored by meta type. The macro
// has to stand at global scope, which is why the name is fully qualified.
Q_DECLARE_METATYPE(folby::CommandLine::Mode)

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a full argument list with the mode, folder, shot filter and size it must give.
    // Together the rows fix an order of precedence: an unknown option beats help, help beats
    // snapshot, and snapshot beats selftest, wherever they stand in the list. Outside snapshot
    // mode the folder stays empty and the filter absent, even if "--only" was given.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("only"); // "-" for none
        QTest::addColumn<QString>("size"); // "-" for none, "invalid" for an unreadable one
        // Puts a program path in front of the arguments, as a real start has one, so the rows list
        // only what a user types. The size defaults to "-", so only rows about "--size" need to
        // name it.
        const auto row = [](const char *name, std::initializer_list<const char *> list, Mode m,
                             const char *folder, const char *only, const char *size = "-") {
            QStringList args { QStringLiteral("/usr/bin/folby") };
            for (const char *a : list)
                args << QString::fromUtf8(a);
            QTest::newRow(name) << args << m << QString::fromUtf8(folder) << QString::fromUtf8(only)
                                << QString::fromUtf8(size);
        };
        row("no arguments", {}, Mode::application, "", "-");
        row("snapshot last", { "--snapshot" }, Mode::snapshot, "build/snapshots", "-");
        row("snapshot folder only name", { "--snapshot", "out", "--only", "home" }, Mode::snapshot,
            "out", "home");
        row("only before snapshot", { "--only", "home", "--snapshot", "out" }, Mode::snapshot,
            "out", "home");
        row("snapshot then only", { "--snapshot", "--only", "home" }, Mode::snapshot,
            "build/snapshots", "home");
        // "home" is used up as the value of "--only", so the first argument still free is "out",
        // and that becomes the folder even though it doesn't follow "--snapshot" directly.
        row("folder after only", { "--snapshot", "--only", "home", "out" }, Mode::snapshot, "out",
            "home");
        // The leading "./" is what makes this a folder. The bare "--x" in a later row starts with
        // a dash, so it is read as an option and the whole line is refused.
        row("dashed folder spelled as path", { "--snapshot", "./--x" }, Mode::snapshot, "./--x",
            "-");
        row("only last", { "--snapshot", "out", "--only" }, Mode::snapshot, "out", "-");
        row("only without snapshot", { "--only", "home" }, Mode::application, "", "-");
        row("only with selftest", { "--only", "home", "--selftest" }, Mode::selfTest, "", "-");
        row("snapshot beats selftest", { "--snapshot", "out", "--selftest" }, Mode::snapshot, "out",
            "-");
        row("selftest is no folder", { "--snapshot", "--selftest" }, Mode::snapshot,
            "build/snapshots", "-");
        // "--only" takes the next argument whatever it looks like, so "--selftest" is swallowed as
        // its value and no longer selects a mode. What remains is a plain application start.
        row("only value is no mode", { "--only", "--selftest" }, Mode::application, "", "-");
        row("second only ignored", { "--snapshot", "o", "--only", "a", "--only", "b" },
            Mode::snapshot, "o", "a");
        row("other case", { "--Snapshot", "--SELFTEST" }, Mode::unknownOption, "", "-");
        row("equals sign", { "--snapshot=out", "--selftest=1" }, Mode::unknownOption, "", "-");
        row("single dash", { "-snapshot", "-selftest" }, Mode::unknownOption, "", "-");
        row("help", { "--help" }, Mode::help, "", "-");
        row("short help", { "-h" }, Mode::help, "", "-");
        row("help beats snapshot", { "--snapshot", "out", "--help" }, Mode::help, "", "-");
        row("version", { "--version" }, Mode::version, "", "-");
        row("unknown beats help", { "--help", "--verbose" }, Mode::unknownOption, "", "-");
        row("unknown after snapshot", { "--snapshot", "--x" }, Mode::unknownOption, "", "-");
        row("lone dash", { "-" }, Mode::unknownOption, "", "-");
        // Qt's own options have to be let through, and this one takes a value: "offscreen" must be
        // skipped along with it. The parser sees the list before or without Qt removing anything
        // from it.
        row("Qt's platform option", { "-platform", "offscreen", "--selftest" }, Mode::selfTest, "",
            "-");
        row("Qt's style with equals", { "--style=fusion" }, Mode::application, "", "-");
        row("Qt's flag", { "-reverse", "--snapshot", "out" }, Mode::snapshot, "out", "-");
        row("selftest", { "--selftest" }, Mode::selfTest, "", "-");
        row("size", { "--snapshot", "out", "--size", "940x600" }, Mode::snapshot, "out", "-",
            "940x600");
        row("size before folder", { "--snapshot", "--size", "1000x700", "out" }, Mode::snapshot,
            "out", "-", "1000x700");
        row("size and only", { "--size", "940x600", "--only", "home", "--snapshot" },
            Mode::snapshot, "build/snapshots", "home", "940x600");
        row("second size ignored", { "--snapshot", "--size", "940x600", "--size", "1x1" },
            Mode::snapshot, "build/snapshots", "-", "940x600");
        // A size that is present but unreadable is kept apart from one that is absent: "940" gives
        // "invalid", while "--size" as the last argument, with no value at all, gives "-".
        row("size without height", { "--snapshot", "--size", "940" }, Mode::snapshot,
            "build/snapshots", "-", "invalid");
        row("size of zero", { "--snapshot", "--size", "0x600" }, Mode::snapshot, "build/snapshots",
            "-", "invalid");
        row("size with a sign", { "--snapshot", "--size", "+940x-600" }, Mode::snapshot,
            "build/snapshots", "-", "invalid");
        row("size last", { "--snapshot", "out", "--size" }, Mode::snapshot, "out", "-", "-");
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Mode, mode);
        QFETCH(QString, folder);
        QFETCH(QString, only);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(line.mode, mode);
        QCOMPARE(line.outputFolder, folder);
        QCOMPARE(line.only.value_or(QStringLiteral("-")), only);
        QFETCH(QString, size);
        // Folds the optional size into one string: no value is "-", a value holding an invalid
        // QSize is "invalid", anything else is width x height. QSize itself counts 0x600 as valid,
        // since only negative sides are invalid to it, so the zero row passes only if the parser
        // turns a zero side into an invalid size.
        const QString got = !line.windowSize ? QStringLiteral("-")
            : line.windowSize->isValid()
            ? QStringLiteral("%1x%2").arg(line.windowSize->width()).arg(line.windowSize->height())
            : QStringLiteral("invalid");
        QCOMPARE(got, size);
    }

    // A start says nothing on stderr about fonts for scripts nobody installed or about
    // sizes a layout got wrong: first on a new library (the welcome), then with the main
    // window and its font warm-up. First of the tests that open a window, so the
    // process's one warm-up runs here.
    void quietStart()
    {
        // Qt takes a plain function pointer as message handler, so the lambda below can't capture
        // anything and reaches its state through statics. The mutex is needed because messages may
        // also come from other threads, such as the font warm-up.
        static QMutex mutex;
        static QStringList said;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                {
                    // The lock covers only the append. The previous handler is called after it is
                    // released, so its output never runs with the mutex held.
                    const QMutexLocker lock(&mutex);
                    said << text;
                }
                if (previous)
                    previous(type, context, text);
            });
        const auto noise = [] {
            const QMutexLocker lock(&mutex);
            QStringList out;
            for (const QString &line : std::as_const(said))
                if (line.contains(u"OpenType support missing") || line.contains(u"Negative sizes"))
                    out << line;
            return out;
        };
        {
            ScratchStart scratch;
            scratch.env.set("FOLBY_ROOTS", std::nullopt); // a new library: the welcome comes first
            FolbyApp app;
            QVERIFY(app.start());
            QVERIFY(app.model()->onboardingNeeded());
            app.showScenes();
            QTRY_VERIFY(app.mainWindow() && app.mainWindow()->isVisible());
            // The warm-up thread is found by its object name among the app's children, so renaming
            // it or giving it another parent breaks this lookup.
            auto *warmUp = app.findChild<QThread *>(QStringLiteral("font warm-up"));
            QVERIFY(warmUp);
            // Waits for the thread to end, up to a minute, so that whatever it logs is recorded
            // while the handler is still installed. Without the wait a late message would go
            // unnoticed and the test would pass too easily.
            QTRY_VERIFY_WITH_TIMEOUT(warmUp->isFinished(), 60000);
        }
        // Put back only after the app is destroyed, so messages from closing down count too. It
        // comes before the check because a failing check returns from the function at once.
        qInstallMessageHandler(previous);
        QVERIFY2(noise().isEmpty(), qPrintable(noise().join(u'\n')));
    }

    // The program path takes part in the search like any argument.
    void programPathCounts()
    {
        QCOMPARE(CommandLine::parse({ QStringLiteral("--selftest") }).mode, Mode::selfTest);
    }

    // The watchdog ends a process that never finishes: its one line, then status 3,
    // however busy the main thread is.
    void watchdogEndsTheProcess()
    {
        // Starts this same executable again with a variable that main() looks for before it does
        // anything else. The rest of the environment is passed on unchanged.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOLBY_TEST_WATCHDOG_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 3);
        // The raw bytes of standard output are compared, so the line must be all the child
        // printed, with its newline and nothing before or after it.
        QCOMPARE(child.readAllStandardOutput(),
            QByteArray("\xe2\x9c\x97 Self-test timed out (a step never finished)\n"));
    }

    // A library that cannot be opened: exactly one alert with the error, status 1,
    // and no window.
    void unopenableLibraryAlertsOnce()
    {
        // The data folder is placed below a regular file. No such folder can be created whatever
        // rights the user has, so opening the library fails reliably, even for root.
        test::TempTree dir;
        const QString blocker = dir.write(QStringLiteral("file"));
        QVERIFY(!blocker.isEmpty());
        const test::ScopedEnvironment data("FOLBY_DATA_DIR", blocker + QStringLiteral("/data"));
        QList<QStringList> alerts;
        // Records alerts in place of showing them, and must be set before start(), which raises
        // the alert. The lambda refers to the local list, so the handler is cleared right after
        // start(): a failing check below would return early and leave it pointing at a list that
        // is gone.
        AlertPresenter::setHandler([&alerts](const QString &m, const QString &i) {
            alerts << QStringList { m, i };
        });
        FolbyApp app;
        QVERIFY(!app.start());
        AlertPresenter::setHandler({});
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(0), QStringLiteral("Folby couldn't open its library"));
        QVERIFY(!alerts.first().at(1).isEmpty());
        QVERIFY(!app.mainWindow());
        // This list covers the whole process, so a visible window left over from an earlier test
        // would fail here as well.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
    }

    // FOLBY_ROOTS: empty pieces dropped, order kept, kind "folder"; an index that
    // already has roots gains none.
    void rootsFromEnvironment()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("a"));
        QDir(dir.path()).mkpath(QStringLiteral("b"));
        QDir(dir.path()).mkpath(QStringLiteral("c"));
        // The value has the form ":a::b:", which splits at the colons into five pieces: empty, a,
        // empty, b, empty. Dropping the three empty ones leaves two roots, a before b.
        test::ScopedEnvironment env { { "FOLBY_DATA_DIR", dir.filePath(QStringLiteral("data")) },
            { "FOLBY_ROOTS",
                QStringLiteral(":") + dir.filePath(QStringLiteral("a")) + QStringLiteral("::")
                    + dir.filePath(QStringLiteral("b")) + QStringLiteral(":") } };
        {
            FolbyApp app;
            QVERIFY(app.start());
            const QList<IndexRoot> roots = app.engine()->library().roots().result();
            QCOMPARE(roots.size(), 2);
            // Roots are expected in canonical form, so the expected paths are resolved too.
            // Otherwise the test would fail wherever the temporary folder is reached through a
            // link.
            QCOMPARE(roots.at(0).path, QDir(dir.filePath(QStringLiteral("a"))).canonicalPath());
            QCOMPARE(roots.at(1).path, QDir(dir.filePath(QStringLiteral("b"))).canonicalPath());
            QCOMPARE(roots.at(0).kind, QStringLiteral("folder"));
        }
        // Folder c exists, so it would be a usable root. The count staying at two therefore shows
        // that the variable is passed over because the library already has roots. The first app is
        // gone by now, so the second opens the same library alone.
        env.set("FOLBY_ROOTS", dir.filePath(QStringLiteral("c")));
        {
            FolbyApp app;
            QVERIFY(app.start());
            QCOMPARE(app.engine()->library().roots().result().size(), 2);
        }
    }

    // A full start on a scratch library: the main window with the model's content,
    // the tray menu while "menuBarEnabled" holds, inserted and removed at once.
    void scenes()
    {
        const ScratchStart scratch;
        {
            FolbyApp app;
            QVERIFY(app.start());
            QVERIFY(app.model());
            QVERIFY(!app.model()->onboardingNeeded());
            app.showScenes();
            QVERIFY(app.mainWindow() && app.mainWindow()->isVisible());
            QVERIFY(app.mainWindow()->findChild<QWidget *>(QStringLiteral("root")));
            QVERIFY(app.trayMenu());
            QStringList titles;
            // Separators are left out, so the comparison fixes the wording and order of the
            // entries but not how they are grouped.
            for (QAction *a : app.trayMenu()->actions())
                if (!a->isSeparator())
                    titles << a->text();
            QCOMPARE(titles,
                (QStringList { QStringLiteral("Find a file\u2026"), QStringLiteral("Open Folby"),
                    QStringLiteral("Pause scanning"), QStringLiteral("Settings\u2026"),
                    QStringLiteral("Quit Folby") }));
            // The menu is checked straight after each change with no waiting, so the app has to
            // react to the setting synchronously. The menu is also asked for afresh each time,
            // since a pointer taken earlier may refer to one that was removed.
            Settings::instance().setValue(QStringLiteral("menuBarEnabled"), false);
            QVERIFY(!app.trayMenu());
            Settings::instance().setValue(QStringLiteral("menuBarEnabled"), true);
            QVERIFY(app.trayMenu());
            app.trayMenu()->findChild<QAction *>(QStringLiteral("traySettings"))->trigger();
            QVERIFY(app.settingsWindow() && app.settingsWindow()->isVisible());
            // Removes the key rather than storing true, so later tests start from the default.
            Settings::instance().remove(QStringLiteral("menuBarEnabled"));
        }
    }

    // Ctrl+, in the main window opens Settings over it, whole on its screen, titled once.
    void settingsOverMainWindow()
    {
        const ScratchStart scratch;
        {
            FolbyApp app;
            QVERIFY(app.start());
            app.showScenes();
            MainWindow *main = app.mainWindow();
            const QRect area = main->screen()->availableGeometry();
            // Leaves only a corner of about 200 by 150 pixels on the screen. Settings simply
            // centred over the window would then lie partly outside, so the test passes only if
            // the position is pulled back in.
            main->move(area.right() - 200, area.bottom() - 150); // mostly off the screen's edge
            QVERIFY(QTest::qWaitForWindowActive(main));
            QTest::keyClick(main, Qt::Key_Comma, Qt::ControlModifier);
            QTRY_VERIFY(app.settingsWindow() && app.settingsWindow()->isVisible());
            SettingsWindow *settings = app.settingsWindow();
            QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));
            QCOMPARE(settings->screen(), main->screen());
            // Retried because the window system may report the final frame some time after the
            // window is shown. On failure the message gives the window's position and size, then
            // the screen area.
            QTRY_VERIFY2(area.contains(settings->frameGeometry()),
                qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                               .arg(settings->x())
                               .arg(settings->y())
                               .arg(settings->width())
                               .arg(settings->height())
                               .arg(area.x())
                               .arg(area.y())
                               .arg(area.width())
                               .arg(area.height())));

            QVERIFY(settings->frameGeometry().intersects(main->frameGeometry()));
        }
    }

    // The main window, Settings and the preview carry Folby's icon (the bundled one
    // where the icon theme has none), never the toolkit's generic one.
    void windowsCarryFolbysIcon()
    {
        ScratchStart scratch;
        const QString note = scratch.dir.write(QStringLiteral("docs/note.txt"), "note");
        QVERIFY(!note.isEmpty());
        {
            FolbyApp app;
            QVERIFY(app.start());
            QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("app.folby.Folby"));
            app.showScenes();
            MainWindow *main = app.mainWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
            // The key goes to the widget that has the focus, as a real key press would, and to the
            // window itself if none has it.
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : main, Qt::Key_Comma, Qt::ControlModifier);
            QTRY_VERIFY(app.settingsWindow() && app.settingsWindow()->isVisible());
            QuickLook::shared().show({ QUrl::fromLocalFile(note) }, 0);
            QTRY_VERIFY(QuickLook::shared().window() && QuickLook::shared().window()->isVisible());
            // QIcon has no comparison of its own, so the icons are drawn at 32 pixels and compared
            // as images. The null check matters because two null images count as equal, which
            // would let the loop pass without an icon.
            const QImage mark = AppIcon::icon().pixmap(32).toImage();
            QVERIFY(!mark.isNull());
            for (QWidget *window :
                { static_cast<QWidget *>(main), static_cast<QWidget *>(app.settingsWindow()),
                    static_cast<QWidget *>(QuickLook::shared().window()) }) {
                QVERIFY2(!window->windowIcon().isNull(), qPrintable(window->objectName()));
                QCOMPARE(window->windowIcon().pixmap(32).toImage(), mark);
            }
            QuickLook::shared().close();
        }
    }

    // With the main window closed (Folby in the tray), Quick Find's Return on a file no
    // application opens: the failure is said as a desktop notification, not as a toast
    // in a window nobody sees.
    void openFailureWithoutWindowIsNotified()
    {
        ScratchStart scratch;
        // Written before the app starts, so the first scan of the root finds it.
        QVERIFY(!scratch.dir.write(QStringLiteral("docs/old-archive.xyz"), "x").isEmpty());
        // Keeps the system's hooks and replaces only the one that opens files. The replacement
        // launches nothing and reports a failure through FileOpener's signal, so the result
        // doesn't depend on which applications are installed.
        SharedFileActions::Desktop desktop = SharedFileActions::systemDesktop();
        desktop.open = [](const QUrl &url) {
            emit FileOpener::instance().failed(url, QStringLiteral("No application for it"));
        };
        SharedFileActions::setDesktop(desktop);
        {
            FolbyApp app;
            QVERIFY(app.start());
            app.showScenes();
            QTRY_VERIFY_WITH_TIMEOUT(app.model()->totalCount() >= 1, 30000); // indexed
            app.mainWindow()->close();
            // Closing may destroy the window or merely hide it, so either counts as closed.
            QTRY_VERIFY(!app.mainWindow() || !app.mainWindow()->isVisible());
            QuickFindController &quickFind = QuickFindController::shared();
            quickFind.show();
            QVERIFY(quickFind.isShown());
            // The keys below go to whichever widget has the focus, so typing has to wait until
            // that is the search field.
            QTRY_COMPARE(QApplication::focusWidget(), quickFind.view()->field());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("old-archive"));
            // Results arrive after typing, not with it. Return acts on the selected item, so it is
            // pressed only once there is one.
            QTRY_VERIFY_WITH_TIMEOUT(quickFind.state().selectedItem(), 20000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!quickFind.isShown());
            QTRY_VERIFY(DesktopNotification::last());
            QCOMPARE(DesktopNotification::last()->summary,
                QStringLiteral("Couldn't open \u201Cold-archive.xyz\u201D"));
            QCOMPARE(DesktopNotification::last()->body, QStringLiteral("No application for it"));
        }
        SharedFileActions::setDesktop(SharedFileActions::systemDesktop());
    }

    // Settings placed over a window at an edge of the screen: its frame, title bar
    // included, lies wholly on the screen.
    void settingsPlacement_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("topLeft");
        // With this frame a 560 by 428 window takes up 562 by 449: one pixel on each side, 20
        // above and one below. The centre of such a QRect lies 280 right of and 224 below its
        // corner, so a centre of 720,450 gives 440,226. Near the bottom, 880 - 224 = 656 would end
        // past 900, so the top is held at 900 - 449 = 451.
        const QMargins titleBar(1, 20, 1, 1);
        QTest::newRow("centred") << QPoint(720, 450) << titleBar << QPoint(440, 226);
        QTest::newRow("near the bottom edge")
            << QPoint(720, 880) << titleBar << QPoint(440, 900 - 449);
        QTest::newRow("near the right edge")
            << QPoint(1430, 450) << titleBar << QPoint(1440 - 562, 226);
        QTest::newRow("above the top") << QPoint(720, -300) << titleBar << QPoint(440, 0);
        QTest::newRow("no frame") << QPoint(720, 880) << QMargins() << QPoint(441, 900 - 428);
    }
    void settingsPlacement()
    {
        QFETCH(QPoint, centre);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, topLeft);
        const QRect area(0, 0, 1440, 900);
        const QSize size(560, 428);
        const QPoint at = SettingsWindow::placement(area, centre, size, frame);
        QCOMPARE(at, topLeft);
        // The returned point is the corner of the frame, not of the content, so the size is grown
        // by the margins before it is tested against the screen.
        QVERIFY(area.contains(QRect(at, size.grownBy(frame))));
    }

    // A later start while the main window is minimised brings it back, raised and
    // active; the launcher's token travels along only when it can be one.
    void laterStartRestoresTheWindow()
    {
        const ScratchStart scratch;
        {
            FolbyApp app;
            QVERIFY(app.start());
            app.showScenes();
            MainWindow *main = app.mainWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
            main->showMinimized();
            QTRY_VERIFY(main->isMinimized());
            // Stands in for a second start by calling what it leads to directly, with a token that
            // ends in a time. The window is already minimised at this point, so showing it again
            // is not enough: that state has to be lifted.
            app.openMainWindow(QByteArrayLiteral("launcher-1-host_TIME42"));
            QTRY_VERIFY(!main->isMinimized());
            QVERIFY(main->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(main));
        }
    }
    void activationToken_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("time");
        // The digits after "_TIME" are the startup time, here 5678. A valid token without them
        // gives 0, so 0 means that no time is known and doesn't by itself mark a token as invalid.
        QTest::newRow("startup id with a time")
            << QByteArray("folby-12-host-folby-0_TIME5678") << true << 5678u;
        QTest::newRow("activation token") << QByteArray("8d3f0c1e-aa12") << true << 0u;
        QTest::newRow("none") << QByteArray() << false << 0u;
        QTest::newRow("a space") << QByteArray("a b") << false << 0u;
        QTest::newRow("a line break") << QByteArray("a\nshow") << false << 0u;
        QTest::newRow("too long") << QByteArray(600, 'a') << false << 0u;
    }
    void activationToken()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, valid);
        QFETCH(quint32, time);
        QCOMPARE(WindowActivation::isValidToken(token), valid);
        QCOMPARE(WindowActivation::startupTime(token), time);
    }

    // The window is built alone, with no app or model, and never shown. Its name, title, size and
    // minimum size must therefore be set by its constructor.
    void mainWindowScene()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("main"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Folby"));
        QCOMPARE(window.size(), QSize(1300, 840));
        QCOMPARE(window.minimumSize(), QSize(940, 600));
    }

    // Only a stored false turns the menu off. A missing key leaves it on, and so does a value that
    // isn't a boolean, such as the text "no".
    void menuBarSettingCountsFalseOnlyWhenFalse()
    {
        Settings &s = Settings::instance();
        const QString key = QStringLiteral("menuBarEnabled");
        s.remove(key);
        QVERIFY(FolbyApp::menuBarEnabled());
        s.setValue(key, QStringLiteral("no"));
        QVERIFY(FolbyApp::menuBarEnabled());
        s.setValue(key, false);
        QVERIFY(!FolbyApp::menuBarEnabled());
        s.setValue(key, true);
        QVERIFY(FolbyApp::menuBarEnabled());
        s.remove(key);
    }
};

int main(int argc, char *argv[])
{
    // This branch comes first so that the child never touches settings or opens a window. Its
    // standard output is a pipe, which stdio would normally buffer in full; with line buffering
    // the watchdog's line leaves at its newline, even if the process then ends without flushing.
    if (qEnvironmentVariableIsSet("FOLBY_TEST_WATCHDOG_CHILD")) {
        // A step that never finishes: the event loop runs until the watchdog fires.
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        QCoreApplication app(argc, argv);
        // Armed before the event loop starts, because exec() has no reason to return here. After
        // 200 milliseconds the watchdog prints the line and ends the process with the status that
        // the parent compares with 3.
        Watchdog::arm(
            std::chrono::milliseconds(200), Watchdog::selfTestLine(), Watchdog::selfTestStatus);
        return app.exec();
    }
    // Settings of this run stay in a scratch folder.
    QTemporaryDir scratch;
    // The variable must be set before the call on the next line, which creates the settings object
    // while the scratch folder is in force. With the order reversed, the tests could read and
    // change the user's own settings.
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", scratch.path());
    Settings::instance();
    QApplication app(argc, argv);
    Theme::install();
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
