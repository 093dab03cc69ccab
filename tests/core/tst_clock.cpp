/*
 * Checks that Clock::now() gives the real time in UTC, and that a Clock::Override replaces it for
 * as long as the object lives. Overrides are local objects, so each test hands the real clock back
 * when it ends.
 */
#include "FolbyCore/Clock.h"
#include "FolbyCore/QueryParser.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace folby;

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void systemClockIsUtcAndCurrent()
    {
        // Two direct readings bracket the one under test, so no tolerance is needed.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime now = Clock::now();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(now.timeSpec(), Qt::UTC);
        QVERIFY(before <= now && now <= after);
    }

    void overrideStandsStillAndRestores()
    {
        // 08:30 at one hour east is 07:30 UTC. QDateTime compares instants, so the time spec needs
        // its own check below.
        const QDateTime fixed(QDate(2024, 3, 10), QTime(8, 30), QTimeZone(3600));
        {
            Clock::Override frozen(fixed);
            QCOMPARE(Clock::now(), fixed);
            QCOMPARE(Clock::now().timeSpec(), Qt::UTC);
            {
                // Nested overrides restore the outer one.
                Clock::Override later(fixed.addDays(1));
                QCOMPARE(Clock::now(), fixed.addDays(1));
            }
            QCOMPARE(Clock::now(), fixed);
        }
        // The frozen time is in 2024, so a leftover override would miss this minute by far.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void relativeDatesFollowTheClock()
    {
        // "yesterday" in the parser is counted from the replaced clock.
        Clock::Override frozen(QDateTime(QDate(2020, 6, 15), QTime(12, 0), Qt::UTC));
        const QuerySpec spec = QueryParser::current().parse(QStringLiteral("pdfs from yesterday"));
        QVERIFY(spec.date.has_value());
        QVERIFY(spec.date->start.has_value() && spec.date->end.has_value());
        const QDateTime noon(QDate(2020, 6, 15), QTime(12, 0), Qt::UTC);
        QVERIFY(*spec.date->end <= noon);
        // daysTo counts calendar dates: a start on 14 June gives 1. A local midnight east of UTC
        // can fall on 13 June in UTC, which gives 2.
        QVERIFY(spec.date->start->daysTo(noon) >= 1 && spec.date->start->daysTo(noon) <= 2);
    }

    void readersOnOtherThreadsSeeTheOverride()
    {
        const QDateTime fixed(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        Clock::Override frozen(fixed);
        // The threads only count mismatches; the comparison is made on the test's own thread.
        std::atomic_int wrong = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                for (int n = 0; n < 1000; ++n)
                    if (Clock::now() != fixed)
                        ++wrong;
            });
        // All threads must end before the override and the captured locals go away.
        for (auto &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
