/*
 * Tests the Settings store, which keeps typed values in a JSON file. Most tests write through one
 * Settings object and then check the result through a second object or by reading the file
 * directly, so that a value held only in memory does not pass. Each works in its own temporary
 * folder, and the test of the default path changes environment variables under guards that put
 * them back.
 */
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// Sets or unsets an environment variable for the scope of one test.
class EnvGuard
{
public:
    // The old state is read in the initialisers, before the body changes the variable. A value of
    // nullopt unsets it, while an empty array sets it to empty.
    EnvGuard(const char *name, std::optional<QByteArray> value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        // Guards in nested blocks are undone from the inside out, so each one finds the state it
        // has to restore.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char *m_name;
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so this flag
    // is needed to tell them apart.
    bool m_wasSet;
    QByteArray m_old;
};

// Reads the file without going through Settings. A file that cannot be opened or parsed gives an
// empty object, so a missing key can also mean a missing file.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void valuesKeepTheirType()
    {
        QTemporaryDir dir;
        // The folder "Folby" does not exist yet, so the first write has to create it.
        const QString path = dir.filePath(u"Folby/settings.json"_s);
        {
            Settings settings(path);
            QVERIFY(settings.setValue(u"menuBarEnabled"_s, false));
            QVERIFY(settings.setValue(u"flag"_s, u"true"_s));
            QVERIFY(settings.setValue(u"count"_s, 42));
            QVERIFY(settings.setValue(u"ratio"_s, 0.25));
            QVERIFY(settings.setStringList(u"recent"_s, { u"pdfs"_s, u"big videos"_s }));
        }
        // A fresh store reads the same typed values from the file.
        Settings settings(path);
        QCOMPARE(settings.boolValue(u"menuBarEnabled"_s, true), false);
        // A value of another type is treated like a missing one: no conversion takes place and the
        // caller's default applies, as the next line shows.
        QCOMPARE(settings.optionalString(u"menuBarEnabled"_s), std::nullopt);
        QCOMPARE(settings.stringValue(u"menuBarEnabled"_s, u"dflt"_s), u"dflt"_s);
        QCOMPARE(settings.boolValue(u"flag"_s, false), false); // a string is no boolean
        QCOMPARE(settings.stringValue(u"flag"_s), u"true"_s);
        // JSON has a single number type, so a value stored as an integer can be read as a double.
        QCOMPARE(settings.doubleValue(u"count"_s), 42.0);
        QCOMPARE(settings.doubleValue(u"ratio"_s), 0.25);
        QCOMPARE(settings.stringList(u"recent"_s), (QStringList { u"pdfs"_s, u"big videos"_s }));
        QCOMPARE(settings.stringList(u"count"_s), std::nullopt);
        QCOMPARE(settings.boolValue(u"missing"_s, true), true);
        QVERIFY(!settings.contains(u"missing"_s));
        QVERIFY(settings.value(u"missing"_s).isUndefined());
    }

    void changedOnlyOnRealChanges()
    {
        QTemporaryDir dir;
        Settings settings(dir.filePath(u"settings.json"_s));
        QSignalSpy spy(&settings, &Settings::changed);
        settings.setValue(u"a"_s, 1);
        settings.setValue(u"a"_s, 1); // same value: no signal
        settings.setValue(u"a"_s, u"1"_s); // other type: a change
        settings.remove(u"b"_s); // nothing to remove
        settings.setValue(u"a"_s, QJsonValue()); // null removes
        // The three signals come from the first 1, the change to the string "1" and the removal
        // through null. The repeated 1 and the removal of an absent key add none.
        QCOMPARE(spy.size(), 3);
        for (const auto &args : spy)
            QCOMPARE(args.at(0).toString(), u"a"_s);
        QVERIFY(!settings.contains(u"a"_s));
        QVERIFY(!readJson(settings.filePath()).contains(u"a"_s));
    }

    void writesAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        Settings settings(path);
        for (int i = 0; i < 20; ++i)
            settings.setValue(u"k"_s + QString::number(i), i);
        // Only the settings file itself is left: no temporary files.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { u"settings.json"_s });
        QCOMPARE(readJson(path).size(), 20);
    }

    void damagedFileStartsFromDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The object is cut off after a complete entry. Even that entry must not be taken over,
        // and the next write must replace the file with valid JSON.
        file.write("{\"autoNameMode\": \"auto\", ");
        file.close();
        Settings settings(path);
        QVERIFY(!settings.contains(u"autoNameMode"_s));
        QVERIFY(settings.setValue(u"autoNameMode"_s, u"off"_s));
        QCOMPARE(readJson(path).value(u"autoNameMode"_s).toString(), u"off"_s);
    }

    void failedWriteKeepsTheValue()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The folder cannot be created: a file is in the way.
        Settings settings(dir.filePath(u"blocker/settings.json"_s));
        QSignalSpy spy(&settings, &Settings::changed);
        // The result reports only the failed write. The new value still holds in memory and the
        // change is still signalled.
        QVERIFY(!settings.setValue(u"x"_s, true));
        QCOMPARE(settings.boolValue(u"x"_s), true);
        QCOMPARE(spy.size(), 1);
    }

    void readsAndWritesFromManyThreads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        Settings settings(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&settings, t] {
                for (int i = 0; i < 10; ++i) {
                    const QString key = u"t%1-%2"_s.arg(t).arg(i);
                    // Each thread writes its own ten keys, so no write replaces another and 4 * 10
                    // = 40 must be in the file at the end. A lost update would leave fewer.
                    settings.setValue(key, i);
                    (void)settings.doubleValue(u"t0-0"_s);
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        // A new object reads from the file, and the default of -1 cannot be mistaken for the
        // stored 9.
        QCOMPARE(Settings(path).doubleValue(u"t3-9"_s, -1), 9.0);
        QCOMPARE(readJson(path).size(), 40);
    }

    void defaultFilePath()
    {
        QTemporaryDir dir;
        const EnvGuard config("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toUtf8());
        {
            const EnvGuard data("FOLBY_DATA_DIR", std::nullopt);
            QCOMPARE(Settings::defaultFilePath(), dir.filePath(u"config/Folby/settings.json"_s));
        }
        {
            const EnvGuard data("FOLBY_DATA_DIR", dir.filePath(u"scratch"_s).toUtf8());
            QCOMPARE(Settings::defaultFilePath(), dir.filePath(u"scratch/settings.json"_s));
        }
        {
            // Present but empty: still a scratch run, in the usual data folder.
            const EnvGuard dataHome("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());
            // The optional holds an empty array rather than nothing, so the guard sets the
            // variable to empty instead of unsetting it. The path then differs from the unset case
            // above.
            const EnvGuard data("FOLBY_DATA_DIR", QByteArray(""));
            QCOMPARE(Settings::defaultFilePath(),
                dir.filePath(u"data/"_s + DataDirectory::bundleID() + u"/settings.json"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
