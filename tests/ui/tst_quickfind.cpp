#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/PreviewWindow.h"
#include "FolbyUI/Preview/QuickLook.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindTile.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchEngine.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>

#include <xcb/xcb.h>
#ifdef FOLBY_HAVE_XTEST
#include <xcb/xtest.h>
#endif

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// A scratch library with files whose modification times are a minute apart, the
// last one written the newest.
struct Scratch
{
    test::ScratchEngine scratch;
    QStringList paths;

    explicit Scratch(const QStringList &names)
    {
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < names.size(); ++i) {
            const QString path = scratch.write(names[i], "x");
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime);
            paths << path;
        }
        scratch.indexHome();
    }
};

QStringList names(const QList<FileItem> &files)
{
    QStringList out;
    for (const FileItem &f : files)
        out << f.name;
    return out;
}

// The X display the hot key test uses: DISPLAY when it answers, else an Xvfb of
// the test's own; empty when there is none.
class XServer
{
public:
    XServer()
    {
        if (answers(qgetenv("DISPLAY"))) {
            m_name = qgetenv("DISPLAY");
            return;
        }
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty())
            return;
        // A display number another server holds makes Xvfb exit: try the next one.
        int tries = 0;
        for (int n = 140 + QCoreApplication::applicationPid() % 50; n < 240 && tries < 8; ++n) {
            if (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(n))
                || QFile::exists(u"/tmp/.X%1-lock"_s.arg(n)))
                continue;
            ++tries;
            // -noreset: the server would start afresh when the probe below leaves it, and
            // refuse the test's own connection coming meanwhile.
            m_process.start(xvfb,
                { u":%1"_s.arg(n), u"-nolisten"_s, u"tcp"_s, u"-noreset"_s, u"-screen"_s, u"0"_s,
                    u"800x600x24"_s });
            if (!m_process.waitForStarted())
                return;
            const QByteArray name = ":" + QByteArray::number(n);
            QTest::qWaitFor(
                [&] { return answers(name) || m_process.state() == QProcess::NotRunning; }, 10'000);
            if (m_process.state() != QProcess::NotRunning && answers(name)) {
                m_name = name;
                return;
            }
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished();
        }
    }
    const QByteArray &name() const { return m_name; }

    static bool answers(const QByteArray &name)
    {
        if (name.isEmpty())
            return false;
        xcb_connection_t *c = xcb_connect(name.constData(), nullptr);
        const bool ok = c && !xcb_connection_has_error(c);
        if (c)
            xcb_disconnect(c);
        return ok;
    }

private:
    QProcess m_process;
    QByteArray m_name;
};

#ifdef FOLBY_HAVE_XTEST
// Presses Shift+Super+Space on `display` as a keyboard would (through XTEST).
bool pressHotKey(const QByteArray &display)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr);
    auto code = [&](quint32 sym) -> quint8 {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < map->keysyms_per_keycode; ++j)
                if (syms[i * map->keysyms_per_keycode + j] == sym)
                    return quint8(setup->min_keycode + i);
        return 0;
    };
    const quint8 keys[] = { code(0xffe1), code(0xffeb), code(0x20) }; // Shift_L, Super_L, space
    free(map);
    for (quint8 k : keys)
        xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int i = 2; i >= 0; --i)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    xcb_disconnect(c);
    return keys[0] && keys[1] && keys[2];
}
#endif

} // namespace

class TestQuickFind : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::install(); }

    // Search state -------------------------------------------------------------------------

    void specFor_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("same");
        QTest::newRow("empty") << QString() << u" \t "_s;
        QTest::newRow("trimmed") << u"  pdf  "_s << u"pdf"_s;
        QTest::newRow("line breaks are text") << u"\tpdf\t"_s << u"pdf"_s;
    }

    void specFor()
    {
        QFETCH(QString, query);
        QFETCH(QString, same);
        QCOMPARE(QuickFindState::specFor(query), QuickFindState::specFor(same));
        QuerySpec newest;
        newest.sort = ResultSort::newest;
        QCOMPARE(QuickFindState::specFor(QString()), newest);
    }

    void searches()
    {
        Scratch lib({ u"alpha.txt"_s, u"boarding-pass.pdf"_s, u"beta.txt"_s, u"gamma.txt"_s });
        QuickFindState state;
        QSignalSpy delivered(&state, &QuickFindState::searchDelivered);
        state.setQuery(u"beta"_s); // no engine: the text is kept, nothing is searched
        QCOMPARE(state.searchesStarted(), 0);
        QVERIFY(state.results().isEmpty());
        state.setEngine(&lib.scratch.engine());
        state.setQuery(QString());
        // A read that is done before its continuation is attached delivers at once.
        QTRY_VERIFY(!delivered.isEmpty());
        QCOMPARE(names(state.results()),
            (QStringList {
                u"gamma.txt"_s, u"beta.txt"_s, u"boarding-pass.pdf"_s, u"alpha.txt"_s }));
        state.setSelected(2);

        // Typing faster than the searches deliver: only the last one is applied.
        delivered.clear();
        state.setQuery(u"alp"_s);
        state.setQuery(u"boarding pass"_s);
        QCOMPARE(state.searchesStarted(), 3);
        QTRY_COMPARE(names(state.results()), QStringList { u"boarding-pass.pdf"_s });
        QTRY_VERIFY(!delivered.isEmpty());
        QCOMPARE(state.selected(), 0);
        QCOMPARE(state.selectedItem()->name, u"boarding-pass.pdf"_s);

        // The same text again starts nothing; runSearch always does.
        state.setQuery(u"boarding pass"_s);
        QCOMPARE(state.searchesStarted(), 3);
        delivered.clear();
        state.runSearch();
        QCOMPARE(state.searchesStarted(), 4);
        QTRY_VERIFY(!delivered.isEmpty());

        state.setQuery(u"zzzz nothing"_s);
        QTRY_VERIFY(state.results().isEmpty());
        QCOMPARE(state.selectedItem(), std::nullopt);
    }

    // Keys --------------------------------------------------------------------------------

    void keys()
    {
        Scratch lib({ u"a.txt"_s, u"b.txt"_s, u"c.txt"_s });
        QuickFindState state;
        int closes = 0;
        QList<QPair<QString, bool>> opened;
        QuickFindView view(state, [&] { ++closes; });
        view.setOpener(
            [&](const QString &path, bool reveal) { opened << qMakePair(path, reveal); });
        QLineEdit *field = view.field();

        // No results: the arrows are the caret's.
        QVERIFY(!view.moveSelection(+1));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(opened.isEmpty());
        QCOMPARE(closes, 0);

        QSignalSpy delivered(&state, &QuickFindState::searchDelivered);
        state.setEngine(&lib.scratch.engine());
        state.runSearch();
        QTRY_VERIFY(!delivered.isEmpty());
        QCOMPARE(view.tiles().size(), 3);
        QVERIFY(view.tiles().first()->isSelected());
        QTest::keyClick(field, Qt::Key_Left); // at the first: stays
        QCOMPARE(state.selected(), 0);
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Right); // at the last: stays
        QCOMPARE(state.selected(), 2);
        QVERIFY(view.tiles().at(2)->isSelected());
        QVERIFY(state.quickLookURL().isEmpty()); // arrows do not open the preview

        QSignalSpy previews(&state, &QuickFindState::quickLookShowRequested);
        QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(state.quickLookURL(), QUrl::fromLocalFile(state.results().at(2).path));
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first().at(1).toInt(), 2);
        QTest::keyClick(field, Qt::Key_Left); // the open preview follows the selection
        QCOMPARE(state.quickLookURL(), QUrl::fromLocalFile(state.results().at(1).path));
        QTest::keyClick(field, Qt::Key_Y); // a plain y is typed
        QCOMPARE(field->text(), u"y"_s);
        field->clear();
        delivered.clear();
        state.setQuery(QString());
        QTRY_VERIFY(!delivered.isEmpty());

        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).second, true);
        QCOMPARE(opened.at(1).second, false);
        // Escape closes the open preview first, then the panel.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(state.quickLookURL().isEmpty());
        QCOMPARE(closes, 2);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closes, 3);
    }

    // Ctrl+Y opens the preview above the panel and leaves the keyboard with it: the
    // arrows page the preview, Escape closes the preview, then the panel.
    void previewKeepsKeyboard()
    {
        Scratch lib({ u"invoice-march.pdf"_s, u"invoice-april.pdf"_s, u"notes.txt"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QuickLook &preview = QuickLook::shared();
        preview.attach(model);
        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model, false);
        qf.show();
        QVERIFY(QTest::qWaitForWindowActive(qf.panel()));
        QLineEdit *field = qf.view()->field();
        QCOMPARE(QApplication::focusWidget(), field);
        QSignalSpy delivered(&qf.state(), &QuickFindState::searchDelivered);
        QTest::keyClicks(QApplication::focusWidget(), u"invoice"_s);
        QTRY_COMPARE(names(qf.state().results()),
            (QStringList { u"invoice-april.pdf"_s, u"invoice-march.pdf"_s }));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(preview.isVisible());
        QVERIFY(preview.window()->isVisible());
        QVERIFY(preview.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(preview.window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // It belongs to the panel: the window manager keeps it above the panel.
        QCOMPARE(preview.window()->windowHandle()->transientParent(), qf.panel()->windowHandle());
        QTRY_COMPARE(QApplication::activeWindow(), qf.panel());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(preview.currentIndex(), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(qf.state().selected(), 1);
        QTRY_COMPARE(preview.currentIndex(), 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!preview.isVisible());
        QVERIFY(qf.isShown());
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!qf.isShown());

        // A preview opened from elsewhere, with the panel closed, is a window of its own.
        preview.show({ QUrl::fromLocalFile(lib.paths.first()) }, 0);
        QVERIFY(!(preview.window()->windowFlags() & Qt::WindowDoesNotAcceptFocus));
        QVERIFY(!preview.window()->windowHandle()->transientParent());
        preview.close();
        QTRY_VERIFY(!preview.isVisible());
    }

    // A preview already open as a window of its own, asked for from the panel, comes
    // above the panel and leaves the keyboard with it.
    void previewOpenBeforeComesAbove()
    {
        Scratch lib({ u"invoice-march.pdf"_s, u"notes.txt"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QuickLook &preview = QuickLook::shared();
        preview.attach(model);
        preview.show({ QUrl::fromLocalFile(lib.paths.last()) }, 0);
        QVERIFY(QTest::qWaitForWindowActive(preview.window()));

        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model, false);
        qf.show();
        QVERIFY(QTest::qWaitForWindowActive(qf.panel()));
        QLineEdit *field = qf.view()->field();
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), u"invoice"_s);
        QTRY_COMPARE(names(qf.state().results()), QStringList { u"invoice-march.pdf"_s });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(preview.item(preview.currentIndex()).toLocalFile(), lib.paths.first());
        QVERIFY(preview.window()->isVisible());
        QVERIFY(preview.window()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(preview.window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(preview.window()->windowHandle()->transientParent(), qf.panel()->windowHandle());
        QTRY_COMPARE(QApplication::activeWindow(), qf.panel());
        QCOMPARE(QApplication::focusWidget(), field);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!preview.isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!qf.isShown());
    }

    // A click on a tile selects it; typing and the arrows still go to the field.
    void clickKeepsKeyboard()
    {
        Scratch lib({ u"a.txt"_s, u"b.txt"_s, u"c.txt"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model, false);
        qf.show();
        QVERIFY(QTest::qWaitForWindowActive(qf.panel()));
        // This library's answer, not tiles left from an earlier one: a later answer
        // would select its first tile again.
        const auto ours = [&] {
            const QList<FileItem> results = qf.state().results();
            return results.size() == 3
                && std::all_of(results.begin(), results.end(),
                    [&](const FileItem &f) { return lib.paths.contains(f.path); });
        };
        QTRY_VERIFY(ours());
        QTRY_COMPARE(qf.view()->tiles().size(), 3);
        QLineEdit *field = qf.view()->field();

        QTest::mouseClick(qf.view()->tiles().at(2), Qt::LeftButton);
        QCOMPARE(qf.state().selected(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(qf.state().selected(), 1);
        QTest::keyClicks(QApplication::focusWidget(), u"c"_s);
        QCOMPARE(field->text(), u"c"_s);
        QCOMPARE(qf.state().query(), u"c"_s);
        // This library's search is answered before the library goes away.
        QTRY_COMPARE(names(qf.state().results()), QStringList { u"c.txt"_s });
        qf.hide();
    }

    // The selected file's folder reads whole in the hint bar, not squeezed to its tail.
    void folderLineReadsWhole()
    {
        Scratch lib({ u"Downloads/quarterly-report.pdf"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model, false);
        qf.show();
        QVERIFY(QTest::qWaitForWindowExposed(qf.panel()));
        QTRY_COMPARE(qf.view()->tiles().size(), 1);
        auto *folder = qf.view()->findChild<QLabel *>(u"quickFindFolderText"_s);
        QVERIFY(folder->isVisible());
        // The panel may first show the previous library's result: wait for this one's.
        QTRY_VERIFY_WITH_TIMEOUT(folder->text().endsWith(u"/Downloads"_s), 10000);
        QTRY_VERIFY2(folder->width() >= folder->fontMetrics().horizontalAdvance(folder->text()),
            qPrintable(u"%1 px for %2"_s.arg(folder->width()).arg(folder->text())));
        qf.hide();
    }

    // "videos in movies", "in pictures", "in music": the places are the folders the
    // desktop's user-dirs.dirs names, and the fixed names where it names none.
    void placesFollowUserDirs_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("videos in movies") << u"videos in movies"_s << QStringList { u"clip.mp4"_s };
        QTest::newRow("in pictures") << u"in pictures"_s << QStringList { u"Strand.png"_s };
        QTest::newRow("in music") << u"in music"_s << QStringList { u"song.mp3"_s };
        QTest::newRow("not named: fixed name")
            << u"in documents"_s << QStringList { u"letter.txt"_s };
    }

    void placesFollowUserDirs()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QTemporaryDir config;
        {
            Scratch lib({ u"Videos/clip.mp4"_s, u"Movies/old.mp4"_s, u"Bilder/Strand.png"_s,
                u"Pictures/unused.png"_s, u"Music/song.mp3"_s, u"Documents/letter.txt"_s });
            const test::ScopedEnvironment home { { "HOME", lib.scratch.home() },
                { "XDG_CONFIG_HOME", config.path() } };
            QFile dirs(config.filePath(u"user-dirs.dirs"_s));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("# written by xdg-user-dirs-update\n"
                       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
            dirs.close();

            QuickFindState state;
            QuickFindView view(state, {});
            state.setEngine(&lib.scratch.engine());
            QSignalSpy delivered(&state, &QuickFindState::searchDelivered);
            QTest::keyClicks(view.field(), query);
            QTRY_COMPARE(names(state.results()), found);
        }
    }

    void emptyStates()
    {
        QuickFindState state;
        QuickFindView view(state, {});
        auto *text = view.findChild<QLabel *>(u"quickFindEmptyText"_s);
        QCOMPARE(text->text(), u"Start typing to find a file"_s);
        state.setQuery(u"x"_s);
        QCOMPARE(text->text(), u"No matches"_s);
    }

    // With no file selected the hint bar keeps its hints side by side at the leading
    // edge, 16 apart, where they stand with a selection.
    void hintsStayInPlaceWithoutSelection()
    {
        QuickFindState state;
        QuickFindView view(state, {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *field = view.findChild<QLineEdit *>(u"quickFindField"_s);
        QTest::keyClicks(field, u"zzz-nothing"_s);
        QVERIFY(!state.selectedItem());
        QVERIFY(!view.findChild<QWidget *>(u"quickFindFolder"_s)->isVisible());
        const QList<QWidget *> hints = view.findChildren<QWidget *>(u"quickFindHint"_s);
        QCOMPARE(hints.size(), 4);
        QVERIFY(hints.first()->x() <= 19); // the bar's inset inside the card's edge
        for (qsizetype i = 0; i < hints.size(); ++i) {
            QCOMPARE(hints[i]->width(), hints[i]->sizeHint().width());
            if (i > 0)
                QCOMPARE(hints[i]->x(), hints[i - 1]->geometry().right() + 1 + 16);
        }
    }

    // Panel ---------------------------------------------------------------------------------

    void placement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("first screen") << QRect(0, 0, 1440, 900) << QPoint(360, 177);
        QTest::newRow("second screen, right") << QRect(1920, 0, 1280, 800) << QPoint(2200, 139);
        QTest::newRow("below a top bar") << QRect(0, 32, 1000, 700) << QPoint(140, 133);
    }

    void placement()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, at);
        QCOMPARE(QuickFindPanel::placement(area, QSize(720, 330)), at);
    }

    // Showing empties the query, lists the newest files and focuses the field; the hot
    // key toggles; hiding closes the preview.
    void controller()
    {
        Scratch lib({ u"old.txt"_s, u"new.txt"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model, false);
        QVERIFY(!qf.hotKey().isRegistered());
        qf.state().setQuery(u"old"_s);
        QSignalSpy delivered(&qf.state(), &QuickFindState::searchDelivered);
        qf.show();
        QVERIFY(qf.isShown());
        QCOMPARE(qf.state().query(), QString());
        QTRY_COMPARE(names(qf.state().results()), (QStringList { u"new.txt"_s, u"old.txt"_s }));
        QCOMPARE(qf.view()->field()->text(), QString());
        qf.state().setQuickLookURL(QUrl::fromLocalFile(lib.paths.first()));
        QSignalSpy closed(&model, &AppModel::quickLookCloseRequested);
        qf.toggle();
        QVERIFY(!qf.isShown());
        QVERIFY(qf.state().quickLookURL().isEmpty());
        QCOMPARE(closed.size(), 1);
    }

    void hotKeyUnderX()
    {
#ifndef FOLBY_HAVE_XTEST
        QSKIP("No XTEST headers to press keys with");
#else
        XServer x;
        if (x.name().isEmpty())
            QSKIP("No X server");
        GlobalHotKey key(x.name());
        QSignalSpy pressed(&key, &GlobalHotKey::activated);
        QVERIFY2(key.registerHotKey(), qPrintable(key.failureReason()));
        // A second grab of the same combination elsewhere fails softly and says why.
        GlobalHotKey other(x.name());
        QVERIFY(!other.registerHotKey());
        QCOMPARE(other.failureReason(), u"Another application already uses Shift+Super+Space."_s);

        QVERIFY(pressHotKey(x.name()));
        QVERIFY(pressed.wait());
        QCOMPARE(pressed.size(), 1);

        // Through the controller: the key shows the panel, and again hides it.
        key.unregisterHotKey();
        Scratch lib({ u"a.txt"_s });
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", x.name());
        QuickFindController &qf = QuickFindController::shared();
        qf.attach(model);
        QVERIFY2(qf.hotKey().isRegistered(), qPrintable(qf.hotKey().failureReason()));
        QVERIFY(!qf.isShown());
        QVERIFY(pressHotKey(x.name()));
        QTRY_VERIFY(qf.isShown());
        QVERIFY(pressHotKey(x.name()));
        QTRY_VERIFY(!qf.isShown());
        qf.hotKey().unregisterHotKey();
        qputenv("DISPLAY", saved);
#endif
    }

    void noDisplay()
    {
        GlobalHotKey key(":0.definitely-not-a-display");
        QVERIFY(!key.registerHotKey());
        QVERIFY(!key.isRegistered());
        QVERIFY(!key.failureReason().isEmpty());
    }
};

QTEST_MAIN(TestQuickFind)
#include "tst_quickfind.moc"
