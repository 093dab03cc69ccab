/*
 * Checks the journal of file actions: a batch is begun with its planned items, each item is then
 * finished or given another status, and the batch and space figures are worked out from those
 * statuses. Each test starts on an empty temporary database. Creation times are set by the clock,
 * so tests that depend on order or on a date rewrite them with raw SQL after beginning the batch.
 */
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/TempDatabase.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

using Status = ActionItem::Status;

class TestJournal : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;

    void exec(const QString &sql)
    {
        m_db->writer().write([&](SqlConnection &c) { c.execute(sql); });
    }

    // The time must be UTC text in the form 2024-03-05 10:00:00.000, the form that the tests
    // compare against UTC dates.
    void setCreated(qint64 batch, const QString &when)
    {
        exec(u"UPDATE action_batches SET created_at = '%1' WHERE id = %2"_s.arg(when).arg(batch));
    }

private slots:
    void init() { m_db = test::temporaryDatabase(); }
    void cleanup() { m_db.reset(); }

    void beginBatchRecordsPendingItemsInOrder()
    {
        // One millisecond is taken off so that a creation time rounded to stored precision cannot
        // fall before it.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        // The paths are deliberately not in alphabetical order: items must come back in the order
        // planned, and begun.items must list their ids in that same order, since callers match the
        // two by position.
        const BegunBatch begun = m_db->beginBatch(u"move"_s, u"Moved 3 files"_s, u"you"_s,
            { { u"move"_s, u"/r/c.txt"_s, 0 }, { u"move"_s, u"/r/a.txt"_s, 0 },
                { u"move"_s, u"/r/b/"_s, 0 } });
        QCOMPARE(begun.items.size(), 3);
        const QList<ActionItem> items = m_db->items(begun.batch);
        QList<qint64> ids;
        for (const ActionItem &item : items) {
            ids.append(item.id);
            QCOMPARE(item.batchID, begun.batch);
            QCOMPARE(item.status, Status::pending);
            QVERIFY(!item.resultPath && !item.error);
            QVERIFY(item.reversible);
        }
        QCOMPARE(ids, begun.items);
        QCOMPARE(items.at(0).originalPath, u"/r/c.txt"_s);
        QCOMPARE(items.at(0).name(), u"c.txt"_s);
        // The path ends in a slash, and the name is still the last folder, "b", not empty text.
        QCOMPARE(items.at(2).name(), u"b"_s);

        const ActionBatch batch = m_db->batches(1).value(0);
        QCOMPARE(batch.id, begun.batch);
        QCOMPARE(batch.kind, u"move"_s);
        QCOMPARE(batch.title, u"Moved 3 files"_s);
        QCOMPARE(batch.source, u"you"_s);
        QVERIFY(batch.createdAt >= before && batch.createdAt <= QDateTime::currentDateTimeUtc());
        QVERIFY(!batch.undoneAt);
        QCOMPARE(batch.itemCount, 3);
        QCOMPARE(m_db->pendingItems().size(), 3);
    }

    void aBatchWithoutItems()
    {
        // A batch may be empty. It is still listed, and its counts and bytes read as 0.
        const BegunBatch begun = m_db->beginBatch(u"zip"_s, u"Zipped"_s, u"you"_s, {});
        QVERIFY(begun.items.isEmpty());
        const ActionBatch batch = m_db->batches(200).value(0);
        QCOMPARE(batch.id, begun.batch);
        QCOMPARE(batch.itemCount, 0);
        QCOMPARE(batch.doneCount, 0);
        QCOMPARE(batch.restoredCount, 0);
        QCOMPARE(batch.bytes, 0);
    }

    void figuresOverMixedStatuses()
    {
        const QList<Status> statuses = { Status::done, Status::restored, Status::gone,
            Status::pending, Status::failed, Status::skipped, Status::done };
        QList<PlannedActionItem> planned;
        // Item i has 2 to the power i bytes, from 1 to 64, so a sum shows exactly which items went
        // into it.
        for (int i = 0; i < statuses.size(); ++i)
            planned.append({ u"trash"_s, u"/r/%1"_s.arg(i), qint64(1) << i });
        const BegunBatch begun = m_db->beginBatch(u"trash"_s, u"t"_s, u"you"_s, planned);
        for (int i = 0; i < statuses.size(); ++i) {
            // Each item is finished as done first and then moved to its final status, so the
            // figures must follow the current status and not the fact that it was once done.
            m_db->finishItem(
                begun.items.at(i), Status::done, u"/trash/%1"_s.arg(i), std::nullopt, true);
            if (statuses.at(i) != Status::done)
                m_db->setItemStatus(begun.items.at(i), statuses.at(i), std::nullopt);
        }
        const ActionBatch batch = m_db->batches(1).value(0);
        QCOMPARE(batch.itemCount, 7);
        QCOMPARE(batch.doneCount, 2);
        QCOMPARE(batch.restoredCount, 1);
        // Done and gone items count here: items 0, 2 and 6 give 1 + 4 + 64 = 69. The space figures
        // below leave the gone item out and give 65.
        QCOMPARE(batch.bytes, 1 + 4 + 64); // a restored item frees nothing
        // Only done trash items count as space freed.
        QCOMPARE(m_db->trashedBytesNotRestored(), 1 + 64);
        QCOMPARE(
            m_db->trashedBytes(QDateTime::currentDateTimeUtc().addDays(-1)), FileTotals({ 2, 65 }));
        // Item 3 was finished and then set back to pending, and it is listed as pending again.
        QCOMPARE(m_db->pendingItems().value(0).id, begun.items.at(3));
    }

    void statusChangesAndErrors()
    {
        const BegunBatch begun = m_db->beginBatch(u"trash"_s, u"t"_s, u"you"_s,
            { { u"trash"_s, u"/r/a"_s, 5 }, { u"trash"_s, u"/r/b"_s, 6 } });
        const qint64 a = begun.items.at(0);
        const qint64 b = begun.items.at(1);
        m_db->finishItem(a, Status::failed, std::nullopt, u"Permission denied"_s, false);
        ActionItem item = m_db->items(begun.batch).at(0);
        QCOMPARE(item.status, Status::failed);
        QCOMPARE(item.error, u"Permission denied"_s);
        QVERIFY(!item.reversible);
        // setItemStatus keeps an earlier error unless given a new one.
        m_db->setItemStatus(a, Status::skipped, std::nullopt);
        QCOMPARE(m_db->items(begun.batch).at(0).error, u"Permission denied"_s);
        m_db->setItemStatus(a, Status::gone, u"Interrupted"_s);
        QCOMPARE(m_db->items(begun.batch).at(0).error, u"Interrupted"_s);
        // finishItem replaces all four columns.
        m_db->finishItem(a, Status::done, u"/trash/a"_s, std::nullopt, true);
        item = m_db->items(begun.batch).at(0);
        QCOMPARE(item.status, Status::done);
        QCOMPARE(item.resultPath, u"/trash/a"_s);
        QVERIFY(!item.error);
        QVERIFY(item.reversible);
        QCOMPARE(m_db->pendingItems().size(), 1);
        QCOMPARE(m_db->pendingItems().at(0).id, b);

        // Plants a status the program does not know. It reads as failed, and since b was the last
        // pending item, nothing is pending afterwards.
        exec(u"UPDATE action_items SET status = 'exploded' WHERE id = "_s + QString::number(b));
        QCOMPARE(m_db->items(begun.batch).at(1).status, Status::failed);
        QVERIFY(m_db->pendingItems().isEmpty());
        // Ids with no row are no error.
        m_db->finishItem(9999, Status::done, std::nullopt, std::nullopt, true);
        m_db->setItemStatus(9999, Status::done, std::nullopt);
        m_db->markBatchUndone(9999);
    }

    void statusRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::newRow("pending") << u"pending"_s << int(Status::pending);
        QTest::newRow("done") << u"done"_s << int(Status::done);
        QTest::newRow("failed") << u"failed"_s << int(Status::failed);
        QTest::newRow("restored") << u"restored"_s << int(Status::restored);
        QTest::newRow("gone") << u"gone"_s << int(Status::gone);
        QTest::newRow("skipped") << u"skipped"_s << int(Status::skipped);
        // The match is case-sensitive, and -1 in the table means that the text gives no status.
        QTest::newRow("other case") << u"Done"_s << -1;
        QTest::newRow("unknown") << u"lost"_s << -1;
    }

    void statusRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        const auto parsed = ActionItem::statusFromRawValue(text);
        QCOMPARE(parsed ? int(*parsed) : -1, status);
        // Known texts must also survive the way back, because the raw value is what the database
        // stores.
        if (parsed)
            QCOMPARE(ActionItem::rawValue(*parsed), text);
    }

    void batchesNewestFirstAndUndone()
    {
        const qint64 first = m_db->beginBatch(u"trash"_s, u"1"_s, u"you"_s, {}).batch;
        const qint64 second = m_db->beginBatch(u"trash"_s, u"2"_s, u"you"_s, {}).batch;
        const qint64 third = m_db->beginBatch(u"trash"_s, u"3"_s, u"you"_s, {}).batch;
        // The times are set out of step with the ids: the second batch is the newest, then the
        // third, then the first. Sorting by id would therefore fail.
        setCreated(first, u"2024-03-05 10:00:00.000"_s);
        setCreated(second, u"2024-03-05 12:00:00.000"_s);
        setCreated(third, u"2024-03-05 11:00:00.000"_s);
        QCOMPARE(m_db->batches(1).value(0).id, second);
        QList<qint64> order;
        for (const ActionBatch &batch : m_db->batches(200))
            order.append(batch.id);
        QCOMPARE(order, QList<qint64>({ second, third, first }));

        m_db->markBatchUndone(third);
        // With the order second, third, first, index 1 is the third batch, the one just marked.
        // The minute allowed below leaves room for a slow run.
        const QDateTime undone = *m_db->batches(2).at(1).undoneAt;
        QVERIFY(qAbs(undone.msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
    }

    void trashedBytesSince()
    {
        // Begins a batch with one item, finishes it as done and only then moves its creation time,
        // so each call differs just in time, size and action.
        auto trashBatch = [&](const QString &created, qint64 bytes, const QString &action) {
            const BegunBatch begun
                = m_db->beginBatch(action, u"t"_s, u"you"_s, { { action, u"/r/x"_s, bytes } });
            m_db->finishItem(begun.items.at(0), Status::done, u"/t/x"_s, std::nullopt, true);
            setCreated(begun.batch, created);
            return begun;
        };
        // One millisecond before the day starts, so it must be left out, while the next batch,
        // exactly at midnight, must be counted.
        trashBatch(u"2024-03-04 23:59:59.999"_s, 1, u"trash"_s);
        trashBatch(u"2024-03-05 00:00:00.000"_s, 10, u"trash"_s);
        const BegunBatch restored = trashBatch(u"2024-03-05 09:00:00.000"_s, 100, u"trash"_s);
        trashBatch(u"2024-03-05 10:00:00.000"_s, 1000, u"move"_s);
        m_db->setItemStatus(restored.items.at(0), Status::restored, std::nullopt);
        m_db->markBatchUndone(restored.batch);

        // The start of the day in another zone is the same instant.
        const QDateTime since = QDateTime(QDate(2024, 3, 5), QTime(1, 0), QTimeZone(3600));
        // Of the four batches only the one with 10 bytes counts: the first is too early, the third
        // was restored and the last is a move.
        QCOMPARE(m_db->trashedBytes(since), FileTotals({ 1, 10 }));
        QCOMPARE(m_db->trashedBytes(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC)),
            FileTotals({ 0, 0 }));
        // This sum has no date limit, so the early batch is included: 1 + 10 = 11.
        QCOMPARE(m_db->trashedBytesNotRestored(), 11);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
