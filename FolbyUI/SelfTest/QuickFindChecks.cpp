#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/QuickFind/QuickFindController.h"
#include "FolbyUI/QuickFind/QuickFindPanel.h"
#include "FolbyUI/QuickFind/QuickFindTile.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"

namespace folby::SelfTestSections {

namespace I = SelfTestInput;

void quickFind(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Quick Find"));
    QuickFindController &controller = QuickFindController::shared();
    // The self-test grabs no key of the desktop: showing the panel stands in for the
    // hot key; everything after it is typed and clicked.
    controller.attach(*c.model, false);
    controller.show();
    QWidget *panel = I::find(QStringLiteral("quickFindPanel"), 2);
    QWidget *view = panel ? I::find(QStringLiteral("quickFindView"), 1, panel) : nullptr;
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
    I::type(field, QStringLiteral("boarding pass"), 20);
    const auto boarding = [&]() -> QWidget * {
        for (QWidget *tile : I::shown(QStringLiteral("quickFindTile"))) {
            if (I::text(tile).startsWith(QStringLiteral("boarding-pass")) && I::onScreen(tile))
                return tile;
        }
        return nullptr;
    };
    SelfTest::check(SelfTest::waitUntil(3, [&] { return boarding() != nullptr; }),
        QStringLiteral("finds \u201Cboarding pass\u201D"));
    // With several results, a click on a tile moves the selection (the accent frame) to it.
    I::press(field, Qt::Key_A, Qt::ControlModifier);
    I::type(field, QStringLiteral("invoice"), 20);
    SelfTest::waitUntil(3, [] { return I::shown(QStringLiteral("quickFindTile")).size() >= 2; });
    const QList<QWidget *> tiles = I::shown(QStringLiteral("quickFindTile"));
    QWidget *target = nullptr;
    for (QWidget *w : tiles) {
        if (auto *tile = qobject_cast<QuickFindTile *>(w); tile && !tile->isSelected())
            target = tile;
    }
    const QString clicked = target ? target->accessibleName() : QString();
    I::click(target);
    const auto selected = [] {
        for (QWidget *w : I::shown(QStringLiteral("quickFindTile"))) {
            if (auto *tile = qobject_cast<QuickFindTile *>(w); tile && tile->isSelected())
                return tile->accessibleName();
        }
        return QString();
    };
    SelfTest::waitUntil(1, [&] { return !clicked.isEmpty() && selected() == clicked; });
    SelfTest::check(!clicked.isEmpty() && selected() == clicked,
        QStringLiteral("clicking a tile selects it (%1 tiles)").arg(tiles.size()));
    I::press(field, Qt::Key_Escape);
    const bool hidden = SelfTest::waitUntil(
        2, [&] { return I::shown(QStringLiteral("quickFindPanel")).isEmpty(); });
    if (!hidden)
        controller.hide();
    SelfTest::check(hidden, QStringLiteral("Escape hides the panel"));
}

} // namespace folby::SelfTestSections
