#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace P = SelfTestProbes;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

// Searches for `query` and clicks the cell named `name`; false when it is not shown.
bool selectByName(AppModel &model, const QString &query, const QString &name)
{
    S::ListLoads loads(model);
    const int before = loads.count();
    S::search(query);
    loads.settled(before);
    GridCollectionView *grid = S::grid();
    const auto path = S::cellNamed(grid, name);
    return path && S::clickCell(grid, *path) && SelfTest::waitUntil(2, [] {
        return !I::shown(QStringLiteral("selectionBar")).isEmpty();
    });
}

// Whether the grid draws a cell named `name` (after the list has been reloaded).
bool cellShown(const QString &name) { return S::cellNamed(S::grid(0), name).has_value(); }

} // namespace

void renameAndUndo(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Rename and undo"));
    const QString folder = c.home + QStringLiteral("/Documents/Work/");
    const QString oldName = QStringLiteral("Roadmap.txt"),
                  newName = QStringLiteral("Roadmap 2026.txt");
    if (!selectByName(*c.model, QStringLiteral("roadmap"), oldName)) {
        SelfTest::check(false, QStringLiteral("fixture has Roadmap.txt on screen"));
        return;
    }
    S::ToastWatch toast(c.window);
    I::click(I::find(QStringLiteral("selectionBar.rename"), 1));
    auto *field = qobject_cast<QLineEdit *>(I::find(QStringLiteral("renameName"), 2));
    SelfTest::check(field && field->text() == oldName,
        QStringLiteral("the rename sheet opens on the name (%1)")
            .arg(quoted(field ? field->text() : QString())));
    // The sheet opens with its field focused and the name selected: once it holds the
    // keyboard, typing replaces the name, and Return renames.
    const bool typed = field && I::typeInto(field, newName) && I::keyInto(field, Qt::Key_Return);
    SelfTest::check(typed, QStringLiteral("the rename field holds the keyboard while typed into"));
    const bool renamed = SelfTest::waitUntil(
        3, [&] { return P::exists(folder + newName) && !P::exists(folder + oldName); });
    SelfTest::waitUntil(3, [&] { return cellShown(newName); });
    SelfTest::check(
        renamed && cellShown(newName) && I::shown(QStringLiteral("renameSheet")).isEmpty(),
        QStringLiteral("rename moves the file and the grid shows its new name"));
    const bool undone = I::click(toast.undo());
    SelfTest::check(renamed && undone
            && SelfTest::waitUntil(
                3, [&] { return P::exists(folder + oldName) && !P::exists(folder + newName); }),
        QStringLiteral("the toast's Undo puts the old name back"));
    // Whatever happened, the fixture keeps its name for the sections (and runs) after.
    if (P::exists(folder + newName) && !P::exists(folder + oldName))
        QFile::rename(folder + newName, folder + oldName);
    S::leaveSearch();
}

void trashAndUndo(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Move to Trash and Undo"));
    const QString name = QStringLiteral("members-export.csv");
    const QString path = c.home + QStringLiteral("/Downloads/") + name;
    if (!selectByName(*c.model, QStringLiteral("members"), name)) {
        SelfTest::check(false, QStringLiteral("fixture has members-export.csv on screen"));
        return;
    }
    S::ToastWatch toast(c.window);
    I::click(I::find(QStringLiteral("selectionBar.trash"), 1));
    const bool gone = SelfTest::waitUntil(3, [&] { return !P::exists(path); });
    SelfTest::waitUntil(3, [&] { return !cellShown(name); });
    SelfTest::check(
        gone && !cellShown(name), QStringLiteral("file leaves its folder and the grid"));
    QWidget *undo = toast.undo();
    SelfTest::check(undo != nullptr,
        QStringLiteral("Undo toast appears (%1)")
            .arg(quoted(I::text(I::find(QStringLiteral("toastMessage"), 0)))));
    const bool undone = I::click(undo);
    const bool back = gone && undone && SelfTest::waitUntil(3, [&] { return P::exists(path); });
    SelfTest::waitUntil(3, [&] { return cellShown(name); });
    SelfTest::check(back && cellShown(name), QStringLiteral("Undo puts it back, in the grid too"));
    S::leaveSearch();
}

void cleanUp(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Clean Up"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::cleanup);
    I::click(I::find(QStringLiteral("cleanup.scan"), 2));
    SelfTest::waitUntil(15, [&] {
        return !model.isScanningCleanup()
            && !I::shown(QStringLiteral("cleanup.card."), true).isEmpty();
    });
    const QList<QWidget *> cards = I::shown(QStringLiteral("cleanup.card."), true);
    SelfTest::check(!cards.isEmpty(), QStringLiteral("cards appear (%1)").arg(cards.size()));
    // Each card counts what the index holds for its kind, in the words it paints once
    // the screen has settled; a kind with nothing has no card.
    for (CleanupKind kind : CleanupKind::allCases()) {
        const qsizetype n = P::cleanupFiles(*c.engine, kind).size();
        const auto says = [&]() -> std::optional<QString> {
            QWidget *card = I::find(QStringLiteral("cleanup.card.") + kind.id(), 0);
            if (!card)
                return std::nullopt;
            QStringList texts;
            for (const I::PaintedText &t :
                I::painting(I::find(QStringLiteral("count"), 0, card)).texts)
                texts << t.text;
            return texts.join(u' ');
        };
        const auto right
            = [&] { return n == 0 ? !says().has_value() : says() == itemCountPhrase(n); };
        SelfTest::waitUntil(5, right);
        const QString shown = says().value_or(QString());
        SelfTest::check(right(),
            QStringLiteral("%1: %2 items (card says %3)")
                .arg(kind.title())
                .arg(n)
                .arg(quoted(shown)));
    }
    // The forgotten downloads card opens its review; one row is left ticked and trashed.
    // Its rows are all drawn (as many as the index holds) before any is ticked.
    const QList<FileItem> candidates = P::cleanupFiles(*c.engine, CleanupKind::forgottenDownloads);
    I::click(I::find(
        QStringLiteral("cleanup.card.") + CleanupKind(CleanupKind::forgottenDownloads).id(), 1));
    SelfTest::waitUntil(
        5, [&] { return I::shown(QStringLiteral("review.row")).size() == candidates.size(); });
    const QList<QWidget *> rows = I::shown(QStringLiteral("review.row"));
    SelfTest::check(!rows.isEmpty(),
        QStringLiteral("forgotten downloads review lists files (%1)").arg(rows.size()));
    if (rows.isEmpty())
        return;
    // Two rows left ticked (the others not), and both moved to the Trash as one action.
    QStringList chosen;
    // Row by row, looked up afresh: ticking may draw the list again.
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QWidget *> now = I::shown(QStringLiteral("review.row"));
        if (i >= now.size())
            break;
        auto *check = qobject_cast<QAbstractButton *>(
            I::find(QStringLiteral("review.row.check"), 0, now.at(i)));
        if (!check)
            continue;
        if (check->isChecked() != (i < 2))
            I::click(check);
        if (i < 2)
            chosen << check->accessibleName().mid(QStringLiteral("Select ").size());
    }
    // Their places, from the fixture.
    QStringList paths;
    for (const QString &name : std::as_const(chosen))
        paths << P::inFixture(c.home, name);
    const auto there = [](const QString &path) { return !path.isEmpty() && P::exists(path); };
    const bool found = paths.size() == 2 && std::all_of(paths.begin(), paths.end(), there);
    // The newest batch before the trash; the history holds a limited number of them.
    const auto newestID
        = [&model] { return model.batches().isEmpty() ? qint64(-1) : model.batches().first().id; };
    const qint64 before = newestID();
    I::click(I::find(QStringLiteral("review.trashSelected"), 1));
    const bool trashed = found
        && SelfTest::waitUntil(5, [&] { return std::none_of(paths.begin(), paths.end(), there); });
    SelfTest::check(
        trashed, QStringLiteral("review \u2192 Move to Trash (%1)").arg(chosen.join(u", ")));
    // History lists the action. The action's card is found by its batch: another batch
    // (an automatic rename) may have come after it.
    S::openDestination(SidebarItem::history);
    const auto trashBatch = [&model, before] {
        for (const ActionBatch &b : model.batches()) {
            if (b.id > before && b.kind == u"trash")
                return b.id;
        }
        return qint64(-1);
    };
    SelfTest::waitUntil(15, [&] { return trashBatch() >= 0; });
    const QString name = QStringLiteral("batch.") + QString::number(trashBatch());
    const auto card = [&]() -> QWidget * {
        for (QWidget *shown : I::shown(QStringLiteral("batch."), true)) {
            if (shown->objectName() == name)
                return shown;
        }
        return nullptr;
    };
    SelfTest::waitUntil(15, [&] { return card() != nullptr; });
    // The card's chevron opens its files, each with its own Put Back.
    I::click(I::find(QStringLiteral("batchChevron"), 1, card()));
    const auto itemRows = [&] {
        return card()
            ? card()->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^historyItem\\.")))
            : QList<QWidget *>();
    };
    const auto rowNamed = [&](const QString &file) -> QWidget * {
        for (QWidget *row : itemRows()) {
            if (row->isVisible() && I::find(QStringLiteral("putBackItem"), 0, row)
                && I::find(QStringLiteral("putBackItem"), 0, row)
                       ->accessibleName()
                       .endsWith(u' ' + file))
                return row;
        }
        return nullptr;
    };
    SelfTest::waitUntil(
        5, [&] { return chosen.size() == 2 && rowNamed(chosen.at(0)) && rowNamed(chosen.at(1)); });
    SelfTest::check(
        trashed && chosen.size() == 2 && rowNamed(chosen.at(0)) && rowNamed(chosen.at(1)),
        QStringLiteral("History lists both files of the action"));
    if (!trashed || chosen.size() != 2)
        return;
    // One row's Put Back: that file comes home, the other stays in the Trash, the row
    // and the card say so.
    const QString firstRow
        = rowNamed(chosen.at(0)) ? rowNamed(chosen.at(0))->objectName() : QString();
    I::click(I::find(QStringLiteral("putBackItem"), 0, rowNamed(chosen.at(0))));
    const auto pill = [&] { return I::text(I::find(QStringLiteral("batchPill"), 0, card())); };
    const auto rowStatus = [&] {
        QWidget *row = card() ? card()->findChild<QWidget *>(firstRow) : nullptr;
        return I::text(I::find(QStringLiteral("itemStatus"), 0, row));
    };
    const bool one = SelfTest::waitUntil(10, [&] {
        return there(paths.at(0)) && !there(paths.at(1))
            && rowStatus() == QStringLiteral("Put back") && pill() == QStringLiteral("1 put back");
    });
    SelfTest::check(one,
        QStringLiteral("History \u2192 one file's Put Back restores it alone (row %1, card %2)")
            .arg(quoted(rowStatus()), quoted(pill())));
    // Put All Back brings the rest; the card says the action is put back and no longer
    // offers it.
    I::click(I::find(QStringLiteral("putAllBack"), 1, card()));
    const bool all = SelfTest::waitUntil(10, [&] {
        return there(paths.at(0)) && there(paths.at(1)) && pill() == QStringLiteral("Put back")
            && !I::find(QStringLiteral("putAllBack"), 0, card());
    });
    SelfTest::check(one && all,
        QStringLiteral("History \u2192 Put All Back restores the rest (card %1)")
            .arg(quoted(pill())));
}

} // namespace folby::SelfTestSections
