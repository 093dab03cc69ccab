/*
 * Checks the cleanup feature from its overview cards down to a reviewed batch going to the Trash.
 * Changes go into a model or a review list, the view takes them up through posted events or
 * finished futures, and the tests then read labels, ticks and selection back from the widgets.
 * Review lists get a loader set by the test before load() is called, so their content doesn't
 * depend on what a real scan would find. Since that content arrives asynchronously, checks on it
 * poll or run the event loop first. The confirmation handler and the application font are
 * process-wide, so the tests that change them put them back.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Cleanup/CleanupCardView.h"
#include "FolbyUI/Cleanup/CleanupReviewList.h"
#include "FolbyUI/Cleanup/CleanupReviewView.h"
#include "FolbyUI/Cleanup/CleanupView.h"
#include "FolbyUI/Kit/ConfirmDialog.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ui/ScratchModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPromise>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace folby;
using folby::test::ScratchModel;
using namespace Qt::StringLiterals;

namespace {

// A record for lists and rows only: nothing is written at its path here. Without an added date it
// stands for a file whose date is unknown, which the sorting and date texts treat as a case of its
// own.
FileItem file(
    qint64 id, const QString &name, qint64 size = 10, std::optional<QDateTime> added = std::nullopt)
{
    FileItem f = test::listedFile(id, u"/tmp/review/"_s + name, size);
    f.addedAt = added;
    return f;
}

// A future that is finished before the loader returns. The result outlives the local promise
// because the future shares its state, but finish() has to come first: a promise destroyed
// unfinished cancels its future. The list may still take the result later, so callers poll for the
// rows.
QFuture<QList<FileItem>> ready(const QList<FileItem> &files)
{
    QPromise<QList<FileItem>> promise;
    promise.start();
    promise.addResult(files);
    promise.finish();
    return promise.future();
}

// Keeps the order of the files, so comparing the names checks the sorting as well as the content.
QStringList names(const QList<FileItem> &files)
{
    QStringList out;
    for (const FileItem &f : files)
        out << f.name;
    return out;
}

// Loads answered by the test, in the order it chooses.
struct PendingLoads
{
    // One entry per load, in the order the list asked; the position is the index answer() takes.
    // The promises are held by shared pointer because a QPromise can't be copied.
    QList<std::pair<CleanupKind, std::shared_ptr<QPromise<QList<FileItem>>>>> calls;
    CleanupReviewList::Loader loader()
    {
        // Captures this, so the PendingLoads must outlive the list that holds the loader. The
        // tests declare it before the list, which is therefore destroyed first.
        return [this](CleanupKind kind) {
            auto promise = std::make_shared<QPromise<QList<FileItem>>>();
            // Started but not finished: the future stays running, and the list loading, until
            // answer() is called.
            promise->start();
            calls.append({ kind, promise });
            return promise->future();
        };
    }
    // Answers the i-th load, counted from 0 over the whole test. Each load can be answered once,
    // and i must be below calls.size().
    void answer(int i, const QList<FileItem> &files)
    {
        // The result goes in before finish(), as a finished promise takes no more results.
        calls[i].second->addResult(files);
        calls[i].second->finish();
    }
};

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the one it is
// named after. The class has no fields, so tests share nothing through it and can be run one at a
// time.
class TestCleanup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Theme::install(); }

    void screenStates_data()
    {
        QTest::addColumn<bool>("withCards");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("emptyTitle"); // empty: the grid shows
        QTest::addColumn<QString>("button");
        // The four combinations of cards and scanning. The button's text follows scanning alone,
        // while the empty state shows only without cards and changes its title during a scan.
        QTest::newRow("none, idle") << false << false << u"All neat"_s << u"Scan Again"_s;
        QTest::newRow("none, scanning") << false << true << u"Looking around…"_s << u"Scanning…"_s;
        QTest::newRow("cards, scanning") << true << true << QString() << u"Scanning…"_s;
        QTest::newRow("cards, idle") << true << false << QString() << u"Scan Again"_s;
    }
    void screenStates()
    {
        QFETCH(bool, withCards);
        QFETCH(bool, scanning);
        QFETCH(QString, emptyTitle);
        QFETCH(QString, button);
        ScratchModel s;
        CleanupView view(*s.model);
        // One item with two sample ids, and three items with none. Both cards hold 0 bytes, and no
        // sample records are given to the model, so the cards must also build without them.
        if (withCards)
            s.model->setCleanupCards({ CleanupCard { CleanupKind::oldInstallers, 1, 0, { 1, 2 } },
                CleanupCard { CleanupKind::duplicates, 3, 0, {} } });
        s.model->setIsScanningCleanup(scanning);
        // Delivers the queued call to this view at once, without a wait. Before it the widgets
        // would still show the state from before the model changed.
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall); // the screen's update
        auto *empty = view.findChild<QWidget *>(u"cleanup.empty"_s);
        // A missing empty state reads as an empty string, so one comparison covers both its title
        // and its absence when there are cards.
        QCOMPARE(empty ? empty->accessibleName() : QString(), emptyTitle);
        QCOMPARE(bool(view.findChild<QWidget *>(u"cleanup.grid"_s)), withCards);
        auto *scan = view.findChild<GlyphButton *>(u"cleanup.scan"_s);
        QCOMPARE(scan->text(), button);
        QCOMPARE(scan->isEnabled(), !scanning);
        // Cards of 0 bytes still read as nothing to clean.
        QCOMPARE(view.findChild<ThemedLabel *>(u"cleanup.subtitle"_s)->text(),
            u"Nothing to clean right now"_s);
        if (withCards) {
            auto *card = view.findChild<CleanupCardView *>(u"cleanup.card.oldInstallers"_s);
            QCOMPARE(card->findChild<ThemedLabel *>(u"count"_s)->text(), u"1 item"_s);
            card->click();
            QCOMPARE(s.model->selection(), SidebarItem::forCleanupKind(CleanupKind::oldInstallers));
            view.findChild<CleanupCardView *>(u"cleanup.card.duplicates"_s)->click();
            // Duplicates have a sidebar destination of their own, so this card must not open a
            // cleanup review as the one for old installers does.
            QCOMPARE(s.model->selection(), SidebarItem(SidebarItem::duplicates));
        }
    }

    // A scan ends with its cards, their samples and the end of scanning announced one
    // after another: the screen builds its cards once for the three, with all of them.
    void oneBuildPerScanEnd()
    {
        ScratchModel s;
        CleanupView view(*s.model);
        s.model->setIsScanningCleanup(true);
        // Takes the update for the start of the scan out of the way, so that its build is already
        // in the count read next.
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
        const int before = view.builds();
        s.model->setCleanupCards({ CleanupCard { CleanupKind::oldInstallers, 1, 2048, { 1 } } });
        s.model->setCleanupSamples({ { 1, file(1, u"Setup.dmg"_s, 2048) } });
        s.model->setIsScanningCleanup(false);
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
        // Three model changes, one build: a rebuild for each change would give before + 3. The
        // card and the button's text checked below show that this build came after the last of
        // them.
        QCOMPARE(view.builds(), before + 1);
        QVERIFY(view.findChild<CleanupCardView *>(u"cleanup.card.oldInstallers"_s));
        QCOMPARE(view.findChild<GlyphButton *>(u"cleanup.scan"_s)->text(), u"Scan Again"_s);
    }

    void cardTexts()
    {
        QCOMPARE(CleanupView::subtitleFor(2048),
            u"You could free up to "_s + ByteFormat::shortString(2048));
        // The samples follow the card's own order, not the hash's, and an id without a record is
        // skipped: 3, 9, 4 with records for 4 and 3 gives c, then d.
        const CleanupCard card { CleanupKind::largeFiles, 2, 5000, { 3, 9, 4 } };
        QHash<qint64, FileItem> samples { { 4, file(4, u"d"_s) }, { 3, file(3, u"c"_s) } };
        QCOMPARE(
            names(CleanupCardView::samplesOf(card, samples)), (QStringList { u"c"_s, u"d"_s }));
        QCOMPARE(CleanupCardView::accessibleNameOf(card),
            u"Large files: "_s + ByteFormat::shortString(5000) + u", 2 items"_s);
    }

    void staleLoadsAreDropped()
    {
        ScratchModel s;
        PendingLoads loads;
        CleanupReviewList list(*s.model, CleanupKind::oldInstallers);
        list.setLoader(loads.loader());
        list.load(false);
        // Changing the kind starts a load by itself, hence two calls after a single load(). Call 0
        // belongs to the old installers, call 1 to the unused apps.
        list.setKind(CleanupKind::unusedApps);
        QCOMPARE(loads.calls.size(), 2);
        QVERIFY(list.items().isEmpty() && list.checked().isEmpty() && list.loading());
        // The current kind's answer comes first; the late one for the old kind is dropped.
        loads.answer(1, { file(5, u"Old.app"_s) });
        QTRY_VERIFY(!list.loading());
        loads.answer(0, { file(1, u"a.dmg"_s), file(2, u"b.pkg"_s) });
        QSignalSpy changed(&list, &CleanupReviewList::changed);
        // Gives the late answer its chance to arrive. Without this the check below would pass even
        // if the list did take stale results.
        QCoreApplication::processEvents();
        QCOMPARE(names(list.items()), QStringList { u"Old.app"_s });
        QVERIFY(list.checked().isEmpty()); // unused apps start unticked
        // Two loads of the same kind: only the newer one counts.
        list.load(true);
        // These are calls 2 and 3, as the indexes go on from the two loads above. The newer one,
        // 3, is answered first, and the older must not overwrite it afterwards.
        list.load(false);
        loads.answer(3, { file(6, u"New.app"_s) });
        QTRY_COMPARE(names(list.items()), QStringList { u"New.app"_s });
        loads.answer(2, { file(7, u"Stale.app"_s) });
        QCoreApplication::processEvents();
        QCOMPARE(names(list.items()), QStringList { u"New.app"_s });
    }

    void ticksAfterLoads()
    {
        ScratchModel s;
        PendingLoads loads;
        CleanupReviewList list(*s.model, CleanupKind::forgottenDownloads);
        list.setLoader(loads.loader());
        list.load(false);
        loads.answer(0, { file(1, u"a"_s, 5), file(2, u"b"_s, 7), file(3, u"c"_s, 9) });
        QTRY_VERIFY(!list.loading());
        // Forgotten downloads start with everything ticked, unlike unused apps. The total is then
        // 5 + 7 + 9 = 21 bytes.
        QVERIFY(list.allSelected());
        QCOMPARE(list.selectedBytes(), 21);
        list.setChecked(list.items()[0], false);
        QVERIFY(!list.allSelected());
        QCOMPARE(list.selectedCountText(), u"2 selected"_s);
        // A reload keeps ticks of files still listed; new ones come unticked.
        list.load(true);
        // Before this answer files 2 and 3 are ticked and 1 is not. File 2 is gone from the new
        // list, 1 stays unticked and 4 is new, which leaves only 3 ticked.
        loads.answer(1, { file(1, u"a"_s), file(3, u"c"_s), file(4, u"d"_s) });
        QTRY_VERIFY(std::any_of(list.items().cbegin(), list.items().cend(),
            [](const FileItem &f) { return f.id == 4; })); // the new list is taken
        QCOMPARE(list.checked(), (QSet<qint64> { 3 }));
        list.setAllSelected(true);
        QCOMPARE(list.checked().size(), 3);
        list.setAllSelected(false);
        QVERIFY(list.checked().isEmpty());
    }

    void sortOrders_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("order");
        // Sizes are b10 9, B2 7, a 5 and c 5; the tie between a and c leaves a first.
        QTest::newRow("largest") << int(ResultSort::largest)
                                 << QStringList { u"b10"_s, u"B2"_s, u"a"_s, u"c"_s };
        // By added date: a on day 0, B2 on day 1, b10 on day 2. c has no date and counts as older
        // than all of them, so it leads here and comes last under newest.
        QTest::newRow("oldest") << int(ResultSort::oldest)
                                << QStringList { u"c"_s, u"a"_s, u"B2"_s, u"b10"_s };
        QTest::newRow("newest") << int(ResultSort::newest)
                                << QStringList { u"b10"_s, u"B2"_s, u"a"_s, u"c"_s };
        // Names compare without regard to case and with numbers by value: a plain character
        // comparison would put B2 before a, and b10 before b2.
        QTest::newRow("name") << int(ResultSort::name)
                              << QStringList { u"a"_s, u"B2"_s, u"b10"_s, u"c"_s };
    }
    void sortOrders()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, order);
        const QDateTime t(QDate(2025, 1, 1), QTime(0, 0));
        const QList<FileItem> items { file(1, u"a"_s, 5, t), file(2, u"b10"_s, 9, t.addDays(2)),
            file(3, u"c"_s, 5), file(4, u"B2"_s, 7, t.addDays(1)) };
        QCOMPARE(
            names(CleanupReviewList::sorted(items, ResultSort(ResultSort::Value(sort)))), order);
    }

    void texts()
    {
        ScratchModel s;
        CleanupReviewList list(*s.model, CleanupKind::bigOldVideos);
        // The message quotes the kind's own rule, in typographic quotes written as escapes.
        QCOMPARE(list.emptyMessage(),
            u"Nothing matches \u201Cover 500 mb and not opened for 6 months\u201D right now."_s);
        QCOMPARE(list.batchTitle(1), u"Big old videos: moved 1 item to the Trash"_s);
        QCOMPARE(ReviewRow::tildePath(u"/home/u/Docs"_s, u"/home/u"_s), u"~/Docs"_s);
        // This path begins with the same characters as the home folder but lies outside it: the
        // home must match up to a path separator before it is shortened to a tilde.
        QCOMPARE(ReviewRow::tildePath(u"/home/user2/Docs"_s, u"/home/u"_s), u"/home/user2/Docs"_s);
        // Read once and passed in, so the 5 and 10 seconds below are exact however slowly the test
        // runs.
        const QDateTime now = QDateTime::currentDateTime();
        FileItem f = file(1, u"x"_s);
        QCOMPARE(ReviewRow::dateLine(f, now), u"Added —"_s);
        // With no added date, the modified date stands in for it under the same word.
        f.modifiedAt = now.addSecs(-5);
        QCOMPARE(ReviewRow::dateLine(f, now), u"Added Just now"_s);
        // An opened date takes precedence even when it is the older one: opened 10 seconds ago
        // wins over modified 5 seconds ago.
        f.lastOpenedAt = now.addSecs(-10);
        QCOMPARE(ReviewRow::dateLine(f, now), u"Opened Just now"_s);
    }

    void trashAllMovesEveryListedFileWithUndo()
    {
        ScratchModel s;
        const QString a = s.scratch.write(u"Downloads/old-a.dmg"_s, QByteArray(100, 'a'));
        const QString b = s.scratch.write(u"Downloads/old-b.dmg"_s, QByteArray(200, 'b'));
        // The files have to be indexed before the library is asked for them: the loop below waits
        // for each lookup and dereferences its result, so a record must be there.
        s.scratch.indexHome();
        QList<FileItem> files;
        for (const QString &p : { a, b })
            files << *s.model->engine().library().file(p).result();
        s.model->setSelection(SidebarItem::forCleanupKind(CleanupKind::oldInstallers));
        CleanupReviewView view(*s.model, CleanupKind::oldInstallers);
        // The list gets exactly these two files, whatever the kind's own rule would pick.
        view.list().setLoader([files](CleanupKind) { return ready(files); });
        view.list().load(false);
        QTRY_COMPARE(view.rows().size(), 2);
        // Clicking a row's name flips its tick; the picture does not.
        QVERIFY(view.rows()[0]->isChecked());
        // Half the width and 10 pixels down lands on the name, clear of the picture at the row's
        // start.
        QTest::mouseClick(
            view.rows()[0], Qt::LeftButton, {}, QPoint(view.rows()[0]->width() / 2, 10));
        QVERIFY(!view.rows()[0]->isChecked());
        QCOMPARE(view.list().checked().size(), 1);
        QTest::mouseClick(
            view.rows()[1], Qt::LeftButton, {}, QPoint(view.rows()[1]->width() / 2, 10));
        QVERIFY(!view.rows()[1]->isChecked());
        QVERIFY(!view.findChild<QWidget *>(u"review.trashSelected"_s)->isEnabled());
        // Called directly because the disabled button wouldn't pass on a click: the method itself
        // must cope with an empty selection.
        view.trashSelected(); // nothing ticked: nothing moves
        QCOMPARE(view.list().items().size(), 2);
        // The picture previews and leaves the tick alone.
        view.rows()[0]->preview();
        QCOMPARE(s.model->quickLookURL(), view.rows()[0]->item().url());
        QVERIFY(!view.rows()[0]->isChecked());

        QString asked;
        // Stands in for the sheet and answers yes without showing one. It refers to the local
        // variable asked, so it is removed again as soon as trashAll() returns.
        ConfirmDialog::setHandler([&](const ConfirmDialog::Question &q) {
            asked = q.title;
            return true;
        });
        // Set up before the move starts, so the signal can't be missed.
        QSignalSpy done(s.model.get(), &AppModel::operationFinished);
        // Both rows are unticked by now, so this also shows that moving everything ignores the
        // ticks.
        view.trashAll();
        ConfirmDialog::setHandler({});
        QCOMPARE(asked, u"Move all 2 items to the Trash?"_s);
        // Checked before waiting for the operation: the list drops the files right away, while
        // their absence from the disk is checked only once it has finished.
        QVERIFY(view.list().items().isEmpty());
        QVERIFY(done.wait(10000));
        QVERIFY(!QFile::exists(a) && !QFile::exists(b));
        // Polled, as the history may be updated after the operation reports its end.
        QTRY_VERIFY(!s.model->batches().isEmpty());
        QCOMPARE(s.model->batches().first().title, u"Old installers: moved 2 items to the Trash"_s);
    }

    // A sparse image of 1.4 GB takes almost nothing on disk: its row shows its size, as
    // every other screen does, and what trashing it frees labelled as such.
    void rowShowsTheSizeAndLabelsWhatTrashingFrees()
    {
        ScratchModel s;
        FileItem sparse = file(1, u"disk.iso"_s, 1'400'000'000);
        sparse.privateSize = 0;
        // Rounded up to whole disk blocks: the size alone.
        FileItem plain = file(2, u"movie.mkv"_s, 2'000'000'000);
        // 488,282 blocks of 4,096 bytes, 3,072 bytes more than the size. Such a surplus is no
        // reason to show a second figure.
        plain.privateSize = 2'000'003'072;
        s.model->setSelection(SidebarItem::forCleanupKind(CleanupKind::largeFiles));
        CleanupReviewView view(*s.model, CleanupKind::largeFiles);
        view.resize(900, 600);
        view.show();
        // The clicks below are placed by row width, so the window must be laid out on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.list().setLoader([=](CleanupKind) { return ready({ plain, sparse }); });
        view.list().load(false);
        QTRY_COMPARE(view.rows().size(), 2);
        // A click on the row ticks it as a person does; its figures stay what they are.
        for (ReviewRow *row : view.rows())
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
        // A hidden label reads as empty, just like a missing one. Visibility is asked relative to
        // the row, so scrolling or a covered window doesn't change the answer.
        const auto text = [](ReviewRow *row, const QString &name) {
            auto *label = row->findChild<QLabel *>(name);
            return label && label->isVisibleTo(row) ? label->text() : QString();
        };
        // Finds the rows by name, so the check doesn't rest on the list's sort order.
        ReviewRow *sparseRow
            = view.rows()[0]->item().name == u"disk.iso"_s ? view.rows()[0] : view.rows()[1];
        ReviewRow *plainRow = sparseRow == view.rows()[0] ? view.rows()[1] : view.rows()[0];
        QCOMPARE(text(sparseRow, u"review.row.size"_s), ByteFormat::shortString(1'400'000'000));
        QCOMPARE(text(sparseRow, u"review.row.frees"_s), u"frees "_s + ByteFormat::shortString(0));
        QCOMPARE(text(plainRow, u"review.row.size"_s), ByteFormat::shortString(2'000'000'000));
        QCOMPARE(text(plainRow, u"review.row.frees"_s), QString());
    }

    // Rows of 3.9 GB, 1.75 GB, 3.02 GB and 389 MB ticked and unticked by clicks: every
    // figure of the footer and the rows is set in the installed face the text uses,
    // whatever the application's font names (the toolkit's alias, or a face that isn't
    // installed), so no size and weight can be matched to another family.
    void figuresInTheTextsFace_data()
    {
        QTest::addColumn<QString>("appFamily");
        QTest::newRow("the toolkit's alias") << u"Sans Serif"_s;
        QTest::newRow("a face not installed") << u"Folby Missing Face"_s;
    }
    void figuresInTheTextsFace()
    {
        QFETCH(QString, appFamily);
        const QFont before = QApplication::font();
        // Runs on every way out, including the early return of a failed check, so later tests
        // don't inherit the font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        // Set before the view exists, so its labels are built under this font.
        QApplication::setFont(QFont(appFamily, 10));
        ScratchModel s;
        const QList<FileItem> files { file(1, u"a.iso"_s, 3'900'000'000),
            file(2, u"b.iso"_s, 1'750'000'000), file(3, u"c.iso"_s, 3'020'000'000),
            file(4, u"d.iso"_s, 389'000'000) };
        s.model->setSelection(SidebarItem::forCleanupKind(CleanupKind::largeFiles));
        CleanupReviewView view(*s.model, CleanupKind::largeFiles);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.list().setLoader([=](CleanupKind) { return ready(files); });
        view.list().load(false);
        QTRY_COMPARE(view.rows().size(), 4);
        auto *total = view.findChild<QLabel *>(u"review.selectedBytes"_s);
        QVERIFY(total);
        const QStringList installed = QFontDatabase::families();
        // The date label serves as the reference for the text's face. QFontInfo gives the family
        // really used for drawing, where QFont only gives the one asked for.
        const QString face
            = QFontInfo(view.rows()[0]->findChild<QLabel *>(u"review.row.date"_s)->font()).family();
        QVERIFY(installed.contains(face));
        QStringList seen;
        // What is wrong with a figure's face, or nothing.
        const auto problem = [&](QLabel *label) {
            // Also records the text, so the end of the test can tell that real figures were looked
            // at and not blank labels.
            seen << label->text();
            const QString asked = label->font().family();
            const QString drawn = QFontInfo(label->font()).family();
            // Both must hold: the family asked for is installed by that very name, and it is the
            // one drawn. An alias fails even if it happens to resolve to the right face. The
            // message returned appears in the failed comparison.
            return installed.contains(asked) && drawn == face
                ? QString()
                : label->text() + u" asks for "_s + asked + u", drawn in "_s + drawn;
        };
        for (ReviewRow *row : view.rows()) {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
            QCOMPARE(problem(total), QString());
            QCOMPARE(problem(row->findChild<QLabel *>(u"review.row.size"_s)), QString());
        }
        // The second pass flips every tick back, so the total is checked at each step both ways.
        for (ReviewRow *row : view.rows()) {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
            QCOMPARE(problem(total), QString());
        }
        QVERIFY(seen.contains(ByteFormat::shortString(389'000'000)));
        QVERIFY(seen.contains(ByteFormat::shortString(3'900'000'000)));
    }

    // The confirmation is a sheet of the kit: its title and message as labels, and
    // Cancel (the default) and the action as kit buttons that answer when clicked.
    void confirmationSheetAnswers_data()
    {
        QTest::addColumn<QString>("press"); // a button's objectName, or "return"
        QTest::addColumn<bool>("answer");
        QTest::newRow("action") << u"confirmDialog.action"_s << true;
        QTest::newRow("cancel") << u"confirmDialog.cancel"_s << false;
        QTest::newRow("return keeps the files") << u"return"_s << false;
    }
    void confirmationSheetAnswers()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        QWidget window;
        window.show();
        QStringList shown;
        QString sheetName;
        // This and pressed start at the failing value, so the test can't pass if the timer finds
        // no sheet.
        bool hasMessageBox = true;
        bool pressed = false;
        // Reads the sheet and answers it; whatever is missing, the sheet is closed, so
        // ask() always returns and the checks below report what was wrong.
        QTimer::singleShot(0, this, [&] {
            auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            sheetName = sheet->objectName();
            hasMessageBox = sheet->findChild<QMessageBox *>() != nullptr;
            for (const char *name : { "confirmDialog.title", "confirmDialog.message" })
                if (auto *label = sheet->findChild<ThemedLabel *>(QString::fromLatin1(name)))
                    shown << label->text();
            if (press == u"return") {
                // Return triggers the default button, which is Cancel, so a hasty key press moves
                // nothing.
                QTest::keyClick(sheet, Qt::Key_Return);
                pressed = true;
            } else if (auto *button = sheet->findChild<KitButton *>(press)) {
                QTest::mouseClick(button, Qt::LeftButton);
                pressed = true;
            }
            if (sheet->isVisible())
                sheet->done(-1);
        });
        // Blocks in an event loop of its own until the sheet is answered. The timer has to be set
        // before this call, since it fires inside that loop.
        const bool got = ConfirmDialog::ask(&window,
            { u"Move 2 files to the Trash?"_s, u"You can put them back from History."_s,
                u"Move to Trash"_s });
        QCOMPARE(sheetName, u"confirmDialog"_s);
        QVERIFY(!hasMessageBox);
        QVERIFY(pressed);
        QCOMPARE(got, answer);
        QCOMPARE(shown,
            (QStringList {
                u"Move 2 files to the Trash?"_s, u"You can put them back from History."_s }));
    }

    void rendersInLightAndDark()
    {
        for (Appearance appearance : { Appearance::light, Appearance::dark }) {
            ScratchModel s;
            s.model->setCleanupCards(
                { CleanupCard { CleanupKind::largeFiles, 2, 5'000'000'000, {} },
                    CleanupCard { CleanupKind::oldScreenshots, 1, 4000, {} } });
            // Declared after the model and so destroyed before it, along with the views the layout
            // makes its children, which refer to that model.
            QWidget window;
            Theme::setWindowAppearance(&window, appearance);
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(new CleanupView(*s.model));
            auto *review = new CleanupReviewView(*s.model, CleanupKind::largeFiles);
            review->list().setLoader(
                [](CleanupKind) { return ready({ file(1, u"movie.mov"_s, 2'000'000'000) }); });
            review->list().load(false);
            layout->addWidget(review);
            window.resize(1000, 1000);
            window.show();
            // Waits for the loaded row, or the picture could show a list still loading.
            QTRY_COMPARE(review->rows().size(), 1);
            const QImage image = window.grab().toImage();
            QVERIFY(!image.isNull());
            // The test only asks for a picture that isn't null; the looks are for a person to
            // judge. The variable names a folder that must already exist, as saving doesn't create
            // it, and the files are cleanup-light.png and cleanup-dark.png.
            if (qEnvironmentVariableIsSet("FOLBY_SHOTS"))
                image.save(qEnvironmentVariable("FOLBY_SHOTS") + u"/cleanup-"_s
                    + (appearance == Appearance::dark ? u"dark"_s : u"light"_s) + u".png"_s);
        }
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestCleanup)
#include "tst_cleanup.moc"
