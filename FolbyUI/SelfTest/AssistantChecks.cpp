#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/SelfTestScreen.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/SelfTest/ToolOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <numbers>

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

// The share (0–1) of a ring's circle painted as progress: the angles, clockwise from
// twelve o'clock, at which the band near the ring's edge holds a strongly coloured
// pixel (the faint track and the background have little colour). -1 for no picture.
double paintedArc(QWidget *ring)
{
    if (!ring || !ring->isVisible())
        return -1;
    const QImage image = ring->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return -1;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const double outer = qMin(image.width(), image.height()) / 2.0;
    int painted = 0;
    constexpr int steps = 360;
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * std::numbers::pi * i / steps;
        bool strong = false;
        for (double r = outer * 0.75; r < outer && !strong; r += 0.5) {
            const QPoint at((centre + QPointF(std::sin(angle), -std::cos(angle)) * r).toPoint());
            if (image.rect().contains(at))
                strong = QColor(image.pixel(at)).hsvSaturation() > 120;
        }
        painted += strong;
    }
    return double(painted) / steps;
}

// The texts a widget paints that are whole numbers ("1,204" reads 1204).
QList<qint64> paintedNumbers(QWidget *widget)
{
    QList<qint64> numbers;
    for (const I::PaintedText &t : I::painting(widget).texts) {
        bool ok = false;
        const qint64 n = QString(t.text).remove(u',').trimmed().toLongLong(&ok);
        if (ok)
            numbers << n;
    }
    return numbers;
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
    // The headline paints the score; the ring paints as much of its circle; the line
    // under the headline says what to do.
    QWidget *ring = I::find(QStringLiteral("home.tidyRing"), 2);
    QWidget *headline = I::find(QStringLiteral("home.headline"), 1);
    const auto scoreShown = [&] {
        QStringList texts;
        for (const I::PaintedText &t : I::painting(headline).texts)
            texts << t.text;
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("(\\d+)%")).match(texts.join(QString()));
        return m.hasMatch() ? m.captured(1).toLongLong() : qint64(-1);
    };
    const auto agrees = [&] {
        return scoreShown() >= 0 && qAbs(paintedArc(ring) - scoreShown() / 100.0) <= 0.05;
    };
    SelfTest::waitUntil(2, agrees);
    const qint64 score = scoreShown();
    const QString advice = I::text(I::find(QStringLiteral("home.advice"), 1));
    SelfTest::check(I::onScreen(ring) && agrees() && score >= 0 && score <= 99,
        QStringLiteral("score %1%: %2 (ring drawn %3%)")
            .arg(score)
            .arg(quoted(advice))
            .arg(qRound(paintedArc(ring) * 100)));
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
    S::leaveSearch();
    // Every example of Home's "Try asking" row, from its chip or its "more" menu: the
    // words land in the search field and the library lists what they find.
    int ran = 0;
    const auto &examples = HomeDashboard::askExamples();
    QStringList failed;
    for (int i = 0; i < examples.size(); ++i) {
        S::leaveSearch();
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
    S::leaveSearch();
}

void searchMode(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Search mode and suggestions"));
    AppModel &model = *c.model;
    S::openDestination(SidebarItem::home);
    // A click into the field: the sidebar steps aside for the search home.
    I::activate(c.window);
    I::click(S::searchField());
    SelfTest::waitUntil(
        2, [&] { return !S::sidebarShown() && I::find(QStringLiteral("searchHome"), 0); });
    SelfTest::check(!S::sidebarShown() && I::find(QStringLiteral("searchHome"), 0),
        QStringLiteral("sidebar steps aside"));
    const auto cards = [] { return I::shown(QStringLiteral("suggestionCard."), true); };
    SelfTest::waitUntil(6, [&] { return cards().size() >= 5; });
    SelfTest::check(cards().size() >= 5,
        QStringLiteral("suggestions with live counts (%1)").arg(cards().size()));
    // Each card's title and count, as painted.
    const auto titleOf = [](QWidget *card) {
        for (const I::PaintedText &t : I::painting(card).texts) {
            bool number = false;
            QString(t.text).remove(u',').toLongLong(&number);
            if (!number)
                return t.text;
        }
        return QString();
    };
    const auto countOf = [](QWidget *card) {
        const QList<qint64> numbers = paintedNumbers(card);
        return numbers.size() == 1 ? numbers.first() : qint64(-1);
    };
    const QList<QWidget *> shown = cards();
    for (QWidget *card : shown.mid(0, 4)) {
        const qint64 count = countOf(card);
        SelfTest::check(
            count >= 1, QStringLiteral("%1 \u2192 %2").arg(quoted(titleOf(card))).arg(count));
    }
    if (!shown.isEmpty()) {
        QWidget *first = shown.first();
        const qint64 count = countOf(first);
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
        2, [&] { return S::sidebarShown() && I::find(QStringLiteral("screen.home"), 0); });
    SelfTest::check(S::sidebarShown() && I::find(QStringLiteral("screen.home"), 0),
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

    // The first three rows ticked, the others not; Ctrl+Return ("Rename 3") applies
    // them. Each file is looked up in the fixture by the name its row shows.
    QStringList oldPaths, newPaths;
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
            const QString path = P::inFixture(c.home, names.at(i).first);
            if (!path.isEmpty()) {
                oldPaths << path;
                newPaths << QFileInfo(path).path() + QLatin1Char('/') + names.at(i).second;
            }
        }
    }
    S::ToastWatch toast(c.window);
    const QString applyTitle = I::text(I::find(QStringLiteral("renameChecked"), 1));
    I::key(Qt::Key_Return, Qt::ControlModifier);
    // Renamed: the old names are gone and the new ones the rows showed are there.
    const auto renamed = [&] {
        return std::none_of(oldPaths.begin(), oldPaths.end(), P::exists)
            && std::all_of(newPaths.begin(), newPaths.end(), P::exists);
    };
    const auto oldBack = [&] {
        return std::all_of(oldPaths.begin(), oldPaths.end(), P::exists)
            && std::none_of(newPaths.begin(), newPaths.end(), P::exists);
    };
    // An Undo counts only after the names it puts back were really changed.
    const bool applied
        = oldPaths.size() == 3 && applyTitle.contains(u'3') && SelfTest::waitUntil(4, renamed);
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
    // Each command's files are the fixture's (by its paths, dates and types), and each
    // effect is read on disk from them.
    const auto fixture = [&](const std::function<bool(const SelfTestFixture::File &)> &take) {
        QStringList paths;
        for (const SelfTestFixture::File &f : c.files) {
            if (take(f))
                paths << c.home + u'/' + f.path;
        }
        return paths;
    };
    const auto allThere = [](const QStringList &paths) {
        return !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), P::exists);
    };
    const auto noneThere = [](const QStringList &paths) {
        return !paths.isEmpty() && std::none_of(paths.begin(), paths.end(), P::exists);
    };
    // The folders named `name` under the home, and the archives it holds that the
    // fixture did not write.
    const auto foldersNamed = [&](const QString &name) {
        QStringList found;
        for (QDirIterator it(
                 c.home, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString dir = it.next();
            if (QFileInfo(dir).fileName() == name)
                found << dir;
        }
        return found;
    };
    const auto newArchives = [&] {
        QStringList found;
        for (QDirIterator it(
                 c.home, { QStringLiteral("*.zip") }, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            if (!std::any_of(c.files.begin(), c.files.end(),
                    [&](const SelfTestFixture::File &f) { return c.home + u'/' + f.path == file; }))
                found << file;
        }
        return found;
    };
    const QString folder = QStringLiteral("Tax Papers");
    const auto movedInto = [&](const QStringList &paths) {
        const QStringList into = foldersNamed(folder);
        return into.size() == 1 && noneThere(paths)
            && std::all_of(paths.begin(), paths.end(), [&](const QString &p) {
                   return P::exists(into.first() + u'/' + QFileInfo(p).fileName());
               });
    };
    const QDateTime monthAgo = QDateTime::currentDateTime().addDays(-30);
    struct Block
    {
        QString text;
        QString planName; // with %1 for the count the preview shows, %2 the fixture's
        QStringList files; // the fixture's files the command acts on
        std::function<bool(const QString &target)> targetPasses;
        QString effect;
        std::function<bool(const QStringList &)> effectHolds;
        double effectLimit;
        QString toast; // what its toast says once done, empty when not compared
        QString undoName;
        QString restore;
        std::function<bool(const QStringList &)> restored;
        double restoreLimit;
    };
    const QList<Block> blocks {
        { QStringLiteral("move pdfs in downloads to Tax Papers"),
            QStringLiteral("plans a move of %1 PDFs (%2 in the fixture's Downloads)"),
            fixture([](const SelfTestFixture::File &f) {
                return f.path.startsWith(QStringLiteral("Downloads/"))
                    && f.path.endsWith(QStringLiteral(".pdf"));
            }),
            [&](const QString &target) { return target.endsWith(folder); },
            QStringLiteral("moves them into \u201CTax Papers\u201D"), movedInto, 5,
            QStringLiteral("Moved %1 items to \u201CTax Papers\u201D"),
            QStringLiteral("move shows Undo"), QStringLiteral("Undo puts them back"), allThere, 5 },
        { QStringLiteral("zip all screenshots on desktop"),
            QStringLiteral("plans a zip of %1 screenshots (%2 on the fixture's Desktop)"),
            fixture([](const SelfTestFixture::File &f) {
                return f.path.startsWith(QStringLiteral("Desktop/Screenshot "));
            }),
            [](const QString &) { return true; }, QStringLiteral("creates the zip"),
            [&](const QStringList &) { return newArchives().size() == 1; }, 8, QString(),
            QStringLiteral("zip shows Undo"), QStringLiteral("Undo removes the zip (to the Trash)"),
            [&](const QStringList &) { return newArchives().isEmpty(); }, 4 },
        { QStringLiteral("trash dmg older than 30 days"),
            QStringLiteral("plans trashing %1 old installers (%2 in the fixture)"),
            fixture([&](const SelfTestFixture::File &f) {
                return f.path.endsWith(QStringLiteral(".dmg")) && f.date < monthAgo;
            }),
            [](const QString &) { return true; }, QStringLiteral("trashes them"), noneThere, 5,
            QStringLiteral("Moved %1 items to the Trash"), QStringLiteral("trash shows Undo"),
            QStringLiteral("Undo restores them"), allThere, 5 },
    };
    for (const Block &block : blocks) {
        // Ctrl+K opens the palette with the keyboard in its field: the command is typed
        // straight away, and Ctrl+Return runs it.
        I::activate(c.window);
        I::key(Qt::Key_K, Qt::ControlModifier);
        auto *field = qobject_cast<QLineEdit *>(I::find(QStringLiteral("commandField"), 2));
        const bool typed = I::typeInto(field, block.text);
        QWidget *sentence = nullptr;
        SelfTest::waitUntil(5, [&] {
            sentence = I::find(QStringLiteral("planSentence"), 0);
            return sentence && firstNumber(I::text(sentence)) > 0;
        });
        const qint64 n = firstNumber(I::text(sentence));
        const QString target = I::text(I::find(QStringLiteral("planTarget"), 0));
        SelfTest::check(typed && n == block.files.size() && block.targetPasses(target),
            block.planName.arg(n).arg(block.files.size()));
        S::ToastWatch toast(c.window);
        I::find(QStringLiteral("planRun"), 1);
        I::key(Qt::Key_Return, Qt::ControlModifier);
        const bool closed = SelfTest::waitUntil(
            2, [] { return I::shown(QStringLiteral("commandPalette")).isEmpty(); });
        // What follows counts only once the command really ran.
        const bool ran = closed && SelfTest::waitUntil(block.effectLimit, [&] {
            return block.effectHolds(block.files);
        });
        SelfTest::check(ran, block.effect);
        if (!block.toast.isEmpty()) {
            const QString expected = block.toast.arg(block.files.size());
            const QString said = toast.message(expected);
            SelfTest::check(said == expected,
                QStringLiteral("its toast says %1 (%2 expected)")
                    .arg(quoted(said), quoted(expected)));
        }
        if (block.text.startsWith(u"zip"))
            SelfTest::check(ran && allThere(block.files), QStringLiteral("originals stay put"));
        QWidget *undo = toast.undo();
        SelfTest::check(undo != nullptr, block.undoName);
        const bool undone = I::click(undo);
        SelfTest::check(ran && undone
                && SelfTest::waitUntil(
                    block.restoreLimit, [&] { return block.restored(block.files); }),
            block.restore);
        if (QWidget *palette = I::find(QStringLiteral("commandPalette"), 0))
            palette->close();
        SelfTest::waitUntil(8, [&] {
            return std::all_of(block.files.begin(), block.files.end(),
                [&](const QString &f) { return !P::exists(f) || P::indexed(*c.engine, f); });
        });
    }
}

} // namespace folby::SelfTestSections
