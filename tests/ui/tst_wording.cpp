/*
 * Pins down the exact text that the wording helpers return for counts, dates, relative times,
 * times of day, single-line text and source symbols. Qt Test runs the private slots as tests, and
 * a slot with a _data twin runs once for each row of that twin, fetching its columns by name. The
 * locale and the current moment are passed in as arguments, so the expected strings do not follow
 * the settings or clock of the machine.
 */
#include "FolbyUI/Kit/Wording.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

class TestWording : public QObject
{
    Q_OBJECT
private:
    const QLocale us { QLocale::English, QLocale::UnitedStates };
    // A fixed local noon, so "today" and "yesterday" do not depend on the hour the
    // test runs.
    const QDateTime now { QDate(2026, 3, 18), QTime(12, 0) };

private slots:
    void itemCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("phrase");
        // The cast matters: QTest checks a value's type against its column, so a bare int would
        // not match qint64.
        QTest::newRow("one") << qint64(1) << u"1 item"_s;
        QTest::newRow("zero") << qint64(0) << u"0 items"_s;
        QTest::newRow("two") << qint64(2) << u"2 items"_s;
        QTest::newRow("grouped") << qint64(1234) << u"1,234 items"_s;
        // Only exactly 1 takes the singular; -1 is plural, as 0 is.
        QTest::newRow("negative") << qint64(-1) << u"-1 items"_s;
    }
    void itemCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, phrase);
        QCOMPARE(itemCountPhrase(count, us), phrase);
    }

    void noDateIsDash()
    {
        const QString dash = QStringLiteral("\u2014");
        QCOMPARE(dayPhrase(std::nullopt, now, us), dash);
        QCOMPARE(relativeTimePhrase(std::nullopt, now), dash);
        QCOMPARE(dateTimePhrase(std::nullopt, us), dash);
        // This optional does hold a value, but an invalid one, so testing the optional alone would
        // not be enough to get the dash.
        QCOMPARE(dayPhrase(QDateTime(), now, us), dash);
    }

    void day_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("earlier today")
            << QDateTime(QDate(2026, 3, 18), QTime(9, 5)) << u"Today, 9:05\u202fAM"_s;
        // The calendar date decides, not elapsed time: 23:59 is only 12 hours and 1 minute before
        // now.
        QTest::newRow("yesterday")
            << QDateTime(QDate(2026, 3, 17), QTime(23, 59)) << u"Yesterday"_s;
        // The day ahead has no word of its own and takes the plain date form.
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 19), QTime(8, 0))
                                  << u"Mar 19, 2026"_s;
        QTest::newRow("last year")
            << QDateTime(QDate(2025, 12, 3), QTime(8, 0)) << u"Dec 3, 2025"_s;
    }
    void day()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, phrase);
        QString got = dayPhrase(date, now, us);
        // Locale data differ in the space before AM/PM (narrow no-break or plain).
        got.replace(QChar(0x202F), QChar(0x20));
        // The expected text may hold U+202F too, as in the "earlier today" row, so both sides need
        // the same replacement.
        phrase.replace(QChar(0x202F), QChar(0x20));
        QCOMPARE(got, phrase);
    }

    void relative_data()
    {
        QTest::addColumn<qint64>("offset"); // seconds from now
        QTest::addColumn<QString>("phrase");
        // Less than a full minute reads the same in both directions; 60 seconds is the first
        // offset to be counted.
        QTest::newRow("59 s ago") << qint64(-59) << u"Just now"_s;
        QTest::newRow("59 s ahead") << qint64(59) << u"Just now"_s;
        QTest::newRow("60 s ago") << qint64(-60) << u"1 min. ago"_s;
        QTest::newRow("2 h ago") << qint64(-7200) << u"2 hr. ago"_s;
        QTest::newRow("in 3 days") << qint64(3 * 86400) << u"in 3 days"_s;
        QTest::newRow("1 day ago") << qint64(-86400) << u"1 day ago"_s;
        // Remainders are dropped: 15 days is 2 weeks and 1 day, and the 400 days below give 1
        // year.
        QTest::newRow("2 weeks ago") << qint64(-15 * 86400) << u"2 wk. ago"_s;
        QTest::newRow("a year ago") << qint64(-400 * 86400) << u"1 yr. ago"_s;
    }
    void relative()
    {
        QFETCH(qint64, offset);
        QFETCH(QString, phrase);
        QCOMPARE(relativeTimePhrase(now.addSecs(offset), now), phrase);
    }

    void dateTime()
    {
        QString got = dateTimePhrase(QDateTime(QDate(2026, 12, 3), QTime(16, 5)), us);
        got.replace(QChar(0x202F), QChar(0x20));
        QCOMPARE(got, QStringLiteral("Dec 3, 2026 at 4:05 PM"));
    }

    // Hours and minutes only, in every locale, the C locale included (its short
    // format carries seconds).
    void timeHasNoSeconds_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("time");
        QTest::newRow("C") << QLocale::c() << u"16:05"_s;
        QTest::newRow("en_US") << us << u"4:05 PM"_s;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << u"16:05"_s;
        // Finnish separates hours and minutes with a dot, so the separator has to come from the
        // locale.
        QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << u"16.05"_s;
    }
    void timeHasNoSeconds()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, time);
        // The 42 seconds act as a marker: those digits occur nowhere else in the date or time, so
        // finding them below would mean that seconds were printed.
        const QTime at(16, 5, 42);
        QString got = timeOfDay(at, locale);
        got.replace(QChar(0x202F), QChar(0x20));
        QCOMPARE(got, time);
        const QDateTime today(now.date(), at);
        got = dayPhrase(today, now, locale);
        got.replace(QChar(0x202F), QChar(0x20));
        // The word stays English in every locale tested; only the time follows the locale.
        QCOMPARE(got, u"Today, "_s + time);
        QVERIFY(!dateTimePhrase(today, locale).contains(u"42"_s));
    }

    void oneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("LF") << u"notes\nfinal.txt"_s << u"notes final.txt"_s;
        QTest::newRow("CR LF is one break") << u"a\r\nb"_s << u"a b"_s;
        QTest::newRow("CR, tab") << u"a\rb\tc"_s << u"a b c"_s;
        QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a b c"_s;
        // Only a CR LF pair merges into one space; two line feeds are replaced one by one, and the
        // spaces are not collapsed.
        QTest::newRow("two breaks stay two spaces") << u"a\n\nb"_s << u"a  b"_s;
    }
    void oneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The qualifier is required: inside the class, the slot of the same name hides the
        // namespace function.
        QCOMPARE(folby::oneLine(text), line);
    }

    void sourceSymbols_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("gmail") << u"gmail"_s << u"envelope"_s;
        QTest::newRow("mail") << u"mail"_s << u"envelope"_s;
        // Matching is case-sensitive, so this falls back to the globe, as the empty kind does.
        QTest::newRow("Mail") << u"Mail"_s << u"globe"_s;
        QTest::newRow("gdrive") << u"gdrive"_s << u"externaldrive.badge.icloud"_s;
        QTest::newRow("claude") << u"claude"_s << u"sparkles"_s;
        QTest::newRow("github") << u"github"_s << u"chevron.left.forwardslash.chevron.right"_s;
        QTest::newRow("messages") << u"messages"_s << u"message"_s;
        // The prefix alone is enough; whatever follows the colon does not change the symbol.
        QTest::newRow("app: alone") << u"app:"_s << u"app"_s;
        QTest::newRow("app") << u"app:firefox"_s << u"app"_s;
        QTest::newRow("web") << u"web"_s << u"globe"_s;
        QTest::newRow("empty") << u""_s << u"globe"_s;
    }
    void sourceSymbols()
    {
        QFETCH(QString, kind);
        QFETCH(QString, symbol);
        QCOMPARE(sourceSymbol(kind), symbol);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration, for the slots to be found.
QTEST_MAIN(TestWording)
#include "tst_wording.moc"
