/*
 * Checks the first-run flow of a file indexer from plain value rules up to whole widgets, using Qt
 * Test. The value tests feed table rows to functions such as ScopeChoice::urls and
 * ScanStep::lookFor, while the widget tests build a step on a fresh ScratchModel, push state
 * through the model's setters and read back labels, buttons and callbacks. One test runs the full
 * path instead: chosen folders become library roots, the crawl runs, and its end moves the view to
 * the last step. Process-wide state, such as the login item backend, the environment and the
 * global hot key, outlives a single widget, so it is set before the widgets that are checked and
 * the order of some rows matters.
 */
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Desktop/SystemAccess.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Onboarding/BigButton.h"
#include "FolbyUI/Onboarding/FolderChip.h"
#include "FolbyUI/Onboarding/OnboardingStart.h"
#include "FolbyUI/Onboarding/OnboardingView.h"
#include "FolbyUI/Onboarding/OptionCard.h"
#include "FolbyUI/Onboarding/ProgressDots.h"
#include "FolbyUI/Onboarding/RevealStep.h"
#include "FolbyUI/Onboarding/ScanStep.h"
#include "FolbyUI/Onboarding/ScopeChoice.h"
#include "FolbyUI/Onboarding/ScopeStep.h"
#include "FolbyUI/Onboarding/StandardFolders.h"
#include "FolbyUI/Onboarding/StepTitle.h"
#include "FolbyUI/Onboarding/SwitchRow.h"
#include "FolbyUI/Onboarding/WelcomeStep.h"
#include "FolbyUI/Settings/GeneralSettings.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Tray/MenuBarContent.h"
#include "tests/support/Environment.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;
using folby::test::ScratchEngine;
using folby::test::ScratchModel;

// QTest keeps the cells of a data table as QVariant, so the enum has to be a metatype. The macro
// specialises a Qt template and therefore stands outside any namespace.
Q_DECLARE_METATYPE(folby::ScopeChoice::Mode)

namespace {

using Call = QPair<QStringList, QString>;

// Builds a card whose count is fixed at 1, so that tests vary just the kind and the bytes.
CleanupCard card(CleanupKind kind, qint64 bytes)
{
    CleanupCard c;
    c.kind = kind;
    c.count = 1;
    c.bytes = bytes;
    return c;
}

// Every text the widget shows, in its labels.
QStringList shownTexts(const QWidget &widget)
{
    // isVisibleTo() asks whether a child would show if the widget itself were shown, so this works
    // on steps that were built but never shown. Repeats are kept, which is why callers ask with
    // contains() or filter() and not by position.
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty())
            texts << label->text();
    // Accessible names bring in widgets that are not labels. A visible label with both a text and
    // an accessible name lands in the list twice.
    for (const QWidget *child : widget.findChildren<QWidget *>())
        if (child->isVisibleTo(&widget) && !child->accessibleName().isEmpty())
            texts << child->accessibleName();
    return texts;
}

} // namespace

// QTest runs the private slots as tests in the order they are declared. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestOnboarding : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after every test and every data row, even when a check failed and returned
    // early. It drops the backend that revealSwitches() installs, which would otherwise stay in
    // force for later tests.
    void cleanup() { setLoginItemForTesting(std::nullopt); }

    // The expected lists use "/h" as the home folder, the value scopeUrls() passes in.
    void scopeUrls_data()
    {
        QTest::addColumn<ScopeChoice::Mode>("mode");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("button");
        // In this mode both the picks and the extras are ignored: Music and /x are set, yet the
        // result is just /h.
        QTest::newRow("everything: the home folder")
            << ScopeChoice::everything << QStringList { u"Music"_s } << QStringList { u"/x"_s }
            << QStringList { u"/h"_s } << u"Start Scanning"_s;
        // The picks are named Music, Desktop but come out Desktop, Music. The extras y, x, y keep
        // their order and their repeat, so nothing removes duplicates here.
        QTest::newRow("picked in table order, then extras as added")
            << ScopeChoice::pickFolders << QStringList { u"Music"_s, u"Desktop"_s }
            << QStringList { u"/y"_s, u"/x"_s, u"/y"_s }
            << QStringList { u"/h/Desktop"_s, u"/h/Music"_s, u"/y"_s, u"/x"_s, u"/y"_s }
            << u"Start Scanning"_s;
        // An empty result is how "nothing to start" shows at this level; the button's title does
        // not change with it.
        QTest::newRow("nothing picked: nothing to start")
            << ScopeChoice::pickFolders << QStringList {} << QStringList {} << QStringList {}
            << u"Start Scanning"_s;
        QTest::newRow("one extra folder alone")
            << ScopeChoice::pickFolders << QStringList {} << QStringList { u"/x"_s }
            << QStringList { u"/x"_s } << u"Start Scanning"_s;
    }
    void scopeUrls()
    {
        QFETCH(ScopeChoice::Mode, mode);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, urls);
        QFETCH(QString, button);
        ScopeChoice choice;
        choice.mode = mode;
        // The set drops the order of the row's picks, so the order of the result can come only
        // from the folder table.
        choice.picked = QSet<QString>(picked.begin(), picked.end());
        choice.extra = extra;
        // With a user-dirs file that does not exist, the table falls back to the default names,
        // such as /h/Desktop.
        QCOMPARE(choice.urls(u"/h"_s, StandardFolders::under(u"/h"_s, u"/nonexistent"_s)), urls);
        QCOMPARE(choice.buttonTitle(), button);
    }

    void standardFoldersFollowUserDirs()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"user-dirs.dirs"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each entry tries one rule. "$HOME/" alone would make the home folder itself the desktop,
        // so /h/Desktop is kept; "$HOME/Bilder" expands to /h/Bilder; an absolute path is taken as
        // it is; a relative one is passed over for /h/Videos. Documents and Downloads have no
        // entry and keep their defaults.
        f.write("# written by xdg-user-dirs-update\n"
                "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                "XDG_MUSIC_DIR=\"/srv/music\"\n"
                "XDG_VIDEOS_DIR=\"relative/ignored\"\n");
        // Closing flushes the buffered text, which has to be on disk before the parser opens the
        // same path.
        f.close();
        const QList<StandardFolder> folders = StandardFolders::under(u"/h"_s, file);
        QStringList paths;
        for (const StandardFolder &s : folders)
            paths << s.path;
        QCOMPARE(paths,
            (QStringList { u"/h/Desktop"_s, u"/h/Documents"_s, u"/h/Downloads"_s, u"/h/Bilder"_s,
                u"/h/Videos"_s, u"/srv/music"_s }));
        // The key stays the fixed word Pictures while the title follows the folder's name on disk.
        // Picks are matched by key, so a key that followed the user's language would break them.
        QCOMPARE(folders.at(3).key, u"Pictures"_s);
        QCOMPARE(folders.at(3).title(), u"Bilder"_s);
    }

    void startRunsOnceAndAddsAppsLast_data()
    {
        QTest::addColumn<bool>("appsFolder");
        QTest::newRow("with ~/Applications") << true;
        QTest::newRow("without") << false;
    }
    void startRunsOnceAndAddsAppsLast()
    {
        QFETCH(bool, appsFolder);
        ScratchModel f;
        // The apps root is expected only when this folder exists, so it has to be made before
        // run() is called.
        if (appsFolder)
            QVERIFY(QDir().mkpath(OnboardingStart::applicationsFolder()));
        OnboardingStart start(*f.model);
        // Shared ownership keeps the list alive for the callback, which the starter holds, as well
        // as for the checks below.
        auto calls = std::make_shared<QList<Call>>();
        // Stands in for the library: it notes each call and returns a future that is already
        // finished, so this test sees the order and kinds of the calls without recording any root.
        start.setAddRoots([calls](const QStringList &folders, const QString &kind) {
            *calls << Call { folders, kind };
            return QtFuture::makeReadyFuture();
        });
        QSignalSpy finished(&start, &OnboardingStart::finished);
        // Nope is not created by this test, yet it is expected in the call below: a missing folder
        // is passed on and not filtered out.
        const QStringList folders { f.scratch.home() + u"/Documents"_s,
            f.scratch.home() + u"/Nope"_s };
        // The first run() accepts and the second refuses. The refused folder must also leave no
        // trace in the recorded calls, which the comparison of the whole list proves.
        QVERIFY(start.run(folders));
        QVERIFY(!start.run({ u"/elsewhere"_s })); // a double click
        // wait() counts only a signal sent after it is entered, so this also requires that
        // finished comes later from the event loop and not from inside run().
        QVERIFY(finished.wait(20000));
        // The chosen folders go in one call of kind "folder", and the apps folder follows in a
        // call of its own.
        QList<Call> expected { { folders, u"folder"_s } };
        if (appsFolder)
            expected << Call { { OnboardingStart::applicationsFolder() }, u"apps"_s };
        QCOMPARE(*calls, expected);
        QVERIFY(f.model->engineStarted());
    }

    void theFlowRecordsRootsAndScans()
    {
        ScratchModel f;
        f.scratch.write(u"Documents/a.txt"_s, "a");
        f.scratch.write(u"Applications/Tool.AppImage"_s, "x");
        // The view picks its opening step when it is built, so the key has to be written before
        // that. With it set, the flow opens at step 1 and skips the welcome.
        f.scratch.settings().setValue(OnboardingView::welcomeSeenKey, true);
        QVERIFY(f.model->onboardingNeeded()); // no roots yet
        f.model->start(); // follows the engine's events; starts no crawl while onboarding
        OnboardingView flow(*f.model);
        QCOMPARE(flow.step(), 1);
        // Steps count from 0 and the spoken text from 1, so step 1 reads "Step 2 of 4".
        QCOMPARE(flow.dots()->accessibleName(), u"Step 2 of 4"_s);
        QSignalSpy finished(flow.starter(), &OnboardingStart::finished);
        const QStringList folders { f.scratch.home() + u"/Documents"_s,
            f.scratch.home() + u"/Missing"_s };
        flow.start(folders);
        QCOMPARE(flow.step(), 2); // at once, before any root
        // A second start must neither move the step nor add roots; the list of roots below would
        // show the doubles.
        flow.start(folders);
        QCOMPARE(flow.step(), 2);
        QVERIFY(finished.wait(30000));
        // result() blocks until the library has answered, so the list is complete when the loop
        // reads it.
        const QList<IndexRoot> roots = f.scratch.engine().library().roots().result();
        QStringList kinds;
        for (const IndexRoot &r : roots)
            kinds << QFileInfo(r.path).fileName() + u':' + r.kind;
        // Missing was never created and is still kept as a root. Applications was not among the
        // chosen folders: the starter adds it, last, because the folder exists.
        QCOMPARE(kinds,
            (QStringList { u"Documents:folder"_s, u"Missing:folder"_s, u"Applications:apps"_s }));
        // The end of the crawl moves the flow to the reveal step.
        QTRY_COMPARE_WITH_TIMEOUT(flow.step(), 3, 10000);
        QCOMPARE(flow.dots()->accessibleName(), u"Step 4 of 4"_s);
        flow.done(); // a late second call
        QCOMPARE(flow.step(), 3);
        // The spy starts here, so it counts just the changes made by the two finish() calls. The
        // second one finds onboarding already over and must stay silent.
        QSignalSpy needed(f.model.get(), &AppModel::onboardingNeededChanged);
        flow.finish();
        QVERIFY(!f.model->onboardingNeeded());
        flow.finish();
        QCOMPARE(needed.size(), 1);
    }

    void theFlowOpensOnTheWelcomeUntilSeen()
    {
        ScratchModel f;
        OnboardingView flow(*f.model);
        QCOMPARE(flow.step(), 0);
        QCOMPARE(flow.dots()->accessibleName(), u"Step 1 of 4"_s);
        // Leaving the welcome is what writes the seen key. The next view built on these settings
        // would then open at step 1, as the test above relies on.
        flow.next();
        QCOMPARE(f.scratch.settings().value(OnboardingView::welcomeSeenKey), QJsonValue(true));
        QCOMPARE(flow.step(), 1);
        QVERIFY(qobject_cast<ScopeStep *>(flow.currentStep()));
    }

    void scanStepLooks_data()
    {
        // The title depends on whether a crawl runs, and otherwise on whether one was seen or
        // files are there. The button needs both an ended crawl and at least one file.
        QTest::addColumn<bool>("indexing");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("saw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("shown");
        QTest::newRow("before the crawl starts")
            << false << 0 << false << u"Getting ready\u2026"_s << false;
        // The 120 files already found do not bring up the button while the crawl still runs.
        QTest::newRow("crawling") << true << 120 << true << u"Getting to know your computer"_s
                                  << false;
        QTest::newRow("ended with files") << false << 1200 << true << u"All found"_s << true;
        // A crawl that was seen to end gives the final title even with 0 files, but no button to
        // move on with.
        QTest::newRow("ended with nothing") << false << 0 << true << u"All found"_s << false;
        // Five files count as proof of an earlier crawl, so the step does not hang on "Getting
        // ready" when it is opened after the crawl has ended.
        QTest::newRow("never seen crawling, files there")
            << false << 5 << false << u"All found"_s << true;
    }
    void scanStepLooks()
    {
        QFETCH(bool, indexing);
        QFETCH(int, found);
        QFETCH(bool, saw);
        QFETCH(QString, title);
        QFETCH(bool, shown);
        // lookFor() takes its whole input as arguments, so the table can be checked without a
        // model or a widget.
        const ScanStep::Look look = ScanStep::lookFor(indexing, found, saw);
        QCOMPARE(look.title, title);
        QCOMPARE(look.buttonShown, shown);
        QCOMPARE(look.buttonEnabled, shown); // never an enabled button that cannot be seen
        QCOMPARE(look.turning, indexing);
    }

    void scanStepFinishingRule_data()
    {
        // "initial" is the state before the step exists and "changes" are the states set
        // afterwards. The finish hangs on a change from crawling to idle, so an idle model with no
        // changes expects no call.
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QList<bool>>("changes");
        QTest::addColumn<int>("cleanups");
        QTest::addColumn<int>("dones");
        QTest::newRow("one crawl") << false << QList<bool> { true, false } << 1 << 1;
        QTest::newRow("no change while shown") << false << QList<bool> {} << 0 << 0;
        QTest::newRow("shown while crawling, then it ends")
            << true << QList<bool> { false } << 1 << 1;
        // Both crawls pass before the event loop runs again. The second end must neither start
        // another clean-up scan nor call done once more.
        QTest::newRow("a second crawl is not a second finish")
            << false << QList<bool> { true, false, true, false } << 1 << 1;
        QTest::newRow("still crawling") << false << QList<bool> { true } << 0 << 0;
    }
    void scanStepFinishingRule()
    {
        QFETCH(bool, initial);
        QFETCH(QList<bool>, changes);
        QFETCH(int, cleanups);
        QFETCH(int, dones);
        ScratchModel f;
        // Set before the step is built, so the step has to read a running crawl from the model, as
        // no change signal will tell it.
        f.model->setIsIndexing(initial);
        int done = 0;
        int cleanup = 0;
        ScanStep step(*f.model, [&done] { ++done; });
        step.setFinishDelay(0);
        // Replaces the real clean-up scan with a counter.
        step.setCleanupScan([&cleanup] { ++cleanup; });
        for (const bool indexing : changes)
            f.model->setIsIndexing(indexing);
        // Checked with no wait: the clean-up scan starts within the change itself, while the call
        // to done is left to the event loop.
        QCOMPARE(cleanup, cleanups);
        QCOMPARE(step.finished(), cleanups > 0);
        // An expected call is waited for, since even a delay of 0 needs the event loop to turn.
        if (dones > 0)
            QTRY_COMPARE(done, dones);
        else
            QCOMPARE(done, 0);
    }

    // The click does not cancel the pending finish, so done runs once for the click and once for
    // the delay. Whoever passes this callback has to bear a second call, as OnboardingView::done()
    // does in the flow test.
    void scanButtonDuringTheWaitMovesOnTwice()
    {
        ScratchModel f;
        int done = 0;
        ScanStep step(*f.model, [&done] { ++done; });
        step.setCleanupScan([] {});
        // A delay above 0 leaves room for the click between the end of the crawl and the automatic
        // finish.
        step.setFinishDelay(50);
        QVERIFY(!step.button()->isEnabled());
        f.model->setIsIndexing(true);
        // The count has to be above 0, or the button would stay hidden once the crawl ends.
        f.model->setIndexedFound(1234);
        QCOMPARE(step.stepTitle()->title(), u"Getting to know your computer"_s);
        f.model->setIsIndexing(false);
        QVERIFY(step.button()->isEnabled() && !step.button()->isConcealed());
        step.button()->click();
        QCOMPARE(done, 1);
        QTRY_COMPARE(done, 2);
    }

    // The scope card's text keeps the card's inset from its right edge: no ink in the
    // strip between the inset and the border, under the check mark, light and dark.
    void scopeCardTextKeepsItsInset_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::light;
        QTest::newRow("dark") << Appearance::dark;
    }
    void scopeCardTextKeepsItsInset()
    {
        QFETCH(Appearance, appearance);
        QWidget window;
        Theme::setWindowAppearance(&window, appearance);
        auto *card = new OptionCard(u"internaldrive"_s, u"Everything"_s,
            u"Your whole home folder. Recommended."_s, &window);
        // The card gets exactly its preferred size, the tightest case for text that must wrap
        // before the inset.
        card->resize(card->sizeHint());
        window.resize(card->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = card->grab().toImage();
        // The grabbed image is in device pixels and the rectangles are in logical points, so each
        // coordinate is multiplied by this ratio: at a ratio of 2, point 100 is read at pixel 200.
        const qreal dpr = image.devicePixelRatio();
        const int m = OptionCard::shadowMargin;
        // The widget is larger than the card it paints by the shadow's margin on each side;
        // cutting that away leaves the card's border as the edge to measure from.
        const QRect cardRect = card->rect().adjusted(m, m, -m, -m);
        // The bottom half, between 4 points in from the border and the 18-point inset,
        // clear of the rounded corner; the card's fill below the text is the blank.
        const QColor blank = image.pixelColor(
            int(cardRect.center().x() * dpr), int((cardRect.bottom() - 4) * dpr));
        for (int x = cardRect.right() - 16; x <= cardRect.right() - 4; ++x) {
            for (int y = cardRect.center().y(); y < cardRect.bottom() - 10; ++y) {
                const QColor c = image.pixelColor(int(x * dpr), int(y * dpr));
                // Lightness runs from 0 to 255. The tolerance of 24 lets slight shading pass,
                // while text, which differs strongly from the fill in both appearances, fails.
                QVERIFY2(qAbs(c.lightness() - blank.lightness()) < 24,
                    qPrintable(u"ink at %1,%2"_s.arg(x).arg(y)));
            }
        }
    }

    // Every clean-up kind's title reads whole on its Reveal tile, and the no-tray caption
    // has its own lines.
    void revealTileTitlesReadWhole()
    {
        Theme::install(); // the application's own style and fonts, as the app runs
        ScratchModel f;
        RevealStep step(*f.model, [] {});
        CleanupCardList cards;
        // Three cards, because the step shows at most three tiles and each kind needs one to have
        // its title measured.
        for (const CleanupKind kind : { CleanupKind::forgottenDownloads, CleanupKind::oldInstallers,
                 CleanupKind::bigOldVideos })
            cards << card(kind, 1000);
        f.model->setIsScanningCleanup(false);
        f.model->setCleanupCards(cards);
        step.resize(900, 800);
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        const QList<QLabel *> titles = step.findChildren<QLabel *>(u"reveal.tileTitle"_s);
        QCOMPARE(titles.size(), 3);
        // As the label paints it: elided only where the whole text does not fit.
        for (const QLabel *title : titles)
            QVERIFY2(title->fontMetrics().elidedText(
                         title->text(), Qt::ElideRight, title->contentsRect().width())
                    == title->text(),
                qPrintable(u"%1: %2 px"_s.arg(title->text()).arg(title->contentsRect().width())));

        // Without a tray the tray switch's row holds its caption's wrapped lines under
        // its text, not drawn over it.
        auto *noTray = step.findChild<QLabel *>(u"reveal.noTray"_s);
        // The caption appears only when the system has no tray, so this test relies on a platform
        // without one.
        QVERIFY(noTray && noTray->isVisibleTo(&step));
        // The layout may settle only after the first events, so the height is polled. A label
        // lower than heightForWidth() would cut off or spill its wrapped lines.
        QTRY_VERIFY(noTray->height() >= noTray->heightForWidth(noTray->width()));
        for (QLabel *other : noTray->parentWidget()->findChildren<QLabel *>()) {
            if (other != noTray && other->isVisibleTo(&step))
                QVERIFY2(
                    !other->geometry().intersects(noTray->geometry()), qPrintable(other->text()));
        }
    }

    void revealSummary_data()
    {
        // The neat title is given only for rows without cards, since the test reads it only when
        // no summary of found files is shown.
        QTest::addColumn<QList<qint64>>("bytes");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("neatTitle");
        QTest::newRow("nothing") << QList<qint64> {} << false << false << 0 << u"Start Exploring"_s
                                 << u"Your computer is already neat"_s;
        // With no cards yet, the scanning flag alone decides between "already neat" and "adding it
        // all up".
        QTest::newRow("still adding up") << QList<qint64> {} << true << false << 0
                                         << u"Start Exploring"_s << u"Adding it all up\u2026"_s;
        QTest::newRow("one byte") << QList<qint64> { 1 } << false << true << 1 << u"Start Tidying"_s
                                  << QString();
        // Five cards are cut to three tiles.
        QTest::newRow("five cards, three tiles")
            << QList<qint64> { 500, 400, 300, 200, 100 } << false << true << 3 << u"Start Tidying"_s
            << QString();
        // Cards from an earlier scan are shown at once, even though a new scan still runs.
        QTest::newRow("earlier cards while scanning")
            << QList<qint64> { 10, 5 } << true << true << 2 << u"Start Tidying"_s << QString();
    }
    void revealSummary()
    {
        QFETCH(QList<qint64>, bytes);
        QFETCH(bool, scanning);
        QFETCH(bool, found);
        QFETCH(int, tiles);
        QFETCH(QString, button);
        QFETCH(QString, neatTitle);
        ScratchModel f;
        int finished = 0;
        RevealStep step(*f.model, [&finished] { ++finished; });
        // One kind for each byte value of the longest row, which has five. A longer row needs more
        // kinds here, or the loop below reads past the end of the array.
        const CleanupKind kinds[] = { CleanupKind::duplicates, CleanupKind::oldInstallers,
            CleanupKind::largeFiles, CleanupKind::bigOldVideos, CleanupKind::unusedApps };
        CleanupCardList cards;
        for (int i = 0; i < bytes.size(); ++i)
            cards << card(kinds[i], bytes[i]);
        f.model->setIsScanningCleanup(scanning);
        f.model->setCleanupCards(cards);
        f.model->setTotalCount(12345);
        QCOMPARE(step.showsFoundSummary(), found);
        QCOMPARE(step.tileCount(), tiles);
        QCOMPARE(step.button()->text(), button);
        if (found) {
            // The number is formatted through QLocale on this side too, because the digit grouping
            // depends on the locale of the machine that runs the test.
            QCOMPARE(step.foundLine()->text(),
                u"you can free, from "_s + QLocale().toString(12345)
                    + u" files. Nothing has been touched."_s);
        } else {
            QCOMPARE(step.neatTitle()->title(), neatTitle);
            QVERIFY(
                step.neatTitle()->subtitle().startsWith(QLocale().toString(12345) + u" files, "_s));
        }
        // The button moves on in every row, whether or not anything was found.
        step.button()->click();
        QCOMPARE(finished, 1);
    }

    // Welcome, Reveal and the tray's Find row promise Shift+Super+Space only where the
    // key works (not on Wayland, not once another program holds it), as Settings says,
    // and Reveal says, as Settings does, when there is no tray.
    void keyPromisedOnlyWhereItWorks_data()
    {
        // "taken" makes the key's registration fail; "promised" says whether the texts may name
        // the key.
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("promised");
        // The key's grab fails for good in the last row: it stays last.
        QTest::newRow("x11") << QByteArray("x11") << false << true;
        QTest::newRow("wayland") << QByteArray("wayland") << false << false;
        QTest::newRow("x11, key not grabbed") << QByteArray("x11") << true << false;
    }

    void keyPromisedOnlyWhereItWorks()
    {
        QFETCH(QByteArray, session);
        QFETCH(bool, taken);
        QFETCH(bool, promised);
        // Set ahead of the model and the widgets, whose texts depend on the kind of session.
        test::ScopedEnvironment environment("XDG_SESSION_TYPE", QString::fromLatin1(session));
        ScratchModel f;
        if (taken) {
            environment.set("DISPLAY", std::nullopt); // the grab fails as when the key is held
            QVERIFY(!GlobalHotKey::shared().registerHotKey());
        }
        GeneralSettings settings(*f.model);
        auto *why = settings.findChild<QLabel *>(u"settings.shortcutUnavailable"_s);
        // The settings page is the yardstick: its "unavailable" label has to show exactly when the
        // other places do not promise the key.
        QCOMPARE(why->isVisibleTo(&settings), !promised);
        WelcomeStep welcome([] {});
        RevealStep reveal(*f.model, [] {});
        MenuBarContent tray(*f.model, {});
        const QString key = u"Shift+Super+Space"_s;
        const QStringList welcomeTexts = shownTexts(welcome);
        const QStringList revealTexts = shownTexts(reveal);
        QCOMPARE(welcomeTexts.filter(key).isEmpty(), !promised);
        QCOMPARE(revealTexts.filter(key).isEmpty(), !promised);
        // contains() compares whole strings, so "Quick Find anywhere" does not count as "Quick
        // Find" and exactly one of the two titles can be expected. The filter() calls above match
        // parts of a text.
        QCOMPARE(welcomeTexts.contains(u"Quick Find anywhere"_s), promised);
        QCOMPARE(welcomeTexts.contains(u"Quick Find"_s), !promised);
        auto *findRow = tray.findChild<QWidget *>(u"trayFind"_s);
        QVERIFY(findRow);
        int caps = 0;
        // Each visible keycap adds 1, giving 3 for Shift, Super and Space, or 0 when the row shows
        // no key.
        for (const QWidget *cap : findRow->findChildren<Keycap *>())
            caps += cap->isVisibleTo(findRow);
        QCOMPARE(caps, promised ? 3 : 0);
        // Offscreen there is no tray: the words point to the main window instead.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        if (!promised) {
            QVERIFY(
                welcomeTexts.contains(u"Open it from Folby\u2019s View menu and start typing."_s));
            QVERIFY(revealTexts.contains(u"Find a file from Folby\u2019s View menu"_s));
            QVERIFY(welcomeTexts.filter(u"in the tray"_s).isEmpty());
            QVERIFY(revealTexts.filter(u"icon in the tray"_s).isEmpty());
        }
        // The missing tray does not depend on the key, so the caption is expected in each row, in
        // the same words as on the settings page.
        auto *noTray = reveal.findChild<QLabel *>(u"reveal.noTray"_s);
        QVERIFY(noTray && noTray->isVisibleTo(&reveal));
        QCOMPARE(noTray->text(), GeneralSettings::noTrayCaption());
    }

    void revealSwitches()
    {
        auto enabled = std::make_shared<bool>(false);
        auto calls = std::make_shared<QList<bool>>();
        // Installed before the step is built. Turning the item on fails and leaves the stored
        // status off; the first function reports that status back to the switch.
        setLoginItemForTesting(LoginItemBackend { [enabled] { return *enabled; },
            [=](bool on) {
                *calls << on;
                if (on)
                    return Result<void>::failure(u"No autostart folder."_s);
                *enabled = false;
                return Result<void>::success();
            } });
        ScratchModel f;
        RevealStep step(*f.model, [] {});
        // The first click writes false, which shows that the tray switch starts out on when
        // nothing is stored yet.
        step.trayRow()->toggle()->click();
        QCOMPARE(f.scratch.settings().value(u"menuBarEnabled"_s), QJsonValue(false));
        step.trayRow()->toggle()->click();
        QCOMPARE(f.scratch.settings().value(u"menuBarEnabled"_s), QJsonValue(true));
        SwitchToggle *login = step.loginRow()->toggle();
        login->click();
        // Exactly one call: putting the switch back to off after the failure must not reach the
        // backend as a request to turn the item off.
        QCOMPARE(*calls, QList<bool> { true });
        QVERIFY(!login->isChecked()); // the failure shows as the real status
        QCOMPARE(step.loginRow()->problem()->text(), u"No autostart folder."_s);
        QVERIFY(step.loginRow()->problem()->isVisibleTo(&step));
    }

    // Everything is the home folder: no permission to wait for, no system page to open.
    // Picking folders takes the picked ones and the added ones.
    void scopeStep()
    {
        ScratchEngine scratch;
        QStringList started;
        ScopeStep step([&started](const QStringList &urls) { started = urls; });
        step.show();
        // Key presses follow, and shortcuts and focus depend on the window being the active one.
        QVERIFY(QTest::qWaitForWindowActive(&step));
        auto *everything = step.findChild<OptionCard *>(u"scope.everything"_s);
        auto *pick = step.findChild<OptionCard *>(u"scope.pickFolders"_s);
        auto *start = step.findChild<BigButton *>(u"scope.start"_s);
        QVERIFY(everything && pick && start);
        QVERIFY(everything->isSelected());
        QCOMPARE(step.urls(), QStringList { scratch.home() });
        QCOMPARE(start->text(), u"Start Scanning"_s);
        auto *granted = step.findChild<QWidget *>(u"scope.accessGranted"_s);
        QVERIFY(granted && granted->isVisibleTo(&step));
        const QStringList texts = shownTexts(step);
        QVERIFY(texts.filter(u"Full Disk Access"_s).isEmpty());
        QVERIFY(texts.filter(u"Waiting for access"_s).isEmpty());
        QVERIFY(texts.filter(u"Open system settings"_s).isEmpty());
        // The key goes to the step and not to the button, so Return has to start the scan wherever
        // the focus is.
        QTest::keyClick(&step, Qt::Key_Return);
        QCOMPARE(started, QStringList { scratch.home() });

        pick->click();
        // All six standard folders are picked at first; the loop then clicks each chip off, which
        // leaves nothing to scan.
        QCOMPARE(step.urls().size(), 6);
        for (const QString &key : StandardFolders::keys()) {
            QVERIFY(step.chip(key)->isOn());
            step.chip(key)->click();
        }
        QVERIFY(step.urls().isEmpty());
        QVERIFY(!start->isEnabled());
        // Drops the home folder left by the first start, so that the check below speaks of this
        // key press alone.
        started.clear();
        QTest::keyClick(&step, Qt::Key_Return);
        QVERIFY(started.isEmpty());
        // Answers the folder dialog in advance, as a real one would wait for a user.
        FolderPicker::setNextAnswer(QStringList { u"/data/projects"_s, u"/data/photos"_s });
        step.addButton()->click();
        QCOMPARE(step.addButton()->text(), u"2 more added"_s);
        QVERIFY(start->isEnabled());
        QCOMPARE(step.urls(), (QStringList { u"/data/projects"_s, u"/data/photos"_s }));
        // Going back to everything returns the home folder alone, although the two added folders
        // were never removed.
        everything->click();
        QCOMPARE(start->text(), u"Start Scanning"_s);
        QCOMPARE(step.urls(), QStringList { scratch.home() });
    }

    // A folder chip shows the keyboard's focus with the kit's solid ring (never a dashed
    // one), and a click that focuses it draws no ring at all.
    void folderChipFocus()
    {
        ScratchEngine scratch;
        ScopeStep step([](const QStringList &) {});
        step.show();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        // The chips come into view only after this card is chosen, so the pictures below have to
        // wait for it.
        QTest::mouseClick(step.findChild<OptionCard *>(u"scope.pickFolders"_s), Qt::LeftButton);
        const QStringList keys = StandardFolders::keys();
        FolderChip *first = step.chip(keys.at(0));
        FolderChip *second = step.chip(keys.at(1));
        QTRY_VERIFY(first->isVisible());
        // The reference picture: the chip is on and has not been focused yet.
        const QImage plain = second->grab().toImage();
        // A click focuses the chip (and flips it): no ring.
        QTest::mouseClick(second, Qt::LeftButton);
        // The second click turns the chip on again. Without it the picture would differ by the
        // chip's state and say nothing about a ring.
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), second);
        QCOMPARE(second->grab().toImage(), plain);
        // Tab from the first chip to the second: a ring, solid along the chip's top.
        first->setFocus(Qt::MouseFocusReason);
        // Tab has to go from the first chip to the second, so the focus order must follow the
        // order of the keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        const QImage ringed = second->grab().toImage();
        QVERIFY(ringed != plain);
        // One logical point below the top edge, where the ring runs: at a device ratio of 2 this
        // is pixel row 2.
        const int y = qRound(1 * ringed.devicePixelRatio());
        const QRgb along = ringed.pixel(ringed.width() / 2, y);
        // Only the middle half is compared, which keeps clear of the rounded corners: for a width
        // of 80, columns 20 to 59. A dashed ring would show the fill in its gaps and differ from
        // the pixel at the centre.
        for (int x = ringed.width() / 4; x < ringed.width() * 3 / 4; ++x)
            QVERIFY2(ringed.pixel(x, y) == along, qPrintable(QString::number(x)));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
