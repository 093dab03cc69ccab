/*
 * Checks how past file actions are grouped by day, worded on their cards and put back. The first
 * slots pass dates, batches and items straight to HistoryDays and BatchCardRules, mostly from
 * tables and with a fixed locale and zone, and compare the results. The later ones work on a
 * scratch home with a running model: two act through the buttons of a HistoryView, the last calls
 * AppModel directly. Much of what they look at arrives after the call that caused it, so they wait
 * with h.run, QTRY macros and a spy on itemsLoaded, and each step relies on the one before.
 */
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/History/BatchCard.h"
#include "FolbyUI/History/BatchItemList.h"
#include "FolbyUI/History/HistoryDays.h"
#include "FolbyUI/History/HistoryView.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/BatchCardRules.h"
#include "FolbyUI/Theme/Theme.h"
#include "tests/support/ui/SeededModel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::SeededModel;

namespace {

// The offset makes local and UTC dates differ, so grouping by the wrong one shows up in the
// titles.
const QTimeZone kKolkata(QByteArrayLiteral("Asia/Kolkata")); // UTC+5:30, no daylight saving

// Builds a batch in memory, with no store behind it. The counts, bytes and undoneAt keep their
// defaults unless the caller sets them, as batchHeader() does.
ActionBatch batchAt(qint64 id, const QDateTime &created)
{
    ActionBatch b;
    b.id = id;
    b.kind = u"trash"_s;
    b.title = u"t"_s;
    b.source = u"you"_s;
    b.createdAt = created;
    return b;
}

// Takes a wall-clock time in Kolkata and returns the same instant in UTC, so the grouping has to
// convert it back: 00:01 on 8 January becomes 18:31 on 7 January.
QDateTime kolkata(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), kKolkata).toUTC();
}

struct ScratchHistory : SeededModel
{

    // The files must exist before indexHome() runs, since the slots look them up later with
    // h.file().
    ScratchHistory()
    {
        scratch.write(u"Documents/a.txt"_s, "alpha");
        scratch.write(u"Documents/b.txt"_s, "bravo");
        scratch.indexHome();
        start();
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for its
// namesake. The class has no fields and each slot that needs a model makes its own ScratchHistory,
// so no batch carries over to the next slot.
class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void dayTitle_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("title");
        // A fixed Thursday, so the expected titles do not depend on the clock; 5 January is the
        // Monday before it.
        const QDate today(2026, 1, 8);
        QTest::newRow("today") << today << today << u"TODAY"_s;
        QTest::newRow("yesterday") << today.addDays(-1) << today << u"YESTERDAY"_s;
        QTest::newRow("earlier this week") << QDate(2026, 1, 5) << today << u"MONDAY, JAN 5"_s;
        QTest::newRow("another year, no year shown")
            << QDate(2025, 3, 7) << today << u"FRIDAY, MAR 7"_s;
        // Only the same day and the day before get a word. A comparison such as day >= today would
        // title this row TODAY.
        QTest::newRow("a later day is not today")
            << today.addDays(1) << today << u"FRIDAY, JAN 9"_s;
    }
    void dayTitle()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, today);
        QFETCH(QString, title);
        // The locale is given explicitly because the weekday and month names would otherwise
        // follow the machine's settings.
        QCOMPARE(HistoryDays::title(day, today, QLocale(QLocale::English, QLocale::UnitedStates)),
            title);
    }

    void sectionsFollowTheZoneNewestFirst()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The store's order: newest first, with two batches at one moment (7 before 6).
        const QList<ActionBatch> batches = {
            batchAt(9, kolkata(2026, 1, 8, 0, 1)), batchAt(8, kolkata(2026, 1, 7, 23, 59)),
            batchAt(7, kolkata(2026, 1, 7, 9, 0)), batchAt(6, kolkata(2026, 1, 7, 9, 0)),
            batchAt(4, kolkata(2026, 1, 5, 12, 0)),
            batchAt(5, kolkata(2026, 1, 7, 10, 0)), // out of order in the list
        };
        const QList<HistoryDays::Section> s
            = HistoryDays::sections(batches, QDate(2026, 1, 8), kKolkata, us);
        // 6 January has no batch and gets no empty section, so the four days from the 5th to the
        // 8th give three sections.
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[0].title, u"TODAY"_s);
        QCOMPARE(s[1].title, u"YESTERDAY"_s);
        QCOMPARE(s[2].title, u"MONDAY, JAN 5"_s);
        auto ids = [](const HistoryDays::Section &section) {
            QList<qint64> out;
            for (const ActionBatch &b : section.batches)
                out << b.id;
            return out;
        };
        QCOMPARE(ids(s[0]), QList<qint64>({ 9 }));
        // Batch 5 is last in the input but belongs at 10:00, so it is sorted in between 8 at 23:59
        // and the pair at 09:00. Batches 7 and 6 share one moment and stay in the order they came.
        QCOMPARE(ids(s[1]), QList<qint64>({ 8, 5, 7, 6 }));
        QCOMPARE(ids(s[2]), QList<qint64>({ 4 }));

        // In UTC, 00:01 and 23:59 in Kolkata (18:31 and 18:29 UTC) fall on one day.
        const QList<HistoryDays::Section> utc
            = HistoryDays::sections(batches.mid(0, 2), QDate(2026, 1, 7), QTimeZone::utc(), us);
        QCOMPARE(utc.size(), 1);
        QCOMPARE(utc[0].batches.size(), 2);
        // No batches give no sections at all, not even an empty one for today.
        QVERIFY(HistoryDays::sections({}, QDate(2026, 1, 7), kKolkata, us).isEmpty());
    }

    // The columns up to "undone" are written into the batch; the last four are the expected texts.
    // An empty pill or button stands for a rule that returns no value, because batchHeader() reads
    // both with value_or(QString()).
    void batchHeader_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("items");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("restored");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("undone");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("button");
        QTest::newRow("one trashed file")
            << u"trash"_s << u"you"_s << 1LL << 1LL << 0LL << 2000LL << false << u"trash"_s
            << u"3:41 PM · 1 item · 2 KB freed"_s << QString() << u"Put Back"_s;
        // Zero bytes drop the "freed" part altogether. The symbol is still the trash one: in this
        // table only a rename or an undone batch gets another.
        QTest::newRow("move, no bytes")
            << u"move"_s << u"you"_s << 3LL << 3LL << 0LL << 0LL << false << u"trash"_s
            << u"3:41 PM · 3 items"_s << QString() << u"Put All Back"_s;
        QTest::newRow("automatic rename")
            << u"rename"_s << u"auto-name"_s << 1234LL << 1234LL << 0LL << 0LL << false
            << u"pencil"_s << u"3:41 PM · 1,234 items · automatic"_s << QString()
            << u"Put All Back"_s;
        // The facts count all 5 items while the pill counts only the 3 restored. The button stays
        // because 2 items are still done.
        QTest::newRow("by a rule, partly back")
            << u"zip"_s << u"rule"_s << 5LL << 2LL << 3LL << 10LL << false << u"trash"_s
            << u"3:41 PM · 5 items · 10 bytes freed · by a rule"_s << u"3 put back"_s
            << u"Put All Back"_s;
        // With no item done there is nothing to put back, so there is no button.
        QTest::newRow("nothing done")
            << u"trash"_s << u"you"_s << 2LL << 0LL << 0LL << 0LL << false << u"trash"_s
            << u"3:41 PM · 2 items"_s << QString() << QString();
        // Being undone takes precedence over the kind: the arrow replaces the pencil, and the pill
        // says "Put back" without a count. The button remains for the one item still done, and its
        // title follows the 2 items of the batch, not the 1 that is left.
        QTest::newRow("undone, one still done")
            << u"rename"_s << u"you"_s << 2LL << 1LL << 1LL << 0LL << true
            << u"arrow.uturn.backward"_s << u"3:41 PM · 2 items"_s << u"Put back"_s
            << u"Put All Back"_s;
    }
    void batchHeader()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(qint64, items);
        QFETCH(qint64, done);
        QFETCH(qint64, restored);
        QFETCH(qint64, bytes);
        QFETCH(bool, undone);
        QFETCH(QString, symbol);
        QFETCH(QString, facts);
        QFETCH(QString, pill);
        QFETCH(QString, button);
        ActionBatch b = batchAt(1, QDateTime(QDate(2026, 1, 5), QTime(15, 41), QTimeZone::utc()));
        b.kind = kind;
        b.source = source;
        b.itemCount = items;
        b.doneCount = done;
        b.restoredCount = restored;
        b.bytes = bytes;
        // Being set is what marks a batch as undone; none of the expected texts shows this time.
        if (undone)
            b.undoneAt = b.createdAt.addSecs(60);
        QCOMPARE(BatchCardRules::badge(b).symbol, symbol);
        // The space before PM in the short time format differs between versions of the locale
        // data, so the time in the expected text is swapped for what this locale really produces.
        QCOMPARE(BatchCardRules::facts(
                     b, QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates))
                     .join(u' '),
            QString(facts).replace(u"3:41 PM"_s,
                QLocale(QLocale::English, QLocale::UnitedStates)
                    .toString(QTime(15, 41), QLocale::ShortFormat)));
        QCOMPARE(BatchCardRules::pill(b).value_or(QString()), pill);
        QCOMPARE(BatchCardRules::putAllBackTitle(b).value_or(QString()), button);
        // The key joins the open state and both counts, so 3 restored and 2 done give "true-3-2".
        // A change in either count gives a different key.
        QCOMPARE(BatchCardRules::itemLoadKey(true, b),
            u"true-"_s + QString::number(restored) + u'-' + QString::number(done));
    }

    void itemControl_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reversible");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        using K = BatchCardRules::ItemControl::Kind;
        using S = ActionItem::Status;
        QTest::newRow("done") << int(S::done) << true << int(K::putBackButton) << u"Put Back"_s
                              << QString();
        // An item that is done but not reversible gets neither button nor pill.
        QTest::newRow("done, cannot be undone")
            << int(S::done) << false << int(K::none) << QString() << QString();
        QTest::newRow("restored") << int(S::restored) << true << int(K::pill) << u"Put back"_s
                                  << QString();
        QTest::newRow("gone") << int(S::gone) << true << int(K::pill) << u"Trash emptied"_s
                              << QString();
        QTest::newRow("failed") << int(S::failed) << true << int(K::pill) << u"Didn't move"_s
                                << u"why"_s;
        QTest::newRow("skipped") << int(S::skipped) << true << int(K::pill) << u"Skipped"_s
                                 << u"why"_s;
        QTest::newRow("pending") << int(S::pending) << true << int(K::pill) << u"Pending"_s
                                 << u"why"_s;
    }
    void itemControl()
    {
        QFETCH(int, status);
        QFETCH(bool, reversible);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        ActionItem item;
        item.status = ActionItem::Status(status);
        item.reversible = reversible;
        // Every row carries an error, so the tooltip column shows which states pass it on: failed,
        // skipped and pending do, the others leave the tooltip empty.
        item.error = u"why"_s;
        const BatchCardRules::ItemControl c = BatchCardRules::control(item);
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.text, text);
        QCOMPARE(c.tooltip, tooltip);
        if (ActionItem::Status(status) == ActionItem::Status::failed)
            QCOMPARE(c.color, BatchCardRules::failedOrange);
        QCOMPARE(BatchCardRules::folderText(u"/home/u/Documents/a.txt"_s, u"/home/u"_s),
            u"~/Documents"_s);
        // "/home/user2" begins with the letters of "/home/u" but lies outside it, so the home
        // folder must match as a whole path part before it is shortened to "~".
        QCOMPARE(
            BatchCardRules::folderText(u"/home/user2/a.txt"_s, u"/home/u"_s), u"/home/user2"_s);
    }

    // The screen lists a new batch under TODAY; an open card reads its items, stays open
    // when a put back replaces the list, and shows the item as put back.
    void putBackFromAnOpenCard()
    {
        ScratchHistory h;
        AppModel &m = *h.model;
        // The view is made while the history is still empty, so it has to pick up the new batch by
        // itself.
        HistoryView view(m);
        view.resize(900, 700);
        view.show();
        QVERIFY(view.findChild<QWidget *>(u"emptyState"_s)->isVisible());

        const FileItem a = h.file(u"Documents/a.txt"_s);
        const FileItem b = h.file(u"Documents/b.txt"_s);
        QVERIFY(h.run([&] { m.trash({ a, b }, u"Sensitive: moved 2 items to the Trash"_s); }));
        // The batch must have reached the model before first() is called, which is not valid on an
        // empty list.
        QTRY_VERIFY(!m.batches().isEmpty());
        const qint64 id = m.batches().first().id;
        QCOMPARE(view.dayTitles(), QStringList { u"TODAY"_s });
        BatchCard *card = view.card(id);
        QVERIFY(card);
        QCOMPARE(card->findChild<QAbstractButton *>(u"putAllBack"_s)->text(), u"Put All Back"_s);
        QCOMPARE(card->itemReads(), 0); // a closed card reads nothing

        // The count runs on through the whole slot: 1 after opening, 2 after the first put back, 3
        // after opening again, 4 after the second put back.
        QSignalSpy loaded(card, &BatchCard::itemsLoaded);
        card->findChild<QAbstractButton *>(u"batchChevron"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QVERIFY(view.expanded().contains(id));
        QCOMPARE(card->items().size(), 2);
        // The card makes its rows as they come into view, once it has laid them out.
        QList<QAbstractButton *> buttons;
        // The assignment sits inside the macro so that the search is repeated on each try until
        // both rows exist.
        QTRY_COMPARE((buttons = card->findChildren<QAbstractButton *>(u"putBackItem"_s)).size(), 2);

        QVERIFY(h.run([&] { buttons.first()->click(); }));
        QCOMPARE(m.toast()->message, u"Put back 1 item"_s);
        // The new counts make the open card read again.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        // The same card object must survive the new list; a fresh one would be closed, and the spy
        // would be left on the old one.
        QCOMPARE(view.card(id), card);
        QVERIFY(card->isExpanded());
        QCOMPARE(card->items().first().status, ActionItem::Status::restored);
        QCOMPARE(card->findChild<Pill *>(u"batchPill"_s)->text(), u"1 put back"_s);
        QVERIFY(QFileInfo::exists(a.path));

        // Closing and opening again reads once more.
        const int reads = card->itemReads();
        card->findChild<QAbstractButton *>(u"batchChevron"_s)->click();
        QVERIFY(!view.expanded().contains(id));
        card->findChild<QAbstractButton *>(u"batchChevron"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 10000);
        // The count grows by one over closing and opening together, so closing reads nothing.
        QCOMPARE(card->itemReads(), reads + 1);
        QVERIFY(card->findChild<QWidget *>(u"batchFacts"_s)->accessibleName().contains(u"freed"_s));

        // With every file back, nothing is freed any more: the card no longer says so.
        QTRY_COMPARE((buttons = card->findChildren<QAbstractButton *>(u"putBackItem"_s)).size(), 1);
        QVERIFY(h.run([&] { QTest::mouseClick(buttons.first(), Qt::LeftButton); }));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 10000);
        const QString facts = card->findChild<QWidget *>(u"batchFacts"_s)->accessibleName();
        QVERIFY2(!facts.contains(u"freed"_s), qPrintable(facts));
    }

    // A batch of 2,000 files opens at once: its card makes rows only for the files in
    // view and makes more as they scroll in; putting one back remakes that row alone.
    void bigBatchOpensLazily()
    {
        ScratchHistory h;
        AppModel &m = *h.model;
        constexpr int n = 2000;
        // The batch goes straight into the database with no files behind it. That spares making
        // 2,000 files, and it is why the put back at the end finds nothing in the Trash.
        QList<PlannedActionItem> planned;
        for (int i = 0; i < n; ++i)
            planned.append(
                { u"trash"_s, h.scratch.home() + u"/Downloads/disk-%1.iso"_s.arg(i), 10 });
        FolbyDatabase &db = h.scratch.engine().db();
        const BegunBatch begun
            = db.beginBatch(u"trash"_s, u"Moved 2000 items to the Trash"_s, u"you"_s, planned);
        QList<FinishedActionItem> done;
        for (int i = 0; i < n; ++i) {
            FinishedActionItem item;
            // Relies on begun.items having the order of the planned list, so that id i goes with
            // disk-i.
            item.id = begun.items[i];
            item.resultPath = h.scratch.trashFolder() + u"/files/disk-%1.iso"_s.arg(i);
            done.append(item);
        }
        // The items have to be done, since only a done item gets the Put Back button clicked
        // below.
        db.finishItemsDone(done);

        HistoryView view(m);
        view.resize(900, 700);
        view.show();
        // The batch was written past the model, which therefore has to be told to read the list
        // again.
        m.reloadBatches();
        BatchCard *card = nullptr;
        QTRY_VERIFY((card = view.card(begun.batch)));
        QSignalSpy loaded(card, &BatchCard::itemsLoaded);
        QTest::mouseClick(card->findChild<QAbstractButton *>(u"batchChevron"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        BatchItemList *list = card->itemList();
        QCOMPARE(list->items().size(), n);
        QTRY_VERIFY(list->row(0));
        QVERIFY2(list->builtRows() < 100, qPrintable(QString::number(list->builtRows())));
        // The list takes the height of all its rows although few are built: with rows of 40 pixels
        // it would be at least 80,000. The wait matters because the End key goes to the scroll
        // bar's maximum, which must already cover the last row.
        QTRY_VERIFY2(list->height() >= n * list->rowRect(0).height(),
            qPrintable(u"%1 %2 %3"_s.arg(list->height())
                           .arg(list->rowRect(0).height())
                           .arg(list->sizeHint().height())));

        // The end of the list, by the keyboard on the scroll bar: its rows are made.
        QScrollBar *bar = view.findChild<QScrollArea *>(u"historyScroll"_s)->verticalScrollBar();
        QTest::keyClick(bar, Qt::Key_End);
        QTRY_VERIFY(list->row(n - 1));
        // A row that has scrolled far out of view is no longer there, so a row pointer must not be
        // kept across scrolling.
        QVERIFY(!list->row(0));
        QVERIFY2(list->builtRows() < 200, qPrintable(QString::number(list->builtRows())));

        // The last file went from the Trash meanwhile: putting it back turns its row to
        // "Trash emptied"; its neighbour keeps its row.
        QPointer<QWidget> neighbour = list->row(n - 2);
        auto *button = list->row(n - 1)->findChild<QAbstractButton *>(u"putBackItem"_s);
        QVERIFY(button);
        QVERIFY(h.run([&] { QTest::mouseClick(button, Qt::LeftButton); }));
        // The row may be missing for a moment while it is remade, so it is tested before its pill
        // is looked up.
        QTRY_VERIFY(list->row(n - 1) && list->row(n - 1)->findChild<Pill *>(u"itemStatus"_s));
        QCOMPARE(list->row(n - 1)->findChild<Pill *>(u"itemStatus"_s)->text(), u"Trash emptied"_s);
        QVERIFY(neighbour);
        QCOMPARE(list->row(n - 2), neighbour.data());
    }

    // A put back that cannot be done says why, as the batch's undo does.
    void failedPutBackIsReported()
    {
        ScratchHistory h;
        AppModel &m = *h.model;
        const FileItem a = h.file(u"Documents/a.txt"_s);
        QVERIFY(h.run([&] { m.trash({ a }, u"t"_s); }));
        // The id is copied now because the put back below brings a toast of its own.
        const qint64 batch = *m.toast()->batchID;
        const QList<ActionItem> items = h.scratch.engine().db().items(batch);
        QCOMPARE(items.size(), 1);
        // The folder the file came from is now a plain file: nothing can go back into it.
        const QString folder = h.scratch.home() + u"/Documents"_s;
        // a.txt is already in the Trash; b.txt goes with the folder. The folder must be gone
        // before a file can take its name.
        QVERIFY(QDir(folder).removeRecursively());
        h.scratch.write(u"Documents"_s, "not a folder");
        // The run itself succeeds although the put back does not, so the outcome is judged by the
        // toast.
        QVERIFY(h.run([&] { m.putBack(batch, { items.first().id }); }));
        QVERIFY(m.toast());
        QVERIFY(m.toast()->isError);
        QCOMPARE(m.toast()->message, u"Couldn't put “a.txt” back"_s);
        QVERIFY(m.toast()->detail && !m.toast()->detail->isEmpty());
    }
};

// Supplies main() with the application object that the widgets need.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
