#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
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

QString itemCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

// What a Clean Up kind finds in the fixture by its rule, as the fixture's own paths
// (under the home): its files' places, dates and sizes as written.
QStringList cleanupExpected(const SelfTest::Context &c, CleanupKind kind)
{
    QStringList paths;
    if (kind == CleanupKind::duplicates) {
        // Every copy but one of each set of identical files.
        for (const QStringList &set : SelfTestFixture::exactCopies(c.files))
            paths << set.mid(1);
        return paths;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList videos { QStringLiteral("mp4"), QStringLiteral("mov"),
        QStringLiteral("mkv") };
    for (const SelfTestFixture::File &file : c.files) {
        const QFileInfo info(c.home + u'/' + file.path);
        const bool downloaded = file.path.startsWith(QStringLiteral("Downloads/"));
        bool found = false;
        switch (kind.value()) {
        case CleanupKind::oldInstallers:
            found = downloaded && info.suffix() == u"dmg" && file.date < now.addDays(-30);
            break;
        case CleanupKind::forgottenDownloads:
            found = downloaded && file.date < now.addDays(-90);
            break;
        case CleanupKind::oldScreenshots:
            found = file.path.startsWith(QStringLiteral("Desktop/Screenshot "))
                && file.date < now.addDays(-60);
            break;
        case CleanupKind::bigOldVideos:
            found = videos.contains(info.suffix()) && info.size() > 500'000'000
                && file.date < now.addMonths(-6);
            break;
        case CleanupKind::largeFiles:
            found = info.size() > 1'000'000'000;
            break;
        default: // no apps in the fixture; duplicates above
            break;
        }
        if (found)
            paths << file.path;
    }
    return paths;
}

// The History card of the first batch of `kind` newer than `before`, looked up afresh
// (the list is drawn again as batches change); null when none shows.
QWidget *historyCard(const AppModel &model, qint64 before, const QString &kind)
{
    qint64 id = -1;
    for (const ActionBatch &b : model.batches()) {
        if (b.id > before && b.kind == kind)
            id = id < 0 ? b.id : qMin(id, b.id);
    }
    const QString name = QStringLiteral("batch.") + QString::number(id);
    for (QWidget *shown : I::shown(QStringLiteral("batch."), true)) {
        if (id >= 0 && shown->objectName() == name)
            return shown;
    }
    return nullptr;
}

void trashSelectedThenPutBack(const SelfTest::Context &c);
void trashAllThenPutAllBack(const SelfTest::Context &c);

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
    const QString expected = QStringLiteral("Renamed to \u201C%1\u201D").arg(newName);
    const QString said = toast.message(expected);
    SelfTest::check(said == expected,
        QStringLiteral("its toast says %1 (%2 expected)").arg(quoted(said), quoted(expected)));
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
    const QString expected = QStringLiteral("Moved 1 item to the Trash");
    const QString said = toast.message(expected);
    QWidget *undo = toast.undo();
    SelfTest::check(undo != nullptr && said == expected,
        QStringLiteral("the toast says %1 (%2 expected) and offers Undo")
            .arg(quoted(said), quoted(expected)));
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
    // Each card counts what the fixture holds for its kind, in the words it paints once
    // the screen has settled; a kind with nothing has no card.
    for (CleanupKind kind : CleanupKind::allCases()) {
        const qsizetype n = cleanupExpected(c, kind).size();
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
        const auto right = [&] { return n == 0 ? !says().has_value() : says() == itemCount(n); };
        SelfTest::waitUntil(5, right);
        const QString shown = says().value_or(QString());
        SelfTest::check(right(),
            QStringLiteral("%1: %2 items (card says %3)")
                .arg(kind.title())
                .arg(n)
                .arg(quoted(shown)));
    }
    trashSelectedThenPutBack(c);
    trashAllThenPutAllBack(c);
}

namespace {

void trashSelectedThenPutBack(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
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
    S::ToastWatch toast(c.window);
    I::click(I::find(QStringLiteral("review.trashSelected"), 1));
    const bool trashed = found
        && SelfTest::waitUntil(5, [&] { return std::none_of(paths.begin(), paths.end(), there); });
    SelfTest::check(
        trashed, QStringLiteral("review \u2192 Move to Trash (%1)").arg(chosen.join(u", ")));
    const QString expected = QStringLiteral("Moved 2 items to the Trash");
    const QString said = toast.message(expected);
    SelfTest::check(said == expected,
        QStringLiteral("its toast says %1 (%2 expected)").arg(quoted(said), quoted(expected)));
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

// "Trash All…" in the old screenshots' review, with one row ticked, trashes every file
// the review lists once its question is answered; Put All Back on the action's History
// card, left closed, brings each back.
void trashAllThenPutAllBack(const SelfTest::Context &c)
{
    AppModel &model = *c.model;
    const CleanupKind kind = CleanupKind::oldScreenshots;
    QStringList paths;
    for (const QString &path : cleanupExpected(c, kind))
        paths << c.home + u'/' + path;
    const auto present = [&] {
        return std::count_if(
            paths.begin(), paths.end(), [](const QString &p) { return P::exists(p); });
    };
    S::openDestination(SidebarItem::cleanup);
    const QString cardName = QStringLiteral("cleanup.card.") + kind.id();
    if (!I::find(cardName, 2))
        I::click(I::find(QStringLiteral("cleanup.scan"), 1));
    I::click(I::find(cardName, 15));
    SelfTest::waitUntil(
        5, [&] { return I::shown(QStringLiteral("review.row")).size() == paths.size(); });
    const QList<QWidget *> rows = I::shown(QStringLiteral("review.row"));
    if (!rows.isEmpty()) {
        auto *check = qobject_cast<QAbstractButton *>(
            I::find(QStringLiteral("review.row.check"), 0, rows.first()));
        if (check && !check->isChecked())
            I::click(check);
    }
    const qint64 before = model.batches().isEmpty() ? qint64(-1) : model.batches().first().id;
    S::ToastWatch toast(c.window);
    const bool answered = paths.size() >= 2 && rows.size() == paths.size()
        && I::clickAndAnswer(I::find(QStringLiteral("review.trashAll"), 1),
            QStringLiteral("confirmDialog"), QStringLiteral("confirmDialog.action"));
    const bool trashed = answered && SelfTest::waitUntil(5, [&] { return present() == 0; });
    SelfTest::check(trashed,
        QStringLiteral("review \u2192 Trash All\u2026 with 1 of %1 ticked trashes all %2 "
                       "(%3 still there)")
            .arg(rows.size())
            .arg(paths.size())
            .arg(present()));
    const QString expected = QStringLiteral("Moved %1 to the Trash").arg(itemCount(paths.size()));
    const QString said = toast.message(expected);
    SelfTest::check(said == expected,
        QStringLiteral("its toast says %1 (%2 expected)").arg(quoted(said), quoted(expected)));
    if (!trashed)
        return;

    S::openDestination(SidebarItem::history);
    const auto card = [&] { return historyCard(model, before, QStringLiteral("trash")); };
    SelfTest::waitUntil(15, [&] { return card() != nullptr; });
    QWidget *items = I::find(QStringLiteral("batchItems"), 0, card());
    const bool closed = card() && (!items || !items->isVisible());
    S::ToastWatch putBack(c.window);
    const bool pressed = closed && I::click(I::find(QStringLiteral("putAllBack"), 1, card()));
    const auto pill = [&] { return I::text(I::find(QStringLiteral("batchPill"), 0, card())); };
    const bool back = pressed && SelfTest::waitUntil(10, [&] {
        return present() == paths.size() && pill() == QStringLiteral("Put back");
    });
    SelfTest::check(back,
        QStringLiteral("History \u2192 Put All Back on a closed card brings back %1 of %2 "
                       "(card %3)")
            .arg(present())
            .arg(paths.size())
            .arg(quoted(pill())));
    const QString expectedBack = QStringLiteral("Put back %1").arg(itemCount(paths.size()));
    const QString saidBack = putBack.message(expectedBack);
    SelfTest::check(saidBack == expectedBack,
        QStringLiteral("its toast says %1 (%2 expected)")
            .arg(quoted(saidBack), quoted(expectedBack)));
}

} // namespace

} // namespace folby::SelfTestSections
