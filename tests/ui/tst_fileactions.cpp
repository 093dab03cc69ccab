/*
 * Checks the actions offered on files: copying, opening, revealing, launching applications and the
 * context menu that leads to them. initTestCase first writes a private set of desktop entries and
 * associations and points the XDG variables at it, so the applications found don't depend on the
 * machine. Actions that go through SharedFileActions end in a DesktopRecorder, which only notes
 * them. The launch tests do start processes, a small script that writes its arguments to a file
 * for the test to read back. A row's index in launchRows names both its desktop entry and its
 * output folder.
 */
#include "FolbyCore/EnrichState.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Desktop/DesktopApp.h"
#include "FolbyUI/Duplicates/DuplicateTile.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/FileGrid/FileMenu.h"
#include "FolbyUI/Home/MiniThumb.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Model/ToastText.h"
#include "FolbyUI/Review/SensitiveRow.h"
#include "FolbyUI/ScreenParts/ReviewRow.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMap>
#include <QMimeData>
#include <QtTest>

#include <algorithm>
#include <thread>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::readAll;
using folby::test::ScratchEngine;
using folby::test::TempTree;

namespace {

// ocrState decides whether the file counts as having text: with EnrichState::done the menu is
// expected to offer Copy Text.
FileItem file(const QString &path, qint64 id, qint64 ocrState = 0)
{
    FileItem f = test::listedFile(id, path);
    f.ocrState = ocrState;
    return f;
}

// Records what would reach the desktop.
struct DesktopRecorder
{
    QList<QUrl> opened;
    QList<QList<QUrl>> revealed;
    QList<QStringList> launched;
    QList<std::pair<QString, QList<QUrl>>> openedWith; // application id, files

    // Replaces the desktop for the whole process. The functions capture this, so the recorder must
    // stay where it was built until its destructor has run.
    DesktopRecorder()
    {
        SharedFileActions::Desktop d;
        d.open = [this](const QUrl &u) { opened << u; };
        d.reveal = [this](const QList<QUrl> &u) { revealed << u; };
        // Program and arguments are noted as one list, the program first.
        d.launch = [this](const QString &p, const QStringList &a) {
            launched << (QStringList { p } + a);
        };
        d.openWith = [this](const DesktopApp &app, const QList<QUrl> &files) {
            openedWith.append({ app.id, files });
        };
        SharedFileActions::setDesktop(d);
    }
    // Puts back the system's desktop, not whatever was set before, so two recorders must not
    // overlap.
    ~DesktopRecorder() { SharedFileActions::setDesktop(SharedFileActions::systemDesktop()); }
};

// Separators become "-", so comparing the names also checks how the entries are grouped.
QStringList entryNames(const QMenu &menu)
{
    QStringList names;
    for (QAction *a : menu.actions())
        names << (a->isSeparator() ? u"-"_s : a->text());
    return names;
}

// Applications that record the arguments they were started with, one file per
// process in their own folder; "{run}" stands for the program and that folder.
struct LaunchRow
{
    // Serves as the test row's name and as the Name of the desktop entry, which is what %c expands
    // to.
    const char *name;
    QString exec;
    QString icon;
    QStringList files;
    // One inner list per expected process. The output folder isn't in it, because the script
    // shifts that argument off before it records the rest.
    QList<QStringList> lines; // sorted
};

QList<LaunchRow> launchRows()
{
    const QString f = u"/f"_s;
    const QStringList two { u"/a b.txt"_s, u"/c.txt"_s };
    // A space and a semicolon with a command after it: passed through a shell, these names would
    // be split or run. Here each must arrive as one argument.
    const QStringList risky { u"/a b/one.pdf"_s, u"/c/two;rm -rf.pdf"_s };
    return {
        { "list of files", u"{run} --new %F"_s, {}, two, { { u"--new"_s, two[0], two[1] } } },
        { "one file per start", u"{run} %f"_s, {}, risky, { { risky[0] }, { risky[1] } } },
        { "local uris as paths", u"{run} %U"_s, {}, two, { two } },
        { "no field code: one file per start", u"{run} --flag"_s, {}, two,
            { { u"--flag"_s, two[0] }, { u"--flag"_s, two[1] } } },
        { "icon and name codes", u"{run} %i %c %F"_s, u"folby-viewer"_s, { f },
            { { u"--icon"_s, u"folby-viewer"_s, u"icon and name codes"_s, f } } },
        { "no icon: its code vanishes", u"{run} %i --flag %F"_s, {}, { f },
            { { u"--flag"_s, f } } },
        { "percent kept, shell words inert", u"{run} 100%% ;rm %F"_s, {}, two,
            { { u"100%"_s, u";rm"_s, two[0], two[1] } } },
        { "quotes and escapes", u"{run} \"--title=\\\\\"x\\\\\"\" %f"_s, {}, { f },
            { { u"--title=\"x\""_s, f } } },
    };
}

QString launchId(int row) { return u"launch%1.desktop"_s.arg(row); }

} // namespace

// m_desktop is a member so that the folder outlives initTestCase: the entries lie in it, the XDG
// variables point into it and the launch tests read their records from it.
class TestFileActions : public QObject
{
    Q_OBJECT

    TempTree m_desktop;

private slots:
    // A desktop of the process's own: the XDG folders with the applications above, a
    // MIME cache and the user's associations. GIO reads them once per process, so they
    // are in place before anything asks it.
    void initTestCase()
    {
        QVERIFY(m_desktop.isValid());
        // The script takes its output folder as the first argument and writes the others one per
        // line. $$ is its process id, so processes started together don't write to the same file.
        // The space in "my app" makes each launch depend on quoting being handled.
        const QString recorder = m_desktop.write(u"my app/record"_s,
            "#!/bin/sh\nout=\"$1\"; shift\n"
            "printf '%s\\n' \"$@\" > \"$out/$$.part\" && mv \"$out/$$.part\" \"$out/$$.args\"\n");
        // Without the execute bit the entries that name the script couldn't start it.
        QVERIFY(QFile::setPermissions(
            recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Quoted because the path contains a space.
        const QString run = u"\"%1\""_s.arg(recorder);
        QMap<QString, QStringList> claims; // type -> the entries naming it
        // Writes one desktop entry and notes its types in claims, from which the MIME cache is
        // built further down. An entry with no types stays out of the cache.
        const auto entry = [&](const QString &id, const QString &name, const QString &exec,
                               const QString &types, const QString &extra = {}) {
            // arg() with several values fills all places in one pass, so a percent sign followed
            // by a digit inside a value isn't taken for a place.
            m_desktop.write(u"data/applications/"_s + id,
                u"[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n%4"_s
                    .arg(name, exec, types, extra)
                    .toUtf8());
            // The type lists end in a semicolon; skipping empty parts keeps that from adding an
            // empty type.
            for (const QString &type : types.split(u';', Qt::SkipEmptyParts))
                claims[type] << id;
        };
        // Fifteen entries are more than a menu lists, so the cut can be seen. The two digits make
        // the order by text the same as the order by number: 09 comes before 10, where 9 would
        // come after it.
        for (int i = 0; i < 15; ++i)
            entry(u"viewer%1.desktop"_s.arg(i, 2, 10, QLatin1Char('0')),
                u"Viewer %1"_s.arg(i, 2, 10, QLatin1Char('0')), run + u" %f"_s, u"image/png;"_s);
        entry(u"zviewer.desktop"_s, u"Z Viewer"_s, run + u" %f"_s, u"application/pdf;"_s);
        entry(u"aviewer.desktop"_s, u"A Viewer"_s, run + u" %f"_s, u"application/pdf;"_s);
        // Names no type itself; only the added association in mimeapps.list ties it to PDF files.
        entry(u"added.desktop"_s, u"Added"_s, run + u" %f"_s, {});
        // Claims PDF in its entry and so in the cache, but mimeapps.list removes the association
        // again.
        entry(u"gone.desktop"_s, u"Gone"_s, run + u" %f"_s, u"application/pdf;"_s);
        entry(u"hidden.desktop"_s, u"Hidden"_s, run + u" %f"_s, u"application/pdf;"_s,
            u"Hidden=true\n"_s);
        entry(u"missing.desktop"_s, u"Missing"_s, u"folby-no-such-program %f"_s,
            u"application/pdf;"_s);
        // The quote before the path is never closed, so the Exec line can't be split into
        // arguments.
        entry(u"unclosed.desktop"_s, u"Unclosed"_s, u"\"%1 %f"_s.arg(recorder),
            u"application/pdf;"_s);
        entry(u"texty.desktop"_s, u"Texty"_s, run + u" %f"_s,
            u"text/plain;"_s); // a parent type of many
        const QList<LaunchRow> rows = launchRows();
        for (int i = 0; i < rows.size(); ++i) {
            // The folder has to exist before the launch, since the script redirects into it and
            // doesn't create it.
            const QString out = m_desktop.mkdir(u"out/%1"_s.arg(i));
            // {run} becomes the quoted script followed by its quoted folder, so row 0 ends up as
            // the script, out/0, --new and %F. The type list is empty, which keeps these entries
            // out of the lists that applicationsForType checks.
            entry(launchId(i), QString::fromUtf8(rows[i].name),
                QString(rows[i].exec).replace(u"{run}"_s, run + u" \""_s + out + u'"'), {},
                rows[i].icon.isEmpty() ? QString() : u"Icon="_s + rows[i].icon + u'\n');
        }
        // What update-desktop-database writes: each type's entries, by id.
        QByteArray cache = "[MIME Cache]\n";
        // Gives one line per type, such as application/pdf= followed by the ids, each closed by a
        // semicolon. The ids are sorted here because claims holds them in the order they were
        // written: zviewer came before aviewer.
        for (auto it = claims.begin(); it != claims.end(); ++it) {
            it->sort();
            cache += (it.key() + u'=' + it->join(u';') + u";\n"_s).toUtf8();
        }
        m_desktop.write(u"data/applications/mimeinfo.cache"_s, cache);
        m_desktop.write(u"config/mimeapps.list"_s,
            "[Default Applications]\napplication/pdf=zviewer.desktop;\n"
            "[Added Associations]\napplication/pdf=added.desktop;\n"
            "[Removed Associations]\napplication/pdf=gone.desktop;\n");
        // The system's MIME database, but none of its applications.
        m_desktop.mkdir(u"system"_s);
        // The types themselves still have to be known, for example that text/x-csrc is a kind of
        // text/plain.
        QVERIFY(QFile::link(u"/usr/share/mime"_s, m_desktop.path(u"system/mime"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_desktop.path(u"data"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_desktop.path(u"system"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_desktop.path(u"config"_s)));
        // This folder is never created, so no system-wide associations mix with those written
        // above.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_desktop.path(u"none"_s)));
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // Leading, trailing and repeated separators must not produce empty words.
        QTest::newRow("spaces, tab and line breaks")
            << u"  one\ttwo three\n\nfour  "_s
            << QStringList { u"one"_s, u"two"_s, u"three"_s, u"four"_s };
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("whitespace only") << u" \t\n "_s << QStringList {};
        QTest::newRow("no-break space separates")
            << u"a\u00A0b"_s << QStringList { u"a"_s, u"b"_s };
        // This emoji takes two UTF-16 units, which must not be torn apart. The exclamation mark
        // stays with it, since only whitespace separates words.
        QTest::newRow("emoji kept whole")
            << u"hi \U0001F600!"_s << QStringList { u"hi"_s, u"\U0001F600!"_s };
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
        // Two words and one word make 3. The file without text counts neither as an item nor as a
        // gap in the copied text.
        QTest::newRow("two of three")
            << QStringList { u"alpha beta"_s, u"<none>"_s, u"gamma"_s } << u"alpha beta\n\ngamma"_s
            << u"Copied text"_s << u"3 words from 2 items"_s;
        QTest::newRow("one word") << QStringList { u"solo"_s } << u"solo"_s << u"Copied text"_s
                                  << u"1 words from 1 item"_s;
        // "untouched" is what the test puts on the clipboard beforehand, so finding it again shows
        // that nothing was written.
        QTest::newRow("empty text is no text")
            << QStringList { u""_s, u"<none>"_s } << u"untouched"_s << u"No text found"_s
            << u"Folby hasn't found any words in this yet."_s;
    }
    void copyText()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        // The files on disk hold only an "x"; the texts come from the saveOCR calls below, not
        // from the files.
        ScratchEngine scratch;
        for (int i = 0; i < texts.size(); ++i)
            scratch.write(u"f%1.png"_s.arg(i), "x");
        scratch.indexHome();
        FolbyDatabase &db = scratch.engine().db();
        FileList files;
        // The database is not for the GUI thread: the fixture is written on a worker.
        std::thread([&] {
            for (int i = 0; i < texts.size(); ++i) {
                // Read before saveOCR, so the items handed to copyText don't reflect the text
                // saved after it. The file must already be indexed, as the result is used
                // unchecked.
                FileItem f = *db.file(scratch.home() + u"/f%1.png"_s.arg(i));
                if (texts[i] != u"<none>")
                    db.saveOCR(*f.id,
                        texts[i].isEmpty() ? std::nullopt : std::optional<QString>(texts[i]));
                files << f;
            }
        }).join();
        AppModel model(scratch.engine(), scratch.settings());
        QGuiApplication::clipboard()->setText(u"untouched"_s);
        SharedFileActions::copyText(files, model);
        // The result arrives later, through the event loop. The toast is the sign that it has, so
        // the clipboard is compared only after it.
        QTRY_VERIFY_WITH_TIMEOUT(model.toast().has_value(), 10000);
        QCOMPARE(model.toast()->message, message);
        QCOMPARE(model.toast()->detail.value_or(QString()), detail);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    void openCopyAndReveal()
    {
        DesktopRecorder desktop;
        // Five more than the expected limit: of f0 to f24 only the first 20 open, ending with f19.
        FileList many;
        for (int i = 0; i < 25; ++i)
            many << file(u"/home/u/f%1.txt"_s.arg(i), i + 1);
        SharedFileActions::openFiles(many);
        QCOMPARE(desktop.opened.size(), 20);
        QCOMPARE(desktop.opened.first(), QUrl::fromLocalFile(u"/home/u/f0.txt"_s));
        QCOMPARE(desktop.opened.last(), QUrl::fromLocalFile(u"/home/u/f19.txt"_s));

        // Both files must go out in a single reveal request, not in one each.
        SharedFileActions::revealInFiles(many.mid(0, 2));
        QCOMPARE(desktop.revealed.size(), 1);
        QCOMPARE(desktop.revealed.first().size(), 2);

        SharedFileActions::copyPaths(many.mid(0, 2));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"/home/u/f0.txt\n/home/u/f1.txt"_s);
        // Picks f3 and f4 rather than the two files above, so what copyPaths left on the clipboard
        // can't pass for the result.
        SharedFileActions::copyFiles(many.mid(3, 2));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->urls(),
            (QList<QUrl> { QUrl::fromLocalFile(u"/home/u/f3.txt"_s),
                QUrl::fromLocalFile(u"/home/u/f4.txt"_s) }));
        // The format GNOME's file manager uses for copied files: the operation on the first line,
        // then the URIs.
        QVERIFY(data->data(u"x-special/gnome-copied-files"_s)
                    .startsWith("copy\nfile:///home/u/f3.txt"));
    }

    // Opening files with an application: GIO starts the entry's program with argument
    // vectors made from its Exec line (files placed by their field codes, quoting and
    // escapes undone, nothing a shell would read). The program records what it got.
    void openWithLaunches_data()
    {
        // Only the index travels through the table; the test fetches the row itself from
        // launchRows again.
        QTest::addColumn<int>("row");
        const QList<LaunchRow> rows = launchRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << i;
    }
    void openWithLaunches()
    {
        QFETCH(int, row);
        const LaunchRow expected = launchRows().at(row);
        QList<QUrl> files;
        for (const QString &p : expected.files)
            files << QUrl::fromLocalFile(p);
        const QString id = launchId(row);
        QString error;
        QVERIFY2(DesktopApp::launch({ id, QString::fromUtf8(expected.name), {},
                                        m_desktop.path(u"data/applications/"_s + id) },
                     files, &error),
            qPrintable(error));
        // One record per started process, each renamed into place when complete.
        const QDir out(m_desktop.path(u"out/%1"_s.arg(row)));
        QTRY_COMPARE_WITH_TIMEOUT(
            out.entryList({ u"*.args"_s }, QDir::Files).size(), expected.lines.size(), 10000);
        QList<QStringList> lines;
        // The file names are process ids and say nothing about the order of the starts. That is
        // why the records are sorted before the comparison, and why LaunchRow::lines must be
        // sorted too. Skipping empty parts drops the piece after the last line break.
        for (const QString &name : out.entryList({ u"*.args"_s }, QDir::Files))
            lines
                << QString::fromUtf8(readAll(out.filePath(name))).split(u'\n', Qt::SkipEmptyParts);
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines, expected.lines);
    }

    // An entry that is gone starts nothing and says why.
    void openWithMissingEntry()
    {
        // The path lies in the right folder, but no entry was written there.
        const DesktopApp gone { u"gone-away.desktop"_s, u"Gone"_s, {},
            m_desktop.path(u"data/applications/gone-away.desktop"_s) };
        QString error;
        QVERIFY(!DesktopApp::launch(gone, { QUrl::fromLocalFile(u"/a.txt"_s) }, &error));
        QVERIFY(!error.isEmpty());
    }

    // Entries by the number of files and their text state; titles with the file's name
    // or count; Open With lists at most 12 applications, the default first.
    void contextMenu_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withText");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("trashTitle");
        QTest::addColumn<bool>("grid");
        const QString ql = u"Quick Look"_s, op = u"Open"_s, ow = u"Open With"_s,
                      sf = u"Show in Files"_s, cp = u"Copy"_s, path = u"Copy Path"_s,
                      tx = u"Copy Text"_s, rn = u"Rename\u2026"_s,
                      pin = u"Pin \u201CReports\u201D to Sidebar"_s, sh = u"Share\u2026"_s,
                      tr = u"Move to Trash"_s, d = u"-"_s;
        // The full menu for one file with text. Reports in the pin entry is the folder that the
        // test's files lie in.
        const QStringList one { ql, op, ow, sf, d, cp, path, tx, d, rn, pin, sh, d, tr };
        // Copy Text is missing because no file has text, Rename and Pin because there are two
        // files.
        const QStringList two { ql, op, ow, sf, d, cp, path, d, sh, d, tr };
        const QString oneTitle = u"Moved \u201Cf0.png\u201D to the Trash"_s,
                      twoTitle = u"Moved 2 items to the Trash"_s;
        QTest::newRow("grid, one file with text") << 1 << true << one << oneTitle << true;
        QTest::newRow("grid, two files without text") << 2 << false << two << twoTitle << true;
        QTest::newRow("list, one file with text") << 1 << true << one << oneTitle << false;
        QTest::newRow("list, two files without text") << 2 << false << two << twoTitle << false;
    }
    void contextMenu()
    {
        QFETCH(int, count);
        QFETCH(bool, withText);
        QFETCH(QStringList, entries);
        QFETCH(QString, trashTitle);
        QFETCH(bool, grid);
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        FileList items;
        // With withText only the last file is marked as having text, the others keep state 0.
        for (int i = 0; i < count; ++i)
            items << file(u"/home/u/Reports/f%1.png"_s.arg(i), i + 1,
                withText && i == count - 1 ? EnrichState::done : 0);
        // Menus show icons only where the interface gives them (Theme::install turns
        // the toolkit's off): the grid's menu has a symbol on every entry, the others none.
        QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
        // The grid gets its menu through FileMenu::menu, the list builds one directly. Both are
        // made without a parent, so the unique_ptr owns the menu either way.
        std::unique_ptr<QMenu> built(grid ? FileMenu::menu(items, model, nullptr, QPoint())
                                          : new FileContextMenu(model, items));
        // Used unchecked, so FileMenu::menu has to return a FileContextMenu as well.
        auto &menu = *qobject_cast<FileContextMenu *>(built.get());
        QCOMPARE(entryNames(menu), entries);
        // Outside the grid an entry passes if it has no icon or has one that isn't shown; in the
        // grid it needs an icon that is shown.
        for (QAction *a : menu.actions())
            QVERIFY2(a->isSeparator() || (!a->icon().isNull() && a->isIconVisibleInMenu()) == grid,
                qPrintable(a->text()));
        QCOMPARE(ToastText::trashTitle(items), trashTitle);
        // Waits, because the submenu may be filled only after the menu is built. Fifteen entries
        // claim image/png, so the list must be cut at maxApplications.
        QTRY_COMPARE(menu.openWithMenu()->actions().size(), SharedFileActions::maxApplications);
        QCOMPARE(menu.openWithMenu()->actions().first()->text(), u"Viewer 00"_s);

        // Has to be in place before an application is triggered, or the entry would really be
        // started.
        DesktopRecorder desktop;
        menu.openWithMenu()->actions().at(1)->trigger();
        QCOMPARE(desktop.openedWith.size(), 1);
        QCOMPARE(desktop.openedWith.first().first, u"viewer01.desktop"_s);
        QList<QUrl> urls;
        for (const FileItem &f : items)
            urls << QUrl::fromLocalFile(f.path);
        // All files go to the application in one request, in the order of the selection.
        QCOMPARE(desktop.openedWith.first().second, urls);
        menu.entry(u"fileMenu.quickLook"_s)->trigger();
        // With several files selected, Quick Look starts at the first.
        QCOMPARE(model.quickLookURL(), QUrl::fromLocalFile(items.first().path));
        if (count == 1) {
            menu.entry(u"fileMenu.rename"_s)->trigger();
            QCOMPARE(model.renameTarget()->path, items.first().path);
        }
    }

    // A file's row or tile on the other screens opens the same menu on a right click:
    // a duplicate tile after its own "Keep This One".
    void everyFileRowHasTheMenu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("clean up review row") << u"review"_s;
        QTest::newRow("sensitive row") << u"sensitive"_s;
        QTest::newRow("home recent thumbnail") << u"recent"_s;
        QTest::newRow("duplicate tile") << u"duplicate"_s;
    }
    void everyFileRowHasTheMenu()
    {
        QFETCH(QString, kind);
        ScratchEngine scratch;
        AppModel model(scratch.engine(), scratch.settings());
        const FileItem item = file(u"/home/u/Reports/budget.png"_s, 7);
        QWidget host;
        host.resize(700, 300);
        QWidget *row = nullptr;
        // Counts the calls of the tile's own action, so that running it twice would be noticed
        // too.
        int kept = 0;
        if (kind == u"review")
            row = new ReviewRow(model, item, false, &host);
        else if (kind == u"sensitive")
            row = new SensitiveRow(model, item, &host);
        else if (kind == u"recent")
            row = new MiniThumb(model, item, 90, 1.0, &host);
        else
            row = new DuplicateTile(
                model, item, false, [&] { ++kept; }, &host);
        row->move(10, 10);
        // At least 120 by 60, so that the middle of the row is a point that can be clicked even
        // when the size hint is small.
        row->resize(row->sizeHint().expandedTo(QSize(120, 60)));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Sent to the window rather than to the row, so that Qt makes the context menu event a
        // real right click brings. The point is the row's centre in the host's coordinates.
        QTest::mouseClick(host.windowHandle(), Qt::RightButton, {},
            row->mapTo(&host, QPoint(row->width() / 2, row->height() / 2)));
        QTRY_VERIFY(qobject_cast<FileContextMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<FileContextMenu *>(QApplication::activePopupWidget());
        if (kind == u"duplicate") {
            QCOMPARE(menu->actions().first()->text(), u"Keep This One"_s);
            // trigger() runs the action without closing the menu, so the same menu can be used for
            // the checks that follow.
            menu->actions().first()->trigger();
            QCOMPARE(kept, 1);
        }
        QVERIFY(menu->entry(u"fileMenu.trash"_s));
        menu->entry(u"fileMenu.quickLook"_s)->trigger();
        QCOMPARE(model.quickLookURL(), QUrl::fromLocalFile(item.path));
        // Closed by hand, or it could still be the active popup when the next row looks for its
        // own menu.
        menu->close();
    }

    // The applications for a type, as the desktop lists them: the default first (though
    // another sorts before it), then the added associations, then the entries that name
    // the type; a parent type's applications count; removed associations, hidden entries,
    // entries whose program isn't installed or whose Exec line can't be read are left out.
    void applicationsForType_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("default, added, the others")
            << u"application/pdf"_s << 12
            << QStringList { u"Z Viewer"_s, u"Added"_s, u"A Viewer"_s };
        // The limit must keep the front of the order, so the default is what remains.
        QTest::newRow("cut to the limit")
            << u"application/pdf"_s << 1 << QStringList { u"Z Viewer"_s };
        // No entry names text/x-csrc itself; Texty is found only through text/plain.
        QTest::newRow("a C file is plain text too")
            << u"text/x-csrc"_s << 12 << QStringList { u"Texty"_s };
        QTest::newRow("no application") << u"application/x-folby-nothing"_s << 12 << QStringList {};
        // The first twelve of the fifteen entries, Viewer 00 to Viewer 11.
        QStringList viewers;
        for (int i = 0; i < 12; ++i)
            viewers << u"Viewer %1"_s.arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("many, in the desktop's order") << u"image/png"_s << 12 << viewers;
    }
    void applicationsForType()
    {
        QFETCH(QString, mimeType);
        QFETCH(int, limit);
        QFETCH(QStringList, names);
        QStringList shown;
        for (const DesktopApp &app : DesktopApp::forMimeType(mimeType, limit))
            shown << app.name;
        QCOMPARE(shown, names);
    }
};

// Supplies main() with the application object the menus and the clipboard need. The moc file is
// included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
