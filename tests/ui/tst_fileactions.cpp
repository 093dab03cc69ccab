#include "FolbyCore/EnrichState.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Desktop/DesktopApp.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Model/ToastText.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <thread>
#include <QtTest>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchEngine;
using folby::test::TempTree;

namespace {

FileItem file(const QString &path, qint64 id, qint64 ocrState = 0)
{
    FileItem f;
    f.id = id;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.dirPath = QFileInfo(path).path();
    f.ocrState = ocrState;
    return f;
}

// Records what would reach the desktop.
struct DesktopRecorder
{
    QList<QUrl> opened;
    QList<QList<QUrl>> revealed;
    QList<QStringList> launched;

    DesktopRecorder()
    {
        SharedFileActions::Desktop d;
        d.open = [this](const QUrl &u) { opened << u; };
        d.reveal = [this](const QList<QUrl> &u) { revealed << u; };
        d.launch = [this](const QString &p, const QStringList &a) { launched << (QStringList {p} + a); };
        SharedFileActions::setDesktop(d);
    }
    ~DesktopRecorder() { SharedFileActions::setDesktop(SharedFileActions::systemDesktop()); }
};

QStringList entryNames(const QMenu &menu)
{
    QStringList names;
    for (QAction *a : menu.actions())
        names << (a->isSeparator() ? u"-"_s : a->text());
    return names;
}

} // namespace

class TestFileActions : public QObject
{
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("spaces, tab and line breaks")
            << u"  one\ttwo three\n\nfour  "_s << QStringList {u"one"_s, u"two"_s, u"three"_s, u"four"_s};
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("whitespace only") << u" \t\n "_s << QStringList {};
        QTest::newRow("no-break space separates") << u"a\u00A0b"_s << QStringList {u"a"_s, u"b"_s};
        QTest::newRow("emoji kept whole") << u"hi \U0001F600!"_s << QStringList {u"hi"_s, u"\U0001F600!"_s};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(SharedFileActions::words(text), words);
    }

    // The texts of the files that have one, in file order, a blank line apart, in one
    // read; the toast counts words and files. Without any text the clipboard stays.
    void copyText_data()
    {
        QTest::addColumn<QStringList>("texts"); // per file; "<none>" for no text
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("two of three") << QStringList {u"alpha beta"_s, u"<none>"_s, u"gamma"_s}
                                      << u"alpha beta\n\ngamma"_s << u"Copied text"_s << u"3 words from 2 items"_s;
        QTest::newRow("one word") << QStringList {u"solo"_s} << u"solo"_s << u"Copied text"_s
                                  << u"1 words from 1 item"_s;
        QTest::newRow("empty text is no text") << QStringList {u""_s, u"<none>"_s} << u"untouched"_s
                                               << u"No text found"_s
                                               << u"Folby hasn't found any words in this yet."_s;
    }
    void copyText()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        ScratchEngine scratch;
        for (int i = 0; i < texts.size(); ++i)
            scratch.write(u"f%1.png"_s.arg(i), "x");
        scratch.indexHome();
        FolbyDatabase &db = scratch.engine().db();
        FileList files;
        // The database is not for the GUI thread: the fixture is written on a worker.
        std::thread([&] {
            for (int i = 0; i < texts.size(); ++i) {
                FileItem f = *db.file(scratch.home() + u"/f%1.png"_s.arg(i));
                if (texts[i] != u"<none>")
                    db.saveOCR(*f.id, texts[i].isEmpty() ? std::nullopt : std::optional<QString>(texts[i]));
                files << f;
            }
        }).join();
        AppModel model(scratch.engine(), scratch.settings());
        QGuiApplication::clipboard()->setText(u"untouched"_s);
        QFuture<void> done = SharedFileActions::copyText(files, model);
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
        QTRY_VERIFY(model.toast().has_value());
        QCOMPARE(model.toast()->message, message);
        QCOMPARE(model.toast()->detail.value_or(QString()), detail);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    void openCopyAndReveal()
    {
        DesktopRecorder desktop;
        FileList many;
        for (int i = 0; i < 25; ++i)
            many << file(u"/home/u/f%1.txt"_s.arg(i), i + 1);
        SharedFileActions::openFiles(many);
        QCOMPARE(desktop.opened.size(), 20);
        QCOMPARE(desktop.opened.first(), QUrl::fromLocalFile(u"/home/u/f0.txt"_s));
        QCOMPARE(desktop.opened.last(), QUrl::fromLocalFile(u"/home/u/f19.txt"_s));

        SharedFileActions::revealInFiles(many.mid(0, 2));
        QCOMPARE(desktop.revealed.size(), 1);
        QCOMPARE(desktop.revealed.first().size(), 2);

        SharedFileActions::copyPaths(many.mid(0, 2));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"/home/u/f0.txt\n/home/u/f1.txt"_s);
        SharedFileActions::copyFiles(many.mid(3, 2));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->urls(), (QList<QUrl> {QUrl::fromLocalFile(u"/home/u/f3.txt"_s),
                                   QUrl::fromLocalFile(u"/home/u/f4.txt"_s)}));
        QVERIFY(data->data(u"x-special/gnome-copied-files"_s).startsWith("copy\nfile:///home/u/f3.txt"));
    }

    // Exec lines to argument vectors: files placed by their field codes, quoting and
    // escapes undone, nothing a shell would read.
    void commandLines_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<QStringList>>("lines");
        const QStringList two {u"/a b.txt"_s, u"/c.txt"_s};
        const QStringList risky {u"/a b/one.pdf"_s, u"/c/two;rm -rf.pdf"_s};
        QTest::newRow("list of files") << u"editor --new %F"_s << two
                                       << QList<QStringList> {{u"editor"_s, u"--new"_s, u"/a b.txt"_s, u"/c.txt"_s}};
        QTest::newRow("one file per start") << u"viewer %f"_s << risky
                                            << QList<QStringList> {{u"viewer"_s, risky[0]}, {u"viewer"_s, risky[1]}};
        QTest::newRow("uris") << u"player %U"_s << two
                              << QList<QStringList> {{u"player"_s, u"file:///a%20b.txt"_s, u"file:///c.txt"_s}};
        QTest::newRow("quoted program, icon code dropped, no field code")
            << u"\"/opt/my app/run\" %i --flag"_s << two
            << QList<QStringList> {{u"/opt/my app/run"_s, u"--flag"_s, u"/a b.txt"_s, u"/c.txt"_s}};
        QTest::newRow("percent kept, shell words inert") << u"tool 100%% ;rm"_s << two
            << QList<QStringList> {{u"tool"_s, u"100%"_s, u";rm"_s, u"/a b.txt"_s, u"/c.txt"_s}};
        QTest::newRow("quoted program and escapes") << u"\"/opt/My App/run\" \"--title=\\\"x\\\"\" %%done %f"_s
            << QStringList {u"/f"_s} << QList<QStringList> {{u"/opt/My App/run"_s, u"--title=\"x\""_s, u"%done"_s, u"/f"_s}};
        QTest::newRow("deprecated codes vanish") << u"viewer %d %f"_s << QStringList {u"/f"_s}
                                                 << QList<QStringList> {{u"viewer"_s, u"/f"_s}};
        QTest::newRow("unclosed quote") << u"\"viewer %f"_s << two << QList<QStringList> {};
    }
    void commandLines()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, paths);
        QFETCH(QList<QStringList>, lines);
        QList<QUrl> files;
        for (const QString &p : paths)
            files << QUrl::fromLocalFile(p);
        QCOMPARE(DesktopApp::commandLines(exec, files), lines);
    }

    // Entries by the number of files and their text state; titles with the file's name
    // or count; Open With lists at most 12 applications, the default first.
    void contextMenu_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withText");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("trashTitle");
        const QString ql = u"Quick Look"_s, op = u"Open"_s, ow = u"Open With"_s, sf = u"Show in Files"_s,
                      cp = u"Copy"_s, path = u"Copy Path"_s, tx = u"Copy Text"_s, rn = u"Rename\u2026"_s,
                      pin = u"Pin \u201CReports\u201D to Sidebar"_s, sh = u"Share\u2026"_s,
                      tr = u"Move to Trash"_s, d = u"-"_s;
        QTest::newRow("one file with text")
            << 1 << true << QStringList {ql, op, ow, sf, d, cp, path, tx, d, rn, pin, sh, d, tr}
            << u"Moved \u201Cf0.png\u201D to the Trash"_s;
        QTest::newRow("two files without text")
            << 2 << false << QStringList {ql, op, ow, sf, d, cp, path, d, sh, d, tr} << u"Moved 2 items to the Trash"_s;
    }
    void contextMenu()
    {
        QFETCH(int, count);
        QFETCH(bool, withText);
        QFETCH(QStringList, entries);
        QFETCH(QString, trashTitle);
        TempTree apps;
        for (int i = 0; i < 15; ++i)
            apps.write(u"app%1.desktop"_s.arg(i, 2, 10, QLatin1Char('0')),
                u"[Desktop Entry]\nType=Application\nName=Viewer %1\nExec=viewer%1 %f\nMimeType=image/png;\n"_s
                    .arg(i, 2, 10, QLatin1Char('0')).toUtf8());
        DesktopApp::setSearchFolders({apps.root()});
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        FileList items;
        for (int i = 0; i < count; ++i)
            items << file(u"/home/u/Reports/f%1.png"_s.arg(i), i + 1,
                withText && i == count - 1 ? EnrichState::done : 0);
        // Menus show icons only where the interface gives them (Theme::install turns
        // the toolkit's off); every entry of this menu has its symbol.
        QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
        FileContextMenu menu(model, items);
        QCOMPARE(entryNames(menu), entries);
        for (QAction *a : menu.actions())
            QVERIFY2(a->isSeparator() || (!a->icon().isNull() && a->isIconVisibleInMenu()), qPrintable(a->text()));
        QCOMPARE(ToastText::trashTitle(items), trashTitle);
        QTRY_COMPARE(menu.openWithMenu()->actions().size(), SharedFileActions::maxApplications);
        QCOMPARE(menu.openWithMenu()->actions().first()->text(), u"Viewer 00"_s);

        DesktopRecorder desktop;
        menu.openWithMenu()->actions().at(1)->trigger();
        QCOMPARE(desktop.launched.size(), count);
        QCOMPARE(desktop.launched.first(), (QStringList {u"viewer01"_s, items.first().path}));
        menu.entry(u"fileMenu.quickLook"_s)->trigger();
        QCOMPARE(model.quickLookURL(), QUrl::fromLocalFile(items.first().path));
        if (count == 1) {
            menu.entry(u"fileMenu.rename"_s)->trigger();
            QCOMPARE(model.renameTarget()->path, items.first().path);
        }
        DesktopApp::setSearchFolders({});
    }

    // The applications for a type: the default first, then the others by name; removed
    // associations and hidden entries left out; a parent type's applications count.
    void applicationsForType()
    {
        QTemporaryDir dir;
        const QString apps = dir.filePath(u"data/applications"_s);
        QVERIFY(QDir().mkpath(apps));
        QVERIFY(QDir().mkpath(dir.filePath(u"config"_s)));
        const auto entry = [&](const QString &id, const QString &name, const QString &mimes, const QString &extra = {}) {
            QFile f(apps + u'/' + id);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u"[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\nMimeType=%3\n%4"_s
                        .arg(name, id.section(u'.', 0, 0), mimes, extra)
                        .toUtf8());
        };
        entry(u"zviewer.desktop"_s, u"Z Viewer"_s, u"application/pdf;"_s);
        entry(u"aviewer.desktop"_s, u"A Viewer"_s, u"application/pdf;"_s);
        entry(u"texty.desktop"_s, u"Texty"_s, u"text/plain;"_s); // a parent type of many
        entry(u"gone.desktop"_s, u"Gone"_s, u"application/pdf;"_s);
        entry(u"hidden.desktop"_s, u"Hidden"_s, u"application/pdf;"_s, u"Hidden=true\n"_s);
        {
            QFile list(dir.filePath(u"config/mimeapps.list"_s));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write("[Default Applications]\napplication/pdf=zviewer.desktop;\n"
                       "[Removed Associations]\napplication/pdf=gone.desktop;\n");
        }
        const QList<QByteArray> names {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
        QList<std::optional<QByteArray>> saved;
        for (const QByteArray &n : names)
            saved << (qEnvironmentVariableIsSet(n) ? std::optional(qgetenv(n)) : std::nullopt);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(u"data"_s)));
        // The system's MIME database, but none of its applications.
        QVERIFY(QDir().mkpath(dir.filePath(u"system"_s)));
        QVERIFY(QFile::link(u"/usr/share/mime"_s, dir.filePath(u"system/mime"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(u"system"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(u"none"_s)));
        DesktopApp::setSearchFolders({});
        const auto found = DesktopApp::forMimeType(u"application/pdf"_s, 12);
        QStringList shown;
        for (const auto &app : found)
            shown << app.name;
        QCOMPARE(shown, (QStringList {u"Z Viewer"_s, u"A Viewer"_s}));
        QCOMPARE(DesktopApp::forMimeType(u"application/pdf"_s, 1).size(), 1);
        const auto forText = DesktopApp::forMimeType(u"text/x-csrc"_s, 12);
        QCOMPARE(forText.size(), 1); // a C file is plain text too
        QCOMPARE(forText.first().name, u"Texty"_s);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }
        DesktopApp::setSearchFolders({});
    }
};

QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
