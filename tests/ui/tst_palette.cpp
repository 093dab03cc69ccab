/*
 * Tests the command palette at three levels: the wording of a plan, the controller that makes and
 * runs plans, and the sheet driven by mouse and keys. The wording tests use plans built by hand,
 * with no index behind them. The others index a few real files, set a text, wait in the event loop
 * for the plan made from it, then run it and look for the effect on the model. Plans arrive later
 * than the text, so tests create their signal spies first and wait before reading a plan.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Kit/ChipLabel.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Palette/CommandPalette.h"
#include "FolbyUI/Palette/CommandPaletteController.h"
#include "FolbyUI/Palette/PlanPreview.h"
#include "FolbyUI/Palette/PlanPreviewText.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/SeededModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::SeededModel;

namespace {

using Body = CommandPaletteController::Body;

// The controller holds on to the base class's model. As a member of the derived struct it is
// destroyed before that model.
struct ScratchPalette : SeededModel
{
    std::unique_ptr<CommandPaletteController> palette;

    // The files are written before indexHome() so that the index has them, and the controller
    // comes last because it needs the model. Tests rely on there being exactly three txt files and
    // one pdf.
    ScratchPalette()
    {
        scratch.write(u"Documents/a.txt"_s, "alpha");
        scratch.write(u"Documents/b.txt"_s, "bravo");
        scratch.write(u"Documents/c.txt"_s, "charlie");
        scratch.write(u"Documents/report.pdf"_s, QByteArray(3000, 'p'));
        scratch.indexHome();
        start();
        palette = std::make_unique<CommandPaletteController>(*model);
        // Plans start without the pause after typing, which would only slow the tests.
        palette->setDelay(0);
    }

    // Types the text and waits for its plan.
    bool planned(const QString &text)
    {
        // The spy exists before the text is set, so no signal is missed. Comparing the command as
        // well rejects a plan left from another text. The text must parse as a command, since the
        // result of parse() is dereferenced.
        QSignalSpy changed(palette.get(), &CommandPaletteController::planChanged);
        palette->setText(text);
        return changed.wait(10000) && palette->plan()
            && palette->plan()->command == *DoCommand::parse(text);
    }
};

// Builds a plan without an engine. Every file is 1,000 bytes, so the expected size is the number
// of files times 1,000.
CommandPlan planOf(DoCommand::Verb verb, int files, std::optional<QString> target = std::nullopt)
{
    CommandPlan p;
    p.command = DoCommand(verb, u"pdfs"_s, target);
    for (int i = 0; i < files; ++i)
        p.files.append(test::listedFile(i + 1, u"/home/u/f%1.pdf"_s.arg(i), 1000));
    return p;
}

} // namespace

// Tests that act on files each build their own ScratchPalette, so files trashed in one are not
// missing in another.
class TestPalette : public QObject
{
    Q_OBJECT
private slots:
    void examplesCarryTheirVerbsSymbols()
    {
        const QList<CommandPaletteController::Example> e = CommandPaletteController::examples();
        // Checked first, as a failure returns here and keeps the loop below within the list.
        QCOMPARE(e.size(), 5);
        const QStringList symbols = { u"folder"_s, u"doc.zipper"_s, u"trash"_s,
            u"character.cursor.ibeam"_s, u"magnifyingglass"_s };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(e[i].symbol, symbols[i]);
        QCOMPARE(e[2].text, u"Trash dmg older than 30 days"_s);
    }

    void sentence_data()
    {
        QTest::addColumn<CommandPlan>("plan");
        // Zero stands for "no total" and becomes nullopt in sentence(). The rows write 0LL because
        // QtTest wants the exact type of the column, and a plain 0 is an int.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("footer");
        const QString home = u"/home/u"_s;
        const QString undo = u"You can undo this from History."_s;
        QTest::newRow("trash") << planOf(DoCommand::Verb::trash,
            2) << 0LL << u"Move 2 items ("_s + ByteFormat::shortString(2000) + u") to the Trash"_s
                               << u"Do It"_s << u"Files go to the Trash. Undo from History."_s;
        // The total is above the three files in the plan, so the sentence says "first 3 of 2,345",
        // while the size covers just those three: 3,000 bytes.
        QTest::newRow("trash, cut at the limit")
            << planOf(DoCommand::Verb::trash, 3) << 2345LL
            << u"Move first 3 of 2,345 items ("_s + ByteFormat::shortString(3000)
                + u") to the Trash"_s
            << u"Do It"_s << u"Files go to the Trash. Undo from History."_s;
        // Only the last part of the destination is named, and a single file gives "1 item".
        CommandPlan zip = planOf(DoCommand::Verb::zip, 1);
        zip.destination = u"/home/u/Desktop/Pdfs.zip"_s;
        QTest::newRow("zip") << zip << 0LL << u"Zip 1 item into “Pdfs.zip”"_s << u"Do It"_s << undo;
        QTest::newRow("rename") << planOf(DoCommand::Verb::rename, 3) << 0LL
                                << u"Suggest and apply better names for 3 items"_s << u"Do It"_s
                                << undo;
        // Showing has its own button title, and zero takes the plural.
        QTest::newRow("show, nothing")
            << planOf(DoCommand::Verb::show, 0) << 0LL << u"Show 0 items"_s << u"Show"_s << undo;
        // destinationExists is left as it was, which gives the "(new folder)" ending. The path
        // lies under the home folder passed in, so it is shortened to start with ~.
        CommandPlan newFolder = planOf(DoCommand::Verb::move, 2, u"Tax"_s);
        newFolder.destination = u"/home/u/Documents/Tax"_s;
        QTest::newRow("move, new folder")
            << newFolder << 0LL << u"Move 2 items to ~/Documents/Tax (new folder)"_s << u"Do It"_s
            << undo;
        // The opposite case: a path outside home is written in full, and an existing folder has no
        // ending.
        CommandPlan existing = newFolder;
        existing.destination = u"/srv/Tax"_s;
        existing.destinationExists = true;
        QTest::newRow("move, existing")
            << existing << 0LL << u"Move 2 items to /srv/Tax"_s << u"Do It"_s << undo;
        Q_UNUSED(home);
    }
    void sentence()
    {
        QFETCH(CommandPlan, plan);
        QFETCH(qint64, total);
        QFETCH(QString, sentence);
        QFETCH(QString, button);
        QFETCH(QString, footer);
        // A fixed locale keeps the comma in "2,345" whatever the machine's settings.
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(PlanPreviewText::sentence(
                     plan, total ? std::optional<qint64>(total) : std::nullopt, u"/home/u"_s, us),
            sentence);
        QCOMPARE(PlanPreviewText::buttonTitle(plan), button);
        QCOMPARE(PlanPreviewText::footer(plan), footer);
    }

    void tilesAndTarget()
    {
        // Twelve files fit as tiles, so 12 need no extra count, 13 give "+1" and 15 give "+3".
        QVERIFY(!PlanPreviewText::moreTiles(planOf(DoCommand::Verb::show, 12)));
        QCOMPARE(*PlanPreviewText::moreTiles(planOf(DoCommand::Verb::show, 13)), u"+1"_s);
        QCOMPARE(*PlanPreviewText::moreTiles(planOf(DoCommand::Verb::show, 15)), u"+3"_s);
        QCOMPARE(*PlanPreviewText::targetPill(planOf(DoCommand::Verb::move, 1, u"Tax Papers"_s)),
            u"→ Tax Papers"_s);
        // This command carries no target, so there is no pill.
        QVERIFY(!PlanPreviewText::targetPill(planOf(DoCommand::Verb::trash, 1)));

        // No files: the sentence and the no-match line, no button.
        PlanPreview empty(planOf(DoCommand::Verb::trash, 0), std::nullopt, [] {});
        QVERIFY(!empty.runButton());
        QVERIFY(empty.findChild<QWidget *>(u"planNoMatch"_s));
        int runs = 0;
        // Thirteen files are one more than the tiles hold, so the preview has both a run button
        // and one count of the rest.
        PlanPreview some(planOf(DoCommand::Verb::trash, 13), std::nullopt, [&] { ++runs; });
        QVERIFY(some.runButton());
        QCOMPARE(some.findChildren<QWidget *>(u"planMore"_s).size(), 1);
        some.runButton()->click();
        QCOMPARE(runs, 1);
    }

    // With more files than tiles, the count of the rest stays inside a narrow sheet;
    // the understood constraints are the accent chips of the search, not editable.
    void countAndChipsShowInANarrowSheet_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("palette") << 600;
    }
    void countAndChipsShowInANarrowSheet()
    {
        QFETCH(int, width);
        // 27 files less the 12 tiles leave the "+15" expected below.
        CommandPlan plan = planOf(DoCommand::Verb::trash, 27);
        // planOf() leaves the spec at its default; a parsed query supplies the constraints that
        // become chips.
        plan.spec = QueryParser::current().parse(u"pdfs from last month"_s);
        PlanPreview preview(plan, std::nullopt, [] {});
        preview.resize(width, 400);
        preview.show();
        // Positions are read only after this, once the window has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *more = preview.findChild<QWidget *>(u"planMore"_s);
        QVERIFY(more);
        QCOMPARE(static_cast<QLabel *>(more)->text(), u"+15"_s);
        // A widget's own geometry is relative to its parent, so it is mapped to the preview before
        // the two rectangles are compared.
        const QRect shown(more->mapTo(&preview, QPoint(0, 0)), more->size());
        QVERIFY2(preview.rect().contains(shown), qPrintable(u"%1 px"_s.arg(shown.right())));
        const QList<ChipLabel *> chips = preview.findChildren<ChipLabel *>(u"planChip"_s);
        // Without this the loop below would pass on an empty list.
        QVERIFY(!chips.isEmpty());
        for (ChipLabel *chip : chips) {
            QVERIFY(!chip->showsMenu());
            QVERIFY(!chip->removeButton());
        }
    }

    void bodyFollowsTheText()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        QCOMPARE(c.body(), Body::examples);
        // Spaces alone count as no text: the examples stay, and no plan is made.
        c.setText(u"   "_s);
        QCOMPARE(c.body(), Body::examples);
        QVERIFY(!c.plan());
        c.setText(u"trash txt"_s);
        QCOMPARE(c.body(), Body::hint); // until the plan arrives
        // Sets the same text again and waits in the event loop, which is where the plan arrives.
        QVERIFY(p.planned(u"trash txt"_s));
        QCOMPARE(c.body(), Body::preview);
        QCOMPARE(c.plan()->files.size(), 3);
        // A text that no longer parses drops the preview at once.
        c.setText(u"move pdfs"_s);
        QVERIFY(!c.plan());
        // A text that does parse keeps the earlier preview until its own plan comes, as
        // staleAPlanIsNeverRun() shows.
        QCOMPARE(c.body(), Body::hint);
    }

    // A command that cannot be planned (the index cannot be read) says so, and no
    // other plan stands in for it: not the earlier text's, not one of no files.
    void failedPlanIsShownAsAFailure()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        QVERIFY(p.planned(u"trash txt"_s));
        // Renaming the table makes queries on files fail without harming the rows, and renaming it
        // back restores them. The guard lasts for this one write on the test's thread.
        const auto rename = [&](const QString &from, const QString &to) {
            const SqlPool::AllowGuiThread allowed;
            p.scratch.engine().db().writer().write([&](SqlConnection &db) {
                db.execute(u"ALTER TABLE "_s + from + u" RENAME TO "_s + to);
            });
        };
        rename(u"files"_s, u"files_elsewhere"_s);
        QSignalSpy changed(&c, &CommandPaletteController::planChanged);
        c.setText(u"trash pdf"_s);
        QVERIFY(changed.wait(10000));
        // Put back before the checks, so that the last part of the test can plan again.
        rename(u"files_elsewhere"_s, u"files"_s);
        QCOMPARE(c.body(), Body::error);
        QVERIFY(!c.plan());
        QVERIFY(c.error() && !c.error()->isEmpty());
        QVERIFY(!c.canRun());
        QVERIFY(!c.run());
        // The next plan that can be made replaces the failure.
        QVERIFY(p.planned(u"trash txt"_s));
        QCOMPARE(c.body(), Body::preview);
        QVERIFY(!c.error());
    }

    // Only the newest request publishes: earlier texts never show their plans.
    void onlyTheFinalTextIsPlanned()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        QSignalSpy changed(&c, &CommandPaletteController::planChanged);
        // The three texts follow each other with no event loop between them, so the first two are
        // replaced before their plans can be published.
        c.setText(u"show t"_s);
        c.setText(u"show tx"_s);
        c.setText(u"show txt"_s);
        QVERIFY(changed.wait(10000));
        QCOMPARE(c.plan()->command.query, u"txt"_s);
        // One signal for three texts: the first two were dropped without announcing anything.
        QCOMPARE(changed.size(), 1);
    }

    // Run acts only on a plan of the text as it stands: a preview left from an earlier
    // text is never carried out.
    void staleAPlanIsNeverRun()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        QVERIFY(p.planned(u"trash txt"_s));
        // Far longer than the test takes, so the plan for the next text cannot arrive and the old
        // one stays on show.
        c.setDelay(60'000); // the next plan is still being made
        c.setText(u"trash pdf"_s);
        QCOMPARE(c.body(), Body::preview); // the earlier preview stays on show
        QSignalSpy close(&c, &CommandPaletteController::closeRequested);
        QVERIFY(!c.canRun());
        QVERIFY(!c.run());
        QCOMPARE(close.size(), 0);
        // No batch in the history means that no file operation was carried out.
        QCOMPARE(p.scratch.engine().db().batches(10).size(), 0);

        // Back to the planned text: the plan on show is of it again, so it runs, once,
        // and the sheet closes.
        c.setText(u"trash txt"_s);
        // True at once, although the delay is still a minute: the plan is compared with the
        // current text, and no new plan is needed.
        QVERIFY(c.canRun());
        QSignalSpy done(p.model.get(), &AppModel::operationFinished);
        QVERIFY(c.run());
        // The sheet is asked to close as soon as the run starts, before the operation is reported
        // finished.
        QCOMPARE(close.size(), 1);
        QVERIFY(done.wait(10000));
        QCOMPARE(p.model->toast()->message, u"Moved 3 items to the Trash"_s);
        QCOMPARE(p.scratch.engine().db().batches(10).first().title,
            u"“txt”: moved 3 items to the Trash"_s);
    }

    void runNeedsFilesUnlessShowing()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        // No seeded file matches, so the plan arrives but is empty, and run() refuses it.
        QVERIFY(p.planned(u"trash zzzz"_s));
        QVERIFY(c.plan()->files.isEmpty());
        QVERIFY(!c.run());
        QVERIFY(p.planned(u"show zzzz"_s));
        // Showing only hands the query to the model's search, so an empty plan can still run.
        QVERIFY(c.run());
        QTRY_COMPARE(p.model->searchText(), u"zzzz"_s);
    }

    void aPlanCutAtItsLimitCountsTheRest()
    {
        ScratchPalette p;
        CommandPaletteController &c = *p.palette;
        // Below the three matching files, so the plan keeps two and the total has to be counted
        // apart from it.
        c.setPlanLimit(2);
        QSignalSpy changed(&c, &CommandPaletteController::planChanged);
        c.setText(u"trash txt"_s);
        // Waits for the total itself, because a plan can be on show without one.
        QTRY_VERIFY_WITH_TIMEOUT(c.total().has_value(), 10000);
        QCOMPARE(c.plan()->files.size(), 2);
        QCOMPARE(*c.total(), 3);
        QCOMPARE(PlanPreviewText::countPhrase(*c.plan(), c.total()), u"first 2 of 3 items"_s);
    }

    void paletteSheet()
    {
        ScratchPalette p;
        CommandPalette sheet(*p.model);
        // The sheet has its own controller, so the delay set in ScratchPalette does not reach it.
        sheet.controller().setDelay(0);
        sheet.show();
        QVERIFY(sheet.findChild<QWidget *>(u"paletteExamples"_s));
        QCOMPARE(sheet.findChildren<QWidget *>(u"example"_s).size(), 5);
        QTRY_VERIFY(sheet.field()->hasFocus());
        QTest::keyClicks(sheet.field(), u"trash txt"_s);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.preview(), 10000);
        QVERIFY(sheet.preview()->runButton());
        // Created before Return is pressed, so that it records the operation however soon it ends.
        QSignalSpy done(p.model.get(), &AppModel::operationFinished);
        QTest::keyClick(sheet.field(), Qt::Key_Return);
        QTRY_VERIFY(!sheet.isVisible());
        // Looks at what the spy has recorded instead of calling wait(): the operation may already
        // have finished while the line above was waiting, and wait() would then look for a second
        // signal.
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
    }

    // Click an example, then type and press Return: the keys reach the field, and
    // Return runs the plan.
    void exampleClickKeepsTheKeyboard()
    {
        ScratchPalette p;
        CommandPalette sheet(*p.model);
        sheet.controller().setDelay(0);
        sheet.show();
        // An application has a focus widget only while one of its windows is active.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTRY_COMPARE(QApplication::focusWidget(), sheet.field());
        QWidget *example = nullptr;
        // The rows share one object name, so the wanted one is found by its accessible name.
        for (QWidget *row : sheet.findChildren<QWidget *>(u"example"_s))
            if (row->accessibleName() == u"Show zip files downloaded"_s)
                example = row;
        QVERIFY(example);
        QTest::mouseClick(example, Qt::LeftButton);
        QCOMPARE(sheet.field()->text(), u"Show zip files downloaded"_s);
        QTRY_COMPARE(QApplication::focusWidget(), sheet.field());
        // Edit it into another command, as typed.
        for (int i = 0; i < int(qstrlen("zip files downloaded")); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), u"txt"_s);
        QCOMPARE(sheet.field()->text(), u"Show txt"_s);
        // Plans for the example or for a half-typed text may arrive first, and Return does nothing
        // on a plan that is not of the current text, so this waits for the exact command.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.controller().plan()
                && sheet.controller().plan()->command == *DoCommand::parse(u"Show txt"_s),
            10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sheet.isVisible());
        QTRY_COMPARE(p.model->searchText(), u"txt"_s);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
