/*
 * Checks how files marked with sensitive kinds are grouped, ticked, dismissed, moved and trashed.
 * The first cases call SensitiveController alone, and the later ones press the real controls of a
 * SensitiveView and read the result back from its controller, the model and the database.
 * ScratchSensitive gives each of these tests its own library of four marked and unmarked files.
 * Loading and file operations finish later, so the tests wait on signals or retry before they
 * compare.
 */
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/GroupChip.h"
#include "FolbyUI/Review/SensitiveController.h"
#include "FolbyUI/Review/SensitiveRow.h"
#include "FolbyUI/Review/SensitiveView.h"
#include "tests/support/ui/SeededModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::SeededModel;
using Group = SensitiveKind::Group;

namespace {

// Sets the kinds text and nothing else, which is enough for belongs(). Don't pass such an item to
// idsOf, which dereferences the id.
FileItem withKinds(const QString &kinds)
{
    FileItem f;
    f.sensitiveKinds = kinds;
    return f;
}

// One file for each situation: two known kinds, one known kind, a word that is no kind, and no
// kind. The constructor's order matters, because ids exist only after indexing and the kinds are
// saved by id.
struct ScratchSensitive : SeededModel
{
    // Read before the kinds are saved, so use these copies for their ids and paths; their
    // sensitiveKinds don't show what the database holds.
    FileItem card, passport, unknown, plain;

    ScratchSensitive()
    {
        scratch.write(u"Documents/statement.pdf"_s, "card");
        scratch.write(u"Pictures/passport.png"_s, "passport");
        scratch.write(u"Documents/odd.txt"_s, "odd");
        scratch.write(u"Documents/plain.txt"_s, "plain");
        scratch.indexHome();
        FolbyDatabase &db = scratch.engine().db();
        card = file(u"Documents/statement.pdf"_s);
        passport = file(u"Pictures/passport.png"_s);
        unknown = file(u"Documents/odd.txt"_s);
        plain = file(u"Documents/plain.txt"_s);
        // Two kinds from different groups put this one file in both Secrets and Money, which lets
        // the tests see a file counted twice across groups.
        db.saveSensitive(*card.id, { SensitiveKind::card, SensitiveKind::password });
        db.saveSensitive(*passport.id, { SensitiveKind::passport });
        // saveSensitive takes SensitiveKind values, so a word that is not one of them has to be
        // written with SQL.
        exec(u"UPDATE files SET sensitive_kinds = 'passwords', sensitive_state = 1 WHERE id = "_s
            + QString::number(*unknown.id));
        // Comes last, so the model starts over rows that are already marked.
        start();
    }
};

// Keeps the order of the files, so comparing the result with a list checks the order as well as
// the members. Every file must have an id.
QList<qint64> idsOf(const QList<FileItem> &files)
{
    QList<qint64> out;
    for (const FileItem &f : files)
        out << *f.id;
    return out;
}

} // namespace

class TestSensitive : public QObject
{
    Q_OBJECT
private slots:
    // The groups column lists each group that must accept the kinds, as plain ints. A known kind
    // brings in Group::all plus its own group; with unknown words alone the list is empty, so such
    // a file is not even in Group::all.
    void belongs_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QList<int>>("groups");
        QTest::newRow("card and password")
            << u"card,password"_s << QList<int> { Group::all, Group::secrets, Group::money };
        QTest::newRow("aadhaar") << u"aadhaar"_s << QList<int> { Group::all, Group::identity };
        QTest::newRow("otp is a secret") << u"otp"_s << QList<int> { Group::all, Group::secrets };
        QTest::newRow("bank") << u"bank"_s << QList<int> { Group::all, Group::money };
        QTest::newRow("only unknown words") << u"someday,ssn"_s << QList<int> {};
        QTest::newRow("unknown beside a kind")
            << u"pan,someday"_s << QList<int> { Group::all, Group::identity };
    }
    void belongs()
    {
        QFETCH(QString, kinds);
        QFETCH(QList<int>, groups);
        // Goes through every group, so a row also proves where a file does not belong: "bank" must
        // be refused by Secrets and Identity.
        for (Group g : Group::allCases())
            QCOMPARE(
                SensitiveController::belongs(withKinds(kinds), g), groups.contains(int(g.value())));
    }

    void wording()
    {
        // A count of 1 has its own singular sentence without the number; from 2 on, the number and
        // the plural appear.
        QCOMPARE(SensitiveController::folderPanelMessage(1),
            u"Choose a private folder for this file. You can undo this from History."_s);
        QCOMPARE(SensitiveController::folderPanelMessage(3),
            u"Choose a private folder for these 3 files. You can undo this from History."_s);
        QCOMPARE(SensitiveController::trashTitle(1), u"Sensitive: moved 1 item to the Trash"_s);
        QCOMPARE(SensitiveController::trashTitle(2), u"Sensitive: moved 2 items to the Trash"_s);
    }

    // Counts per group, the filter, and ticks that leave with their rows for good.
    void groupsAndTicks()
    {
        ScratchSensitive s;
        SensitiveController c(*s.model);
        // A controller counts as loading from construction, before load() is called. The spy is
        // attached before load() so that the signal can't be missed.
        QVERIFY(c.isLoading());
        QSignalSpy loaded(&c, &SensitiveController::loaded);
        c.load();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        QVERIFY(!c.isLoading());
        QCOMPARE(c.all().size(), 3); // the unknown kind is loaded but listed nowhere
        QCOMPARE(c.items().size(), 2);
        // The three groups add up to 3 although only 2 files are listed, because the statement is
        // counted under both Secrets and Money.
        QCOMPARE(c.count(Group::all), 2);
        QCOMPARE(c.count(Group::secrets), 1);
        QCOMPARE(c.count(Group::identity), 1);
        QCOMPARE(c.count(Group::money), 1);

        c.setChecked(s.card, true);
        QVERIFY(!c.allSelected());
        c.setChecked(s.passport, true);
        QVERIFY(c.allSelected());
        // The statement's row is not in Identity, so its tick is dropped here. Going back to
        // Group::all shows the row again but does not bring the tick back, so only the passport is
        // still selected.
        c.setGroup(Group::identity);
        QCOMPARE(idsOf(c.items()), QList<qint64> { *s.passport.id });
        QCOMPARE(idsOf(c.selectedFiles()), QList<qint64> { *s.passport.id });
        c.setGroup(Group::all);
        QCOMPARE(idsOf(c.selectedFiles()), QList<qint64> { *s.passport.id });
        c.setAllSelected(true);
        QCOMPARE(c.selectedFiles().size(), 2);
        c.setAllSelected(false);
        QVERIFY(c.checked().isEmpty());
    }

    // Not sensitive: the row leaves at once and stays gone once the store took it; a
    // dismissal the store refuses says so and the row comes back.
    void markSafeKeepsRowsTheStoreRefused()
    {
        ScratchSensitive s;
        SensitiveController c(*s.model);
        QSignalSpy loaded(&c, &SensitiveController::loaded);
        c.load();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);

        // Makes any update of sensitive_dismissed fail inside SQLite while reads and other updates
        // go on working, so only the dismissal is refused.
        s.exec(u"CREATE TRIGGER refuse BEFORE UPDATE OF sensitive_dismissed ON files "
               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        QVERIFY(s.run([&] { c.markSafe({ s.card }); }));
        QVERIFY(s.model->toast()->isError);
        QCOMPARE(s.model->toast()->message, u"Couldn't mark as not sensitive"_s);
        QVERIFY(idsOf(c.items()).contains(*s.card.id));
        // Read straight from the database, to show that the returned row matches what is stored
        // and is not just a redrawn list.
        QVERIFY(!s.scratch.engine().db().file(s.card.path)->sensitiveDismissed);

        s.exec(u"DROP TRIGGER refuse"_s);
        QSignalSpy done(s.model.get(), &AppModel::operationFinished);
        c.markSafe({ s.card });
        // Compared without waiting: the row must be gone when markSafe returns, before the
        // operation is reported as finished.
        QVERIFY(!idsOf(c.items()).contains(*s.card.id)); // at once
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        QVERIFY(!s.model->toast()->isError);
        QCOMPARE(s.model->toast()->message, u"Marked as not sensitive"_s);
        // The dismissal's own library change may reload the list too, before or after
        // this load: any load that ends after it reads what the store holds now.
        const int before = loaded.size();
        c.load();
        // Both halves are needed: a load must have ended since the count was taken, and no other
        // may still be running, or the list could be read halfway.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > before && !c.isLoading(), 10000);
        QCOMPARE(idsOf(c.items()), QList<qint64> { *s.passport.id });
    }

    void actionsOnTickedRows()
    {
        ScratchSensitive s;
        SensitiveView view(*s.model);
        view.resize(1000, 700);
        view.show();
        // The controller belongs to the view, which starts the first load itself; the test only
        // waits for it.
        SensitiveController &c = view.controller();
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
        QCOMPARE(view.findChild<GroupChip *>(u"group.all"_s)->count(), 2);
        QVERIFY(!view.findChild<KitButton *>(u"moveToTrash"_s)->isEnabled());
        // The bar's buttons as drawn: the two moves with their symbols, the dismissal without.
        QCOMPARE(view.findChild<KitButton *>(u"moveToFolder"_s)->symbol(), u"folder.badge.plus"_s);
        QCOMPARE(view.findChild<KitButton *>(u"moveToTrash"_s)->symbol(), u"trash"_s);
        QCOMPARE(view.findChild<KitButton *>(u"markNotSensitive"_s)->symbol(), QString());

        // Move: the folder question names the files; the model moves them.
        const QString vault = s.scratch.home() + u"/Vault"_s;
        QVERIFY(QDir().mkpath(vault));
        // The answer is set before the click, because the folder question is asked while the click
        // is being handled.
        FolderPicker::setNextAnswer(QStringList { vault });
        view.findChild<QCheckBox *>(u"selectAll"_s)->click();
        QVERIFY(view.findChild<KitButton *>(u"moveToTrash"_s)->isEnabled());
        QVERIFY(s.run([&] { view.findChild<KitButton *>(u"moveToFolder"_s)->click(); }));
        QCOMPARE(FolderPicker::lastRequest().message, SensitiveController::folderPanelMessage(2));
        QCOMPARE(FolderPicker::lastRequest().prompt, u"Move Here"_s);
        QVERIFY(QFileInfo::exists(vault + u"/passport.png"_s));

        // The new batch reloads the screen; trash the one the list shows first.
        QTRY_VERIFY_WITH_TIMEOUT(!c.items().isEmpty() && c.items().first().dirPath == vault, 10000);
        // Taken from the list as it now stands, since the test does not rely on which of the two
        // moved files comes first.
        const FileItem first = c.items().first();
        view.row(*first.id)->tick()->click();
        QCOMPARE(c.selectedFiles().size(), 1);
        QVERIFY(s.run([&] { view.findChild<KitButton *>(u"moveToTrash"_s)->click(); }));
        QCOMPARE(s.scratch.engine().db().batches(1).first().title,
            u"Sensitive: moved 1 item to the Trash"_s);
        QTRY_COMPARE_WITH_TIMEOUT(c.items().size(), 1, 10000);
    }

    void emptyStates()
    {
        ScratchSensitive s;
        // With every kind cleared nothing is loaded at all, which gives a different text from a
        // load whose files fit no group.
        s.exec(u"UPDATE files SET sensitive_kinds = NULL"_s);
        SensitiveView view(*s.model);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.controller().isLoading(), 10000);
        QVERIFY(view.findChild<QWidget *>(u"emptyState"_s));
        QVERIFY(!view.findChildren<QLabel *>().isEmpty());
        bool nothing = false;
        for (QLabel *l : view.findChildren<QLabel *>())
            nothing = nothing || l->text() == u"Nothing sensitive found"_s;
        QVERIFY(nothing);

        // Only an unknown word stored: loaded, but the group has nothing.
        s.exec(u"UPDATE files SET sensitive_kinds = 'passwords' WHERE id = "_s
            + QString::number(*s.unknown.id));
        // A second view, so that its first load already sees the unknown word just written.
        SensitiveView other(*s.model);
        other.show();
        QTRY_VERIFY_WITH_TIMEOUT(!other.controller().isLoading(), 10000);
        bool group = false;
        for (QLabel *l : other.findChildren<QLabel *>())
            group = group || l->text() == u"Nothing in this group"_s;
        QVERIFY(group);

        // Check again waits while the library is being indexed.
        s.model->setIsIndexing(true);
        // The button must follow the model's flag at once in both directions; nothing here waits
        // for it.
        QVERIFY(!other.findChild<QWidget *>(u"checkAgain"_s)->isEnabled());
        s.model->setIsIndexing(false);
        QVERIFY(other.findChild<QWidget *>(u"checkAgain"_s)->isEnabled());
    }
};

// The class declares Q_OBJECT in a .cpp file, so the moc output has to be included below it or the
// test won't link.
QTEST_MAIN(TestSensitive)
#include "tst_sensitive.moc"
