#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/DoCommand.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Palette/CommandPalette.h"
#include "FolbyUI/Palette/CommandPaletteController.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/SelfTest/ToolOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

namespace folby::SelfTestSections {

namespace I = SelfTestInput;
namespace P = SelfTestProbes;
namespace S = SelfTestScreen;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

int resultsShown()
{
    GridCollectionView *grid = S::grid(0);
    return grid ? S::cellCount(grid) : 0;
}

// The first whole number in a text, or -1.
qint64 firstNumber(const QString &text)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("(\\d[\\d,]*)")).match(text);
    return m.hasMatch() ? m.captured(1).remove(u',').toLongLong() : -1;
}

bool planFilesIn(const CommandPlan &plan, const QString &folder)
{
    return std::all_of(plan.files.begin(), plan.files.end(),
        [&](const FileItem &f) { return P::exists(folder + QLatin1Char('/') + f.name); });
}

bool sidebarShown(QWidget *window)
{
    QWidget *sidebar = window->findChild<QWidget *>(QStringLiteral("sidebar"));
    return sidebar && sidebar->isVisible() && sidebar->width() > 0;
}

// Escape in the search field, as often as it takes (the first empties it, the next
// leaves search mode): the sidebar is back.
void leaveSearch(QWidget *window)
{
    for (int i = 0; i < 3 && !sidebarShown(window); ++i) {
        I::press(S::searchField(), Qt::Key_Escape);
        SelfTest::waitUntil(1, [&] { return sidebarShown(window); });
    }
}

} // namespace

void tidyScore(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Tidy score"));
    AppModel &model = *c.model;
    bool applied = false;
    const auto connection
        = QObject::connect(&model, &AppModel::overviewApplied, [&] { applied = true; });
    model.refreshStats();
    S::openDestination(SidebarItem::home);
    SelfTest::waitUntil(5, [&] { return applied; });
    QObject::disconnect(connection);
    // The ring names its score; the line under the headline says what to do.
    QWidget *ring = I::find(QStringLiteral("home.tidyRing"), 2);
    const qint64 score = firstNumber(ring ? ring->accessibleName() : QString());
    const QString advice = I::text(I::find(QStringLiteral("home.advice"), 1));
    SelfTest::check(I::onScreen(ring) && I::ink(ring) > 0.05 && score >= 0 && score <= 99,
        QStringLiteral("score %1%: %2").arg(score).arg(quoted(advice)));
    SelfTest::check(advice.endsWith(QStringLiteral("to reach 100%.")),
        QStringLiteral("advice says how to reach 100%"));
}

void sensitiveSearch(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Sensitive search and Try asking"));
    AppModel &model = *c.model;
    S::ListLoads loads(model);
    const QList<QPair<QString, qint64>> rows {
        { QStringLiteral("sensitive files"), 5 },
        { QStringLiteral("id documents"), 2 },
        { QStringLiteral("sensitive screenshots"), 2 },
        { QStringLiteral("card details"), 1 },
        { QStringLiteral("passwords"), 2 },
    };
    for (const auto &[query, minimum] : rows) {
        const int before = loads.count();
        S::search(query);
        loads.settled(before);
        const int n = resultsShown();
        SelfTest::check(n >= minimum, QStringLiteral("%1 \u2192 %2").arg(quoted(query)).arg(n));
    }
    S::search(QString());
    // Every example of Home's "Try asking" row, from its chip or its "more" menu: the
    // words land in the search field and the library lists what they find.
    int ran = 0;
    const auto &examples = HomeDashboard::askExamples();
    QStringList failed;
    for (int i = 0; i < examples.size(); ++i) {
        leaveSearch(c.window);
        S::openDestination(SidebarItem::home);
        const int before = loads.count();
        QWidget *chip = I::find(QStringLiteral("home.ask.%1").arg(i), 1);
        bool clicked = chip && I::click(chip);
        if (!clicked) {
            I::click(I::find(QStringLiteral("home.ask.more"), 1));
            SelfTest::waitUntil(1, [] { return QApplication::activePopupWidget() != nullptr; });
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu) {
                for (QAction *a : menu->actions()) {
                    if (a->text() == examples.at(i).title) {
                        QTest::mouseClick(
                            menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                        clicked = true;
                        break;
                    }
                }
                menu->close();
            }
        }
        const bool listed = clicked && loads.settled(before) && S::searchField()
            && S::searchField()->text() == examples.at(i).query;
        ran += listed;
        if (!listed)
            failed << examples.at(i).title;
    }
    SelfTest::check(ran == examples.size() && ran > 0,
        QStringLiteral("every Try asking example runs (%1 of %2%3)")
            .arg(ran)
            .arg(examples.size())
            .arg(failed.isEmpty() ? QString() : QStringLiteral("; not: ") + failed.join(u", ")));
    leaveSearch(c.window);
}

void searchMode(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Search mode and suggestions"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::home);
    S::search(QString());
    // A click into the field: the sidebar steps aside for the search home.
    I::activate(c.window);
    I::click(S::searchField());
    SelfTest::waitUntil(
        2, [&] { return !sidebarShown(c.window) && I::find(QStringLiteral("searchHome"), 0); });
    SelfTest::check(!sidebarShown(c.window) && I::find(QStringLiteral("searchHome"), 0),
        QStringLiteral("sidebar steps aside"));
    const auto cards = [] { return I::shown(QStringLiteral("suggestionCard."), true); };
    SelfTest::waitUntil(6, [&] { return cards().size() >= 5; });
    SelfTest::check(cards().size() >= 5,
        QStringLiteral("suggestions with live counts (%1)").arg(cards().size()));
    const QList<QWidget *> shown = cards();
    for (QWidget *card : shown.mid(0, 4)) {
        const QString title = card->objectName().mid(QStringLiteral("suggestionCard.").size());
        const qint64 count = firstNumber(card->accessibleName().mid(title.size()));
        SelfTest::check(count >= 1, QStringLiteral("%1 \u2192 %2").arg(quoted(title)).arg(count));
    }
    if (!shown.isEmpty()) {
        QWidget *first = shown.first();
        const QString title = first->objectName().mid(QStringLiteral("suggestionCard.").size());
        const qint64 count = firstNumber(first->accessibleName().mid(title.size()));
        S::ListLoads loads(model);
        const int before = loads.count();
        I::click(first);
        loads.settled(before);
        const QString query = S::searchField() ? S::searchField()->text() : QString();
        SelfTest::check(resultsShown() == count,
            QStringLiteral("running a suggestion shows its %1 results (%2 shown)")
                .arg(count)
                .arg(resultsShown()));
        // Emptying the field brings the search home back, the search listed first
        // under its recent searches.
        S::search(QString());
        QWidget *recent = I::find(QStringLiteral("searchHome.recent.0"), 2);
        SelfTest::check(!query.isEmpty() && I::text(recent) == query,
            QStringLiteral("it's remembered in Recent searches (%1)").arg(quoted(I::text(recent))));
    }
    SelfTest::check(I::find(QStringLiteral("searchHome"), 2) != nullptr,
        QStringLiteral("clearing the words returns to the search home"));
    I::click(I::find(QStringLiteral("searchHome.done"), 1));
    SelfTest::waitUntil(
        2, [&] { return sidebarShown(c.window) && I::find(QStringLiteral("screen.home"), 0); });
    SelfTest::check(sidebarShown(c.window) && I::find(QStringLiteral("screen.home"), 0),
        QStringLiteral("Done restores the sidebar and Home"));
}

void autoName(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Auto-name"));
    const auto count = [&] {
        const QFuture<qint64> n = c.engine->library().read<qint64>(
            [](const FolbyDatabase &db) { return db.nameSuggestionCount(); });
        return Suspend::await(n, 10) && n.resultCount() > 0 ? n.result() : qint64(0);
    };
    SelfTest::waitUntil(30, [&] { return count() >= 4; });
    S::openDestination(SidebarItem::autoName);
    const auto rows = [] { return I::shown(QStringLiteral("nameRow."), true); };
    SelfTest::waitUntil(5, [&] { return rows().size() >= 4; });
    QList<QWidget *> list = rows();
    SelfTest::check(list.size() >= 4, QStringLiteral("names suggested (%1)").arg(list.size()));
    QList<QPair<QString, QString>> names; // current, suggested
    for (QWidget *row : list) {
        names.append({ I::text(I::find(QStringLiteral("currentName"), 0, row)),
            I::text(I::find(QStringLiteral("newName"), 0, row)) });
    }
    for (const auto &[now, next] : names.mid(0, 5))
        ToolOutput::line(QStringLiteral("      %1  \u2192  %2").arg(now, next));
    SelfTest::check(!names.isEmpty()
            && std::all_of(names.begin(), names.end(),
                [](const auto &n) { return n.second.size() >= 5 && n.second != n.first; }),
        QStringLiteral("suggestions are real names"));
    const auto wireless = std::find_if(names.begin(), names.end(), [](const auto &n) {
        return n.second.contains(QStringLiteral("wireless"), Qt::CaseInsensitive);
    });
    if (wireless != names.end())
        SelfTest::check(
            true, QStringLiteral("router screenshot \u2192 %1").arg(quoted(wireless->second)));
    else
        SelfTest::check(false, QStringLiteral("router screenshot gets a wireless-settings name"));

    // The first three rows ticked, the others not; "Rename 3" applies them.
    const QList<FileItem> suggested = P::nameSuggestions(*c.engine);
    QStringList oldPaths;
    // Row by row, looked up afresh: ticking may draw the list again.
    QStringList rowNames;
    for (QWidget *row : list)
        rowNames << row->objectName();
    for (int i = 0; i < rowNames.size(); ++i) {
        QWidget *row = I::find(rowNames.at(i), 0);
        auto *tick = row ? qobject_cast<QAbstractButton *>(I::find(QStringLiteral("tick"), 0, row))
                         : nullptr;
        if (tick && tick->isChecked() != (i < 3))
            I::click(tick);
        if (i < 3) {
            if (const auto file = P::firstNamed(suggested, names.at(i).first))
                oldPaths << file->path;
        }
    }
    S::ToastWatch toast(c.window);
    QWidget *apply = I::find(QStringLiteral("renameChecked"), 1);
    const QString applyTitle = I::text(apply);
    I::click(apply);
    const auto oldGone = [&] { return std::none_of(oldPaths.begin(), oldPaths.end(), P::exists); };
    const auto oldBack = [&] { return std::all_of(oldPaths.begin(), oldPaths.end(), P::exists); };
    // An Undo counts only after the names it puts back were really changed.
    const bool applied
        = oldPaths.size() == 3 && applyTitle.contains(u'3') && SelfTest::waitUntil(4, oldGone);
    SelfTest::check(applied,
        QStringLiteral("Rename applies to all three (%1)").arg(quoted(applyTitle.trimmed())));
    QWidget *undo = toast.undo();
    SelfTest::check(undo != nullptr, QStringLiteral("one Undo for the batch"));
    const bool undone = I::click(undo);
    SelfTest::check(applied && undone && SelfTest::waitUntil(4, oldBack),
        QStringLiteral("Undo restores every old name"));
    // The next section plans from the index: let it list the old names again first.
    SelfTest::waitUntil(8, [&] {
        return std::all_of(oldPaths.begin(), oldPaths.end(),
            [&](const QString &p) { return P::indexed(*c.engine, p); });
    });
}

void doCommands(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Do it (Ctrl+K)"));
    struct Block
    {
        QString text;
        QString planName; // with %1 for the count the preview shows
        std::function<bool(qint64, const QString &target)> planPasses;
        QString effect;
        std::function<bool(const CommandPlan &)> effectHolds;
        double effectLimit;
        QString undoName;
        QString restore;
        std::function<bool(const CommandPlan &)> restored;
        double restoreLimit;
    };
    const auto present
        = [](const CommandPlan &p) { return !p.files.isEmpty() && P::allExist(p.files); };
    const auto destinationThere
        = [](const CommandPlan &p) { return p.destination && P::exists(*p.destination); };
    const QList<Block> blocks {
        { QStringLiteral("move pdfs in downloads to Tax Papers"),
            QStringLiteral("plans a move of %1 PDFs"),
            [](qint64 n, const QString &target) {
                return n >= 5 && target.endsWith(QStringLiteral("Tax Papers"));
            },
            QStringLiteral("moves them into \u201CTax Papers\u201D"),
            [](const CommandPlan &p) { return p.destination && planFilesIn(p, *p.destination); }, 5,
            QStringLiteral("move shows Undo"), QStringLiteral("Undo puts them back"), present, 5 },
        { QStringLiteral("zip all screenshots on desktop"),
            QStringLiteral("plans a zip of %1 screenshots"),
            [](qint64 n, const QString &) { return n >= 5; }, QStringLiteral("creates the zip"),
            destinationThere, 8, QStringLiteral("zip shows Undo"),
            QStringLiteral("Undo removes the zip (to the Trash)"),
            [destinationThere](
                const CommandPlan &p) { return p.destination && !destinationThere(p); },
            4 },
        { QStringLiteral("trash dmg older than 30 days"),
            QStringLiteral("plans trashing %1 old installers"),
            [](qint64 n, const QString &) { return n >= 2; }, QStringLiteral("trashes them"),
            [](const CommandPlan &p) { return !p.files.isEmpty() && P::noneExist(p.files); }, 5,
            QStringLiteral("trash shows Undo"), QStringLiteral("Undo restores them"), present, 5 },
    };
    for (const Block &block : blocks) {
        const auto command = DoCommand::parse(block.text);
        if (!command)
            continue;
        I::activate(c.window);
        I::press(c.window, Qt::Key_K, Qt::ControlModifier);
        auto *field = qobject_cast<QLineEdit *>(I::find(QStringLiteral("commandField"), 2));
        I::type(field, block.text);
        QWidget *sentence = nullptr;
        SelfTest::waitUntil(5, [&] {
            sentence = I::find(QStringLiteral("planSentence"), 0);
            return sentence && firstNumber(I::text(sentence)) > 0;
        });
        // The plan the palette will run, to confirm on disk what it shows and does.
        auto *palette
            = qobject_cast<CommandPalette *>(I::find(QStringLiteral("commandPalette"), 0));
        const CommandPlan p
            = palette ? palette->controller().plan().value_or(CommandPlan {}) : CommandPlan {};
        const qint64 n = firstNumber(I::text(sentence));
        const QString target = I::text(I::find(QStringLiteral("planTarget"), 0));
        SelfTest::check(
            field && block.planPasses(n, target) && n == p.files.size(), block.planName.arg(n));
        S::ToastWatch toast(c.window);
        I::click(I::find(QStringLiteral("planRun"), 1));
        const bool closed = SelfTest::waitUntil(
            2, [] { return I::shown(QStringLiteral("commandPalette")).isEmpty(); });
        // What follows counts only once the command really ran.
        const bool ran = closed
            && SelfTest::waitUntil(block.effectLimit, [&] { return block.effectHolds(p); });
        SelfTest::check(ran, block.effect);
        if (block.text.startsWith(u"zip"))
            SelfTest::check(ran && P::allExist(p.files), QStringLiteral("originals stay put"));
        QWidget *undo = toast.undo();
        SelfTest::check(undo != nullptr, block.undoName);
        const bool undone = I::click(undo);
        SelfTest::check(ran && undone
                && SelfTest::waitUntil(block.restoreLimit, [&] { return block.restored(p); }),
            block.restore);
        if (QWidget *palette = I::find(QStringLiteral("commandPalette"), 0))
            palette->close();
        SelfTest::waitUntil(8, [&] {
            return std::all_of(p.files.begin(), p.files.end(), [&](const FileItem &f) {
                return !P::exists(f.path) || P::indexed(*c.engine, f.path);
            });
        });
    }
}

} // namespace folby::SelfTestSections
