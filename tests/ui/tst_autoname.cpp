/*
 * Drives the suggested-name list through its controller, its view and the application model,
 * against a scratch home with a real index and store. Each test builds its own ScratchNames, waits
 * for the list to load, then changes ticks, names or the mode. Results are read from the
 * controller, the model's count and toast, or the files on disk. Loads and counts arrive
 * asynchronously, so a test waits for them before it relies on rows or numbers.
 */
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/AutoNameController.h"
#include "FolbyUI/Review/AutoNameView.h"
#include "FolbyUI/Review/NameRow.h"
#include "tests/support/ui/SeededModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::SeededModel;

namespace {

// Three screenshots start with a stored suggestion and the PDF starts without one, so a test can
// add a fourth suggestion at a moment it chooses.
struct ScratchNames : SeededModel
{
    // Read before their suggestions were saved, so tests use these to point at a row and take
    // suggested names from the controller's items.
    QList<FileItem> files;

    // The order matters: files are written, then indexed, then looked up, because saving a
    // suggestion needs the id of an indexed file. start() comes last, once the three suggestions
    // are stored.
    ScratchNames()
    {
        scratch.write(u"Pictures/Screenshot 1.png"_s, "one");
        scratch.write(u"Pictures/Screenshot 2.png"_s, "two");
        scratch.write(u"Pictures/Screenshot 3.png"_s, "three");
        scratch.write(u"Downloads/document.pdf"_s, "four");
        scratch.indexHome();
        const QStringList names = { u"Invoice.png"_s, u"Boarding pass.png"_s, u"Receipt.png"_s };
        // Pairs by position: i = 0 gives "Screenshot 1.png" the suggestion "Invoice.png", and i =
        // 2 gives "Screenshot 3.png" the suggestion "Receipt.png".
        for (int i = 0; i < 3; ++i) {
            FileItem f = file(u"Pictures/Screenshot "_s + QString::number(i + 1) + u".png"_s);
            scratch.engine().db().saveNameSuggestion(*f.id, names[i]);
            files << f;
        }
        start();
    }
    // Returns false when no loaded signal comes within 10 seconds, so callers wrap it in QVERIFY.
    // The spy is attached before load() so that a signal sent during the call still counts.
    static bool load(AutoNameController &c)
    {
        QSignalSpy loaded(&c, &AutoNameController::loaded);
        c.load();
        // A read that is done at once may be applied before the wait begins.
        return QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 10000);
    }
};

} // namespace

class TestAutoName : public QObject
{
    Q_OBJECT
private slots:
    // Every row starts ticked; a new file comes unticked beside the user's choices; an
    // empty tick set means "all" at the next load.
    void tickRules()
    {
        ScratchNames n;
        AutoNameController c(*n.model);
        // Loading is reported from construction on, before the test asks for a load.
        QVERIFY(c.isLoading());
        QVERIFY(n.load(c));
        QCOMPARE(c.items().size(), 3);
        QCOMPARE(c.checked().size(), 3);
        QVERIFY(c.allSelected());
        QCOMPARE(c.renameTitle(), u"Rename 3"_s);

        c.setChecked(n.files[0], false);
        QVERIFY(!c.allSelected());
        const FileItem pdf = n.file(u"Downloads/document.pdf"_s);
        // Written straight to the store, so the controller learns of the fourth row only at the
        // next load. With files[0] unticked beforehand, that load ends with 2 of 4 rows ticked.
        n.scratch.engine().db().saveNameSuggestion(*pdf.id, u"Lease.pdf"_s);
        QVERIFY(n.load(c));
        QCOMPARE(c.items().size(), 4);
        QVERIFY(!c.isChecked(pdf));
        QVERIFY(!c.isChecked(n.files[0]));
        QVERIFY(c.isChecked(n.files[1]) && c.isChecked(n.files[2]));

        // Goes from no ticks to 4 of 4 after the load, which also ticks the PDF and files[0].
        c.setAllSelected(false);
        QVERIFY(n.load(c));
        QCOMPARE(c.checked().size(), 4);
    }

    // Home's advice counts the files Auto-name offers names for, downloaded PDFs
    // beside screenshots, and calls them files.
    void adviceCountsEveryFileWithASuggestedName()
    {
        ScratchNames n;
        const FileItem pdf = n.file(u"Downloads/document.pdf"_s);
        n.scratch.engine().db().saveNameSuggestion(*pdf.id, u"Lease.pdf"_s);
        n.model->refreshStats();
        // The count is worked out in the background, so it is polled: three screenshots and one
        // PDF make 4.
        QTRY_COMPARE_WITH_TIMEOUT(n.model->renameSuggestionCount(), 4, 10000);
        // The first letter is left out so that both "Name" and "name" match.
        QVERIFY2(n.model->healthAdvice().contains(u"ame 4 files to reach 100%."_s),
            qPrintable(n.model->healthAdvice()));
    }

    void namesAndModes()
    {
        ScratchNames n;
        AutoNameController c(*n.model);
        QVERIFY(n.load(c));
        const FileItem f = c.items().first();
        QCOMPARE(c.currentName(f), *f.suggestedName);
        // An empty edit still counts as an edit: it wins over the suggestion instead of falling
        // back to it.
        c.setName(f, u""_s);
        QCOMPARE(c.currentName(f), QString()); // a cleared field is sent as typed
        // An item with neither an edit nor a suggestion shows the file's own name. The id changes
        // too, so that the empty name just set for f does not apply to the copy.
        FileItem bare = f;
        bare.id = 999;
        bare.suggestedName.reset();
        QCOMPARE(c.currentName(bare), f.name);

        QCOMPARE(c.emptyTitle(), u"No names to suggest"_s);
        // The list was loaded with rows, yet the empty title can be asked for at any time and
        // changes with the mode.
        c.setMode(AutoNameMode::Off);
        // The explicit conversion gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(c.mode(), AutoNameMode(AutoNameMode::Off));
        QCOMPARE(c.emptyTitle(), u"Auto-name is off"_s);
        QVERIFY(!Enricher::autoNameSince(n.scratch.settings()));
        c.setMode(AutoNameMode::Auto);
        // Off leaves no start time and Auto records one. Choosing Auto a second time must keep the
        // recorded time, not take a new one.
        const std::optional<QDateTime> since = Enricher::autoNameSince(n.scratch.settings());
        QVERIFY(since);
        c.setMode(AutoNameMode::Auto);
        QCOMPARE(Enricher::autoNameSince(n.scratch.settings()), since);
        QCOMPARE(n.scratch.settings().value(u"autoNameMode"_s).toString(), u"auto"_s);
    }

    // Rename sends each ticked row's current name, edited or suggested, as one batch.
    void renameSendsTheNamesShown()
    {
        ScratchNames n;
        AutoNameView view(*n.model);
        view.show();
        AutoNameController &c = view.controller();
        // Rows are looked up by file id, so the list has to be there first.
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
        NameRow *first = view.row(*n.files[0].id);
        QVERIFY(first);
        // The edit goes through the widget, not setName(), so this also covers the path from the
        // field to the controller.
        first->field()->clear();
        QTest::keyClicks(first->field(), u"Tax invoice.png"_s);
        // Rows start ticked, so one click unticks the third and leaves 2 for the button to count.
        view.row(*n.files[2].id)->tick()->click();
        QCOMPARE(c.checked().size(), 2);
        QCOMPARE(view.findChild<KitButton *>(u"renameChecked"_s)->text(), u"Rename 2"_s);
        QCOMPARE(
            view.findChild<KitButton *>(u"renameChecked"_s)->symbol(), u"character.cursor.ibeam"_s);
        QVERIFY(n.run([&] { view.findChild<KitButton *>(u"renameChecked"_s)->click(); }));
        QCOMPARE(n.model->toast()->message, u"Renamed 2 items"_s);
        const QString pictures = n.scratch.home() + u"/Pictures/"_s;
        // One file for each case: the first takes the typed name, the second its suggestion, and
        // the unticked third keeps its old name.
        QVERIFY(QFileInfo::exists(pictures + u"Tax invoice.png"_s));
        QVERIFY(QFileInfo::exists(pictures + u"Boarding pass.png"_s));
        QVERIFY(QFileInfo::exists(pictures + u"Screenshot 3.png"_s));
    }

    // Keep: the rows leave at once; names the store refuses to settle come back, and
    // the user hears of it.
    void keepCurrentNamesSurfacesStoreErrors()
    {
        ScratchNames n;
        AutoNameController c(*n.model);
        // The model learns the count first, so only a stored change moves it later.
        QSignalSpy loaded(&c, &AutoNameController::loaded);
        n.model->refreshStats();
        QTRY_COMPARE_WITH_TIMEOUT(n.model->renameSuggestionCount(), 3, 10000);
        // The test never calls load() itself; the controller has to fetch the list on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        // Leaves files[1] as the only ticked row, so Keep takes the list from 3 rows to 2.
        c.setAllSelected(false);
        c.setChecked(n.files[1], true);

        // SQLite aborts each update that sets name_state, while reads still work. Keeping a name
        // therefore fails in the store, but the list can still be read again.
        n.exec(u"CREATE TRIGGER refuse BEFORE UPDATE OF name_state ON files "
               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        c.keepCurrentNames();
        QCOMPARE(c.items().size(), 2); // at once
        // The refusal arrives after the row has gone, first as an error toast and then as the
        // row's return, from 2 back to 3.
        QTRY_VERIFY_WITH_TIMEOUT(n.model->toast().has_value(), 10000);
        QVERIFY(n.model->toast()->isError);
        QCOMPARE(n.model->toast()->message, u"Couldn't keep the current names"_s);
        QTRY_COMPARE_WITH_TIMEOUT(c.items().size(), 3, 10000);

        n.exec(u"DROP TRIGGER refuse"_s);
        // Cleared so that the last check, that there is no toast, speaks for the second attempt
        // alone.
        n.model->setToast(std::nullopt);
        // Ticked explicitly, so the retry does not depend on the state in which the row came back.
        c.setChecked(n.files[1], true);
        c.keepCurrentNames();
        QCOMPARE(c.items().size(), 2);
        // The lower count reloads the list: the rest come back ticked.
        QTRY_COMPARE_WITH_TIMEOUT(n.model->renameSuggestionCount(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c.checked().size(), 2, 10000);
        QCOMPARE(c.items().size(), 2);
        QVERIFY(!c.isChecked(n.files[1]));
        QVERIFY(!n.model->toast());
    }

    // Ctrl+Return renames the ticked rows, as the button does.
    void ctrlReturnRenames()
    {
        ScratchNames n;
        AutoNameView view(*n.model);
        view.resize(900, 600);
        view.show();
        // Keyboard focus needs an active window; without it focusWidget() could be null and the
        // key press would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        AutoNameController &c = view.controller();
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
        QCOMPARE(c.checked().size(), 3);
        // Puts the focus in a name field, so the shortcut is tested while a line edit is receiving
        // the keys.
        QTest::mouseClick(view.row(*n.files[0].id)->field(), Qt::LeftButton);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(n.run([&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        }));
        QCOMPARE(n.model->toast()->message, u"Renamed 3 items"_s);
        // The third row's suggestion, which shows that the batch reached the last ticked row.
        QVERIFY(QFileInfo::exists(n.scratch.home() + u"/Pictures/Receipt.png"_s));
    }

    // Untick every row, tick two, rename them: the rows left unticked stay unticked
    // through every reload that follows.
    void untickedRowsStayUnticked()
    {
        ScratchNames n;
        n.model->refreshStats();
        // The count settles at 3 before the PDF gets its suggestion. Later, 4 suggestions less 2
        // renamed give 2, so the model sees a lower number and not an unchanged one.
        QTRY_COMPARE_WITH_TIMEOUT(n.model->renameSuggestionCount(), 3, 10000);
        const FileItem pdf = n.file(u"Downloads/document.pdf"_s);
        n.scratch.engine().db().saveNameSuggestion(*pdf.id, u"Lease.pdf"_s);
        AutoNameView view(*n.model);
        view.resize(900, 600);
        view.show();
        AutoNameController &c = view.controller();
        QTRY_COMPARE_WITH_TIMEOUT(c.items().size(), 4, 10000);
        auto *all = view.findChild<QCheckBox *>(u"selectAll"_s);
        QVERIFY(all->isChecked());
        // A click on the fully ticked box clears every row; the next two clicks tick the first two
        // screenshots again.
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(c.checked().isEmpty());
        for (int i : { 0, 1 })
            QTest::mouseClick(view.row(*n.files[i].id)->tick(), Qt::LeftButton);
        auto *rename = view.findChild<KitButton *>(u"renameChecked"_s);
        QCOMPARE(rename->text(), u"Rename 2"_s);
        QVERIFY(n.run([&] { QTest::mouseClick(rename, Qt::LeftButton); }));
        // The list follows the new batch and the lower count.
        n.model->refreshStats();
        QTRY_COMPARE_WITH_TIMEOUT(n.model->renameSuggestionCount(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c.items().size(), 2, 10000);
        QVERIFY(n.load(c));
        QVERIFY(n.load(c));
        QCOMPARE(c.items().size(), 2);
        QVERIFY(c.checked().isEmpty());
        QVERIFY(!view.row(*n.files[2].id)->tick()->isChecked());
        QVERIFY(!view.row(*pdf.id)->tick()->isChecked());
        // With nothing ticked the button counts zero and is disabled, so a click cannot send an
        // empty batch.
        QCOMPARE(rename->text(), u"Rename 0"_s);
        QVERIFY(!rename->isEnabled());
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAutoName)
#include "tst_autoname.moc"
