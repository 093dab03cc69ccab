// Folby on a real X server (no window manager, no compositor) with a private session bus:
// run by CTest under xvfb-run and dbus-run-session. The desktop's own services are played
// by a tray host started and stopped here and by a small settings portal on the bus.
#include "FolbyCore/Settings.h"
#include "FolbyUI/App/FolbyApp.h"
#include "FolbyUI/Desktop/Compositor.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/Sidebar/QuickSettings.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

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

// The fake portal's process: owns the portal's name, says "ready", then emits the colour
// scheme given on each line of its input, and ends with its input.
int runFakePortal(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<QDBusVariant>(); // to relay the signal before any call has used the type
    FakePortal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(u"org.freedesktop.portal.Desktop"_s))
        return 1;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QSocketNotifier lines(0, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &app, [&] {
        const QByteArray line = input.readLine();
        if (line.isEmpty())
            app.quit();
        else
            portal.switchScheme(line.trimmed().toUInt());
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// The pixel of the screen at `point`, as the X server shows it.
QColor screenPixel(QPoint point)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1);
    return shot.toImage().pixelColor(0, 0);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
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
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("Needs an X server (run under xvfb-run)");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "Needs a session bus (run under dbus-run-session)");
        qunsetenv("FOLBY_COLOR_SCHEME");
        qunsetenv("FOLBY_REDUCE_MOTION");
        // The portal is on the bus before Folby first asks it anything.
        QVERIFY(startPortal());
        Theme::install();

        qputenv("FOLBY_DATA_DIR", m_scratch.filePath(u"data"_s).toUtf8());
        qputenv("FOLBY_HOME", m_scratch.filePath(u"home"_s).toUtf8());
        qputenv("FOLBY_FAKE_TRASH", "1");
        QDir().mkpath(m_scratch.filePath(u"home"_s));
        QFile invoice(m_scratch.filePath(u"home/invoice.txt"_s));
        QVERIFY(invoice.open(QIODevice::WriteOnly));
        invoice.write("Invoice 2026-11\n");
        invoice.close();
        qputenv("FOLBY_ROOTS", m_scratch.filePath(u"home"_s).toUtf8());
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
    }

    // "Show in Files" with no file manager on the bus and no program to open a folder:
    // an error toast says so.
    void showInFilesWithoutFileManager()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            u"org.freedesktop.FileManager1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->totalCount() >= 1, 30000); // the first scan
        QuickFindController &qf = QuickFindController::shared();
        qf.show();
        QVERIFY(QTest::qWaitForWindowActive(qf.panel()));
        QTest::keyClicks(QApplication::focusWidget(), u"invoice"_s);
        QTRY_COMPARE(qf.state().results().size(), 1);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->model()->toast().has_value(), 10000);
        qputenv("PATH", path);
        QCOMPARE(m_app->model()->toast()->message, u"Couldn't open a file manager"_s);
        QVERIFY(m_app->model()->toast()->isError);
        QCOMPARE(m_app->model()->toast()->detail, std::optional<QString>(m_scratch.filePath(u"home"_s)));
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
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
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
    void trayFollowsHost()
    {
        const QString trayer = QStandardPaths::findExecutable(u"trayer"_s);
        if (trayer.isEmpty())
            QSKIP("No XEmbed tray host (trayer) installed");
        QVERIFY(!TrayHost::isAvailable());
        m_app->showScenes();
        QVERIFY(!m_app->trayIcon());
        QVERIFY(QApplication::quitOnLastWindowClosed());

        m_tray.start(trayer, { u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
            u"pixel"_s, u"--width"_s, u"120"_s, u"--height"_s, u"24"_s, u"--SetDockType"_s, u"false"_s });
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

private:
    bool startPortal()
    {
        m_portal = std::make_unique<QProcess>();
        m_portal->start(QCoreApplication::applicationFilePath(), { u"--fake-portal"_s });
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
    QTemporaryDir m_scratch;
    std::unique_ptr<FolbyApp> m_app;
    QProcess m_tray;
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--fake-portal") == 0)
        return runFakePortal(argc, argv);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
