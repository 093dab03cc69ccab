/*
 * Drives the app's shell through real widgets over a real engine: model changes, key presses and
 * clicks go in, and the tests read back the screen shown, what is visible and what the settings
 * stored. Most tests build a Fixture, put a window, view or toast on its model, act on one end and
 * check the other, waiting with QTRY_ checks where the result arrives through the event loop.
 * Plain rules such as routing, restart arguments and version text are called directly. Theme,
 * default locale and the reduce-motion override belong to the whole process, so a test that
 * changes the last two puts them back at its end.
 */
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Home/StatCard.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/Toast.h"
#include "FolbyUI/Model/ToastText.h"
#include "FolbyUI/Search/SearchField.h"
#include "FolbyUI/Shell/AppDelegate.h"
#include "FolbyUI/Shell/CountdownRing.h"
#include "FolbyUI/Shell/DetailRouting.h"
#include "FolbyUI/Shell/DetailView.h"
#include "FolbyUI/Shell/FolbyCommands.h"
#include "FolbyUI/Shell/MainToolbar.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Shell/MainWindowContent.h"
#include "FolbyUI/Shell/RenameSheet.h"
#include "FolbyUI/Shell/RestartCommand.h"
#include "FolbyUI/Shell/RootView.h"
#include "FolbyUI/Shell/ToastView.h"
#include "FolbyUI/Sidebar/SidebarToggleButton.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

// Test data columns are stored by meta-type, so DetailScreen must be declared before routing_data
// can use it as a column. The macro specialises a Qt template, which is why it stands outside the
// unnamed namespace with the full type name.
Q_DECLARE_METATYPE(folby::DetailScreen)

namespace {

// A real engine and model on a scratch data directory with one indexed folder.
struct Fixture
{
    // Member order matters here. The engine and settings live in scratch and the model is built on
    // them, so scratch is declared first and destroyed last.
    test::ScratchEngine scratch;
    // Borrowed from scratch, not owned. Tests read it to see what the model or a command has
    // stored.
    Settings *settings = &scratch.settings();
    std::unique_ptr<AppModel> model;

    // The model is built in the body rather than in a member initialiser so that it starts on an
    // engine that already has its folder.
    Fixture()
    {
        const QString docs = scratch.tree().mkdir(u"home/Docs"_s);
        // Adding roots is asynchronous. Without the wait the model would be built while the work
        // was still running, and tests would start from differing states.
        scratch.engine().addRoots({ docs }, u"folder"_s).waitForFinished();
        model = std::make_unique<AppModel>(scratch.engine(), scratch.settings());
    }
};

// Joins the name straight onto the folder, so the name carries no leading slash: "a.txt" with id 9
// is listed as /tmp/a.txt.
FileItem fileNamed(const QString &name, qint64 id)
{
    return test::listedFile(id, u"/tmp/"_s + name);
}

} // namespace

// QtTest runs each private slot that takes no parameters as a test, in the order declared, and
// pairs a slot ending in _data with the slot of the same name to run it once per row. The two
// helpers that take a window have parameters and so are not run as tests.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so every widget built below finds the theme in place.
    void initTestCase() { Theme::install(); }

    // Table for routing(): which screen a sidebar item and the search text lead to, whether the
    // item counts as a file list, and whether the toolbar shows its trailing controls. The values
    // of a row must be streamed in the order and with the exact types of the columns.
    void routing_data()
    {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<DetailScreen>("screen");
        QTest::addColumn<bool>("fileList");
        QTest::addColumn<bool>("trailing");
        using S = DetailScreen;
        // Going through typed parameters lets a row pass a bare kind such as SidebarItem::home, or
        // {} for no text. Streamed directly, neither would have the column's type.
        const auto row
            = [](const char *name, SidebarItem item, QString text, S s, bool list, bool trailing) {
                  QTest::newRow(name) << item << text << s << list << trailing;
              };
        row("home", SidebarItem::home, {}, S::home, false, false);
        row("recents", SidebarItem::recents, {}, S::library, true, true);
        row("category", SidebarItem::forCategory(FileCategory::videos), {}, S::library, true, true);
        row("screenshots", SidebarItem::screenshots, {}, S::library, true, true);
        row("largeFiles", SidebarItem::largeFiles, {}, S::library, true, true);
        row("neverOpened", SidebarItem::neverOpened, {}, S::library, true, true);
        row("downloadedFrom", SidebarItem::downloadedFrom, {}, S::sources, false, false);
        row("source", SidebarItem::forSource(u"gmail"_s, u"Gmail"_s), {}, S::library, true, true);
        row("sensitive", SidebarItem::sensitive, {}, S::sensitive, false, false);
        row("autoName", SidebarItem::autoName, {}, S::autoName, false, false);
        row("cleanup", SidebarItem::cleanup, {}, S::cleanup, false, false);
        row("cleanupKind", SidebarItem::forCleanupKind(CleanupKind::oldInstallers), {},
            S::cleanupReview, false, false);
        row("duplicates", SidebarItem::duplicates, {}, S::duplicates, false, false);
        row("history", SidebarItem::history, {}, S::history, false, false);
        row("smartShelf", SidebarItem::forSmartShelf(3), {}, S::library, true, true);
        row("location", SidebarItem::forLocation(2), {}, S::library, true, true);
        // For search the text decides as well, and by two different tests. The trailing controls
        // go by whether the text is empty, the screen by whether it holds more than spaces and
        // tabs: three spaces keep the search home yet show the controls.
        row("search empty", SidebarItem::search, {}, S::searchHome, true, false);
        row("search spaces", SidebarItem::search, u"   "_s, S::searchHome, true, true);
        row("search tab", SidebarItem::search, u"\t"_s, S::searchHome, true, true);
        row("search word", SidebarItem::search, u"  pdf  "_s, S::library, true, true);
        // A line break is not counted as blank here, unlike a space or a tab, so it leads to the
        // results. Trimming all white space in screenFor would break this row.
        row("search line break", SidebarItem::search, u"\n"_s, S::library, true, true);
        // Every kind has a row above.
        QCOMPARE(SidebarItem::kindCount, 17);
    }

    // isFileListDestination takes the item alone, so search counts as a file list even while its
    // home is showing. The other two rules also take the text.
    void routing()
    {
        QFETCH(SidebarItem, item);
        QFETCH(QString, text);
        QFETCH(DetailScreen, screen);
        QFETCH(bool, fileList);
        QFETCH(bool, trailing);
        QCOMPARE(DetailRouting::screenFor(item, text), screen);
        QCOMPARE(DetailRouting::isFileListDestination(item), fileList);
        QCOMPARE(DetailRouting::showsToolbarTrailing(item, text), trailing);
    }

    // One screen per type: moves within a type keep the widget, a change of type
    // replaces it.
    void detailReusesScreens()
    {
        Fixture f;
        AppModel &m = *f.model;
        // The view is not shown in this test. It follows the model's signals directly, which is
        // why the checks after each selection can mostly be made at once.
        DetailView detail(m);
        m.setSelection(SidebarItem::recents);
        // A QPointer turns null when its widget is deleted, so the same variable can prove both
        // that a screen was kept and, later, that it has gone.
        QPointer<DetailScreenWidget> library = detail.currentScreen();
        m.setSelection(SidebarItem::screenshots);
        QCOMPARE(detail.currentScreen(), library.data());
        m.setSelection(SidebarItem::forCategory(FileCategory::images));
        QCOMPARE(detail.currentScreen(), library.data());
        // A kept widget must still move on to the new destination; an equal pointer alone would
        // also pass for a screen stuck on Recents.
        QCOMPARE(
            detail.currentScreen()->destination(), SidebarItem::forCategory(FileCategory::images));
        m.setSelection(SidebarItem::home);
        QCOMPARE(detail.currentType(), std::optional(DetailScreen::home));
        QTRY_VERIFY(!library); // the old screen is gone once the event that replaced it is done
        m.setSelection(SidebarItem::recents);
        QVERIFY(detail.currentScreen() != nullptr);

        // The same rule holds for the cleanup review: two kinds share one widget, and only its
        // destination changes.
        m.setSelection(SidebarItem::forCleanupKind(CleanupKind::oldInstallers));
        QPointer<DetailScreenWidget> review = detail.currentScreen();
        m.setSelection(SidebarItem::forCleanupKind(CleanupKind::oldScreenshots));
        QCOMPARE(detail.currentScreen(), review.data());
        QCOMPARE(detail.currentScreen()->destination().cleanupKindValue(),
            CleanupKind(CleanupKind::oldScreenshots));

        // The spy is made after the review screen is up, so it counts three replacements: review
        // to search home, search home to results for " x ", and results back to search home when
        // the text is emptied.
        QSignalSpy replaced(&detail, &DetailView::screenReplaced);
        m.enterSearchMode();
        QCOMPARE(detail.currentType(), std::optional(DetailScreen::searchHome));
        m.setSearchText(u" x "_s);
        QCOMPARE(detail.currentType(), std::optional(DetailScreen::library));
        m.setSearchText(QString());
        QCOMPARE(detail.currentType(), std::optional(DetailScreen::searchHome));
        QCOMPARE(replaced.size(), 3);
    }

    // The main window at 1300×800, shown, active and on Home.
    static void showActiveOnHome(MainWindow &window, AppModel &m)
    {
        window.resize(1300, 800);
        window.show();
        // Key presses and focus need an active window. A QVERIFY that fails in a helper returns
        // from the helper alone, so callers check currentTestFailed() before they go on.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m.setSelection(SidebarItem::home);
    }

    // The search field given the focus, as a click in it would.
    static void focusSearchField(MainWindow &window)
    {
        auto *field = window.findChild<QLineEdit *>(u"searchField"_s);
        QVERIFY(field);
        field->setFocus(Qt::OtherFocusReason);
        // Focus can settle a little later than the call. The tests send their keys to
        // QApplication::focusWidget(), so they must not start before the field holds it.
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    // Typing a search over Home and emptying the field comes back to the same Home,
    // showing what changed meanwhile.
    void homeKeptThroughASearch()
    {
        Fixture f;
        AppModel &m = *f.model;
        // Set before the window is built, so that it opens on the root view and not on the welcome
        // screen.
        m.setOnboardingNeeded(false);
        m.setTotalCount(3);
        MainWindow window(&m);
        showActiveOnHome(window, m);
        if (QTest::currentTestFailed())
            return;
        auto *detail = window.findChild<DetailView *>();
        QVERIFY(detail);
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::home));
        QPointer<DetailScreenWidget> home = detail->currentScreen();
        QVERIFY(home->findChild<QWidget *>(u"home.dashboard"_s));
        // Kept apart from the Home screen itself: an unchanged outer widget could still have
        // rebuilt its dashboard inside, and the comparison after the search would catch that.
        QPointer<QWidget> dashboard = home->findChild<QWidget *>(u"home.dashboard"_s);

        focusSearchField(window);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(QApplication::focusWidget(), u"note"_s);
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::library));
        // Home has to be hidden but alive. The null test comes first because the pointer empties
        // itself if the screen was deleted.
        QVERIFY(home && !home->isVisible());
        // The count changes while Home is out of sight, so the figure checked at the end shows
        // whether a hidden Home catches up.
        m.setSensitiveCount(1234);
        // Four presses for the four letters of "note". Home returns once the last one leaves the
        // field empty.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::home));
        QCOMPARE(detail->currentScreen(), home.data());
        QVERIFY(home->isVisible());
        QCOMPARE(home->findChild<QWidget *>(u"home.dashboard"_s), dashboard.data());
        auto *sensitive = home->findChild<StatCard *>(u"home.stat.sensitive"_s);
        QVERIFY(sensitive && sensitive->isVisible());
        // The expected text is made with the default locale, so the check holds whether 1234 is
        // grouped as 1,234, 1.234 or not at all.
        QCOMPARE(sensitive->figureText(), QLocale().toString(1234));
    }

    // The results screen is built while the window shown first is idle, and the first
    // letter typed or the first place opened shows that screen rather than a new one.
    void resultsBuiltAhead_data()
    {
        // The two ways to reach the results from Home: through the search field, or by a selection
        // in the model.
        QTest::addColumn<bool>("typed");
        QTest::newRow("a letter typed") << true;
        QTest::newRow("a place opened") << false;
    }
    void resultsBuiltAhead()
    {
        QFETCH(bool, typed);
        Fixture f;
        AppModel &m = *f.model;
        m.setOnboardingNeeded(false);
        MainWindow window(&m);
        showActiveOnHome(window, m);
        if (QTest::currentTestFailed())
            return;
        auto *detail = window.findChild<DetailView *>();
        QVERIFY(detail);
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::home));
        QPointer<DetailScreenWidget> ahead;
        // The assignment sits inside the check so that the lookup is repeated on every try until
        // the screen built in idle time turns up.
        QTRY_VERIFY((ahead = detail->findChild<DetailScreenWidget *>(u"libraryView"_s)));
        // Home is still the current screen, so the one built ahead must stay hidden until it is
        // asked for.
        QVERIFY(!ahead->isVisible());
        if (typed) {
            focusSearchField(window);
            if (QTest::currentTestFailed())
                return;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
        } else {
            m.setSelection(SidebarItem::forCategory(FileCategory::documents));
        }
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::library));
        // Comparing pointers tells the prepared screen from a fresh one of the same type, which
        // the type check above cannot do.
        QCOMPARE(detail->currentScreen(), ahead.data());
        QVERIFY(ahead->isVisible());
        // The screen was built before anyone knew where it would lead, so it must take up the
        // destination on being shown: search for the typed letter, the documents category for the
        // opened place.
        QCOMPARE(ahead->destination().kind(),
            typed ? SidebarItem::search : SidebarItem::forCategory(FileCategory::documents).kind());
        auto *header = ahead->findChild<QWidget *>(u"libraryHeader"_s);
        QVERIFY(header);
        // A screen built while hidden may not have its final width yet. Over 500 pixels shows that
        // it was laid out again to the window.
        QTRY_VERIFY(header->width() > 500);
        // Only the one: leaving the results and coming back builds the screen as before.
        m.setSelection(SidebarItem::forCleanupKind(CleanupKind::oldInstallers));
        // The review is another type, so the results screen is dropped. Waiting for its deletion
        // also keeps it out of the count at the end, which would otherwise be 2.
        QTRY_VERIFY(!ahead);
        m.setSelection(SidebarItem::recents);
        QCOMPARE(detail->currentType(), std::optional(DetailScreen::library));
        // A second library view here would mean that a spare had been built ahead again.
        QCOMPARE(detail->findChildren<DetailScreenWidget *>(u"libraryView"_s).size(), 1);
    }

    // The first letter typed and the field emptied again switch between two screens: in
    // search mode the search's home and its results, out of it Home and the results.
    // Each is kept for the next turn rather than built again. Once the search is left
    // its home goes, and its results once another destination than Home is chosen (a
    // letter typed from Home shows them again).
    void searchScreensKeptThroughTyping_data()
    {
        QTest::addColumn<bool>("searchMode");
        QTest::newRow("in search mode") << true;
        QTest::newRow("from Home") << false;
    }
    void searchScreensKeptThroughTyping()
    {
        QFETCH(bool, searchMode);
        Fixture f;
        AppModel &m = *f.model;
        m.setOnboardingNeeded(false);
        MainWindow window(&m);
        showActiveOnHome(window, m);
        if (QTest::currentTestFailed())
            return;
        // The focus given to the field below does not enter search mode by itself.
        auto *search = window.findChild<SearchField *>();
        QVERIFY(search);
        // The field reads the time through this function. Held at 0, no time passes for it between
        // the window's appearance and the focus given below.
        search->setClock([] { return qint64(0); });
        if (searchMode)
            m.enterSearchMode();
        // The screen that belongs to an empty field in this row: the search's home in search mode,
        // Home otherwise. Each Backspace in the loop has to lead back to it.
        const DetailScreen emptied = searchMode ? DetailScreen::searchHome : DetailScreen::home;
        auto *detail = window.findChild<DetailView *>();
        QVERIFY(detail);
        QTRY_COMPARE(detail->currentType(), std::optional(emptied));
        QPointer<DetailScreenWidget> empty = detail->currentScreen();
        focusSearchField(window);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::library));
        // Typing shows the results in both rows but leaves the mode as it was; from Home, a letter
        // does not turn search mode on.
        QCOMPARE(m.isSearchMode(), searchMode);
        QPointer<DetailScreenWidget> results = detail->currentScreen();
        // The results' header as first fitted: shown again, it fits the same way.
        auto *sort = results->findChild<QToolButton *>(u"libraryHeader.sort"_s);
        auto *save = results->findChild<QWidget *>(u"libraryHeader.saveSmartShelf"_s);
        auto *header = results->findChild<QWidget *>(u"libraryHeader"_s);
        QVERIFY(sort && save && header);
        // Laid out at its width in the 1300-pixel window, not the first narrow pass.
        QTRY_VERIFY(header->width() > 500);
        // Taken once the header has its full width, as the reference for each later showing.
        // Values from an early narrow pass would make the comparisons in the loop meaningless.
        const Qt::ToolButtonStyle sortStyle = sort->toolButtonStyle();
        const int saveWidth = save->sizeHint().width();
        // Each turn empties the field and types the letter again, so both screens are hidden and
        // shown twice. The second turn catches a screen that survives one switch but not the next.
        for (int turn = 0; turn < 2; ++turn) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QTRY_COMPARE(detail->currentType(), std::optional(emptied));
            QCOMPARE(detail->currentScreen(), empty.data());
            QVERIFY(empty->isVisible());
            QVERIFY(results && !results->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
            QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::library));
            QCOMPARE(detail->currentScreen(), results.data());
            QVERIFY(results->isVisible());
            QVERIFY(empty && !empty->isVisible());
            // The header fits itself to its width when shown again, which may take a pass of the
            // event loop, hence the waiting check.
            QTRY_COMPARE(sort->toolButtonStyle(), sortStyle);
            QCOMPARE(save->sizeHint().width(), saveWidth);
        }
        // The loop ends with the letter in the field and the results showing. Search mode is left
        // through the model and Home is reached by emptying the field, so both rows end on Home
        // with the results kept but hidden.
        if (searchMode) {
            m.exitSearchMode();
            QTRY_VERIFY(!empty);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        }
        QTRY_COMPARE(detail->currentType(), std::optional(DetailScreen::home));
        QVERIFY(results && !results->isVisible());
        m.setSelection(SidebarItem::recents);
        // Recents is a library screen too, yet the results kept for the search are not carried
        // over to it. A kept screen lasts only as long as the turn between Home and the results.
        QTRY_VERIFY(!results);
    }

    // The window is built but not shown: actions are found by name and triggered directly, so what
    // is tested is their shortcut, enabled state and effect on the model, not key delivery.
    void menuKeysAndRules()
    {
        Fixture f;
        AppModel &m = *f.model;
        MainWindow window(&m);
        FolbyCommands *c = window.commands();
        // The empty sequence for quickFind means that the action must exist and have no shortcut.
        // The names are plain C strings so that they can also serve as failure messages.
        const QList<std::pair<const char *, QKeySequence>> keys {
            { "command.restart", QKeySequence(u"Ctrl+Alt+R"_s) },
            { "command.undo", QKeySequence(u"Ctrl+Z"_s) },
            { "command.redo", QKeySequence(u"Ctrl+Shift+Z"_s) },
            { "command.addLocation", QKeySequence(u"Ctrl+Shift+O"_s) },
            { "command.copyText", QKeySequence(u"Ctrl+Shift+C"_s) },
            { "command.moveToTrash", QKeySequence(u"Ctrl+Del"_s) },
            { "command.search", QKeySequence(u"Ctrl+F"_s) },
            { "command.quickFind", QKeySequence() },
            { "command.asGrid", QKeySequence(u"Ctrl+1"_s) },
            { "command.asList", QKeySequence(u"Ctrl+2"_s) },
            { "command.inspector", QKeySequence(u"Ctrl+I"_s) },
            { "command.doIt", QKeySequence(u"Ctrl+K"_s) },
            { "command.refresh", QKeySequence(u"Ctrl+R"_s) },
            { "command.go.home", QKeySequence(u"Ctrl+Shift+H"_s) },
            { "command.go.recents", QKeySequence(u"Ctrl+Shift+R"_s) },
            { "command.go.downloadedFrom", QKeySequence(u"Ctrl+Shift+J"_s) },
            { "command.go.sensitive", QKeySequence(u"Ctrl+Shift+P"_s) },
            { "command.go.autoName", QKeySequence(u"Ctrl+Shift+N"_s) },
            { "command.go.cleanup", QKeySequence(u"Ctrl+Shift+K"_s) },
            { "command.go.duplicates", QKeySequence(u"Ctrl+Shift+D"_s) },
            { "command.go.history", QKeySequence(u"Ctrl+Shift+Y"_s) },
        };
        for (const auto &[name, seq] : keys) {
            QAction *a = c->action(QString::fromLatin1(name));
            // Checked before the shortcut is read, so a missing action is reported by name and not
            // dereferenced as null.
            QVERIFY2(a, name);
            QCOMPARE(a->shortcut(), seq);
        }
        // Qt triggers neither of two actions that share a key in the same window, so any clash
        // must be found here. The message lists the clashing entries.
        QVERIFY2(FolbyCommands::sharedShortcuts(&window).isEmpty(),
            qPrintable(FolbyCommands::sharedShortcuts(&window).join(u", ")));

        // Selection rules.
        QVERIFY(!c->action(u"command.copyText"_s)->isEnabled());
        QVERIFY(!c->action(u"command.moveToTrash"_s)->isEnabled());
        // One selected id is enough to enable both actions. The test has no file with that id, so
        // the rule goes by the selection and not by a lookup.
        m.setSelectedIDs({ 7 });
        QVERIFY(c->action(u"command.copyText"_s)->isEnabled());
        QVERIFY(c->action(u"command.moveToTrash"_s)->isEnabled());
        // No update framework: the item is disabled.
        QVERIFY(!c->action(u"command.checkForUpdates"_s)->isEnabled());

        // The inspector item names what it will do and stores the new value.
        m.setShowInspector(true);
        QCOMPARE(c->action(u"command.inspector"_s)->text(), u"Hide Inspector"_s);
        c->action(u"command.inspector"_s)->trigger();
        QCOMPARE(c->action(u"command.inspector"_s)->text(), u"Show Inspector"_s);
        // The trigger must reach the settings too, not just the model: the value goes from true to
        // a stored false.
        QCOMPARE(f.settings->value(u"showInspector"_s), QJsonValue(false));

        // Go and Do.
        c->action(u"command.go.history"_s)->trigger();
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::history));
        c->action(u"command.doIt"_s)->trigger();
        QVERIFY(m.showCommandPalette());
        // The palette is already open when the spy starts. A second trigger must leave it as it
        // is: no change signal means it was neither closed nor reopened.
        QSignalSpy palette(&m, &AppModel::showCommandPaletteChanged);
        c->action(u"command.doIt"_s)->trigger();
        QCOMPARE(palette.size(), 0);
        c->action(u"command.asList"_s)->trigger();
        QCOMPARE(m.viewMode(), ViewMode::list);
        // A counter rather than a flag, so a repeated search command is still a change that the
        // field can react to, even if it was asked for the focus before.
        const int token = m.searchFocusToken();
        c->action(u"command.search"_s)->trigger();
        QCOMPARE(m.searchFocusToken(), token + 1);
    }

    // Undo in a text field undoes the typing, not a file action.
    void undoGoesToTheFocusedField()
    {
        Fixture f;
        AppModel &m = *f.model;
        MainWindow window(&m);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *field = window.findChild<QLineEdit *>(u"searchField"_s);
        QVERIFY(field);
        // The window is active by now, so the field takes the focus, and the undo action goes by
        // that focus.
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, u"abc"_s);
        QCOMPARE(field->text(), u"abc"_s);
        window.commands()->action(u"command.undo"_s)->trigger();
        // Checks just that the text changed, since QLineEdit decides how many typed letters one
        // undo takes back.
        QVERIFY(field->text() != u"abc"_s);
    }

    // A toast replaced by a longer one fits its new text, its counts grouped as the
    // locale groups them; only its capsule takes clicks, not the shadow around it.
    void toastFitsItsTextAndTakesClicksOnlyWhereDrawn()
    {
        Fixture f;
        AppModel &m = *f.model;
        // Remembers the default so that it can be restored. The fixed locale below makes the
        // grouped numbers predictable: 2000 reads as 2,000.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With motion reduced the toast is in place at once, so its geometry can be read below
        // without waiting for a slide to end.
        DesktopSettings::instance().overrideReduceMotion(true);
        QWidget host;
        host.resize(900, 600);
        // Fills the lower 200 pixels of the host and is created before the toast. Later siblings
        // are stacked on top, so the toast lies over the button.
        auto *under = new QPushButton(u"Under"_s, &host);
        under->setObjectName(u"under"_s);
        under->setGeometry(0, 400, 900, 200);
        // The host is the parent, but the toast lives on the stack. Declared after the host it is
        // destroyed first and leaves the host's children; the other order would have the host
        // delete a stack object.
        ToastView toast(m, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *message = toast.findChild<QLabel *>(u"toastMessage"_s);
        // The short message comes first on purpose: a capsule that kept its width would then be
        // too narrow for the longer one.
        m.showToast(Toast::info(u"Moved 6 items"_s));
        QVERIFY(toast.isVisible());
        // The detail covers the singular and a grouped number in one line: 1 gives "1 byte", 1500
        // gives "1,500 skipped".
        m.showToast(Toast::info(ToastText::trashed(2000), ToastText::trashedDetail(1, 1500)));
        QCOMPARE(message->text(), u"Moved 2,000 items to the Trash"_s);
        QCOMPARE(toast.findChild<QLabel *>(u"toastDetail"_s)->text(),
            u"1 byte freed \u00B7 1,500 skipped"_s);
        // A label narrower than its size hint would cut the text off.
        QVERIFY(message->width() >= message->sizeHint().width());

        // A click 5 pixels above the capsule reaches the button under it.
        QSignalSpy clicked(under, &QAbstractButton::clicked);
        // The capsule starts 14 pixels below the widget's top edge. The clicks go 5 pixels to
        // either side of that line, so both land inside the toast's rectangle: 9 and 19 pixels
        // from its top.
        const int top = toast.geometry().top() + 14;
        // Makes sure that the first click really is over the button; otherwise the count would say
        // nothing about the toast.
        QVERIFY(top - 5 > under->geometry().top());
        // Sent to the window and not to a widget, so that Qt picks the receiver by position. A
        // click sent straight to the button would arrive no matter what covers it.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
            QPoint(toast.geometry().center().x(), top - 5));
        QCOMPARE(clicked.size(), 1);
        // The capsule itself still takes its clicks.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
            QPoint(toast.geometry().center().x(), top + 5));
        QCOMPARE(clicked.size(), 1);
        // An empty optional lifts the override, so later tests follow the real setting again.
        DesktopSettings::instance().overrideReduceMotion(std::nullopt);
        QLocale::setDefault(before);
    }

    void toastReplacementAndCountdown()
    {
        Fixture f;
        AppModel &m = *f.model;
        QWidget host;
        host.resize(800, 600);
        ToastView toast(m, &host);
        host.show();
        QVERIFY(toast.isHidden());
        // The last argument is the batch. Having one is what brings up the Undo button for this
        // toast.
        Toast first = Toast::info(u"Moved"_s, std::nullopt, 12);
        m.showToast(first);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.shownID(), first.id);
        QVERIFY(!toast.undoButton()->isHidden());
        const QDateTime firstStart = toast.start();
        // Bottom centre, 18 above the edge (the widget carries room for its shadow).
        QTRY_VERIFY(qAbs(toast.geometry().center().x() - host.width() / 2) <= 1);

        Toast second = Toast::error(u"Couldn't rename"_s, u"Enter a different name."_s);
        m.showToast(second);
        QCOMPARE(toast.shownID(), second.id);
        // Not strictly later, because both toasts can start within the same millisecond.
        QVERIFY(toast.start() >= firstStart);
        QVERIFY(toast.undoButton()->isHidden()); // no batch, no Undo, no ring
        // isVisibleTo leaves out whether the toast and its host are on screen, so it tells just
        // whether the toast has hidden its own detail line.
        QVERIFY(toast.findChild<QWidget *>(u"toastDetail"_s)->isVisibleTo(&toast));

        m.showToast(Toast::info(u"Renamed"_s));
        QVERIFY(!toast.findChild<QWidget *>(u"toastDetail"_s)->isVisibleTo(&toast));
        // Dismiss: the toast slides away, or under reduce motion disappears at once.
        toast.dismissButton()->click();
        // The model lets go of the toast at once, while the widget may still be sliding away.
        QVERIFY(!m.toast().has_value());
        QTRY_VERIFY(toast.isHidden());
        DesktopSettings::instance().overrideReduceMotion(true);
        m.showToast(Toast::info(u"Zipped"_s));
        QVERIFY(toast.isVisible());
        toast.dismissButton()->click();
        // Checked without waiting, unlike the dismissal above: any slide left under reduced motion
        // would fail here.
        QVERIFY(toast.isHidden());
        DesktopSettings::instance().overrideReduceMotion(std::nullopt);

        // A fixed start makes the fractions exact. After 2500 ms of 10 s, 0.75 is left; at 10 s
        // and at 30 s the result is held at 0; a length of 0 gives 0 and not a division by zero.
        const QDateTime t0(QDate(2026, 1, 1), QTime(12, 0));
        QCOMPARE(CountdownRing::remaining(t0, 10, t0), 1.0);
        QCOMPARE(CountdownRing::remaining(t0, 10, t0.addMSecs(2500)), 0.75);
        QCOMPARE(CountdownRing::remaining(t0, 10, t0.addSecs(10)), 0.0);
        QCOMPARE(CountdownRing::remaining(t0, 10, t0.addSecs(30)), 0.0);
        QCOMPARE(CountdownRing::remaining(t0, 0, t0), 0.0);
    }

    void renameSheetKeys()
    {
        {
            // Each sheet has its own block, so it is gone before the next one asks for the active
            // window.
            RenameSheet sheet(fileNamed(u"report.pdf"_s, 4));
            QSignalSpy asked(&sheet, &RenameSheet::renameRequested);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QCOMPARE(sheet.nameField()->text(), u"report.pdf"_s);
            QVERIFY(sheet.nameField()->hasFocus());
            sheet.nameField()->setText(u"  taxes.pdf"_s);
            QTest::keyClick(sheet.nameField(), Qt::Key_Return);
            // One request for one Return: the key must not count for both the field and the
            // default button.
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().at(1).toString(), u"  taxes.pdf"_s); // exactly as typed
            QCOMPARE(sheet.result(), int(QDialog::Accepted));
            QVERIFY(!sheet.isVisible());
        }
        {
            RenameSheet sheet(fileNamed(u"report.pdf"_s, 4));
            QSignalSpy asked(&sheet, &RenameSheet::renameRequested);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTest::keyClick(sheet.nameField(), Qt::Key_Escape);
            // Escape closes the sheet without asking for a rename, although the field still holds
            // a name.
            QCOMPARE(asked.size(), 0);
            QCOMPARE(sheet.result(), int(QDialog::Rejected));
        }
        // Presented by the main window from the model, and cleared when it closes.
        Fixture f;
        AppModel &m = *f.model;
        m.setOnboardingNeeded(false);
        MainWindow window(&m);
        window.show();
        // The sheet is asked for through the model and may appear later, so the check waits and
        // tests for null before it asks about visibility.
        m.setRenameTarget(fileNamed(u"a.txt"_s, 9));
        QTRY_VERIFY(
            window.content()->renameSheet() && window.content()->renameSheet()->isVisible());
        QTest::keyClick(window.content()->renameSheet()->nameField(), Qt::Key_Escape);
        // If the target stayed set, the model would go on claiming that a rename is open after the
        // sheet has closed.
        QTRY_VERIFY(!m.renameTarget().has_value());
    }

    // Walks the three screens in order: welcome while onboarding is needed, onboarding after the
    // button, root once the model says it is done. The last step comes from the model alone, with
    // no click.
    void windowContentFollowsOnboarding()
    {
        Fixture f;
        AppModel &m = *f.model;
        m.setOnboardingNeeded(true);
        MainWindowContent content(m);
        QCOMPARE(content.screen(), MainWindowContent::Screen::welcome);
        auto *next = content.findChild<QAbstractButton *>(u"welcome.getStarted"_s);
        QVERIFY(next);
        next->click();
        QCOMPARE(content.screen(), MainWindowContent::Screen::onboarding);
        // Stored at the click, before onboarding is finished.
        QCOMPARE(f.settings->value(u"welcomeSeen"_s), QJsonValue(true));
        m.setOnboardingNeeded(false);
        QCOMPARE(content.screen(), MainWindowContent::Screen::root);
    }

    // Follows the toolbar, inspector and sidebar in both directions: selections and column changes
    // in the model show or hide parts, and clicks on the buttons write back to the model.
    // isVisibleTo(&root) asks about each part within the root view.
    void toolbarAndColumnsFollowTheModel()
    {
        Fixture f;
        AppModel &m = *f.model;
        RootView root(m);
        root.resize(1300, 800);
        root.show();
        MainToolbar *bar = root.toolbar();
        m.setShowInspector(true);
        m.setSelection(SidebarItem::recents);
        QVERIFY(bar->gridButton()->isVisibleTo(&root));
        QVERIFY(root.inspector()->isVisibleTo(&root));
        bar->listButton()->click();
        QCOMPARE(m.viewMode(), ViewMode::list);
        // The click changes the model and also stores the mode, as text.
        QCOMPARE(f.settings->value(u"viewMode"_s), QJsonValue(u"list"_s));
        m.setSelection(SidebarItem::home);
        QVERIFY(!bar->gridButton()->isVisibleTo(&root));
        // Home hides the inspector though its setting is still on, so visibility depends on both
        // the setting and the destination.
        QVERIFY(!root.inspector()->isVisibleTo(&root));
        QVERIFY(m.showInspector()); // the setting stays
        // The toolbar's toggle stays hidden while the sidebar is showing and appears when it is
        // gone, as the way to bring it back.
        QVERIFY(!bar->sidebarToggle()->isVisibleTo(&root));
        m.setColumnVisibility(ColumnVisibility::detailOnly);
        QVERIFY(bar->sidebarToggle()->isVisibleTo(&root));
        QVERIFY(!root.sidebar()->isVisibleTo(&root));
        bar->sidebarToggle()->click();
        QCOMPARE(m.columnVisibility(), ColumnVisibility::all);
        QVERIFY(root.sidebar()->isVisibleTo(&root));
        // Coming back from hidden, the sidebar needs a usable width and not 0; both limits are
        // included.
        QVERIFY(root.sidebar()->width() >= RootView::sidebarMinimum);
        QVERIFY(root.sidebar()->width() <= RootView::sidebarMaximum);
        // The first click turns the inspector off and the second on again, so the setting ends as
        // it began. This works on Home too, where the inspector itself is hidden.
        bar->inspectorToggle()->click();
        bar->inspectorToggle()->click();
        QVERIFY(m.showInspector());
    }

    // The restart script receives the program and the pid as $0 and $1: a path full
    // of shell syntax is started as it is and never run as code.
    void restartUsesPositionalParameters()
    {
        // The four arguments are -c, the script text, the program and the pid. What follows the
        // script after -c becomes $0 and $1, so neither value needs to appear in the script text,
        // which the two checks on args.at(1) confirm.
        const QStringList args = RestartCommand::arguments(u"/opt/a b/folby"_s, 4242);
        QCOMPARE(args.size(), 4);
        QCOMPARE(args.at(0), u"-c"_s);
        QVERIFY(!args.at(1).contains(u"folby"_s));
        QVERIFY(!args.at(1).contains(u"4242"_s));
        QCOMPARE(args.at(2), u"/opt/a b/folby"_s);
        QCOMPARE(args.at(3), u"4242"_s);

        QTemporaryDir dir;
        const QString marker = dir.filePath(u"restarted"_s);
        // Appears only if a shell runs the $(...) in the program's name. That command uses a
        // relative path, so the shell's working directory is set to this folder for the file to
        // turn up here.
        const QString injected = dir.filePath(u"injected"_s);
        const QString program = dir.filePath(u"new $(touch injected) folby"_s);
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The program leaves a marker when it runs, which is how the test learns that it was
        // started. It must be closed and executable before that.
        script.write((u"#!/bin/sh\ntouch '"_s + marker + u"'\n"_s).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The "old process" is a child that ends on its own once we close its input.
        QProcess old;
        // Without arguments cat reads its input until the end, so it lives exactly as long as the
        // test keeps the channel open.
        old.start(u"/bin/cat"_s, {});
        QVERIFY(old.waitForStarted());
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start(RestartCommand::shell(), RestartCommand::arguments(program, old.processId()));
        QVERIFY(shell.waitForStarted());
        QVERIFY(!QFile::exists(marker)); // still waiting for the old process
        old.closeWriteChannel();
        // Waiting also lets QProcess collect the ended child. Until then its pid is still taken,
        // and the restart shell is waiting on that pid.
        QVERIFY(old.waitForFinished());
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(QFile::exists(marker));
        QVERIFY(!QFile::exists(injected));
    }

    void updatesAndLastWindow()
    {
        // Empty parts fall back to "dev" and "0", so the text keeps its form with no version
        // known.
        QCOMPARE(Updater::versionText(QString(), QString()), u"dev (0)"_s);
        QCOMPARE(Updater::versionText(u"1.4"_s, u"27"_s), u"1.4 (27)"_s);
        QVERIFY(!Updater::shared().hasController());
        // Of the pairs tried, only both being true keeps the app running after its last window
        // closes; either one being false lets it quit.
        QVERIFY(!AppDelegate::shouldQuitAfterLastWindowClosed(true, true));
        QVERIFY(AppDelegate::shouldQuitAfterLastWindowClosed(false, true));
        QVERIFY(AppDelegate::shouldQuitAfterLastWindowClosed(true, false));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the class is defined in a source file and its generated code needs the full
// definition above.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
