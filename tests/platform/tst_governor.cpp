/*
 * Checks when background work may run, first against fake sysfs trees and a given power profile,
 * then against this machine's own state and a replaceable source. In the table-driven part, each
 * row's files are written to a temporary tree and read back through SystemPowerSource, whose
 * answers ResourceGovernor turns into a verdict, so reading and deciding are tested together. The
 * source given to ResourceGovernor::setSource is shared state, so the test that replaces it ends
 * by passing null. The last test runs a job through UtilityPriority and has it report the
 * priorities it sees from the inside.
 */
#include "FolbyPlatform/PowerSource.h"
#include "FolbyPlatform/ResourceGovernor.h"
#include "FolbyPlatform/UtilityPriority.h"

#include "tests/support/TempTree.h"

#include <QtTest>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace folby;

namespace {

// Lays out "relative/path=content" entries below a fake sysfs root.
void layOut(test::TempTree &tree, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Splits at the first '=', so a value may contain further ones. The newline added to the
        // value mirrors how sysfs files end, which means the reader has to cope with it.
        const qsizetype eq = entry.indexOf(u'=');
        tree.write(entry.left(eq), entry.mid(eq + 1).toUtf8() + '\n');
    }
}

// A source whose answers are plain public fields. The test keeps its own pointer to it and changes
// the fields after handing it over. As constructed it has no battery, no low power mode and no
// heat, a state in which work is allowed.
class FixedPower : public PowerSource
{
public:
    std::optional<Battery> battery;
    bool lowPower = false;
    Thermal thermal = Thermal::Nominal;
    std::optional<Battery> batteryState() const override { return battery; }
    bool isLowPowerMode() const override { return lowPower; }
    Thermal thermalState() const override { return thermal; }
};

} // namespace

class TestGovernor : public QObject
{
    Q_OBJECT
private slots:
    void governorOverSysfs_data()
    {
        QTest::addColumn<QStringList>("sysfs");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("userPaused");
        QTest::addColumn<int>("percent"); // -1: no battery
        QTest::addColumn<bool>("allowed");

        const QString bat = QStringLiteral("class/power_supply/BAT0/");
        const QString ac = QStringLiteral("class/power_supply/AC/");
        // Builds the three files that describe one battery. Rows that need more files append them
        // to the returned list.
        auto battery = [&](const QString &capacity, const QString &status) {
            return QStringList { bat + QStringLiteral("type=Battery"),
                bat + QStringLiteral("capacity=") + capacity,
                bat + QStringLiteral("status=") + status };
        };

        QTest::newRow("no sources at all") << QStringList() << QString() << false << -1 << true;
        QTest::newRow("paused by the user") << QStringList() << QString() << true << -1 << false;
        // This row and the next pin the limit for a discharging battery: 19 % is refused, 20 % is
        // allowed.
        QTest::newRow("battery 19 %, discharging")
            << battery(u"19"_qs, u"Discharging"_qs) << QString() << false << 19 << false;
        QTest::newRow("battery 20 %, discharging")
            << battery(u"20"_qs, u"Discharging"_qs) << QString() << false << 20 << true;
        // The inner parentheses make the adapter's files part of the string list. Without them
        // each string would be streamed into the row as a column of its own. An online adapter
        // outweighs both the low charge and the battery's own "Discharging".
        QTest::newRow("battery 5 %, adapter online") << (battery(u"5"_qs, u"Discharging"_qs)
            << ac + QStringLiteral("type=Mains") << ac + QStringLiteral("online=1"))
                                                     << QString() << false << 5 << true;
        // With a status that says nothing, the offline adapter decides: the system runs on
        // battery, and 10 % is too little.
        QTest::newRow("battery 10 %, adapter offline, status unknown")
            << (battery(u"10"_qs, u"Unknown"_qs)
                   << ac + QStringLiteral("type=Mains") << ac + QStringLiteral("online=0"))
            << QString() << false << 10 << false;
        QTest::newRow("battery 5 %, charging, no adapter listed")
            << battery(u"5"_qs, u"Charging"_qs) << QString() << false << 5 << true;
        // With no full charge to divide by, the bare 10 is taken as the percentage.
        QTest::newRow("energy without full charge: current alone counts") << QStringList {
            bat + QStringLiteral("type=Battery"), bat + QStringLiteral("energy_now=10"),
            bat + QStringLiteral("status=Discharging")
        } << QString() << false << 10 << false;
        // A full charge of zero must not be divided by. The battery then reads as full, so a
        // driver without real figures does not block work.
        QTest::newRow("full charge of zero counts as 100 %") << QStringList {
            bat + QStringLiteral("type=Battery"), bat + QStringLiteral("energy_now=10"),
            bat + QStringLiteral("energy_full=0"), bat + QStringLiteral("status=Discharging")
        } << QString() << false << 100 << true;
        QTest::newRow("no charge figures count as 100 %") << QStringList {
            bat + QStringLiteral("type=Battery"), bat + QStringLiteral("status=Discharging")
        } << QString() << false << 100 << true;
        // 1500000 of 10000000 is 15 %, below the limit of 20.
        QTest::newRow("charge in µAh") << QStringList {
            bat + QStringLiteral("type=Battery"), bat + QStringLiteral("charge_now=1500000"),
            bat + QStringLiteral("charge_full=10000000"), bat + QStringLiteral("status=Discharging")
        } << QString() << false << 15 << false;
        // AMOUSE sorts before BAT0, so a reader that took the first entry of type Battery would
        // report 3 % and refuse. The Device scope is what rules it out.
        QTest::newRow("a mouse battery is not the system's")
            << QStringList { u"class/power_supply/AMOUSE/type=Battery"_qs,
                   u"class/power_supply/AMOUSE/scope=Device"_qs,
                   u"class/power_supply/AMOUSE/capacity=3"_qs,
                   u"class/power_supply/AMOUSE/status=Discharging"_qs,
                   bat + QStringLiteral("type=Battery"), bat + QStringLiteral("capacity=80"),
                   bat + QStringLiteral("status=Discharging") }
            << QString() << false << 80 << true;
        // BAT0 gives no charge, so counting it would yield 100 % and allow work. Skipping it
        // leaves BAT1 with 12 %.
        QTest::newRow("an absent battery slot is skipped") << QStringList {
            u"class/power_supply/BAT0/type=Battery"_qs, u"class/power_supply/BAT0/present=0"_qs,
            u"class/power_supply/BAT1/type=Battery"_qs, u"class/power_supply/BAT1/capacity=12"_qs,
            u"class/power_supply/BAT1/status=Discharging"_qs
        } << QString() << false << 12 << false;
        QTest::newRow("power-saver profile")
            << QStringList() << u"power-saver"_qs << false << -1 << false;
        QTest::newRow("balanced profile") << QStringList() << u"balanced"_qs << false << -1 << true;

        const QString zone = QStringLiteral("class/thermal/thermal_zone0/");
        // One zone with a single trip point. The temperatures are in thousandths of a degree
        // Celsius, as sysfs gives them: 95000 is 95 °C.
        auto thermal = [&](const QString &temp, const QString &tripType, const QString &tripTemp) {
            return QStringList { zone + QStringLiteral("type=acpitz"),
                zone + QStringLiteral("temp=") + temp,
                zone + QStringLiteral("trip_point_0_type=") + tripType,
                zone + QStringLiteral("trip_point_0_temp=") + tripTemp };
        };
        QTest::newRow("cool below a passive trip")
            << thermal(u"50000"_qs, u"passive"_qs, u"95000"_qs) << QString() << false << -1 << true;
        // Reaching the trip point exactly is enough; the temperature need not exceed it.
        QTest::newRow("at a passive trip: throttled, serious")
            << thermal(u"95000"_qs, u"passive"_qs, u"95000"_qs) << QString() << false << -1
            << false;
        QTest::newRow("past an active trip: fans, fair")
            << thermal(u"65000"_qs, u"active"_qs, u"60000"_qs) << QString() << false << -1 << true;
        QTest::newRow("past a critical trip") << thermal(u"120000"_qs, u"critical"_qs, u"110000"_qs)
                                              << QString() << false << -1 << false;
        // A trip point at 0 has to be ignored: 40000 is above it, so it would otherwise count as a
        // passed passive trip and refuse work.
        QTest::newRow("unused trip point at 0")
            << thermal(u"40000"_qs, u"passive"_qs, u"0"_qs) << QString() << false << -1 << true;
        // The same readings as in the critical row above, which refuses; only the zone's mode
        // turns the verdict round.
        QTest::newRow("disabled zone is ignored")
            << (thermal(u"120000"_qs, u"critical"_qs, u"110000"_qs)
                   << zone + QStringLiteral("mode=disabled"))
            << QString() << false << -1 << true;
        // The first zone is cool, and the second is past its active trip (50000), which alone
        // would still allow work, and past its hot trip (98000), which does not. The verdict
        // therefore needs the worst of all zones and trip points, not the first one found.
        QTest::newRow("hot second zone decides") << QStringList {
            zone + QStringLiteral("temp=40000"), zone + QStringLiteral("trip_point_0_type=passive"),
            zone + QStringLiteral("trip_point_0_temp=90000"),
            u"class/thermal/thermal_zone1/temp=99000"_qs,
            u"class/thermal/thermal_zone1/trip_point_0_type=active"_qs,
            u"class/thermal/thermal_zone1/trip_point_0_temp=50000"_qs,
            u"class/thermal/thermal_zone1/trip_point_1_type=hot"_qs,
            u"class/thermal/thermal_zone1/trip_point_1_temp=98000"_qs
        } << QString() << false << -1 << false;
    }

    void governorOverSysfs()
    {
        QFETCH(QStringList, sysfs);
        QFETCH(QString, profile);
        QFETCH(bool, userPaused);
        QFETCH(int, percent);
        QFETCH(bool, allowed);

        test::TempTree tree;
        layOut(tree, sysfs);
        // The profile comes from a callback here, so the rows do not depend on a power daemon. It
        // is captured by value and stays valid however long the source keeps it.
        const SystemPowerSource source(tree.root(), [profile] { return profile; });
        const auto battery = source.batteryState();
        // A missing battery becomes -1, which no real charge can equal, so "no battery" and "0 %"
        // stay distinct.
        QCOMPARE(battery ? battery->percent : -1, percent);
        QCOMPARE(ResourceGovernor::mayRunBackgroundWork(userPaused, source), allowed);
    }

    void missingRootMeansAllowed()
    {
        // A system without these files gives no reason to hold work back: the unreadable root
        // yields no battery and nominal heat rather than an error.
        const SystemPowerSource source(
            QStringLiteral("/nonexistent/sysfs"), [] { return QString(); });
        QVERIFY(!source.batteryState());
        QCOMPARE(source.thermalState(), PowerSource::Thermal::Nominal);
        QVERIFY(ResourceGovernor::mayRunBackgroundWork(false, source));
    }

    void systemSourceAnswersWithoutDaemonOrBus()
    {
        // Whatever this machine has (often no battery, no bus, no daemon), asking must
        // neither hang nor fail.
        const SystemPowerSource system;
        const QString profile = SystemPowerSource::activeProfileOverDBus();
        QVERIFY(profile.isEmpty() || profile == u"power-saver"_qs || profile == u"balanced"_qs
            || profile == u"performance"_qs);
        QCOMPARE(system.isLowPowerMode(), profile == u"power-saver"_qs);
        // The verdict depends on the machine, so it is dropped; the call only has to return.
        ResourceGovernor::mayRunBackgroundWork(false, system);
    }

    void defaultSourceIsReplaceableAndReadAfresh()
    {
        auto power = std::make_shared<FixedPower>();
        ResourceGovernor::setSource(power);
        QVERIFY(ResourceGovernor::mayRunBackgroundWork(false));
        // Changed through the test's own pointer, without another setSource call. The next
        // question must see it, so an answer cached by the governor would fail here.
        power->thermal = PowerSource::Thermal::Serious;
        QVERIFY(!ResourceGovernor::mayRunBackgroundWork(false));
        // Heat goes back to a level that allows work, so that the battery alone decides the next
        // checks.
        power->thermal = PowerSource::Thermal::Fair;
        power->battery = PowerSource::Battery { 19, true };
        QVERIFY(!ResourceGovernor::mayRunBackgroundWork(false));
        power->battery = PowerSource::Battery { 19, false };
        QVERIFY(ResourceGovernor::mayRunBackgroundWork(false));
        // The user's pause wins even though this power state has just been found good enough.
        QVERIFY(!ResourceGovernor::mayRunBackgroundWork(true));
        // Null does not leave the governor without a source: source() still returns one
        // afterwards.
        ResourceGovernor::setSource(nullptr);
        QVERIFY(ResourceGovernor::source());
    }

    void utilityThreadsRunNiceAndIdle()
    {
        auto future = UtilityPriority::run([] {
            // On Linux a nice value belongs to a thread, not to the whole process. The job
            // therefore asks by its own kernel thread id, and has to ask while it runs on the
            // worker.
            const auto tid = ::syscall(SYS_gettid);
            return std::make_pair(
                ::getpriority(PRIO_PROCESS, id_t(tid)), int(::syscall(SYS_ioprio_get, 1, tid)));
        });
        // Waiting through result() could run the job on this thread; poll instead.
        QTRY_VERIFY(future.isFinished());
        const auto [nice, ioprio] = future.result();
        // Only a lower bound, since the test process may itself have been started with a higher
        // nice value.
        QVERIFY2(nice >= UtilityPriority::niceValue, qPrintable(QString::number(nice)));
        QVERIFY(!UtilityPriority::isAppliedToCurrentThread());
        // The call gives -1 on failure and 0 where no I/O priority has been set, so neither can be
        // checked further.
        if (ioprio <= 0)
            QSKIP("I/O priorities are not available here");
        // The class sits above the low 13 bits, which hold the level within it: 3 << 13 is 24576,
        // and shifting back gives 3.
        QCOMPARE(ioprio >> 13, 3); // the idle class
    }
};

QTEST_GUILESS_MAIN(TestGovernor)
#include "tst_governor.moc"
