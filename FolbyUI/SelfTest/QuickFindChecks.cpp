#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindState.h"
#include "FolbyUI/QuickFind/QuickFindTile.h"
#include "FolbyUI/QuickFind/QuickFindView.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;

namespace {

// The result tiles, left to right as the strip shows them.
QList<QWidget *> tilesInOrder()
{
    QList<QWidget *> tiles = I::shown(QStringLiteral("quickFindTile"));
    std::sort(tiles.begin(), tiles.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    return tiles;
}

// Where the selection is drawn: the tile whose frame is painted in the accent colour
// (a selected tile's border covers a few percent of its pixels; the others have
// none of it). -1 when no tile, or more than one, is drawn that way.
int paintedSelection(const QList<QWidget *> &tiles)
{
    int best = -1;
    double most = 0, second = 0;
    for (int i = 0; i < tiles.size(); ++i) {
        const double share = I::share(tiles.at(i), Theme::color(Theme::accent, tiles.at(i)), 60);
        if (share > most) {
            second = most;
            most = share;
            best = i;
        } else {
            second = qMax(second, share);
        }
    }
    return most > 0.02 && most > 3 * second ? best : -1;
}

} // namespace

void quickFind(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Quick Find"));
    QuickFindController &controller = QuickFindController::shared();
    // The self-test grabs no key of the desktop: showing the panel stands in for the
    // hot key; everything after it is typed and clicked.
    // The desktop brings the panel to the front, as it does a window that asks for it.
    controller.attach(*c.model, false);
    controller.show();
    QWidget *panel = I::find(QStringLiteral("quickFindPanel"), 2);
    I::activate(panel);
    auto *view = panel
        ? qobject_cast<QuickFindView *>(I::find(QStringLiteral("quickFindView"), 1, panel))
        : nullptr;
    QWidget *field = panel ? I::find(QStringLiteral("quickFindField"), 1, panel) : nullptr;
    SelfTest::check(
        panel && view && field && I::ink(panel) > 0.02, QStringLiteral("panel appears"));
    // The card fills the panel from its top-left corner; the field sits at the card's top.
    const QRect card = I::inWindow(view);
    const QRect input = I::inWindow(field);
    SelfTest::check(panel && card.topLeft() == QPoint(0, 0) && card.size() == panel->size()
            && input.top() >= 0 && input.top() < 30,
        QStringLiteral(
            "panel content isn't pushed down by the title bar (card at %1, %2; field at %3)")
            .arg(card.x())
            .arg(card.y())
            .arg(input.y()));
    // The panel opens with the keyboard in its field: the words are typed straight away.
    const bool typed = I::typeInto(field, QStringLiteral("boarding pass"), 20);
    const auto boarding = [&]() -> QWidget * {
        for (QWidget *tile : I::shown(QStringLiteral("quickFindTile"))) {
            if (I::text(tile).startsWith(QStringLiteral("boarding-pass")) && I::onScreen(tile))
                return tile;
        }
        return nullptr;
    };
    SelfTest::check(typed && SelfTest::waitUntil(3, [&] { return boarding() != nullptr; }),
        QStringLiteral("finds \u201Cboarding pass\u201D"));
    // The text whose search the strip last showed.
    QString delivered;
    const QMetaObject::Connection deliveries = QObject::connect(&controller.state(),
        &QuickFindState::searchDelivered, [&] { delivered = controller.state().query(); });
    // With several results, a click on a tile moves the drawn selection to it.
    I::keyInto(field, Qt::Key_A, Qt::ControlModifier);
    I::typeInto(field, QStringLiteral("invoice"), 20);
    SelfTest::waitUntil(3, [] { return I::shown(QStringLiteral("quickFindTile")).size() >= 3; });
    // Typed on and taken back, a key at a time: after each key the strip shows the
    // results of the text now in the field (none once a letter no name has follows the
    // word, the word's own again after Backspace), never those of the key before.
    {
        const QString word = QStringLiteral("invoice");
        const auto names = [] {
            QStringList out; // as a set: the order is the ranking's
            for (QWidget *tile : tilesInOrder())
                out << I::text(tile);
            out.sort();
            return out;
        };
        const auto noMatches = [] {
            return I::shown(QStringLiteral("quickFindTile")).isEmpty()
                && I::text(I::find(QStringLiteral("quickFindEmptyText"), 0))
                == QStringLiteral("No matches");
        };
        // The word's own results: those shown once its own search has come back (until
        // then the strip may still show an earlier key's results).
        auto *line = qobject_cast<QLineEdit *>(field);
        SelfTest::waitUntil(3, [&] {
            return line && line->text() == word && delivered == word && names().size() >= 3;
        });
        const QStringList own = names();
        const QList<std::pair<int, QString>> steps = I::typoSteps(word);
        for (const auto &[key, text] : steps) {
            const bool sent = I::keyInto(field, key);
            const auto holds = [&] {
                return line && line->text() == text
                    && (text == word ? names() == own : noMatches());
            };
            SelfTest::waitUntil(3, holds);
            SelfTest::check(own.size() >= 3 && sent && holds(),
                QStringLiteral("%1 after %2 shows its own results (%3 tiles)")
                    .arg(QStringLiteral("\u201C%1\u201D").arg(text),
                        key == Qt::Key_Backspace ? QStringLiteral("Backspace")
                                                 : QStringLiteral("a key"))
                    .arg(names().size()));
        }
    }
    QObject::disconnect(deliveries);
    QList<QWidget *> tiles = tilesInOrder();
    const int clicked = int(tiles.size()) - 1;
    I::click(tiles.value(clicked));
    SelfTest::waitUntil(1, [&] { return paintedSelection(tilesInOrder()) == clicked; });
    SelfTest::check(clicked >= 2 && paintedSelection(tilesInOrder()) == clicked,
        QStringLiteral("clicking a tile selects it (%1 of %2 drawn selected)")
            .arg(paintedSelection(tilesInOrder()) + 1)
            .arg(tiles.size()));
    // The arrows move it from there, one tile at a time; the keyboard stayed in the field.
    I::key(Qt::Key_Left);
    SelfTest::waitUntil(1, [&] { return paintedSelection(tilesInOrder()) == clicked - 1; });
    const int afterLeft = paintedSelection(tilesInOrder());
    I::key(Qt::Key_Left);
    I::key(Qt::Key_Right);
    SelfTest::waitUntil(1, [&] { return paintedSelection(tilesInOrder()) == clicked - 1; });
    const int afterRight = paintedSelection(tilesInOrder());
    SelfTest::check(clicked >= 2 && afterLeft == clicked - 1 && afterRight == clicked - 1,
        QStringLiteral("\u2190 and \u2192 move the selection (tile %1, then %2)")
            .arg(afterLeft + 1)
            .arg(afterRight + 1));
    // Return opens the file drawn selected and closes the panel. The desktop's opener
    // is stood in for, so nothing is launched.
    tiles = tilesInOrder();
    const int selected = paintedSelection(tiles);
    auto *selectedTile = qobject_cast<QuickFindTile *>(tiles.value(selected));
    const QString expected = selectedTile ? selectedTile->item().path : QString();
    QString opened;
    if (view)
        view->setOpener([&opened](const QString &path, bool) { opened = path; });
    I::key(Qt::Key_Return);
    const bool closed = SelfTest::waitUntil(
        2, [&] { return I::shown(QStringLiteral("quickFindPanel")).isEmpty(); });
    SelfTest::check(!expected.isEmpty() && opened == expected && closed,
        QStringLiteral("Return opens the selected file (%1)").arg(QFileInfo(opened).fileName()));
    if (view)
        view->setOpener([](const QString &, bool) {});
    // Open again, from the main window: Escape closes it.
    I::activate(c.window);
    controller.show();
    I::activate(panel);
    SelfTest::waitUntil(
        2, [] { return I::hasFocus(I::find(QStringLiteral("quickFindPanel"), 0)); });
    I::key(Qt::Key_Escape);
    const bool hidden = SelfTest::waitUntil(
        2, [&] { return I::shown(QStringLiteral("quickFindPanel")).isEmpty(); });
    if (!hidden)
        controller.hide();
    SelfTest::check(hidden, QStringLiteral("Escape hides the panel"));
}

} // namespace folby::SelfTestSections
