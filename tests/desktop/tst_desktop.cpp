// Folby on a real X server (no window manager, no compositor) with a private session bus:
// run by CTest under xvfb-run and dbus-run-session. The desktop's own services are played
// by a tray host started and stopped here and by a small settings portal on the bus.
#include "FolbyCore/Settings.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/Desktop/Compositor.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Desktop/ScreenFit.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/Sidebar/QuickSettings.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Tray/MenuBarContent.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchEngine.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// The desktop portal's settings interface, as much of it as Folby reads: Read, ReadOne
// and the SettingChanged signal, for the colour scheme and animations. It runs in its own
// process (the test binary started with --fake-portal), as the real portal does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 2; // prefers light

    void switchScheme(uint scheme)
    {
        colorScheme = scheme;
        emit SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s,
            QDBusVariant(QVariant::fromValue(colorScheme)));
    }

public slots:
    // Read answers a variant holding the value's variant; ReadOne the value's variant.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        return QDBusVariant(QVariant::fromValue(ReadOne(ns, key)));
    }
    QDBusVariant ReadOne(const QString &ns, const QString &key)
    {
        if (ns == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(colorScheme));
        return QDBusVariant(QVariant(true));
    }

signals:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

// A fake service's process after it took its name: says "ready", hands each line of its
// input to `onLine`, and ends with its input.
int serveLines(QCoreApplication &app, const std::function<void(const QByteArray &)> &onLine)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QSocketNotifier lines(0, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &app, [&] {
        const QByteArray line = input.readLine();
        if (line.isEmpty())
            app.quit();
        else
            onLine(line.trimmed());
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// The fake portal's process: owns the portal's name, answering the colour scheme given
// after --fake-portal (light without one), says "ready", then emits the colour scheme given
// on each line of its input, and ends with its input.
int runFakePortal(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<QDBusVariant>(); // to relay the signal before any call has used the type
    FakePortal portal;
    if (argc > 2)
        portal.colorScheme = QByteArray(argv[2]).toUInt();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(u"org.freedesktop.portal.Desktop"_s))
        return 1;
    return serveLines(
        app, [&portal](const QByteArray &line) { portal.switchScheme(line.toUInt()); });
}

// A panel's tray on the session bus: the StatusNotifierWatcher with its host registered.
// It takes items' registrations, reads each item's title and pictures and says so on a
// line ("registered <service> title=<title> pixmaps=<count>"), and on an input line
// "activate" clicks the newest item, as a panel does. It runs in its own process (the
// test binary started with --fake-watcher) and ends with its input.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    void activateNewest()
    {
        if (m_items.isEmpty())
            return;
        QDBusMessage click = QDBusMessage::createMethodCall(m_items.last(),
            u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, u"Activate"_s);
        click << 100 << 5;
        QDBusConnection::sessionBus().call(click, QDBus::NoBlock);
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        m_items << service;
        emit StatusNotifierItemRegistered(service);
        QTimer::singleShot(0, this, [service] {
            const QVariant title = property(service, u"Title"_s);
            int pixmaps = 0;
            const QVariant icon = property(service, u"IconPixmap"_s);
            if (icon.userType() == qMetaTypeId<QDBusArgument>()) {
                const auto array = icon.value<QDBusArgument>();
                array.beginArray();
                while (!array.atEnd()) {
                    int width = 0;
                    int height = 0;
                    QByteArray bytes;
                    array.beginStructure();
                    array >> width >> height >> bytes;
                    array.endStructure();
                    pixmaps += width > 0 && bytes.size() == qsizetype(width) * height * 4;
                }
                array.endArray();
            }
            std::printf("registered %s title=%s pixmaps=%d\n", qPrintable(service),
                qPrintable(title.toString()), pixmaps);
            std::fflush(stdout);
        });
    }
    void RegisterStatusNotifierHost(const QString &) { }

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    static QVariant property(const QString &service, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.kde.StatusNotifierItem"_s << name;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QStringList m_items;
};

int runFakeWatcher(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(u"/StatusNotifierWatcher"_s, &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties)
        || !bus.registerService(u"org.kde.StatusNotifierWatcher"_s))
        return 1;
    return serveLines(app, [&watcher](const QByteArray &line) {
        if (line == "activate")
            watcher.activateNewest();
    });
}

// The pixel of the screen at `point`, as the X server shows it.
QColor screenPixel(QPoint point)
{
    const QPixmap shot
        = QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1);
    return shot.toImage().pixelColor(0, 0);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3
        && qAbs(a.blue() - b.blue()) <= 3;
}

// Qt's own widget for an icon embedded in an XEmbed tray.
QWidget *embeddedTrayIcon()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0 && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    // Shows Quick Find and waits until its field holds the keyboard. A panel hidden just
    // before keeps the window system's focus until the server's word that it lost it
    // arrives; shown again before that, the window system sees no change of focus and
    // the widgets are never told the panel is active again. So the loss is waited for.
    static void showQuickFind(QuickFindController &qf)
    {
        QTRY_VERIFY(!QGuiApplication::focusWindow() || qf.panel()->isVisible());
        qf.show();
        QVERIFY(QTest::qWaitForWindowActive(qf.panel()));
        QTRY_VERIFY(
            QApplication::focusWidget() && qf.panel()->isAncestorOf(QApplication::focusWidget()));
    }

    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("Needs an X server (run under xvfb-run)");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
            "Needs a session bus (run under dbus-run-session)");
        m_environment.set("FOLBY_COLOR_SCHEME", std::nullopt);
        m_environment.set("FOLBY_REDUCE_MOTION", std::nullopt);
        // A desktop of its own: one application, the default for plain text, that notes
        // what it was asked to open (GIO reads these once per process).
        QVERIFY(writeOpener());
        // The portal is on the bus before Folby first asks it anything.
        QVERIFY(startPortal());
        Theme::install();

        QVERIFY(!m_scratch.write(u"invoice.txt"_s, "Invoice 2026-11\n").isEmpty());
        // A name no search word reads as a type, of a type nothing opens.
        QVERIFY(!m_scratch.write(u"scribble.folbyunknown"_s, "\x01\x02\x03").isEmpty());
        m_environment.set("FOLBY_ROOTS", m_scratch.home());
        m_app = std::make_unique<FolbyApp>();
        QVERIFY(m_app->start());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        stopPortal();
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished();
        }
    }

    // The desktop switches to dark and back: the settings portal's SettingChanged turns
    // the application's palette live, also after the portal restarted under a new owner.
    void darkModeFollowsPortal()
    {
        DesktopSettings &desktop = DesktopSettings::instance();
        QTRY_VERIFY(!desktop.prefersDark());
        QCOMPARE(Theme::applicationAppearance(), Appearance::light);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 128);

        QSignalSpy changed(&desktop, &DesktopSettings::changed);
        m_portal->write("1\n");
        QVERIFY(changed.wait());
        QVERIFY(desktop.prefersDark());
        QCOMPARE(Theme::applicationAppearance(), Appearance::dark);
        QTRY_VERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);

        m_portal->write("2\n");
        QTRY_COMPARE(Theme::applicationAppearance(), Appearance::light);
        QTRY_VERIFY(QApplication::palette().color(QPalette::Window).lightness() > 128);

        // The portal goes and comes back (as when the desktop restarts it).
        stopPortal();
        QVERIFY(startPortal());
        m_portal->write("1\n");
        QTRY_COMPARE(Theme::applicationAppearance(), Appearance::dark);
        QTRY_VERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        m_portal->write("2\n");
        QTRY_COMPARE(Theme::applicationAppearance(), Appearance::light);

        // A portal that restarts answering dark, and never signals it: read again.
        stopPortal();
        QVERIFY(startPortal(1));
        QTRY_COMPARE(Theme::applicationAppearance(), Appearance::dark);
        stopPortal();
        QVERIFY(startPortal(2));
        QTRY_COMPARE(Theme::applicationAppearance(), Appearance::light);
    }

    // "Show in Files" with no file manager on the bus and no program to open a folder:
    // an error toast says so.
    void showInFilesWithoutFileManager()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            u"org.freedesktop.FileManager1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->totalCount() >= 1, 30000); // the first scan
        QuickFindController &qf = QuickFindController::shared();
        showQuickFind(qf);
        QTest::keyClicks(QApplication::focusWidget(), u"invoice"_s);
        QTRY_COMPARE(qf.state().results().size(), 1);
        const test::ScopedEnvironment noPath("PATH", QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->toast().has_value(), 10000);
        QCOMPARE(m_app->model()->toast()->message, u"Couldn't open a file manager"_s);
        QVERIFY(m_app->model()->toast()->isError);
        QCOMPARE(m_app->model()->toast()->detail, std::optional<QString>(m_scratch.home()));
        m_app->model()->dismissToast(m_app->model()->toast()->id);
    }

    // Opening a file where no xdg-open is installed: Quick Find's Return starts the
    // desktop's default application for the type (as Open With would); a file nothing
    // opens says so in a toast.
    void openWithoutXdgOpen()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->totalCount() >= 2, 30000); // the first scan
        const test::ScopedEnvironment noOpener("PATH", m_scratch.path(u"bin"_s)); // holds no opener
        QVERIFY(QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty());

        QuickFindController &qf = QuickFindController::shared();
        showQuickFind(qf);
        QTest::keyClicks(QApplication::focusWidget(), u"invoice"_s);
        QTRY_COMPARE(qf.state().results().size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const QString opened = m_scratch.path(u"opened.txt"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(opened).size() > 0, 15000);
        QFile note(opened);
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(note.readAll()).trimmed(), m_scratch.path(u"home/invoice.txt"_s));
        QVERIFY(!m_app->model()->toast().has_value());

        // A file no application takes: the opener says so in a toast.
        qf.hide();
        FileOpener::open(QUrl::fromLocalFile(m_scratch.path(u"home/scribble.folbyunknown"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->toast().has_value(), 15000);
        QCOMPARE(
            m_app->model()->toast()->message, u"Couldn't open \u201Cscribble.folbyunknown\u201D"_s);
        QVERIFY(m_app->model()->toast()->isError);
        m_app->model()->dismissToast(m_app->model()->toast()->id);
    }

    // Without a compositor, Quick Find and the quick settings are square, painted to
    // their corners in their own colour: no black corners.
    void squareCornersWithoutCompositor()
    {
        QVERIFY(!Compositor::isActive());
        QuickFindController &qf = QuickFindController::shared();
        qf.show();
        QVERIFY(QTest::qWaitForWindowExposed(qf.panel()));
        QVERIFY(!qf.panel()->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!qf.view()->roundedCorners());
        const QColor surface = Theme::color(Theme::surface, qf.view());
        const QRect panel = qf.panel()->frameGeometry();
        QTRY_VERIFY(near(screenPixel(panel.topLeft() + QPoint(2, 2)), surface));
        QVERIFY(near(screenPixel(panel.bottomRight() - QPoint(2, 2)), surface));
        qf.hide();

        QWidget anchor;
        anchor.setGeometry(200, 600, 120, 30);
        anchor.show();
        // The panel opens from a click in an active window, as from the main window's
        // button: Qt closes every popup when the application loses the focus, and Quick
        // Find's hiding just above may take it away late.
        anchor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anchor));
        QPointer<QuickSettings> settings = QuickSettings::popUp(*m_app->model(), &anchor);
        QVERIFY(QTest::qWaitForWindowExposed(settings.data()));
        const QColor raised = Theme::color(Theme::surfaceRaised, settings.data());
        const QRect popover = settings->frameGeometry();
        QTRY_VERIFY(near(screenPixel(popover.topLeft() + QPoint(2, 2)), raised));
        QVERIFY(near(screenPixel(popover.topRight() + QPoint(-2, 2)), raised));
        settings->close();
    }

    // A tray host started after Folby (as at login): the icon appears, and its menu
    // finds a file and pauses; when the host goes, so does the icon, and closing the
    // last window quits again.
    // A window asks for a size and place; the screen's free area, the frame included,
    // decides what it gets, and its minimum wins over a screen smaller still.
    void screenFit_data()
    {
        QTest::addColumn<QRect>("asked");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("given");
        const QMargins frame(1, 20, 1, 5);
        QTest::newRow("fits as asked") << QRect(100, 80, 1300, 840) << frame
                                       << QRect(0, 0, 1920, 1080) << QRect(100, 80, 1300, 840);
        QTest::newRow("laptop screen below a panel") << QRect(1, 20, 1300,
            840) << frame << QRect(0, 32, 1366, 736) << QRect(1, 52, 1300, 711);
        QTest::newRow("small screen: the free area, frame included")
            << QRect(1, 20, 1300, 840) << frame << QRect(0, 0, 1000, 700) << QRect(1, 20, 998, 675);
        QTest::newRow("moved back from past the right and bottom edges") << QRect(
            900, 600, 1000, 650) << frame << QRect(0, 0, 1440, 900) << QRect(439, 245, 1000, 650);
        QTest::newRow("screen below the minimum: the minimum, at the top left") << QRect(
            300, 300, 1300, 840) << frame << QRect(0, 0, 800, 500) << QRect(1, 20, 940, 600);
        QTest::newRow("no frame yet") << QRect(0, 0, 1300, 840) << QMargins()
                                      << QRect(0, 0, 1000, 700) << QRect(0, 0, 1000, 700);
    }
    void screenFit()
    {
        QFETCH(QRect, asked);
        QFETCH(QMargins, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, given);
        QCOMPARE(ScreenFit::fitted(asked, frame, QSize(940, 600), area), given);
    }

    void trayFollowsHost()
    {
        const QString trayer = QStandardPaths::findExecutable(u"trayer"_s);
        if (trayer.isEmpty())
            QSKIP("No XEmbed tray host (trayer) installed");
        QVERIFY(!TrayHost::isAvailable());
        m_app->showScenes();
        QVERIFY(!m_app->trayIcon());
        QVERIFY(QApplication::quitOnLastWindowClosed());

        m_tray.start(trayer,
            { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"pixel"_s,
                u"--width"_s, u"120"_s, u"--height"_s, u"24"_s, u"--SetDockType"_s, u"false"_s });
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->trayIcon() != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(embeddedTrayIcon() != nullptr, 20000);
        QVERIFY(!QApplication::quitOnLastWindowClosed());

        // A right click on the icon opens the menu: "Find a file…" shows Quick Find.
        QMenu *menu = m_app->trayMenu();
        QTest::mouseClick(embeddedTrayIcon(), Qt::RightButton);
        QTRY_VERIFY(menu->isVisible());
        auto *find = menu->findChild<QAction *>(u"trayMenuFind"_s);
        QVERIFY(find);
        QCOMPARE(find->text(), u"Find a file\u2026"_s);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(find).center());
        QTRY_VERIFY(QuickFindController::shared().isShown());
        QuickFindController::shared().hide();

        // …and "Pause scanning" pauses, and again resumes.
        auto *pause = menu->findChild<QAction *>(u"trayMenuPause"_s);
        QVERIFY(pause);
        const bool before = m_app->model()->paused();
        QTest::mouseClick(embeddedTrayIcon(), Qt::RightButton);
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pause).center());
        QTRY_COMPARE(m_app->model()->paused(), !before);
        QCOMPARE(pause->isChecked(), !before);
        QTest::mouseClick(embeddedTrayIcon(), Qt::RightButton);
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pause).center());
        QTRY_COMPARE(m_app->model()->paused(), before);

        // The host goes: so does the icon.
        m_tray.terminate();
        QVERIFY(m_tray.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->trayIcon() == nullptr, 20000);
        QVERIFY(QApplication::quitOnLastWindowClosed());

        // A host that comes back brings the icon back.
        m_tray.start(trayer, { u"--SetDockType"_s, u"false"_s });
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->trayIcon() != nullptr, 20000);
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    // A D-Bus tray whose watcher starts after Qt looked for one (a panel started late at
    // login): Folby's icon registers with it, a click on it opens the tray panel, and
    // closing the window then keeps Folby running; when the watcher goes, so does that.
    void trayItemForALateWatcher()
    {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished();
        }
        m_app->showScenes();
        QTRY_VERIFY_WITH_TIMEOUT(m_app->trayIcon() == nullptr, 20000);
        QVERIFY(!m_app->statusNotifierItem());
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // Qt has looked, and found none
        QVERIFY(QApplication::quitOnLastWindowClosed());

        QProcess watcher;
        watcher.start(QCoreApplication::applicationFilePath(), { u"--fake-watcher"_s });
        QVERIFY(watcher.waitForStarted());
        QVERIFY(watcher.waitForReadyRead(10000));
        QCOMPARE(watcher.readLine().trimmed(), QByteArray("ready"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->statusNotifierItem() || m_app->trayIcon(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.canReadLine(), 10000);
        const QByteArray registered = watcher.readLine().trimmed();
        QVERIFY2(registered.startsWith("registered org.kde.StatusNotifierItem-"),
            registered.constData());
        QVERIFY2(registered.endsWith(" title=Folby pixmaps=6"), registered.constData());
        QVERIFY(!QApplication::quitOnLastWindowClosed());

        watcher.write("activate\n");
        QTRY_VERIFY_WITH_TIMEOUT(m_app->trayContent()->isVisible(), 10000);
        m_app->trayContent()->hide();

        watcher.closeWriteChannel();
        QVERIFY(watcher.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->statusNotifierItem() && !m_app->trayIcon(), 10000);
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

private:
    // The scratch desktop's data and configuration folders: an application that writes
    // the path it was given into "opened.txt", the default for plain text.
    bool writeOpener()
    {
        const QString data = m_scratch.path(u"xdg-data"_s);
        const QString config = m_scratch.path(u"xdg-config"_s);
        if (!QDir().mkpath(data + u"/applications"_s) || !QDir().mkpath(config)
            || !QDir().mkpath(m_scratch.path(u"bin"_s)))
            return false;
        const QString script = m_scratch.path(u"record-open.sh"_s);
        QFile program(script);
        if (!program.open(QIODevice::WriteOnly))
            return false;
        // It runs with the test's PATH, which then holds no programs: only the shell's
        // own commands and full paths.
        program.write("#!/bin/sh\nprintf '%s\\n' \"$1\" > '"
            + QFile::encodeName(m_scratch.path(u"opened.txt"_s)) + "'\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(data + u"/applications/folby-test-opener.desktop"_s);
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        entry.write(
            "[Desktop Entry]\nType=Application\nName=Test Opener\nMimeType=text/plain;\nExec=");
        entry.write(QFile::encodeName(script) + " %f\n");
        entry.close();
        QFile defaults(config + u"/mimeapps.list"_s);
        if (!defaults.open(QIODevice::WriteOnly))
            return false;
        defaults.write("[Default Applications]\ntext/plain=folby-test-opener.desktop\n");
        defaults.close();
        m_environment.set("XDG_DATA_HOME", data);
        // The MIME database; its entries need programs on the PATH.
        m_environment.set("XDG_DATA_DIRS", u"/usr/share"_s);
        m_environment.set("XDG_CONFIG_HOME", config);
        m_environment.set("XDG_CONFIG_DIRS", m_scratch.path(u"xdg-system"_s));
        return true;
    }

    bool startPortal(uint scheme = 2)
    {
        m_portal = std::make_unique<QProcess>();
        m_portal->start(QCoreApplication::applicationFilePath(),
            { u"--fake-portal"_s, QString::number(scheme) });
        return m_portal->waitForStarted() && m_portal->waitForReadyRead(10000)
            && m_portal->readLine().trimmed() == "ready";
    }
    void stopPortal()
    {
        if (!m_portal)
            return;
        m_portal->closeWriteChannel();
        if (!m_portal->waitForFinished(10000))
            m_portal->kill();
        m_portal.reset();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            u"org.freedesktop.portal.Desktop"_s));
    }

    std::unique_ptr<QProcess> m_portal;
    // The library's data folder and home, and the scratch desktop's folders.
    test::ScratchFolders m_scratch;
    test::ScopedEnvironment m_environment;
    std::unique_ptr<FolbyApp> m_app;
    QProcess m_tray;
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--fake-portal") == 0)
        return runFakePortal(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--fake-watcher") == 0)
        return runFakeWatcher(argc, argv);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
