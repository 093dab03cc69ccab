#include "FolbyUI/SelfTest/ScratchSpace.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/SnapshotViews.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/Settings/FormSection.h"
#include "FolbyUI/Snapshot/SnapshotTool.h"
#include "FolbyUI/Theme/Theme.h"

#include "tests/support/Environment.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"
#include "tests/support/ui/ScratchModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// The variables the tools read or set, given back after each test.
void keepToolVariables(test::ScopedEnvironment &environment)
{
    for (const char *name : { "FOLBY_DATA_DIR", "FOLBY_HOME", "FOLBY_ROOTS", "FOLBY_FAKE_TRASH",
             "XDG_DATA_HOME", "HOME" })
        environment.keep(name);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class TestSnapshot : public QObject
{
    Q_OBJECT
private slots:
    // "--only" names one main-window shot or one group, exactly; anything else
    // selects nothing.
    void filter_data()
    {
        QTest::addColumn<QString>("only");
        QTest::addColumn<QStringList>("stems");
        QTest::newRow("home") << u"home"_s << QStringList { u"home"_s };
        QTest::newRow("images alone") << u"images"_s << QStringList { u"images"_s };
        QTest::newRow("settings") << u"settings"_s
                                  << QStringList { u"settings"_s, u"settings-end"_s };
        QTest::newRow("onboarding") << u"onboarding"_s
                                    << QStringList { u"onboarding-welcome"_s, u"onboarding-scope"_s,
                                           u"onboarding-reveal"_s };
        QTest::newRow("quickfind brings the menu")
            << u"quickfind"_s << QStringList { u"quickfind"_s, u"menubar"_s };
        QTest::newRow("menubar is no group") << u"menubar"_s << QStringList {};
        QTest::newRow("case matters") << u"Images"_s << QStringList {};
        QTest::newRow("no prefix match") << u"image"_s << QStringList {};
        QTest::newRow("search home spelled apart") << u"search home"_s << QStringList {};
    }
    void filter()
    {
        QFETCH(QString, only);
        QFETCH(QStringList, stems);
        QCOMPARE(SnapshotTool::stems(only), stems);
    }

    // A shot is drawn in the appearance asked for, whatever the application's; a write
    // that fails is reported as failed (no file, no line claiming one), and so is a
    // picture of one colour.
    void shotWritesOrReports()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("label-dark.png"));
        QString error;
        QVERIFY(SnapshotTool::shot(
            new QLabel(QStringLiteral("x")), Appearance::dark, path, QSize(120, 80), &error, 0));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(120, 80));
        QCOMPARE(image.pixelColor(2, 2), Theme::background.resolve(Appearance::dark));

        const QString missing = dir.filePath(QStringLiteral("absent/label-light.png"));
        QVERIFY(!SnapshotTool::shot(new QLabel(QStringLiteral("x")), Appearance::light, missing,
            QSize(120, 80), &error, 0));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));

        // A view that paints nothing but its background is a failed shot.
        error.clear();
        QVERIFY(!SnapshotTool::shot(new QWidget, Appearance::light,
            dir.filePath(QStringLiteral("blank-light.png")), QSize(120, 80), &error, 0));
        QCOMPARE(error, QStringLiteral("paints one colour"));
    }

    // The Quick Find shot has the panel over a desktop's colours: the system blue at
    // the top fading to the purple at the bottom, in both appearances.
    void quickFindShotOnItsGradient()
    {
        test::ScratchEngine scratch;
        QTemporaryDir dir;
        for (const Appearance a : { Appearance::light, Appearance::dark }) {
            const QString path = dir.filePath(u"quickfind.png"_s);
            QString error;
            QVERIFY2(SnapshotTool::shot(SnapshotViews::quickFind(scratch.engine(), u"invoice"_s), a,
                         path, QSize(820, 420), &error, 0),
                qPrintable(error));
            const QImage image(path);
            const QColor top = image.pixelColor(4, 4);
            const QColor bottom = image.pixelColor(4, image.height() - 5);
            QVERIFY(top != Theme::background.resolve(a));
            QVERIFY(top.blue() > top.red()); // blue at the top
            QVERIFY(bottom.red() > top.red()); // towards purple at the bottom
        }
    }

    // General is taller than the settings window and scrolls within it. The settings
    // shots show it at the top and where a person's wheel stops at its end, so each of
    // its sections stands whole in one of them.
    void settingsShotsShowAllOfGeneral()
    {
        test::ScratchModel scratch;
        QList<bool> whole;
        int personStopped = -1;
        for (const bool atEnd : { false, true }) {
            QWidget *view = atEnd ? SnapshotViews::settingsAtEnd(*scratch.model)
                                  : SnapshotViews::settings(*scratch.model);
            const auto window
                = SnapshotTool::host(view, Appearance::light, SnapshotTool::settingsSize);
            auto *general = window->findChild<QScrollArea *>(u"settings.general"_s);
            QVERIFY(general && general->isVisible());
            QScrollBar *bar = general->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            QWidget *page = general->viewport();
            if (atEnd) {
                QTRY_COMPARE(bar->value(), bar->maximum());
                QCOMPARE(bar->value(), personStopped);
            }
            const auto sections
                = general->widget()->findChildren<FormSection *>(Qt::FindDirectChildrenOnly);
            QVERIFY(sections.size() >= 5);
            whole.resize(sections.size());
            for (qsizetype i = 0; i < sections.size(); ++i) {
                const QRect at(sections[i]->mapTo(page, QPoint(0, 0)), sections[i]->size());
                whole[i] = whole[i] || page->rect().contains(at);
            }
            if (!atEnd) {
                // A person turns the wheel over the pane until it moves no further.
                const QPoint at(8, page->height() / 2);
                for (int before = -1; before != bar->value();) {
                    before = bar->value();
                    QWheelEvent notch(at, page->mapToGlobal(at), {}, { 0, -120 }, Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(page, &notch);
                }
                personStopped = bar->value();
                QCOMPARE(personStopped, bar->maximum());
            }
        }
        QVERIFY2(!whole.contains(false), qPrintable(QString::number(whole.indexOf(false))));
    }

    // The tools never run on the real library or home: unset or empty variables give
    // a fresh scratch folder, and a home that is neither empty nor a fixture is refused.
    void scratchSpace_data()
    {
        QTest::addColumn<QString>("data"); // "-" unset, "tmp" a folder in the test's own
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("refused");
        QTest::newRow("both unset") << u"-"_s << u"-"_s << true << false;
        QTest::newRow("data empty") << u""_s << u"tmp/home"_s << true << false;
        QTest::newRow("home empty") << u"tmp/data"_s << u""_s << true << false;
        QTest::newRow("both given") << u"tmp/data"_s << u"tmp/home"_s << false << false;
        QTest::newRow("home with files") << u"tmp/data"_s << u"tmp/full"_s << false << true;
        QTest::newRow("home is the real home") << u"tmp/data"_s << u"~"_s << false << true;
    }
    void scratchSpace()
    {
        QFETCH(QString, data);
        QFETCH(QString, home);
        QFETCH(bool, temporary);
        QFETCH(bool, refused);
        test::ScopedEnvironment environment;
        keepToolVariables(environment);
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("full")));
        QFile keep(tmp.filePath(QStringLiteral("full/notes.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        const auto value = [&](const QString &v) {
            if (v == u"~")
                return QDir::homePath();
            return v.startsWith(u"tmp/") ? tmp.filePath(v.mid(4)) : v;
        };
        const auto set = [&](const char *name, const QString &v) {
            if (v == u"-")
                qunsetenv(name);
            else
                qputenv(name, value(v).toUtf8());
        };
        set("FOLBY_DATA_DIR", data);
        set("FOLBY_HOME", home);
        qputenv("FOLBY_ROOTS", QDir::homePath().toUtf8());

        QString problem;
        const auto space = ScratchSpace::prepare(&problem);
        QCOMPARE(space == nullptr, refused);
        if (refused) {
            QVERIFY(!problem.isEmpty());
            QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("full/notes.txt"))));
            return;
        }
        QCOMPARE(space->isTemporary(), temporary);
        QCOMPARE(qEnvironmentVariable("FOLBY_DATA_DIR"), space->dataDirectory());
        QVERIFY(!qEnvironmentVariableIsSet("FOLBY_ROOTS"));
        QVERIFY(qEnvironmentVariableIsSet("FOLBY_FAKE_TRASH"));
        QVERIFY(space->home() != QDir::homePath());
        QVERIFY(QFileInfo(space->home()).isDir());
    }

    // A library the tools find is never theirs to start afresh: the user's real one
    // reached through a link, one made by a Folby run on that folder, one another
    // process holds. Each is refused before anything is written, and stays as it was;
    // a folder the tools marked as their own (or an empty one) is taken.
    void scratchLibrary_data()
    {
        QTest::addColumn<QString>("data"); // below the test's folder
        QTest::addColumn<QString>("home"); // below the test's folder
        QTest::addColumn<QString>("library"); // a library file laid in the data folder first, or ""
        QTest::addColumn<bool>("marked"); // the data folder carries the tools' marker
        QTest::addColumn<bool>("held"); // another process holds the library's lock
        QTest::addColumn<QString>("refusal"); // "" when taken
        QTest::newRow("empty data folder")
            << u"data"_s << u"fixture"_s << u""_s << false << false << u""_s;
        QTest::newRow("its own earlier library")
            << u"data"_s << u"fixture"_s << u"Folby.sqlite"_s << true << false << u""_s;
        QTest::newRow("a library it didn't make")
            << u"data"_s << u"fixture"_s << u"Folby.sqlite"_s << false << false << u"didn't make"_s;
        QTest::newRow("only a journal it didn't make")
            << u"data"_s << u"fixture"_s << u"Folby.sqlite-wal"_s << false << false
            << u"didn't make"_s;
        QTest::newRow("link to the real data folder")
            << u"to-library"_s << u"fixture"_s << u"Folby.sqlite"_s << false << false
            << u"scratch folders"_s;
        QTest::newRow("real data folder through a linked parent")
            << u"to-share/app.folby.Folby"_s << u"fixture"_s << u"Folby.sqlite"_s << false << false
            << u"scratch folders"_s;
        QTest::newRow("home a link to the real home")
            << u"data"_s << u"to-home"_s << u""_s << false << false << u"scratch folders"_s;
        QTest::newRow("home above the real home through a link")
            << u"data"_s << u"to-top"_s << u""_s << false << false << u"scratch folders"_s;
        QTest::newRow("held by another process") << u"data"_s << u"fixture"_s << u"Folby.sqlite"_s
                                                 << true << true << u"is using this library"_s;
    }
    void scratchLibrary()
    {
        QFETCH(QString, data);
        QFETCH(QString, home);
        QFETCH(QString, library);
        QFETCH(bool, marked);
        QFETCH(bool, held);
        QFETCH(QString, refusal);
        test::ScopedEnvironment environment;
        keepToolVariables(environment);
        QTemporaryDir tmp;
        const auto at = [&](const QString &relative) { return tmp.filePath(relative); };
        // The user's real home and data folder, both inside the test's folder.
        qputenv("HOME", QFile::encodeName(at(u"top/user"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at(u"share"_s)));
        QVERIFY(QDir().mkpath(at(u"top/user/Documents"_s)));
        QVERIFY(QDir().mkpath(at(u"share/app.folby.Folby"_s)));
        QVERIFY(QFile::link(at(u"share/app.folby.Folby"_s), at(u"to-library"_s)));
        QVERIFY(QFile::link(at(u"share"_s), at(u"to-share"_s)));
        QVERIFY(QFile::link(at(u"top/user"_s), at(u"to-home"_s)));
        QVERIFY(QFile::link(at(u"top"_s), at(u"to-top"_s)));
        const QString folder = QFileInfo(at(data)).canonicalFilePath().isEmpty()
            ? at(data)
            : QFileInfo(at(data)).canonicalFilePath();
        QVERIFY(QDir().mkpath(folder));
        if (!library.isEmpty())
            writeFile(folder + u'/' + library, "the user's library");
        if (marked)
            writeFile(folder + u'/' + ScratchSpace::libraryMarkerName, "Folby scratch library\n");
        QProcess holder;
        if (held) {
            // flock(1) takes the same lock the application takes, from another process.
            holder.start(u"flock"_s,
                { u"-n"_s, folder + u"/Folby.sqlite.lock"_s, u"-c"_s, u"echo held; read x"_s });
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readAll(), QByteArray("held\n"));
        }
        const QStringList before
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(at(data)));
        qputenv("FOLBY_HOME", QFile::encodeName(at(home)));

        QString problem;
        ScratchSpace::Problem kind = ScratchSpace::Problem::folders;
        auto space = ScratchSpace::prepare(&problem, &kind);
        if (held) {
            holder.write("go\n");
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        }
        if (!library.isEmpty())
            QCOMPARE(test::readAll(folder + u'/' + library), QByteArray("the user's library"));
        QVERIFY(QDir(at(u"top/user"_s))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            == QStringList { u"Documents"_s });
        if (refusal.isEmpty()) {
            QVERIFY2(space, qPrintable(problem));
            QCOMPARE(space->dataDirectory(), QFileInfo(folder).canonicalFilePath());
            QVERIFY(QFileInfo(folder + u'/' + ScratchSpace::libraryMarkerName).isFile());
            return;
        }
        QVERIFY(!space);
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
        QCOMPARE(kind, held ? ScratchSpace::Problem::library : ScratchSpace::Problem::folders);
        // Nothing was added but the lock file a refused library may now have.
        QStringList after
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        after.removeAll(u"Folby.sqlite.lock"_s);
        QStringList expected = before;
        expected.removeAll(u"Folby.sqlite.lock"_s);
        QCOMPARE(after, expected);
        QVERIFY(!QFileInfo::exists(at(home) + u'/' + SelfTestFixture::markerName));
    }

    // The fixture is written with dates relative to now, rewrites an earlier fixture,
    // and never writes into a folder of someone else's.
    void fixture()
    {
        QTemporaryDir tmp;
        const QString home = tmp.filePath(QStringLiteral("home"));
        const QDateTime now = QDateTime::currentDateTime();
        QString error;
        QVERIFY2(SelfTestFixture::write(home, now, &error), qPrintable(error));
        const QFileInfo roadmap(home + QStringLiteral("/Documents/Work/Roadmap.txt"));
        QVERIFY(roadmap.exists());
        QCOMPARE(qRound(roadmap.lastModified().daysTo(now) + 0.0), 10);
        for (const QString &root : SelfTestFixture::roots(home))
            QVERIFY2(!QDir(root).isEmpty(), qPrintable(root));
        QVERIFY(QFileInfo(home + QStringLiteral("/Movies/Drone flight.mp4")).size() >= 100000000);
        const QByteArray photo = [&] {
            QFile f(home + QStringLiteral("/Pictures/IMG_2031.jpg"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(photo.contains("Apple"));
        QVERIFY(!QImage::fromData(photo).isNull());

        QVERIFY2(SelfTestFixture::write(home, now, &error), qPrintable(error));

        const QString other = tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        QFile mine(other + QStringLiteral("/mine.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.close();
        QVERIFY(!SelfTestFixture::write(other, now, &error));
        QVERIFY(!QFile::exists(other + QStringLiteral("/Desktop")));
    }

    // The polling loop looks at once, keeps the event loop running while it waits and
    // gives the final answer after the deadline.
    void polling()
    {
        int looks = 0;
        QVERIFY(Suspend::until(5, [&] { return ++looks == 1; }));
        QCOMPARE(looks, 1);

        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        QVERIFY(Suspend::until(5, [&] { return fired; }));

        looks = 0;
        QVERIFY(!Suspend::until(0, [&] { return ++looks > 5; }));
        QCOMPARE(looks, 1);
    }
};

QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
