/*
 * Checks the desktop entry that opens the program at login: its path, the quoting of its command,
 * how its status is read and how failures are reported. XDG_CONFIG_HOME steers the code under
 * test, and init() points it at a new temporary tree before every test and data row. Tests that
 * change the setting then look at the file itself or ask for the status again, so the disk is what
 * counts.
 */
#include "FolbyUI/Desktop/Autostart.h"

#include "tests/support/TempTree.h"

#include <QFile>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

class TestAutostart : public QObject
{
    Q_OBJECT
private:
    // Owned by the fixture: made in init(), deleted in cleanup() and null in between, so no entry
    // leaks from one data row into the next.
    test::TempTree *m_tree = nullptr;

    // Gives an empty string when the file cannot be opened, so a missing entry fails the content
    // checks that follow.
    QString readEntry() const
    {
        QFile file(Autostart::entryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_tree = new test::TempTree;
        // The variable belongs to the whole process, so it is set again each time; this also
        // undoes the values that the path test puts there.
        qputenv("XDG_CONFIG_HOME", m_tree->path(u"config"_s).toUtf8());
    }
    void cleanup()
    {
        delete m_tree;
        m_tree = nullptr;
    }

    // Only the path is computed, so /srv/cfg need not exist. A trailing slash must not be doubled,
    // and a relative or empty value falls back to ~/.config.
    void entryPathFollowsTheBaseDirectoryRules_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("expected"); // relative to HOME when it starts with "~"
        QTest::newRow("absolute") << u"/srv/cfg"_s
                                  << u"/srv/cfg/autostart/app.folby.Folby.desktop"_s;
        QTest::newRow("trailing slash")
            << u"/srv/cfg/"_s << u"/srv/cfg/autostart/app.folby.Folby.desktop"_s;
        QTest::newRow("relative is ignored")
            << u"cfg"_s << u"~/.config/autostart/app.folby.Folby.desktop"_s;
        QTest::newRow("empty is ignored")
            << QString() << u"~/.config/autostart/app.folby.Folby.desktop"_s;
    }
    void entryPathFollowsTheBaseDirectoryRules()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        // The home folder is known only at run time. mid(1) drops the tilde, so "~/.config/x"
        // becomes the home path followed by "/.config/x".
        if (expected.startsWith(u'~'))
            expected = QDir::homePath() + expected.mid(1);
        QCOMPARE(Autostart::entryPath(), expected);
    }

    // Two layers of escaping meet here. Quoting an argument puts a backslash before quotes,
    // dollars, backticks and backslashes; writing it as a string value then doubles each
    // backslash. The C++ literals add a third layer that is not in the file.
    void execQuotesArgumentsAsDesktopEntriesRequire_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("exec"); // as written in the file
        QTest::newRow("plain") << QStringList { u"/usr/bin/folby"_s } << u"/usr/bin/folby"_s;
        QTest::newRow("space") << QStringList { u"/opt/My Apps/folby"_s }
                               << u"\"/opt/My Apps/folby\""_s;
        // A percent sign starts a field code in Exec, so a literal one is doubled. It does not
        // call for quotes by itself.
        QTest::newRow("percent is doubled")
            << QStringList { u"/opt/100%/folby"_s } << u"/opt/100%%/folby"_s;
        // Each special character ends up behind two backslashes in the file: one from quoting,
        // doubled by the string layer.
        QTest::newRow("quote dollar backtick")
            << QStringList { u"/a \"b\" $c `d`"_s } << u"\"/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\`\""_s;
        // One backslash becomes two by quoting and four by the string layer.
        QTest::newRow("backslash") << QStringList { u"/a\\b"_s } << u"\"/a\\\\\\\\b\""_s;
        // A single quote forces the double quotes around the argument but takes no backslash
        // itself.
        QTest::newRow("single quote") << QStringList { u"/it's/folby"_s } << u"\"/it's/folby\""_s;
        // Written as a backslash and an n, because a real line break would end the Exec line
        // early.
        QTest::newRow("newline") << QStringList { u"/a\nb"_s } << u"\"/a\\nb\""_s;
        QTest::newRow("arguments") << QStringList { u"/usr/bin/folby"_s, u"--x"_s, u"a b"_s }
                                   << u"/usr/bin/folby --x \"a b\""_s;
        // Without the pair of quotes the empty argument would vanish from the command.
        QTest::newRow("empty argument")
            << QStringList { u"/usr/bin/folby"_s, QString() } << u"/usr/bin/folby \"\""_s;
    }
    void execQuotesArgumentsAsDesktopEntriesRequire()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::execValue(command), exec);
        // The line breaks on both sides prove that Exec stands on a line of its own with nothing
        // after the value.
        QVERIFY(Autostart::entryText(command).contains(u"\nExec="_s + exec + u'\n'));
    }

    void turnsOnAndOffAndReadsTheStatusBack()
    {
        QVERIFY(!Autostart::isEnabled());
        const QStringList command { u"/opt/Folby Apps/folby"_s };

        // The tree is new and nothing here makes the autostart folder, so setEnabled() has to
        // create it.
        const Result<void> on = Autostart::setEnabled(true, command);
        QVERIFY2(on.isOk(), qPrintable(on.error()));
        QVERIFY(Autostart::isEnabled());
        const QString entry = readEntry();
        QVERIFY(entry.startsWith(u"[Desktop Entry]\n"_s));
        QVERIFY(entry.contains(u"\nType=Application\n"_s));
        QVERIFY(entry.contains(u"\nExec=\"/opt/Folby Apps/folby\"\n"_s));

        // Turning it on again rewrites the entry; still one file, still on.
        QVERIFY(Autostart::setEnabled(true, { u"/usr/bin/folby"_s }).isOk());
        QVERIFY(readEntry().contains(u"\nExec=/usr/bin/folby\n"_s));

        // Turning it off removes the file; it does not leave an entry marked as hidden.
        QVERIFY(Autostart::setEnabled(false).isOk());
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        QVERIFY(!Autostart::isEnabled());
        QVERIFY(Autostart::setEnabled(false).isOk()); // already off
    }

    // A file in place is not enough to count as on. It needs the [Desktop Entry] group, and the
    // keys that turn it off count only inside that group.
    void statusReadsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ours") << QByteArray("[Desktop Entry]\nType=Application\nExec=folby\n")
                              << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=folby\nHidden=true\n")
                                << false;
        QTest::newRow("turned off by the session")
            << QByteArray("[Desktop Entry]\nExec=folby\nX-GNOME-Autostart-enabled=false\n")
            << false;
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=folby\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("no entry group") << QByteArray("Exec=folby\n") << false;
    }
    void statusReadsTheEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        // The path lies under the "config" folder that init() put in XDG_CONFIG_HOME, so
        // isEnabled() reads exactly this file.
        m_tree->write(u"config/autostart/app.folby.Folby.desktop"_s, entry);
        QCOMPARE(Autostart::isEnabled(), enabled);
    }

    void aFailedChangeIsReportedAndTheStatusReadBack()
    {
        // The autostart folder cannot be made: a file stands in its place.
        m_tree->write(u"config/autostart"_s, "not a folder");
        // Has to be set before the call. It also makes the warning compulsory, as Qt Test fails a
        // test whose expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"autostart: writing .* failed"_s));
        const Result<void> on = Autostart::setEnabled(true, { u"/usr/bin/folby"_s });
        QVERIFY(!on.isOk());
        QVERIFY(on.error().startsWith(u"Folby couldn't be set to open at login"_s));
        QVERIFY(!Autostart::isEnabled());

        // An entry that cannot be removed (a folder in its place) stays reported.
        QFile::remove(m_tree->path(u"config/autostart"_s));
        // The file "keep" turns the entry's own path into a folder that is not empty, so removing
        // it fails.
        m_tree->write(u"config/autostart/app.folby.Folby.desktop/keep"_s, "x");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"autostart: removing .* failed"_s));
        const Result<void> off = Autostart::setEnabled(false);
        QVERIFY(!off.isOk());
        QVERIFY(off.error().startsWith(u"Folby couldn't stop opening at login"_s));
    }
};

// No widgets or windows are used, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
