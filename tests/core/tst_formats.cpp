/*
 * Checks how dates, byte counts and durations are turned into text, and which folders the
 * application uses for its data, cache and home. The format tests are tables of values and
 * expected texts, plus a sweep that compares stored dates with QDateTime's own output. The folder
 * tests change environment variables through EnvGuard and then ask DataDirectory, mostly against a
 * temporary tree. EnvGuard puts the variables back at the end of each test, so the tests do not
 * depend on one another's settings.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/DbDate.h"
#include "FolbyCore/DurationFormat.h"
#include "FolbyCore/Error.h"

#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QtTest>

#include <limits>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {
// Sets (or, for a null value, unsets) environment variables for one scope.
class EnvGuard
{
public:
    void set(const char *name, const QByteArray &value)
    {
        // Only the first call for a name saves its value. xdgDataHome sets XDG_DATA_HOME twice,
        // and saving again would replace the original with the test's own first value.
        if (!m_saved.contains(name))
            m_saved.insert(name,
                qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                : std::optional<QByteArray>());
        // Null and empty differ: QByteArray() removes the variable, while "" leaves it set to an
        // empty value. The data folder rows rely on this.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Runs on every exit from the scope, including the early return of a failed QVERIFY or
    // QCOMPARE.
    ~EnvGuard()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    // The state before the first change, by variable name. An empty optional means the variable
    // was not set and must be removed again, not set to an empty text.
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
} // namespace

class TestFormats : public QObject
{
    Q_OBJECT
private slots:
    // A stored date is the UTC time as "yyyy-MM-dd HH:mm:ss.zzz", whatever zone the date
    // was made in, and reads back as the same instant; outside the years 1–9999 (and for
    // an invalid date) the text is what QDateTime writes.
    void storedDates_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
        };
        QTest::newRow("epoch") << utc(1970, 1, 1, 0, 0, 0, 0) << u"1970-01-01 00:00:00.000"_s;
        QTest::newRow("a millisecond before the epoch")
            << utc(1969, 12, 31, 23, 59, 59, 999) << u"1969-12-31 23:59:59.999"_s;
        QTest::newRow("leap day") << utc(2024, 2, 29, 23, 59, 59, 999)
                                  << u"2024-02-29 23:59:59.999"_s;
        // 1900 is divisible by 100 but not by 400, so 28 February is followed by 1 March. 1600, in
        // the next row, does have a leap day.
        QTest::newRow("after a century's missing leap day")
            << utc(1900, 3, 1, 12, 0, 0, 5) << u"1900-03-01 12:00:00.005"_s;
        QTest::newRow("400-year leap day")
            << utc(1600, 2, 29, 1, 2, 3, 4) << u"1600-02-29 01:02:03.004"_s;
        QTest::newRow("first day") << utc(1, 1, 1, 0, 0, 0, 0) << u"0001-01-01 00:00:00.000"_s;
        QTest::newRow("last millisecond")
            << utc(9999, 12, 31, 23, 59, 59, 999) << u"9999-12-31 23:59:59.999"_s;
        // The offset is 5 × 3600 + 1800 seconds, or +05:30, so 03:30 on 1 January is 22:00 on 31
        // December in UTC, in the previous year.
        QTest::newRow("made east of UTC, the day before in UTC") << QDateTime(QDate(2026, 1, 1),
            QTime(3, 30), QTimeZone(5 * 3600 + 1800)) << u"2025-12-31 22:00:00.000"_s;
        QTest::newRow("made west of UTC, the next day in UTC") << QDateTime(QDate(2026, 12, 31),
            QTime(20, 0), QTimeZone(-8 * 3600)) << u"2027-01-01 04:00:00.000"_s;
        QTest::newRow("invalid") << QDateTime() << QString();
    }
    void storedDates()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(DbDate::toText(date), text);
        // An invalid date has no instant to read back. For the others, QDateTime compares
        // instants, so a date made in another zone still equals the UTC one that was read.
        if (date.isValid())
            QCOMPARE(DbDate::fromText(text), date);
    }

    // Every millisecond of the years 1–9999 (a spread of them, with the days' edges) is
    // written as QDateTime writes it; before and after them QDateTime writes them itself.
    void storedDatesAsQDateTimeWritesThem()
    {
        const QString format = u"yyyy-MM-dd HH:mm:ss.zzz"_s;
        constexpr qint64 first = -62135596800000LL; // 0001-01-01 00:00:00.000 UTC
        constexpr qint64 last = 253402300799999LL; // 9999-12-31 23:59:59.999 UTC
        constexpr qint64 day = 86400000LL;
        // A fixed seed gives the same instants on each run, so a failure can be repeated.
        QRandomGenerator random(20261217);
        // Both limits with their neighbours outside the range, and the milliseconds around the
        // epoch, where the sign changes; random picks would hardly hit these.
        QList<qint64> instants { first - 1, first, last, last + 1, -1, 0, 1 };
        for (int i = 0; i < 200000; ++i) {
            // Spreads the instants from three days before the first to three days after the last,
            // so dates outside the years 1–9999 come up too. The span is about 3.2 × 10^14 ms,
            // which a double holds exactly.
            const qint64 ms
                = first - 3 * day + qint64(random.bounded(1.0) * double(last - first + 6 * day));
            // Adds a midnight and the millisecond before it for each pick. For negative values %
            // rounds towards zero, so the midnight is the one after the pick: -1 gives 0 and then
            // -1. Both are still the edges of a day.
            instants << ms << ms - ms % day << ms - ms % day - 1;
        }
        for (const qint64 ms : std::as_const(instants)) {
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            const QString expected = date.toString(format);
            const QString written = DbDate::toText(date);
            // Compared by hand so that the message can name the instant in milliseconds; the test
            // stops at the first mismatch.
            if (written != expected)
                QFAIL(qPrintable(u"%1: %2, not %3"_s.arg(ms).arg(written, expected)));
        }
    }

    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("text");
        // The one row in which the two texts differ: the short form writes a digit and the long
        // form a word.
        QTest::newRow("zero") << qint64(0) << u"0 bytes"_s << u"Zero KB"_s;
        QTest::newRow("one") << qint64(1) << u"1 byte"_s << u"1 byte"_s;
        QTest::newRow("999") << qint64(999) << u"999 bytes"_s << u"999 bytes"_s;
        QTest::newRow("1000") << qint64(1000) << u"1 KB"_s << u"1 KB"_s;
        QTest::newRow("1024") << qint64(1024) << u"1 KB"_s << u"1 KB"_s;
        // Units are steps of 1000, not 1024. Kilobytes are shown without decimals, so 1.5 rounds
        // up to 2.
        QTest::newRow("1500") << qint64(1500) << u"2 KB"_s << u"2 KB"_s;
        QTest::newRow("200,000") << qint64(200000) << u"200 KB"_s << u"200 KB"_s;
        QTest::newRow("999,499") << qint64(999499) << u"999 KB"_s << u"999 KB"_s;
        // 999.999 KB rounds to 1000 KB, which has to move on to the next unit and read 1 MB.
        // 999,499 in the row before rounds down and stays in KB.
        QTest::newRow("999,999") << qint64(999999) << u"1 MB"_s << u"1 MB"_s;
        QTest::newRow("1,000,000") << qint64(1000000) << u"1 MB"_s << u"1 MB"_s;
        // Megabytes get one decimal. The next row rounds to 2.0, and the zero is dropped.
        QTest::newRow("1,234,567") << qint64(1234567) << u"1.2 MB"_s << u"1.2 MB"_s;
        QTest::newRow("1,999,999") << qint64(1999999) << u"2 MB"_s << u"2 MB"_s;
        QTest::newRow("29,999,999") << qint64(29999999) << u"30 MB"_s << u"30 MB"_s;
        QTest::newRow("500 MB") << qint64(500000000) << u"500 MB"_s << u"500 MB"_s;
        // 999.96 rounds to 1000.0 at one decimal, so the step to the next unit must be taken after
        // rounding here too.
        QTest::newRow("999.96 MB") << qint64(999960000) << u"1 GB"_s << u"1 GB"_s;
        QTest::newRow("1.5 GB") << qint64(1500000000) << u"1.5 GB"_s << u"1.5 GB"_s;
        QTest::newRow("4.2 GB") << qint64(4200000000) << u"4.2 GB"_s << u"4.2 GB"_s;
        // From gigabytes on there are two decimals, with trailing zeros dropped: 1.257 becomes
        // 1.26, while 1.5 stays 1.5.
        QTest::newRow("1.257 GB") << qint64(1257000000) << u"1.26 GB"_s << u"1.26 GB"_s;
        QTest::newRow("3 TB") << qint64(3000000000000) << u"3 TB"_s << u"3 TB"_s;
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << u"9.22 EB"_s << u"9.22 EB"_s;
        QTest::newRow("negative") << qint64(-1500) << u"-2 KB"_s << u"-2 KB"_s;
        // The smallest qint64 has no positive counterpart, so simply negating it to get the size
        // would overflow.
        QTest::newRow("min") << std::numeric_limits<qint64>::min() << u"-9.22 EB"_s
                             << u"-9.22 EB"_s;
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QTEST(ByteFormat::shortString(bytes), "shortText");
        QTEST(ByteFormat::string(bytes), "text");
    }

    void byteParts()
    {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(ByteFormat::parts(1234567), (ByteFormat::Parts { u"1.2"_s, u"MB"_s }));
        QCOMPARE(ByteFormat::parts(0), (ByteFormat::Parts { u"0"_s, u"bytes"_s }));
        QCOMPARE(ByteFormat::parts(1), (ByteFormat::Parts { u"1"_s, u"byte"_s }));
    }

    void clock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << u"0:00"_s;
        QTest::newRow("0.4") << 0.4 << u"0:00"_s;
        // Seconds are rounded before they are split, so 59.5 becomes 60 and carries into 1:00
        // instead of showing 0:60.
        QTest::newRow("59.5") << 59.5 << u"1:00"_s;
        QTest::newRow("61") << 61.0 << u"1:01"_s;
        QTest::newRow("600") << 600.0 << u"10:00"_s;
        QTest::newRow("3599.4") << 3599.4 << u"59:59"_s;
        // Rounds to 3600, which is where the hour field appears; 3599.4 still rounds down to
        // 59:59.
        QTest::newRow("3599.5") << 3599.5 << u"1:00:00"_s;
        // 90061 is 25 × 3600 + 60 + 1. Hours keep counting past 24 and are not turned into days.
        QTest::newRow("90061") << 90061.0 << u"25:01:01"_s;
        QTest::newRow("negative") << -5.0 << u"0:00"_s;
        // NaN is neither below nor above zero and has no defined conversion to an integer, so it
        // needs handling of its own.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"0:00"_s;
    }
    void clock()
    {
        QFETCH(double, seconds);
        QTEST(DurationFormat::clock(seconds), "text");
    }

    void dataDirectoryEnvironment_data()
    {
        // null: unset
        QTest::addColumn<QByteArray>("dataDir");
        QTest::addColumn<QByteArray>("folbyHome");
        QTest::addColumn<QString>("root"); // "<xdg>" for the default location
        QTest::addColumn<bool>("scratch");
        QTest::addColumn<QString>("home"); // "<home>" for $HOME, "<target>" for the link target
        QTest::newRow("nothing set")
            << QByteArray() << QByteArray() << u"<xdg>"_s << false << u"<home>"_s;
        // FOLBY_HOME has no effect unless FOLBY_DATA_DIR is set as well.
        QTest::newRow("home without data dir")
            << QByteArray() << QByteArray("/elsewhere") << u"<xdg>"_s << false << u"<home>"_s;
        // Set but empty is a state of its own: the data stays in the default location, yet the
        // library counts as scratch and FOLBY_HOME is used. A home that does not exist is returned
        // as given.
        QTest::newRow("empty data dir") << QByteArray("") << QByteArray("/no/such/home")
                                        << u"<xdg>"_s << true << u"/no/such/home"_s;
        QTest::newRow("data dir") << QByteArray("/tmp/folby-data/") << QByteArray()
                                  << u"/tmp/folby-data"_s << true << u"<home>"_s;
        QTest::newRow("empty home")
            << QByteArray("/tmp/d") << QByteArray("") << u"/tmp/d"_s << true << u"<home>"_s;
        // The link is created in a temporary tree while the test runs, so the row carries a
        // placeholder that the test replaces.
        QTest::newRow("home through a link")
            << QByteArray("/tmp/d") << QByteArray("<link>") << u"/tmp/d"_s << true << u"<target>"_s;
    }
    void dataDirectoryEnvironment()
    {
        QFETCH(QByteArray, dataDir);
        QFETCH(QByteArray, folbyHome);
        QFETCH(QString, root);
        QFETCH(QString, home);
        test::TempTree tree;
        const QString target = tree.mkdir(u"real-home"_s);
        const QString link = tree.path(u"home-link"_s);
        QVERIFY(QFile::link(target, link));

        EnvGuard env;
        // The default locations are derived from HOME, so pointing it at the tree makes them
        // predictable. The XDG variables are unset below because a value from the user's session
        // would take precedence.
        env.set("HOME", QFile::encodeName(tree.root()));
        env.set("XDG_DATA_HOME", QByteArray());
        env.set("XDG_CACHE_HOME", QByteArray());
        env.set("FOLBY_DATA_DIR", dataDir);
        env.set("FOLBY_HOME", folbyHome == "<link>" ? QFile::encodeName(link) : folbyHome);

        const QString xdg = tree.root() + u"/.local/share/app.folby.Folby"_s;
        const QString expectedRoot = root == u"<xdg>" ? xdg : root;
        QCOMPARE(DataDirectory::root(), expectedRoot);
        QCOMPARE(DataDirectory::database(), expectedRoot + u"/Folby.sqlite"_s);
        // Thumbnails are a cache: the user's cache folder, or the scratch library's own.
        const QString expectedThumbs = dataDir.isEmpty()
            ? tree.root() + u"/.cache/app.folby.Folby/Thumbs"_s
            : expectedRoot + u"/Thumbs"_s;
        // The expectation uses isEmpty, which is true for null and for "". With an empty
        // FOLBY_DATA_DIR the thumbnails thus go to the user's cache folder, although isScratch is
        // true.
        QCOMPARE(DataDirectory::thumbnails(), expectedThumbs);
        QTEST(DataDirectory::isScratch(), "scratch");
        const QString expectedHome = home == u"<home>" ? tree.root()
            : home == u"<target>"                      ? target
                                                       : home;
        QCOMPARE(DataDirectory::home(), expectedHome);
    }

    void xdgDataHome()
    {
        EnvGuard env;
        // Unset so that the root is taken from XDG_DATA_HOME.
        env.set("FOLBY_DATA_DIR", QByteArray());
        env.set("XDG_DATA_HOME", "/srv/data/");
        QCOMPARE(DataDirectory::root(), u"/srv/data/app.folby.Folby"_s);
        // A relative path is not accepted here; the default below the home is used instead.
        env.set("XDG_DATA_HOME", "relative/ignored");
        QCOMPARE(DataDirectory::root(), QDir::homePath() + u"/.local/share/app.folby.Folby"_s);
        env.set("XDG_CACHE_HOME", "/srv/cache/");
        QCOMPARE(DataDirectory::thumbnails(), u"/srv/cache/app.folby.Folby/Thumbs"_s);
    }

    void realPath()
    {
        test::TempTree tree;
        const QString target = tree.mkdir(u"a/b"_s);
        QVERIFY(QFile::link(target, tree.path(u"l"_s)));
        QCOMPARE(DataDirectory::realPath(tree.path(u"l"_s)), target);
        // Resolves "." and ".." as well as links. The comparison needs mkdir to return a path that
        // has no links in it.
        QCOMPARE(DataDirectory::realPath(tree.path(u"a/./b/../b"_s)), target);
        // A path that does not exist comes back unchanged, with even its "." left in place.
        QCOMPARE(DataDirectory::realPath(u"/no/such/./path"_s), u"/no/such/./path"_s);
    }

    void ensure()
    {
        test::TempTree tree;
        EnvGuard env;
        // The parent "deep" does not exist either, so ensure has to create the whole chain.
        const QString root = tree.path(u"deep/data"_s);
        env.set("FOLBY_DATA_DIR", QFile::encodeName(root));
        DataDirectory::ensure();
        DataDirectory::ensure(); // twice is fine
        QVERIFY(QFileInfo(root + u"/Thumbs"_s).isDir());
        // Qt's permission flags are hexadecimal digits: 0x0700 is read, write and execute for the
        // user, 0x0070 the group and 0x0007 others. The mask drops the separate owner bits in
        // 0x7000, and the result must leave group and others nothing.
        QCOMPARE(QFileInfo(root).permissions() & 0x0777, QFile::Permissions(0x0700));
        QCOMPARE(QFileInfo(root + u"/Thumbs"_s).permissions() & 0x0777, QFile::Permissions(0x0700));

        // A regular file in the way: the error is thrown and nothing else is tried.
        const QString file = tree.write(u"plain"_s, "x");
        env.set("FOLBY_DATA_DIR", QFile::encodeName(file));
        QVERIFY_THROWS_EXCEPTION(Error, DataDirectory::ensure());
        // The failed call must not have replaced the file with a folder.
        QVERIFY(QFileInfo(file).isFile());

        // A parent that is a file fails too.
        env.set("FOLBY_DATA_DIR", QFile::encodeName(file + u"/sub"_s));
        QVERIFY_THROWS_EXCEPTION(Error, DataDirectory::ensure());
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
