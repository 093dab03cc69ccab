/*
 * Saves searches in a temporary database and lists them again: a filled-in query must come back
 * equal, the list runs oldest first, and a row whose stored query cannot be read is left out
 * without hiding the others. Each test, and each data row, makes its own database, so nothing
 * carries over. States that saveSearch is not used to produce, an old date or a broken query, are
 * written into saved_searches by SQL.
 */
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/TempDatabase.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

class TestSavedSearches : public QObject
{
    Q_OBJECT

    static QuerySpec richSpec()
    {
        // Filled in so that a query read back as the default does not compare equal; the é in one
        // extension takes the text beyond ASCII.
        QuerySpec spec;
        spec.kinds = { FileKind::pdf };
        spec.extensions = { u"pdf"_s, u"épub"_s };
        spec.categories = { FileCategory::documents };
        spec.date = DateFilter(QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), u"last month"_s);
        spec.minSize = 1000;
        spec.sources = { SourceFilter::domain(u"mail.google.com"_s) };
        spec.places = { Place(Place::downloads), Place::folderAt(u"/home/u/Tax/2024"_s) };
        spec.phrases = { u"total due"_s };
        spec.terms = { u"invoice"_s };
        spec.neverOpened = true;
        spec.sort = ResultSort::largest;
        spec.sensitiveKinds = { SensitiveKind::card };
        return spec;
    }

private slots:
    void savedAndListedAgain()
    {
        auto db = test::temporaryDatabase();
        QVERIFY(db->savedSearches().isEmpty());
        const QuerySpec spec = richSpec();
        const qint64 first = db->saveSearch(u"Taxes"_s, u"pdfs from gmail last month"_s, spec);
        // The name is reused on purpose: it is no key, so both rows stay, told apart by id.
        const qint64 second = db->saveSearch(u"Taxes"_s, u"pdfs"_s, QuerySpec());
        QVERIFY(first != second);
        const QList<SavedSearch> listed = db->savedSearches();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0),
            (SavedSearch { first, u"Taxes"_s, u"pdfs from gmail last month"_s, spec }));
        QCOMPARE(listed.at(1).id, second);
        QCOMPARE(listed.at(1).spec, QuerySpec());

        // Oldest first, by the time saved.
        db->writer().write([&](SqlConnection &c) {
            // Back-dating the later row moves it from index 1 to 0; an order by id would leave it
            // at 1.
            c.execute(
                u"UPDATE saved_searches SET created_at = '2000-01-01 00:00:00.000' WHERE id = "_s
                + QString::number(second));
        });
        QCOMPARE(db->savedSearches().at(0).id, second);

        db->deleteSavedSearch(first);
        // No row has this id: the call must pass quietly and leave the one remaining search.
        db->deleteSavedSearch(9999);
        QCOMPARE(db->savedSearches().size(), 1);
    }

    void unreadableQueriesAreLeftOut_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not JSON") << u"{oops"_s;
        QTest::newRow("missing a required key") << u"{\"kinds\":[]}"_s;
        // Only one value of a valid query is changed. Should the JSON text no longer contain
        // exactly this piece, nothing is replaced and the row is listed, failing the test.
        QTest::newRow("wrong type")
            << QString::fromUtf8(QuerySpec().toJsonText())
                   .replace(u"\"neverOpened\":false"_s, u"\"neverOpened\":\"no\""_s);
    }

    void unreadableQueriesAreLeftOut()
    {
        QFETCH(QString, json);
        auto db = test::temporaryDatabase();
        const qint64 good = db->saveSearch(u"Good"_s, u"images"_s, richSpec());
        db->writer().write([&](SqlConnection &c) {
            // The date in 2000 sorts this row before the good one, so listing has to get past it.
            SqlStatement &s
                = c.cached(u"INSERT INTO saved_searches(name, query_text, spec_json, "
                           "created_at) VALUES ('Bad', 'x', ?, '2000-01-01 00:00:00.000')"_s);
            s.bindText(1, json);
            s.run();
        });
        const QList<SavedSearch> listed = db->savedSearches();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).id, good);
        const qint64 rows = db->writer().read([](SqlConnection &c) {
            return c.cached(u"SELECT COUNT(*) FROM saved_searches"_s).firstInt64().value_or(-1);
        });
        // The good row and the bad one: listing skips an unreadable query but does not delete it.
        QCOMPARE(rows, 2);
    }
};

QTEST_GUILESS_MAIN(TestSavedSearches)
#include "tst_savedsearches.moc"
