/*
 * Exercises the tray panel's content in two ways. The status and day lines are called as static
 * functions with fixed numbers, so their exact wording can be compared. The panel itself runs over
 * a scratch library and a real model: a file is indexed, moved to the Trash and counted in today's
 * total, then the buttons are clicked. Hooks that count calls stand in for opening windows and
 * quitting, and the theme is installed before the first widget is built.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Tray/MenuBarContent.h"
#include "tests/support/ScratchEngine.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<folby::SidebarItem>)

class TestTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::install(); }

    void statusLine_data()
    {
        QTest::addColumn<bool>("indexing");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // All three inputs compete here: indexing and paused are both true and a count is given,
        // yet the expected text mentions the scan alone. The next row turns indexing off, and the
        // same count of 5 still stays out of the text.
        QTest::newRow("scanning wins over paused")
            << true << true << qint64(5) << u"Scanning\u2026"_s;
        QTest::newRow("paused") << false << true << qint64(5) << u"Paused"_s;
        QTest::newRow("grouped count")
            << false << false << qint64(12345) << u"12,345 files \u00B7 up to date"_s;
        QTest::newRow("one is still files")
            << false << false << qint64(1) << u"1 files \u00B7 up to date"_s;
    }

    void statusLine()
    {
        QFETCH(bool, indexing);
        QFETCH(bool, paused);
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(MenuBarContent::statusLine(
                     indexing, paused, count, QLocale(QLocale::English, QLocale::UnitedStates)),
            text);
    }

    void todayLine()
    {
        QCOMPARE(MenuBarContent::todayLine(0), u"Nothing cleaned yet"_s);
        // A negative total reads like zero, so no "-3 … freed" can reach the panel.
        QCOMPARE(MenuBarContent::todayLine(-3), u"Nothing cleaned yet"_s);
        QCOMPARE(
            MenuBarContent::todayLine(1'200'000), ByteFormat::shortString(1'200'000) + u" freed"_s);
        // Thirty seconds before midnight must still map back to 00:00 on 8 March; rounding to the
        // nearest day would give 9 March.
        const QDateTime evening(QDate(2026, 3, 8), QTime(23, 59, 30));
        QCOMPARE(MenuBarContent::startOfToday(evening), QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
    }

    // The panel over a real library: today's freed bytes after a move to the Trash, the
    // "You can free" link only with something to free, the pause switch, the buttons.
    void content()
    {
        test::ScratchEngine scratch;
        const QString path = scratch.write(u"big.bin"_s, QByteArray(50'000, 'x'));
        scratch.indexHome();
        AppModel model(scratch.engine(), scratch.settings());
        QList<std::optional<SidebarItem>> opened;
        int quickFinds = 0, settings = 0, quits = 0;
        MenuBarContent::Hooks hooks;
        hooks.openMainWindow = [&](std::optional<SidebarItem> s) { opened << s; };
        hooks.openSettings = [&] { ++settings; };
        hooks.showQuickFind = [&] { ++quickFinds; };
        hooks.quit = [&] { ++quits; };
        MenuBarContent content(model, hooks);
        // The spy is attached before show(), because the load may finish while show() is still
        // running and its signal would then go uncounted.
        QSignalSpy loaded(&content, &MenuBarContent::todayLoaded);
        content.show();
        QTRY_VERIFY(loaded.size() >= 1); // a quick read may deliver before show() returns
        auto *today = content.findChild<QLabel *>(u"trayToday"_s);
        QCOMPARE(today->text(), u"Nothing cleaned yet"_s);
        QVERIFY(content.findChild<QAbstractButton *>(u"trayYouCanFree"_s)->isHidden());

        const FileItem file = *scratch.engine().library().file(path).result();
        QSignalSpy done(&model, &AppModel::operationFinished);
        model.trash({ file }, u"Moved 1 items to the Trash"_s);
        QVERIFY(done.wait(10'000));
        // Clearing the spy makes the wait below count loads that end after the move, so the load
        // from show() cannot satisfy it.
        loaded.clear();
        content.loadToday();
        QTRY_VERIFY(loaded.size() >= 1);
        QCOMPARE(content.today().count, 1);
        QCOMPARE(today->text(), ByteFormat::shortString(content.today().bytes) + u" freed"_s);

        auto *pause = content.findChild<QAbstractButton *>(u"trayPause"_s);
        const bool before = model.paused();
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(model.paused(), !before);
        QCOMPARE(pause->isChecked(), model.paused());
        // The expected text is built from the model's state at this moment, so the check holds
        // whether or not indexing is still under way.
        QCOMPARE(content.findChild<QLabel *>(u"trayStatus"_s)->text(),
            MenuBarContent::statusLine(model.isIndexing(), model.paused(), model.totalCount()));
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(model.paused(), before);

        QTest::mouseClick(content.findChild<QAbstractButton *>(u"trayFind"_s), Qt::LeftButton);
        QTest::mouseClick(content.findChild<QAbstractButton *>(u"trayOpen"_s), Qt::LeftButton);
        QTest::mouseClick(content.findChild<QAbstractButton *>(u"traySettings"_s), Qt::LeftButton);
        QTest::mouseClick(content.findChild<QAbstractButton *>(u"trayQuit"_s), Qt::LeftButton);
        QCOMPARE(quickFinds, 1);
        // The open button passes no destination: one call, holding nullopt.
        QCOMPARE(opened, QList<std::optional<SidebarItem>> { std::nullopt });
        QCOMPARE(settings, 1);
        QCOMPARE(quits, 1);
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
