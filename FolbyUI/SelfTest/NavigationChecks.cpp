#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/SelfTest/ToolOutput.h"
#include "FolbyUI/Shell/DetailView.h"

#include <QLineEdit>
#include <QMenu>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

// The cells the grid lays out, or 0 when the library shows its empty state.
int resultsShown()
{
    GridCollectionView *grid = S::grid(0);
    return grid ? S::cellCount(grid) : 0;
}

// The chips drawn in the "understood" row, by their ids.
QStringList chipsShown()
{
    QStringList ids;
    for (QWidget *w : I::shown(QStringLiteral("chip."), true)) {
        if (!w->objectName().startsWith(QStringLiteral("chip.remove.")))
            ids << w->objectName().mid(5);
    }
    return ids;
}

// The screen a destination without files of its own opens, by its object name, as a
// person expects it: Home its dashboard, each review its own screen, the other lists
// the library (empty or not).
QString screenOf(const SidebarItem &item)
{
    switch (item.kind()) {
    case SidebarItem::home:
        return QStringLiteral("screen.home");
    case SidebarItem::downloadedFrom:
        return QStringLiteral("screen.sources");
    case SidebarItem::cleanup:
        return QStringLiteral("screen.cleanup");
    case SidebarItem::duplicates:
        return QStringLiteral("screen.duplicates");
    case SidebarItem::history:
        return QStringLiteral("screen.history");
    case SidebarItem::sensitive:
        return QStringLiteral("screen.sensitive");
    case SidebarItem::autoName:
        return QStringLiteral("screen.autoName");
    default:
        return QStringLiteral("libraryView");
    }
}

} // namespace

void destinations(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Every sidebar destination"));
    AppModel &model = *c.model;
    QList<SidebarItem> list { SidebarItem::home, SidebarItem::recents };
    for (FileCategory category : FileCategory::shelves())
        list << SidebarItem::forCategory(category);
    list << SidebarItem::screenshots << SidebarItem::largeFiles << SidebarItem::downloadedFrom
         << SidebarItem::neverOpened << SidebarItem::cleanup << SidebarItem::duplicates
         << SidebarItem::history;
    for (const IndexRoot &root : model.roots()) {
        if (root.id)
            list << SidebarItem::forLocation(*root.id);
    }
    S::ListLoads loads(model);
    auto *detail = c.window->findChild<DetailView *>();
    for (const SidebarItem &item : std::as_const(list)) {
        const int before = loads.count();
        QWidget *row = I::find(QStringLiteral("sidebarRow.") + item.debugName(), 1);
        const QString named = row ? row->accessibleName() : QString(); // the row's own title
        if (!I::click(row)) {
            SelfTest::check(false, QStringLiteral("%1 has a sidebar row").arg(item.title()));
            continue;
        }
        if (SelfTestProbes::expectsFiles(item, c.files)) {
            loads.settled(before);
            const int n = resultsShown();
            const QString title = S::screenTitle();
            SelfTest::check(n > 0 && title == named,
                QStringLiteral("%1 shows files (%2 under %3)")
                    .arg(named)
                    .arg(n)
                    .arg(quoted(title)));
        } else {
            // A screen of its own: the one expected is shown, it paints, and its title
            // is the row's (Home's headline says how tidy the computer is).
            QWidget *screen = I::find(screenOf(item), 3, detail);
            const auto titled = [&] {
                const QString title = S::screenTitle();
                return item == SidebarItem::home
                    ? title.startsWith(QStringLiteral("Your computer is "))
                    : title == named;
            };
            SelfTest::waitUntil(2, [&] { return titled() && I::ink(screen) > 0.01; });
            const QString title = S::screenTitle();
            SelfTest::check(
                I::onScreen(screen) && !named.isEmpty() && titled() && I::ink(screen) > 0.01,
                QStringLiteral("%1 shows its screen (%2)").arg(named, quoted(title)));
        }
    }
}

void typedSearch(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Search, typed one key at a time (the crash scenario)"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::home);
    struct Row
    {
        QString query;
        std::function<bool(qsizetype)> passes;
    };
    const auto exactly = [](qsizetype n) { return [n](qsizetype got) { return got == n; }; };
    const auto atLeast = [](qsizetype n) { return [n](qsizetype got) { return got >= n; }; };
    const QList<Row> rows {
        { QStringLiteral("screenshots with wifi password"), exactly(1) },
        { QStringLiteral("pdfs"), atLeast(5) },
        { QStringLiteral("invoice"), atLeast(3) },
        { QStringLiteral("from gmail"), atLeast(2) },
        { QStringLiteral("in downloads"), atLeast(10) },
        { QStringLiteral("videos"), exactly(4) },
        { QStringLiteral("photos from my iphone"), atLeast(8) },
        { QStringLiteral("dmg older than 30 days"), atLeast(2) },
        { QStringLiteral("zzzz nothing matches"), exactly(0) },
    };
    S::ListLoads loads(model);
    for (const Row &row : rows) {
        // Keys 25 ms apart into the toolbar's field: each search replaces the one before.
        // The count read is the grid's for the list loaded after the last key.
        bool typed = S::search(row.query.chopped(1), 25);
        const int beforeLast = loads.count();
        typed = I::typeInto(S::searchField(), row.query.right(1)) && typed;
        loads.settled(beforeLast);
        SelfTest::trace(QStringLiteral("settled"));
        const int n = resultsShown();
        const QString field = S::searchField() ? S::searchField()->text() : QString();
        SelfTest::check(typed && field == row.query && row.passes(n),
            QStringLiteral("%1 \u2192 %2 results").arg(quoted(row.query)).arg(n));
    }

    // Typed on and taken back, a key at a time: after each key the grid shows the
    // results of the text now in the field (none once a letter no file has follows the
    // word, the word's own again after Backspace), never those of the key before.
    {
        const QString word = QStringLiteral("invoice");
        int since = loads.count();
        const bool typed = S::search(word, 25);
        loads.settled(since);
        const int own = resultsShown();
        QLineEdit *field = S::searchField();
        const QList<std::pair<int, QString>> steps = I::typoSteps(word);
        for (const auto &[key, text] : steps) {
            since = loads.count();
            const bool sent = I::keyInto(field, key);
            loads.settled(since);
            const int n = resultsShown();
            const int expected = text == word ? own : 0;
            SelfTest::check(
                typed && own >= 3 && sent && field && field->text() == text && n == expected,
                QStringLiteral("%1 after %2 \u2192 %3 results (%4 expected)")
                    .arg(quoted(text),
                        key == Qt::Key_Backspace ? QStringLiteral("Backspace")
                                                 : QStringLiteral("a key"))
                    .arg(n)
                    .arg(expected));
        }
    }

    const QString chipsQuery = QStringLiteral("pdfs from gmail last month");
    S::search(chipsQuery);
    SelfTest::waitUntil(3, [&] { return chipsShown().size() == 3; });
    const QStringList chips = chipsShown();
    SelfTest::check(chips.size() == 3,
        QStringLiteral("chips for %1 (%2: %3)")
            .arg(quoted(chipsQuery))
            .arg(chips.size())
            .arg(chips.join(u", ")));

    // The date chip's menu offers the other ranges; choosing one relabels the chip.
    QWidget *dateChip = I::find(QStringLiteral("chip.date"), 1);
    I::click(dateChip);
    QMenu *ranges = I::menu(QStringLiteral("understood.dateMenu"));
    const bool picked = I::choose(ranges, QStringLiteral("understood.date.last30Days"));
    SelfTest::waitUntil(2, [&] {
        return I::text(I::find(QStringLiteral("chip.date"), 0)).contains(QStringLiteral("30"));
    });
    const QString relabelled = I::text(I::find(QStringLiteral("chip.date"), 0));
    SelfTest::check(picked && relabelled.contains(QStringLiteral("30")),
        QStringLiteral("date chip offers other ranges (%1)").arg(quoted(relabelled)));

    // "Any date" takes the date chip away and keeps the others.
    I::click(I::find(QStringLiteral("chip.date"), 1));
    I::choose(
        I::menu(QStringLiteral("understood.dateMenu")), QStringLiteral("understood.date.any"));
    const auto keepsRest = [&] {
        const QStringList now = chipsShown();
        return !now.contains(QStringLiteral("date")) && now.size() == 2;
    };
    SelfTest::waitUntil(2, keepsRest);
    SelfTest::check(keepsRest(),
        QStringLiteral("removing the date chip keeps the rest (%1)").arg(chipsShown().join(u", ")));

    // The first remaining chip's \u00D7 takes that chip away, and that one alone.
    const QStringList rest = chipsShown();
    const QString gone = rest.value(0);
    const QStringList stays = rest.mid(1);
    const bool removed
        = rest.size() == 2 && I::click(I::find(QStringLiteral("chip.remove.") + gone, 1));
    SelfTest::waitUntil(2, [&] { return chipsShown() == stays; });
    SelfTest::check(removed && chipsShown() == stays,
        QStringLiteral("a chip's \u00D7 removes %1 and keeps %2 (shown: %3)")
            .arg(quoted(gone), quoted(stays.join(u", ")), quoted(chipsShown().join(u", "))));

    const int before = loads.count();
    S::search(QStringLiteral("invoice"));
    loads.settled(before);
    const bool saved = I::click(I::find(QStringLiteral("libraryHeader.saveSmartShelf"), 2));
    // The new shelf is a sidebar row, and the window moves to it.
    // The sidebar is rebuilt as shelves come and go: its rows are looked up afresh.
    const auto shelfRow = []() -> QWidget * {
        for (QWidget *w : I::shown(QStringLiteral("sidebarRow.smartShelf("), true)) {
            if (w->accessibleName().contains(QStringLiteral("Invoice")))
                return w;
        }
        return nullptr;
    };
    SelfTest::waitUntil(3, [&] { return shelfRow() != nullptr; });
    SelfTest::check(saved && shelfRow(), QStringLiteral("Save as Smart Shelf"));
    if (QWidget *row = shelfRow()) {
        const QString name = row->objectName();
        const int opened = loads.count();
        I::click(row);
        loads.settled(opened - 1);
        const int n = resultsShown();
        SelfTest::check(n > 0 && S::screenTitle().contains(QStringLiteral("Invoice")),
            QStringLiteral("Smart Shelf shows its files (%1 under %2)")
                .arg(n)
                .arg(quoted(S::screenTitle())));
        I::contextMenu(I::find(name, 1));
        I::choose(
            I::menu(QStringLiteral("sidebarMenu")), QStringLiteral("sidebarMenu.removeSmartShelf"));
        SelfTest::waitUntil(3, [&] { return I::shown(name).isEmpty(); });
        SelfTest::check(I::shown(name).isEmpty(), QStringLiteral("Smart Shelf removed"));
    }
    S::leaveSearch();
}

} // namespace folby::SelfTestSections
