/*
 * Drives the home screen's widgets through Qt Test and checks the texts, visibility and navigation
 * they produce. Pure HomeDashboard functions are tested with plain values and a fixed locale,
 * while the widget tests build a ScratchModel, construct a view on it, push state in through the
 * model's setters and read the result back from child widgets found by object name. Clicks are
 * checked in the other direction, by the selection they leave in the model. The object names
 * therefore tie these tests to the widgets, and renaming one breaks the lookups here. The closing
 * test grabs both screens as an image in each appearance.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Home/AskRow.h"
#include "FolbyUI/Home/CleanupListCard.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/HomeView.h"
#include "FolbyUI/Home/HoverHighlight.h"
#include "FolbyUI/Home/MiniThumb.h"
#include "FolbyUI/Home/OverviewRow.h"
#include "FolbyUI/Home/RecentTabs.h"
#include "FolbyUI/Home/ShelfTile.h"
#include "FolbyUI/Home/SourcesCard.h"
#include "FolbyUI/Home/SourcesView.h"
#include "FolbyUI/Home/StatCard.h"
#include "FolbyUI/Home/TextRuns.h"
#include "FolbyUI/Home/TidyRing.h"
#include "FolbyUI/Kit/CardButton.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/SampleStack.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace folby;
using folby::test::ScratchModel;
using namespace Qt::StringLiterals;

namespace {

// Builds a card from the three values the tests vary and leaves its fourth member empty.
CleanupCard card(CleanupKind kind, int count, qint64 bytes)
{
    return CleanupCard { kind, count, bytes, {} };
}

// Searches the whole tree below root and returns null when no descendant has both the type and the
// name. Tests rely on that null to prove that a part was not built at all, as opposed to built but
// hidden.
template <typename T> T *child(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Counts the pixels of a grab that differ from the window background.
int inked(const QImage &image, Appearance appearance)
{
    // The mask drops the alpha byte, so a grab and the theme colour compare by red, green and blue
    // alone.
    const QRgb bg = Theme::background.resolve(appearance).rgb() & 0xFFFFFF;
    int n = 0;
    // Steps of two in both directions visit about a quarter of the pixels, so the result is a
    // sample count and not an area. A 1100 by 900 grab at pixel ratio 1 gives 550 × 450 = 247,500
    // samples.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += (image.pixel(x, y) & 0xFFFFFF) != bg;
    return n;
}

} // namespace

// Qt Test runs each private slot as a test, except for initTestCase and the slots ending in _data,
// which supply the rows for the test of the same name. Tests that need a model create their own,
// so a selection or scan flag set in one does not leak into the next.
class TestHome : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the theme is in place before any widget is created.
    void initTestCase() { Theme::install(); }

    void headerTexts()
    {
        // A fixed locale keeps day names and digit grouping independent of the machine that runs
        // the test.
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(HomeDashboard::dateLine(QDate(2026, 12, 12), en), u"SATURDAY, DECEMBER 12"_s);
        QCOMPARE(HomeDashboard::scanText(1204, en), u"Scanning \u00B7 1,204"_s);
        QCOMPARE(HomeDashboard::scanText(0, en), u"Scanning \u00B7 0"_s);
        // 89 and 90 sit on either side of the point where the symbol changes, so the checkmark
        // begins at exactly 90.
        QCOMPARE(HomeDashboard::ringSymbol(89), u"sparkles"_s);
        QCOMPARE(HomeDashboard::ringSymbol(90), u"checkmark"_s);
        QCOMPARE(HomeDashboard::ringFraction(73), 0.73);
        QCOMPARE(HomeDashboard::ringAccessibleName(7), u"Tidy score 7 percent"_s);
        // The argument is the number of chips shown, and the label counts the rest of ten: 4 shown
        // leaves 6, 2 shown leaves 8.
        QCOMPARE(HomeDashboard::moreLabel(4), u"+6 more"_s);
        QCOMPARE(HomeDashboard::moreLabel(2), u"+8 more"_s);
        // The dashboard needs at least one file or a running crawl; only zero files with no crawl
        // keeps it away.
        QVERIFY(!HomeDashboard::showsDashboard(0, false));
        QVERIFY(HomeDashboard::showsDashboard(0, true));
        QVERIFY(HomeDashboard::showsDashboard(1, false));
    }

    void overviewCaptions_data()
    {
        QTest::addColumn<HomeDashboard::OverviewFacts>("facts");
        QTest::addColumn<QStringList>("captions");
        // Default facts pin the fallback captions: without a disk total the second card's caption
        // is a single space, not an empty string.
        HomeDashboard::OverviewFacts none;
        QTest::newRow("nothing") << none
                                 << QStringList { u"0 files"_s, u" "_s, u"0 suggestions"_s,
                                        u"Nothing found"_s };
        // A loss is written with the minus sign U+2212 followed by the absolute size, so
        // -2,000,000 is formatted as 2,000,000. A running cleanup scan takes the place of the
        // suggestion count, and one file still reads "1 files".
        HomeDashboard::OverviewFacts some;
        some.totalCount = 1;
        some.growth.hasHistory = true;
        some.growth.total = -2'000'000;
        some.diskTotal = 10'000'000'000;
        some.isScanningCleanup = true;
        some.sensitiveCount = 3;
        QTest::newRow("lost space, scanning")
            << some
            << QStringList { u"1 files \u00B7 \u2212"_s + ByteFormat::shortString(2'000'000)
                       + u" this week"_s,
                   u"of "_s + ByteFormat::shortString(10'000'000'000), u"Checking…"_s,
                   u"files to review"_s };
        // History with a total of zero still shows the weekly part, with a plus sign. The count of
        // 12,345 checks digit grouping.
        HomeDashboard::OverviewFacts grew;
        grew.totalCount = 12345;
        grew.growth.hasHistory = true;
        grew.cleanupCardCount = 2;
        QTest::newRow("no change, grouping")
            << grew
            << QStringList { u"12,345 files \u00B7 +"_s + ByteFormat::shortString(0)
                       + u" this week"_s,
                   u" "_s, u"2 suggestions"_s, u"Nothing found"_s };
    }
    void overviewCaptions()
    {
        QFETCH(HomeDashboard::OverviewFacts, facts);
        QFETCH(QStringList, captions);
        const auto cards
            = HomeDashboard::overviewCards(facts, QLocale(QLocale::English, QLocale::UnitedStates));
        QStringList got;
        for (const auto &c : cards)
            got << c.caption;
        // A failed comparison leaves the test here, so the indexing below runs only when there are
        // exactly four cards.
        QCOMPARE(got, captions);
        QVERIFY(!cards[0].target && !cards[1].target);
        QCOMPARE(*cards[2].target, SidebarItem(SidebarItem::cleanup));
        QCOMPARE(*cards[3].target, SidebarItem(SidebarItem::sensitive));
        // The disk bar belongs to the second card and appears exactly when a disk total is known,
        // in step with its "of …" caption.
        QCOMPARE(
            cards[1].extra == HomeDashboard::StatCardSpec::Extra::diskBar, facts.diskTotal >= 1);
    }

    void categoryBarKeepsSlivers()
    {
        CategoryStatMap stats;
        // One byte next to a billion would get about 0.0000002 of the 200 pixels, so it is raised
        // to the minimum width of 2. The category with zero bytes gets no segment, which leaves
        // two of the three.
        stats.insert(FileCategory::images, { FileCategory::images, 1, 1'000'000'000 });
        stats.insert(FileCategory::music, { FileCategory::music, 1, 1 });
        stats.insert(FileCategory::videos, { FileCategory::videos, 1, 0 });
        const auto segments = HomeDashboard::categorySegments(stats, 200);
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments[0].category, FileCategory(FileCategory::images));
        QCOMPARE(segments[1].width, 2.0);
        QVERIFY(segments[1].tooltip.startsWith(u"Music: "_s));
        QVERIFY(HomeDashboard::categorySegments({}, 200).isEmpty());
    }

    void emptyLibraryShowsOnlyHeaderAndAddLocation()
    {
        ScratchModel s;
        HomeView view(*s.model);
        QVERIFY(!view.showsDashboard());
        QVERIFY(child<QWidget>(&view, u"home.empty"_s));
        QVERIFY(!child<AskRow>(&view, u"home.askRow"_s));
        // The view is not shown in this test, so isVisible() would be false for every child.
        // isHidden() reports whether the widget itself was hidden, which works without a window.
        QVERIFY(!child<GlyphButton>(&view, u"home.refresh"_s)->isHidden());
        QVERIFY(child<QWidget>(&view, u"home.scanning"_s)->isHidden());
        QCOMPARE(child<TextRuns>(&view, u"home.headline"_s)->text(),
            u"Your computer is %1% tidy"_s.arg(s.model->healthScore()));

        // A crawl shows the whole dashboard and the scan indicator.
        s.model->setIsIndexing(true);
        // The scratch library still holds no files, so the dashboard checked below comes from the
        // crawl alone.
        s.model->setIndexedFound(1204);
        QVERIFY(view.showsDashboard());
        QVERIFY(child<AskRow>(&view, u"home.askRow"_s));
        QVERIFY(child<GlyphButton>(&view, u"home.refresh"_s)->isHidden());
        QVERIFY(!child<QWidget>(&view, u"home.scanning"_s)->isHidden());
        // Every shelf category gets a tile, without statistics too.
        for (FileCategory c : FileCategory::shelves()) {
            auto *tile = child<ShelfTile>(&view, u"home.shelf."_s + c.rawValue());
            QVERIFY2(tile, qPrintable(c.rawValue()));
            QCOMPARE(tile->figures(), u"0 items \u00B7 "_s + ByteFormat::shortString(0));
        }
        // "other" is not among the shelves, so it must not get a tile.
        QVERIFY(!child<QWidget>(&view, u"home.shelf.other"_s));
        child<ShelfTile>(&view, u"home.shelf.music"_s)->click();
        QCOMPARE(s.model->selection(), SidebarItem::forCategory(FileCategory::music));
    }

    void aKeptScreenShowsTheHeaderOfTheMomentItComesBack()
    {
        // Kept hidden while another screen shows, the home screen leaves its header as it
        // was through a crawl's progress, and shows the progress of the moment on coming
        // back.
        ScratchModel s;
        HomeView view(*s.model);
        view.show();
        // The view has to be really on screen first, because the test depends on the difference
        // between a shown and a hidden view.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scanText = child<ThemedLabel>(&view, u"home.scanText"_s);
        s.model->setIsIndexing(true);
        s.model->setIndexedFound(12);
        QCOMPARE(scanText->text(), HomeDashboard::scanText(12));
        view.hide();
        // The label keeps 12 while the view is hidden, although the model already holds 1204.
        s.model->setIndexedFound(1204);
        QCOMPARE(scanText->text(), HomeDashboard::scanText(12));
        // The crawl also ends while the view is hidden. Showing it again must catch up on both
        // changes: the text moves to 1204 even though the indicator holding it is now hidden, and
        // the refresh button returns.
        s.model->setIsIndexing(false);
        view.show();
        QCOMPARE(scanText->text(), HomeDashboard::scanText(1204));
        QVERIFY(child<QWidget>(&view, u"home.scanning"_s)->isHidden());
        QVERIFY(!child<GlyphButton>(&view, u"home.refresh"_s)->isHidden());
    }

    void aStatisticsRefreshShowsNewFiguresOnTheSameShelves()
    {
        // The statistics are read again after every change of the library: the shelves
        // show the new figures and samples on the tiles already there.
        ScratchModel s;
        // Set before the view is built, because an empty library without a crawl would give no
        // shelves to look at.
        s.model->setIsIndexing(true);
        HomeView view(*s.model);
        // The QPointer becomes null if the tile is deleted, so a rebuilt tile cannot pass for the
        // old one by landing at the same address.
        const QPointer<ShelfTile> music = child<ShelfTile>(&view, u"home.shelf.music"_s);
        QVERIFY(music);
        auto *figures = music->findChild<ThemedLabel *>(u"figures"_s);
        QVERIFY(figures);
        const CategoryStat stat { FileCategory::music, 12, 34'000'000 };
        s.model->setCategoryStats({ { FileCategory::music, stat } });
        const FileItem song = test::listedFile(7, u"/home/u/Music/song.mp3"_s);
        s.model->setShelfSamples({ { FileCategory::music, { song } } });
        // Comes before the use of the raw figures pointer: if the tiles were replaced, the test
        // stops here instead of reading a deleted label.
        QCOMPARE(child<ShelfTile>(&view, u"home.shelf.music"_s), music.data());
        QCOMPARE(figures->text(), u"12 items \u00B7 "_s + ByteFormat::shortString(34'000'000));
        QCOMPARE(
            music->accessibleName(), HomeDashboard::shelfAccessibleName(FileCategory::music, stat));
        QCOMPARE(music->findChild<SampleStack *>()->samples(), QList<FileItem> { song });
        music->click();
        QCOMPARE(s.model->selection(), SidebarItem::forCategory(FileCategory::music));
    }

    void addLocationAddsEveryChosenFolderInOneCall()
    {
        ScratchModel s;
        const QString a = s.scratch.home() + u"/A"_s, b = s.scratch.home() + u"/B"_s;
        QDir().mkpath(a);
        QDir().mkpath(b);
        HomeView view(*s.model);
        // An empty answer stands for a cancelled picker, which must add no root and start no
        // crawl.
        FolderPicker::setNextAnswer(QStringList());
        view.addLocation();
        QVERIFY(s.model->roots().isEmpty());
        QVERIFY(!s.model->isIndexing());
        FolderPicker::setNextAnswer(QStringList { a, b });
        view.addLocation();
        // The roots are polled because they may arrive after addLocation() has returned.
        QTRY_COMPARE(s.model->roots().size(), 2);
        // Both folders are empty, so once the crawl is over the dashboard may rightly be gone; a
        // total of zero is accepted as well.
        QTRY_VERIFY(view.showsDashboard() || s.model->totalCount() == 0);
        QCOMPARE(FolderPicker::lastRequest().prompt, u"Add to Folby"_s);
    }

    void cleanupCardListsFiveLargestAndLeads()
    {
        ScratchModel s;
        CleanupListCard card(*s.model);
        QCOMPARE(child<ThemedLabel>(&card, u"home.cleanupCard.empty"_s)->text(),
            u"Nothing to clean right now. Folby keeps watching."_s);
        s.model->setIsScanningCleanup(true);
        QCOMPARE(child<ThemedLabel>(&card, u"home.cleanupCard.empty"_s)->text(),
            u"Looking for space to free…"_s);
        // Sizes fall by 1000 for each step of the kind's value, so the kind with value 1 gets 6000
        // bytes, as the second row shows. Old installers get a count of 1 to cover the singular "1
        // item". The call is written ::card because the local widget hides the helper function.
        CleanupCardList cards;
        for (CleanupKind k : CleanupKind::allCases())
            cards << ::card(
                k, k == CleanupKind::oldInstallers ? 1 : 4, 1000 * (7 - int(k.value())));
        s.model->setCleanupCards(cards);
        const auto rows = card.findChildren<HoverHighlight *>();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0]->objectName(), u"home.cleanupRow.duplicates"_s);
        QCOMPARE(rows[4]->objectName(), u"home.cleanupRow.bigOldVideos"_s);
        QCOMPARE(rows[1]->findChild<TextRuns *>(u"figures"_s)->text(),
            u"1 item \u00B7 "_s + ByteFormat::shortString(6000));
        // Duplicates lead to a screen of their own, while other kinds, such as forgotten downloads
        // below, go through forCleanupKind. The row pointers are used again after this click, so a
        // change of selection must leave the rows in place.
        rows[0]->click();
        QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::duplicates));
        rows[2]->click();
        QCOMPARE(
            s.model->selection(), SidebarItem::forCleanupKind(CleanupKind::forgottenDownloads));
        child<KitButton>(&card, u"home.cleanupCard.seeAll"_s)->click();
        QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::cleanup));
    }

    void sourcesCardListsFiveWithBareCounts()
    {
        ScratchModel s;
        SourcesCard card(*s.model);
        QVERIFY(child<ThemedLabel>(&card, u"home.sourcesCard.empty"_s));
        child<KitButton>(&card, u"home.sourcesCard.seeAll"_s)->click();
        QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::downloadedFrom));
        // Six sources are given and five rows expected, so the last one, with a count of 1, is
        // dropped.
        SourceStatList stats;
        stats << SourceStat { u"web"_s, u"example.org"_s, 1204, 10 };
        for (int i = 0; i < 5; ++i)
            stats << SourceStat { u"web"_s, u"site%1.net"_s.arg(i), 5 - i, 1 };
        s.model->setSourceStats(stats);
        const auto rows = card.findChildren<HoverHighlight *>();
        QCOMPARE(rows.size(), 5);
        // The card shows the bare number without "items", formatted in the default locale, hence
        // QLocale() here and not a fixed one.
        QCOMPARE(rows[0]->findChild<ThemedLabel *>(u"figures"_s)->text(),
            QLocale().toString(1204) + u" \u00B7 "_s + ByteFormat::shortString(10));
        rows[0]->click();
        QCOMPARE(s.model->selection(), SidebarItem::forSource(u"web"_s, u"example.org"_s));
    }

    void sourcesScreenListsEverySource()
    {
        ScratchModel s;
        SourcesView view(*s.model);
        QVERIFY(view.findChild<QWidget *>(u"sources.empty"_s));
        QVERIFY(!view.findChild<QWidget *>(u"sources.neverOpened"_s));
        SourceStatList stats;
        stats << SourceStat { u"gmail"_s, u"Gmail"_s, 2, 300 };
        for (int i = 0; i < 6; ++i)
            stats << SourceStat { u"web"_s, u"site%1.net"_s.arg(i), 1, 10 };
        s.model->setSourceStats(stats);
        QVERIFY(!view.findChild<QWidget *>(u"sources.empty"_s));
        // One mail source and six sites make seven cards, with no cut at five as on the home card.
        // The pattern is anchored and its dots escaped, so "sources.neverOpened", also a
        // CardButton, is not counted.
        QCOMPARE(
            view.findChildren<CardButton *>(QRegularExpression(u"^sources\\.card\\."_s)).size(), 7);
        // A card's name joins the source's kind and name with a colon.
        auto *site = view.findChild<CardButton *>(u"sources.card.web:site3.net"_s);
        QCOMPARE(site->findChild<ThemedLabel *>(u"figures"_s)->text(),
            u"1 item \u00B7 "_s + ByteFormat::shortString(10));
        site->click();
        QCOMPARE(s.model->selection(), SidebarItem::forSource(u"web"_s, u"site3.net"_s));
        view.findChild<CardButton *>(u"sources.neverOpened"_s)->click();
        QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::neverOpened));
    }

    void askRowNarrowsAndSearchesTheQuery()
    {
        ScratchModel s;
        AskRow row(*s.model);
        // Ten pixels more than four chips need is not enough for a fifth, so six of the ten
        // questions go to the menu.
        row.resize(row.widthFor(4) + 10, 30);
        row.show();
        QCOMPARE(row.chipsShown(), 4);
        QCOMPARE(row.moreMenu()->actions().size(), 6);
        // Exactly the width for three must still fit three. The result is polled since the row may
        // rearrange itself only after the resize has been processed.
        row.resize(row.widthFor(3), 30);
        QTRY_COMPARE(row.chipsShown(), 3);
        QCOMPARE(child<GlyphButton>(&row, u"home.ask.more"_s)->text(), u"+7 more"_s);
        QCOMPARE(row.moreMenu()->actions().first()->text(), u"Zips I downloaded"_s);
        // Far too narrow for the chips, yet two stay: that is the lower limit.
        row.resize(50, 30);
        QTRY_COMPARE(row.chipsShown(), 2);
        // The last item searches for "id documents", not for its title.
        row.moreMenu()->actions().last()->trigger();
        QCOMPARE(s.model->searchText(), u"id documents"_s);
        QVERIFY(s.model->isSearchMode());
    }

    void statCardsFollowTheModel()
    {
        ScratchModel s;
        OverviewRow row(*s.model);
        // The same card pointer is read before and after the model changes, so the row has to
        // update its cards in place.
        auto *sensitive = child<StatCard>(&row, u"home.stat.sensitive"_s);
        QCOMPARE(sensitive->caption(), u"Nothing found"_s);
        s.model->setSensitiveCount(1234);
        QCOMPARE(sensitive->figureText(), QLocale().toString(1234));
        QCOMPARE(sensitive->caption(), u"files to review"_s);
        sensitive->click();
        QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::sensitive));
        QVERIFY(!child<StatCard>(&row, u"home.stat.library"_s)->hasAction());
        s.model->setDiskTotal(0);
        QVERIFY(row.diskBar()->isHidden());
        // The pointer across a card and out again leaves it not hovered.
        auto *canFree = child<StatCard>(&row, u"home.stat.canFree"_s);
        // Synthetic events replace a real pointer, and sendEvent() delivers them at once, so
        // hovering() can be read on the next line.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(canFree, &enter);
        QVERIFY(canFree->hovering());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canFree, &leave);
        QVERIFY(!canFree->hovering());
    }

    // The four cards share the row equally and stay inside it, whatever their
    // figures and captions, at the widths the home column has at 1000 px and wider.
    void statCardsShareTheRowEqually_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1000 px window") << 560;
        QTest::newRow("full") << 900;
    }
    void statCardsShareTheRowEqually()
    {
        QFETCH(int, width);
        ScratchModel s;
        // Long figures on some cards and short ones on others would pull the widths apart if the
        // row sized cards by their content.
        s.model->setSensitiveCount(1234567);
        s.model->setDiskTotal(2'000'000'000'000);
        s.model->setDiskFree(1'234'567'890'123);
        // Declared after the model, so it is destroyed first, along with the row the layout has
        // handed to it. The row thus does not outlive the model it refers to.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *row = new OverviewRow(*s.model);
        layout->addWidget(row);
        window.resize(width, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<int> widths;
        for (const char *name : { "library", "free", "canFree", "sensitive" }) {
            auto *card = child<StatCard>(row, u"home.stat."_s + QLatin1String(name));
            widths << card->width();
            // right() is the last pixel inside the card, so in a row 560 wide it may reach 559 and
            // the comparison is strict. The name serves as the failure message.
            QVERIFY2(card->geometry().right() < row->width(), name);
        }
        const QString shown
            = u"%1, %2, %3, %4"_s.arg(widths[0]).arg(widths[1]).arg(widths[2]).arg(widths[3]);
        // Whole pixels cannot always be split in four: 550 would give 138, 138, 137 and 137, so a
        // difference of one is allowed.
        QVERIFY2(*std::max_element(widths.cbegin(), widths.cend())
                    - *std::min_element(widths.cbegin(), widths.cend())
                <= 1,
            qPrintable(shown));
    }

    void recentTabsChooseStripAndSeeAll()
    {
        ScratchModel s;
        RecentTabs tabs(*s.model);
        FileItem video = test::listedFile(7, u"/tmp/clip.mp4"_s);
        video.duration = 75;
        s.model->setRecentVideos({ video });
        // The videos are already in the model, but thumbnails exist only for the chosen tab, and
        // the first tab is not the video one.
        QCOMPARE(tabs.findChildren<MiniThumb *>().size(), 0);
        auto *picker = tabs.findChild<SegmentedControl *>(u"home.recent.tabs"_s);
        QVERIFY(picker);
        // "See all" follows the chosen tab: index 1 leads to documents. Index 2, chosen next,
        // shows the video strip.
        picker->setCurrentIndex(1);
        tabs.findChild<KitButton *>(u"home.recent.seeAll"_s)->click();
        QCOMPARE(s.model->selection(), SidebarItem::forCategory(FileCategory::documents));
        picker->setCurrentIndex(2);
        const auto thumbs = tabs.findChildren<MiniThumb *>();
        QCOMPARE(thumbs.size(), 1);
        // 75 seconds become one minute and 15 seconds.
        QCOMPARE(MiniThumb::durationBadge(thumbs[0]->item()), u"1:15"_s);
        thumbs[0]->preview();
        QCOMPARE(s.model->quickLookURL(), QUrl::fromLocalFile(u"/tmp/clip.mp4"_s));
        // The caller owns the returned data, so the unique_ptr frees it.
        std::unique_ptr<QMimeData> dragged(MiniThumb::mimeDataFor(video));
        QCOMPARE(dragged->urls(), QList<QUrl> { QUrl::fromLocalFile(u"/tmp/clip.mp4"_s) });
        // The copy keeps the 75 seconds and changes only the category, which shows that the badge
        // depends on the category and not just on a duration.
        FileItem song = video;
        song.category = FileCategory::music;
        QVERIFY(MiniThumb::durationBadge(song).isEmpty());
    }

    void rendersInLightAndDark_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::light;
        QTest::newRow("dark") << Appearance::dark;
    }
    void rendersInLightAndDark()
    {
        QFETCH(Appearance, appearance);
        ScratchModel s;
        // Without files, the crawl flag is what brings up the dashboard, so the grab contains more
        // than the empty state.
        s.model->setIsIndexing(true);
        s.model->setCleanupCards({ card(CleanupKind::largeFiles, 2, 5'000'000'000) });
        QWidget window;
        Theme::setWindowAppearance(&window, appearance);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new HomeView(*s.model);
        layout->addWidget(view);
        // Set between the two constructors, so the home view receives the sources as an update
        // while the sources view finds them at construction.
        s.model->setSourceStats({ SourceStat { u"web"_s, u"example.org"_s, 3, 3000 } });
        auto *sources = new SourcesView(*s.model);
        layout->addWidget(sources);
        window.resize(1100, 900);
        window.show();
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        // A low bar, under one percent of the samples at pixel ratio 1: it catches a blank window,
        // not a wrong layout.
        QVERIFY(inked(image, appearance) > 2000);
        // The variable names the folder for the pictures. The result of save() is not checked, so
        // a folder that does not exist gives no picture and no failure.
        if (qEnvironmentVariableIsSet("FOLBY_SHOTS"))
            image.save(qEnvironmentVariable("FOLBY_SHOTS") + u"/home-"_s
                + (appearance == Appearance::dark ? u"dark"_s : u"light"_s) + u".png"_s);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestHome)
#include "tst_home.moc"
