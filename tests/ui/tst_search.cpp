#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Search/SearchField.h"
#include "FolbyUI/Search/SearchHome.h"
#include "FolbyUI/Search/SuggestionCard.h"
#include "FolbyUI/Search/SuggestionTicker.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/ui/ScratchModel.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace folby;
using folby::test::ScratchModel;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(folby::ThemeColor)

namespace {

// The field in a window of its own, with a clock the test moves by hand.
struct FieldWindow
{
    QWidget window;
    QLineEdit *other;
    SearchField *field;
    qint64 now = 10'000;

    explicit FieldWindow(AppModel &model)
    {
        auto *column = new QVBoxLayout(&window);
        other = new QLineEdit;
        other->setObjectName(u"elsewhere"_s);
        column->addWidget(other);
        field = new SearchField(model);
        column->addWidget(field);
        field->setClock([this] { return now; });
        window.show();
        window.activateWindow();
        other->setFocus();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    QLineEdit *edit() const { return field->lineEdit(); }
};

SearchSuggestion suggestion(
    const QString &title, qint64 count, const QString &colorKey = u"documents"_s)
{
    return { title, title.toLower(), u"doc.text"_s, colorKey, count };
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Theme::install();
        DesktopSettings::instance().overrideReduceMotion(false);
    }

    // --- The field ------------------------------------------------------------------------

    void focusEntersSearchModeByItsRule_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("tokenBefore");
        QTest::addColumn<bool>("searchMode");
        QTest::newRow("the window's own focus in the first second") << qint64(300) << 0 << false;
        QTest::newRow("exactly one second") << qint64(1000) << 0 << false;
        QTest::newRow("a request was made earlier") << qint64(300) << 1 << true;
        QTest::newRow("a click two seconds after appearing") << qint64(2000) << 0 << true;
    }
    void focusEntersSearchModeByItsRule()
    {
        QFETCH(qint64, afterMs);
        QFETCH(int, tokenBefore);
        QFETCH(bool, searchMode);
        ScratchModel f;
        f.model->setSearchFocusToken(tokenBefore);
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        w.now += afterMs;
        w.edit()->setFocus(Qt::MouseFocusReason);
        QVERIFY(w.field->isFocused());
        QCOMPARE(f.model->isSearchMode(), searchMode);
        QCOMPARE(f.model->columnVisibility(),
            searchMode ? ColumnVisibility::detailOnly : ColumnVisibility::all);
    }

    void focusRequestsAndTyping()
    {
        ScratchModel f;
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        // Focus taken by itself in the first second, then typing: results without
        // search mode; the "Search" command changes nothing while focus stays.
        w.now += 200;
        w.edit()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w.edit(), u"pdfs"_s);
        QCOMPARE(f.model->searchText(), u"pdfs"_s);
        QCOMPARE(f.model->selection().kind(), SidebarItem::search);
        QVERIFY(!f.model->isSearchMode());
        f.model->setSearchFocusToken(f.model->searchFocusToken() + 1);
        QVERIFY(!f.model->isSearchMode());
        // Escape clears (the model goes back to where it was); a second Escape drops focus.
        QTest::keyClick(w.edit(), Qt::Key_Escape);
        QCOMPARE(f.model->searchText(), QString());
        QCOMPARE(f.model->selection(), SidebarItem(SidebarItem::home));
        QVERIFY(w.field->isFocused());
        QTest::keyClick(w.edit(), Qt::Key_Escape);
        QVERIFY(!w.field->isFocused());
        QVERIFY(!w.edit()->hasFocus());

        // Now the command focuses the field, which enters search mode at once.
        f.model->setSearchFocusToken(f.model->searchFocusToken() + 1);
        QVERIFY(w.edit()->hasFocus());
        QVERIFY(f.model->isSearchMode());
    }

    void escapeTwiceLeavesSearchMode()
    {
        ScratchModel f;
        f.model->setSelection(SidebarItem::recents);
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        w.now += 2000;
        w.edit()->setFocus(Qt::MouseFocusReason);
        QVERIFY(f.model->isSearchMode());
        QTest::keyClicks(w.edit(), u"pdfs"_s);
        QVERIFY(!w.field->ticker());
        QTest::keyClick(w.edit(), Qt::Key_Escape);
        QCOMPARE(f.model->searchText(), QString());
        QVERIFY(f.model->isSearchMode());
        QVERIFY(w.field->isFocused());
        QCOMPARE(w.field->ticker()->index(), 0); // a new ticker
        QTest::keyClick(w.edit(), Qt::Key_Escape);
        QVERIFY(!f.model->isSearchMode());
        QVERIFY(!w.field->isFocused());
        QCOMPARE(f.model->selection(), SidebarItem(SidebarItem::recents));
        QCOMPARE(f.model->columnVisibility(), ColumnVisibility::all);
    }

    void returnRemembersTheUntrimmedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("recent");
        QTest::newRow("spaces around") << u"  pdfs  "_s << QStringList { u"pdfs"_s };
        QTest::newRow("one letter") << u"a"_s << QStringList {};
    }
    void returnRemembersTheUntrimmedText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, recent);
        ScratchModel f;
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        w.now += 2000;
        w.edit()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w.edit(), typed);
        QCOMPARE(f.model->searchText(), typed);
        f.model->setSelectedIDs({ 1, 2 });
        QTest::keyClick(w.edit(), Qt::Key_Return);
        QVERIFY(f.model->selectedIDs().isEmpty());
        QCOMPARE(f.model->recentSearches(), recent);
    }

    void trailingItemAndTicker()
    {
        ScratchModel f;
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        QVERIFY(w.field->ticker());
        QVERIFY(w.field->keycap()->isVisible());
        QVERIFY(!w.field->clearButton()->isVisible());
        QCOMPARE(w.edit()->accessibleName(), u"Search your files in plain English"_s);
        // One space: no ticker, the clear button; the model treats it as empty.
        w.now += 2000;
        w.edit()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w.edit(), u" "_s);
        QVERIFY(!w.field->ticker());
        QVERIFY(w.field->clearButton()->isVisible());
        QVERIFY(!w.field->keycap()->isVisible());
        QCOMPARE(w.field->clearButton()->accessibleName(), u"Clear search"_s);
        // Clearing keeps focus and search mode.
        w.field->clearButton()->click();
        QCOMPARE(f.model->searchText(), QString());
        QVERIFY(w.field->isFocused());
        QVERIFY(f.model->isSearchMode());
        QVERIFY(w.field->ticker());
    }

    void tickerRotation()
    {
        ScratchModel f;
        SuggestionTicker::setStepInterval(1);
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        SuggestionTicker *ticker = w.field->ticker();
        QVERIFY(ticker->isRotating());
        QSignalSpy steps(ticker, &SuggestionTicker::indexChanged);
        QTRY_VERIFY(steps.size() >= 7);
        QList<int> seen;
        for (int i = 0; i < 7; ++i)
            seen << steps.at(i).first().toInt();
        const int first = steps.first().first().toInt();
        QList<int> expected;
        for (int i = 0; i < 7; ++i)
            expected << (first + i) % 7;
        QCOMPARE(seen, expected); // table order, wrapping after the last example
        QVERIFY(seen.contains(0) && seen.contains(6));

        // Focus freezes the example shown; leaving resumes the rotation.
        w.now += 2000;
        w.edit()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ticker->isRotating());
        w.other->setFocus();
        QVERIFY(ticker->isRotating());
        SuggestionTicker::setStepInterval(3200);

        // With reduce motion the first example stays.
        DesktopSettings::instance().overrideReduceMotion(true);
        SuggestionTicker still;
        still.setActive(true);
        QVERIFY(!still.isRotating());
        QCOMPARE(still.example(), u"pdfs from gmail last week"_s);
        DesktopSettings::instance().overrideReduceMotion(false);
        QCOMPARE(SuggestionTicker::examples().size(), 7);
        QCOMPARE(SuggestionTicker::examples().at(6), u"zip files older than 6 months"_s);
    }

    // --- The search home ------------------------------------------------------------------

    void cardTints_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<ThemeColor>("tint");
        QTest::newRow("sensitive") << u"sensitive"_s << Theme::warning;
        QTest::newRow("music") << u"music"_s << Theme::categoryColor(FileCategory::music);
        QTest::newRow("anything else") << u"weather"_s << Theme::accent;
    }
    void cardTints()
    {
        QFETCH(QString, key);
        QFETCH(ThemeColor, tint);
        QCOMPARE(SuggestionCard::tintFor(key), tint);
    }

    // At 1440 × 900 the search home's column is 820 wide: every suggestion title reads
    // whole on its card, a size smaller where it must.
    void cardTitlesReadWholeAt1440()
    {
        ScratchModel f;
        f.model->setSelection(SidebarItem::recents);
        f.model->enterSearchMode();
        SearchHome home(*f.model);
        home.resize(1150, 860); // the detail area of a 1440 × 900 window beside the inspector
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        SuggestionList list;
        for (const QString &title :
            { u"PDFs downloaded in the last 2 days"_s, u"Photos from your iPhone this month"_s,
                u"Screenshots mentioning a password"_s, u"Screenshots with passwords or OTPs"_s,
                u"ID documents (Aadhaar, PAN, passport)"_s })
            list << suggestion(title, 12);
        f.model->setSuggestions(list);
        QTRY_COMPARE(home.cards().size(), 5);
        home.grab(); // paints every card
        for (SuggestionCard *card : home.cards())
            QCOMPARE(card->shownTitle(), card->suggestion().title);
    }

    void homeShowsWhatTheModelHas()
    {
        ScratchModel f;
        f.model->setSelection(SidebarItem::recents);
        f.model->enterSearchMode();
        SearchHome home(*f.model);
        home.resize(900, 900);
        home.show();
        // No suggestions, no recent searches: the header and Browse only.
        QVERIFY(!home.suggestionsSection()->isVisible());
        QVERIFY(!home.recentSection()->isVisible());
        QCOMPARE(home.chipButtons().size(), 6);

        SuggestionList list;
        for (int i = 0; i < 11; ++i)
            list << suggestion(u"Suggestion "_s + QString::number(i), i == 0 ? 1234 : i);
        f.model->setSuggestions(list);
        QTRY_COMPARE(home.cards().size(), 11);
        QVERIFY(home.suggestionsSection()->isVisible());
        QCOMPARE(home.cardCells().last(), qMakePair(5, 0));
        QCOMPARE(home.cards().first()->accessibleName(), u"Suggestion 0, 1234 results"_s);

        // Light and dark both draw the screen.
        for (Appearance a : { Appearance::light, Appearance::dark }) {
            Theme::setWindowAppearance(&home, a);
            const QImage image = home.grab().toImage();
            QCOMPARE(image.pixel(2, 2) & 0xFFFFFF, Theme::background.rgb(a));
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    colours.insert(image.pixel(x, y));
            QVERIFY(colours.size() > 20);
        }

        home.cards().at(1)->click();
        QCOMPARE(f.model->searchText(), u"suggestion 1"_s);
        f.model->setSearchText(QString());
        QAbstractButton *zips = home.chipButtons().at(4);
        QCOMPARE(zips->accessibleName(), u"Zips"_s);
        zips->click();
        QCOMPARE(f.model->searchText(), u"zip files"_s);
        f.model->setSearchText(QString());
        home.chipButtons().at(2)->click();
        QCOMPARE(f.model->searchText(), u"pdfs"_s);
        f.model->setSearchText(QString());
        QCOMPARE(f.model->recentSearches(),
            (QStringList { u"pdfs"_s, u"zip files"_s, u"suggestion 1"_s }));

        // The third recent search runs and moves to the top; the list keeps its length.
        QTRY_COMPARE(home.recentRows().size(), 3);
        QCOMPARE(home.recentRemoveButtons().at(0)->accessibleName(),
            u"Remove pdfs from recent searches"_s);
        home.recentRows().at(2)->click();
        QCOMPARE(f.model->searchText(), u"suggestion 1"_s);
        QCOMPARE(f.model->recentSearches(),
            (QStringList { u"suggestion 1"_s, u"pdfs"_s, u"zip files"_s }));
        f.model->setSearchText(QString());

        // Removing runs nothing; removing the last one hides the section.
        for (int i = 0; i < 3; ++i) {
            QTRY_COMPARE(home.recentRows().size(), 3 - i);
            home.recentRemoveButtons().first()->click();
        }
        QCOMPARE(f.model->searchText(), QString());
        QTRY_VERIFY(!home.recentSection()->isVisible());

        // Done leaves search mode and returns to where the user was.
        home.doneButton()->click();
        QVERIFY(!f.model->isSearchMode());
        QCOMPARE(f.model->selection(), SidebarItem(SidebarItem::recents));
    }

    void escapePressesDoneWhenTheFieldIsNotFocused()
    {
        ScratchModel f;
        f.model->enterSearchMode();
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new SearchField(*f.model);
        column->addWidget(field);
        auto *home = new SearchHome(*f.model);
        column->addWidget(home);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The field holds the focus: its Escape empties the text, Done is not pressed.
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), u"x"_s);
        QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
        QVERIFY(f.model->isSearchMode());
        // Focus elsewhere: Escape presses Done.
        home->doneButton()->setFocus();
        QTest::keyClick(home->doneButton(), Qt::Key_Escape);
        QVERIFY(!f.model->isSearchMode());
    }

    void focusHandedOnByAHidingControlDoesNotEnterSearchMode()
    {
        ScratchModel f;
        FieldWindow w(*f.model);
        QVERIFY(w.ready());
        w.now += 2'000;
        // The other control shown and focused again; then what moves the focus to the
        // field, and whether search mode is on after it.
        const auto fromOther = [&](const std::function<void()> &move) {
            w.other->show();
            w.other->setFocus();
            if (!QTest::qWaitFor([&] { return w.other->hasFocus(); }))
                return false;
            move();
            return w.edit()->hasFocus();
        };
        // A focused control hides (a card that opens another screen): Qt hands the focus
        // on along the Tab chain, to the field. Nobody pressed Tab.
        QVERIFY(fromOther([&] { w.other->hide(); }));
        QVERIFY(!f.model->isSearchMode());

        // Done on the search screen the same way: search mode ends and stays ended.
        connect(&*f.model, &AppModel::isSearchModeChanged, w.other, [&] {
            if (!f.model->isSearchMode())
                w.other->hide();
        });
        QVERIFY(fromOther([&] {
            f.model->enterSearchMode();
            f.model->exitSearchMode();
        }));
        QVERIFY(!f.model->isSearchMode());

        // A person's Tab from a control still shown enters search mode.
        QVERIFY(fromOther([&] { QTest::keyClick(w.other, Qt::Key_Tab); }));
        QVERIFY(f.model->isSearchMode());
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
