#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyPlatform/ReleaseOffThread.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyStore/FileKeyLists.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/SizeSnapshot.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyUI/FileGrid/FileGrid.h"
#include "FolbyUI/FileGrid/FileGridCoordinator.h"
#include "FolbyUI/FileGrid/FileGridScreen.h"
#include "FolbyUI/FileGrid/GridCollectionView.h"
#include "FolbyUI/Inspector/InspectorView.h"
#include "FolbyUI/Inspector/MultiInspector.h"
#include "FolbyUI/Library/SelectionBar.h"
#include "FolbyUI/Library/SelectionBarRules.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/DestinationSpec.h"
#include "FolbyUI/Model/FileListLoader.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/OverviewLoader.h"
#include "FolbyUI/Model/ToastText.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"

#include <QtTest>

#include <map>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchEngine;

Q_DECLARE_METATYPE(std::optional<folby::QuerySpec>)

namespace {

ModelTimings fastTimings()
{
    ModelTimings t;
    t.refreshMs = 20;
    t.refreshWhileIndexingMs = 40;
    t.contentSearchDelayMs = 10;
    t.toastMs = 50;
    return t;
}

// Results may be applied while the call that asked for them is still running (the
// read was done first), so a wait counts the signals seen so far.
bool arrived(QSignalSpy &spy, qsizetype count = 1)
{
    return QTest::qWaitFor([&] { return spy.size() >= count; }, 10000);
}

QStringList names(const FileList &files)
{
    QStringList list;
    for (const FileItem &f : files)
        list << f.name;
    list.sort();
    return list;
}

QStringList names(const FileWindow &files) { return names(files.items()); }

// A model over a scratch library whose home holds a few files of each kind.
struct ScratchLibrary
{
    ScratchEngine scratch;
    std::unique_ptr<AppModel> model;

    explicit ScratchLibrary(bool populate = true)
    {
        if (populate) {
            scratch.write(QStringLiteral("Documents/invoice-march.pdf"), QByteArray(3000, 'p'));
            scratch.write(
                QStringLiteral("Documents/notes.txt"), "the invoice for the boat, paid in full");
            scratch.write(QStringLiteral("Documents/report.docx"), QByteArray(2000, 'd'));
            scratch.write(QStringLiteral("Pictures/beach.jpg"), QByteArray(5000, 'j'));
            scratch.write(QStringLiteral("Pictures/Screenshot from 2024-05-01 10-00-00.png"),
                QByteArray(4000, 's'));
            scratch.write(QStringLiteral("Music/song.mp3"), QByteArray(6000, 'm'));
            scratch.write(QStringLiteral("misc.bin"), QByteArray(100, 'b'));
            scratch.indexHome();
        }
        model = std::make_unique<AppModel>(scratch.engine(), scratch.settings());
        model->setTimings(fastTimings());
    }

    // Waits for the file list load that `action` starts.
    bool loaded(const std::function<void()> &action)
    {
        QSignalSpy spy(model.get(), &AppModel::filesLoaded);
        action();
        return arrived(spy);
    }
};

// Documents holding `count` notes of 1 … `count` bytes ("note-0000.txt" the smallest),
// listed largest first; false when the list didn't arrive.
bool listNotesLargestFirst(ScratchLibrary &lib, int count)
{
    for (int i = 0; i < count; ++i)
        lib.scratch.write(
            u"Documents/note-%1.txt"_s.arg(i, 4, 10, QChar(u'0')), QByteArray(i + 1, 'n'));
    lib.scratch.indexHome();
    QSignalSpy loaded(lib.model.get(), &AppModel::filesLoaded);
    lib.model->setSortOverride(ResultSort::largest);
    lib.model->setSelection(SidebarItem::forCategory(FileCategory::documents));
    return arrived(loaded);
}

// More notes than the first page and than the model counts at once (10), so that a
// select-all is counted and kept on a worker; false when the list didn't arrive.
constexpr int longSelectionNotes = int(FileListLoader::firstPage) + 30;
bool listLongSelectionNotes(ScratchLibrary &lib)
{
    ModelTimings timings = fastTimings();
    timings.selectionCountedAtOnce = 10;
    lib.model->setTimings(timings);
    return listNotesLargestFirst(lib, longSelectionNotes);
}

// Shows the grid, gives it the keyboard and selects every file with Ctrl+A sent to the
// focus widget, as a person does; false if the window or the keyboard never came.
bool selectAllInGrid(FileGridScreen &screen)
{
    screen.resize(900, 700);
    screen.show();
    screen.activateWindow();
    if (!QTest::qWaitForWindowActive(&screen))
        return false;
    GridCollectionView *view = screen.grid()->collectionView();
    view->setFocus();
    if (!QTest::qWaitFor([view] { return QApplication::focusWidget() == view; }))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    return true;
}

} // namespace

class TestAppModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<SidebarItem>(); }

    void viewSettingsAreReadWithTheirDefaults_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<double>("cellSize");
        QTest::addColumn<bool>("showInspector");
        QTest::addColumn<bool>("groupByDate");
        QTest::newRow("nothing stored")
            << QJsonObject() << int(ViewMode::grid) << 168.0 << true << true;
        QTest::newRow("list, 220, false, false") << QJsonObject { { u"viewMode"_s, u"list"_s },
            { u"cellSize"_s, 220 }, { u"showInspector"_s, false }, { u"groupByDate"_s, false } }
                                                 << int(ViewMode::list) << 220.0 << false << false;
        QTest::newRow("other case, zero size")
            << QJsonObject { { u"viewMode"_s, u"List"_s }, { u"cellSize"_s, 0 } }
            << int(ViewMode::grid) << 168.0 << true << true;
        QTest::newRow("wrong types, huge size") << QJsonObject { { u"viewMode"_s, 3 },
            { u"cellSize"_s, 1e9 }, { u"showInspector"_s, u"no"_s }, { u"groupByDate"_s, 0 } }
                                                << int(ViewMode::grid) << 512.0 << true << true;
    }
    void viewSettingsAreReadWithTheirDefaults()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(int, viewMode);
        QFETCH(double, cellSize);
        QFETCH(bool, showInspector);
        QFETCH(bool, groupByDate);
        ScratchLibrary lib(false);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            lib.scratch.settings().setValue(it.key(), it.value());
        AppModel model(lib.scratch.engine(), lib.scratch.settings());
        QCOMPARE(int(model.viewMode()), viewMode);
        QCOMPARE(model.cellSize(), cellSize);
        QCOMPARE(model.showInspector(), showInspector);
        QCOMPARE(model.groupByDate(), groupByDate);
        QVERIFY(model.onboardingNeeded()); // no roots yet
        QVERIFY(model.roots().isEmpty());
    }

    // A long list's keys are kept for the next list once the last window onto them is
    // gone, and left alone while anything else holds them.
    void longListsAreKeptForTheNext()
    {
        FileKeyLists::clear();
        QList<FileKey> keys = FileKeyLists::take(FileKeyLists::longList);
        for (qsizetype i = 0; i < FileKeyLists::longList; ++i)
            keys.append(FileKey { i + 1, i, i, i });
        QList<FileKey> held = keys;
        {
            const FileWindow window(std::move(keys), std::make_shared<FileItemCache>());
            const FileWindow copy = window;
        }
        QCOMPARE(FileKeyLists::keptLists(), 0);
        QCOMPARE(held.size(), FileKeyLists::longList);
        const FileKey *storage = held.constData();
        {
            const FileWindow window(std::move(held), std::make_shared<FileItemCache>());
        }
        QCOMPARE(FileKeyLists::keptLists(), 1);
        QCOMPARE(FileKeyLists::take(FileKeyLists::longList).constData(), storage);
    }

    // Once the names are in memory, and not before, a long list is read on each reading
    // thread and let go of: the first letter typed finds storage kept for its keys.
    void theFirstLongListFindsItsStorageReady()
    {
        ScratchEngine scratch;
        FolbyDatabase &db = scratch.engine().db();
        const qsizetype files = FileKeyLists::longList + 100;
        {
            SqlPool::AllowGuiThread seeding;
            const qint64 root = *db.addRoot(scratch.home(), u"local"_s, u"folder"_s).id;
            QList<FileItem> items;
            for (qsizetype i = 0; i < files; ++i)
                items << test::makeFile(root, scratch.home() + u"/note %1.txt"_s.arg(i));
            // Written without the indexes, as a first crawl writes: in a second, not several.
            QVERIFY(db.beginBulkLoad(root));
            db.upsert(items);
            db.finishBulkLoad();
        }
        FileKeyLists::clear();
        AppModel model(scratch.engine(), scratch.settings());
        // Asked a few times while the names are not in memory, it reads nothing.
        QTRY_VERIFY(model.reads().warmingsAsked() >= 3);
        QCOMPARE(FileKeyLists::keptLists(), 0);
        {
            SqlPool::AllowGuiThread reading;
            QVERIFY(db.loadNameCatalog());
        }
        QTRY_VERIFY(FileKeyLists::keptLists() > 0);
        QVERIFY(FileKeyLists::keptBytes() >= files * qint64(sizeof(FileKey)));
        FileKeyLists::clear();
    }

    void settersNotifyOnlyOnChangeAndAlwaysPersist()
    {
        ScratchLibrary lib(false);
        AppModel &m = *lib.model;
        Settings &settings = lib.scratch.settings();
        QSignalSpy viewSpy(&m, &AppModel::viewModeChanged);
        m.setViewMode(ViewMode::list);
        QCOMPARE(viewSpy.size(), 1);
        QCOMPARE(settings.stringValue(QStringLiteral("viewMode")), QStringLiteral("list"));
        settings.remove(QStringLiteral("viewMode"));
        m.setViewMode(ViewMode::list); // the same value: no notification, still written
        QCOMPARE(viewSpy.size(), 1);
        QCOMPARE(settings.stringValue(QStringLiteral("viewMode")), QStringLiteral("list"));

        QSignalSpy inspectorSpy(&m, &AppModel::showInspectorChanged);
        m.setShowInspector(true);
        QCOMPARE(inspectorSpy.size(), 0);
        QCOMPARE(settings.value(QStringLiteral("showInspector")), QJsonValue(true));
        m.setGroupByDate(false);
        QCOMPARE(settings.value(QStringLiteral("groupByDate")), QJsonValue(false));
        m.setCellSize(200);
        QCOMPARE(settings.doubleValue(QStringLiteral("cellSize")), 200.0);

        // A value type whose equality has its own rule: the delta categories do not count.
        QSignalSpy growthSpy(&m, &AppModel::growthChanged);
        m.setGrowth({ { { FileCategory::images, 5 } }, 5, true });
        m.setGrowth({ { { FileCategory::music, 5 } }, 5, true });
        QCOMPARE(growthSpy.size(), 1);

        // The total always notifies; in-place edits notify without comparing.
        QSignalSpy totalSpy(&m, &AppModel::filesTotalChanged);
        m.setFilesTotal({});
        QCOMPARE(totalSpy.size(), 1);
        QSignalSpy specSpy(&m, &AppModel::searchSpecChanged);
        m.editSearchSpec([](QuerySpec &) {});
        QCOMPARE(specSpy.size(), 1);
    }

    void selectionChangesReloadAndRememberThePlace()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QVERIFY(!m.onboardingNeeded());
        QCOMPARE(m.roots().size(), 1);

        QVERIFY(
            lib.loaded([&] { m.setSelection(SidebarItem::forCategory(FileCategory::documents)); }));
        QCOMPARE(names(m.files()),
            QStringList({ u"invoice-march.pdf"_s, u"notes.txt"_s, u"report.docx"_s }));
        QCOMPARE(m.filesTotal().count, 3);
        QCOMPARE(m.filesTotal().bytes,
            3000 + 2000 + qint64(qstrlen("the invoice for the boat, paid in full")));
        QCOMPARE(m.previousSelection(), SidebarItem::forCategory(FileCategory::documents));
        QVERIFY(!m.isLoadingFiles());

        // The same destination again neither reloads nor clears the file selection.
        m.setSelectedIDs({ *m.files().first().id });
        QSignalSpy loading(&m, &AppModel::isLoadingFilesChanged);
        m.setSelection(SidebarItem::forCategory(FileCategory::documents));
        QCOMPARE(loading.size(), 0);
        QCOMPARE(m.selectedIDs().size(), 1);

        // Search is never remembered as the place to return to; the list of a screen
        // without a query is emptied directly.
        QVERIFY(lib.loaded([&] { m.setSelection(SidebarItem::search); }));
        QVERIFY(m.selectedIDs().isEmpty());
        QCOMPARE(m.previousSelection(), SidebarItem::forCategory(FileCategory::documents));
        m.setSelection(SidebarItem::home);
        QVERIFY(m.files().isEmpty());
        QCOMPARE(m.previousSelection(), SidebarItem(SidebarItem::home));
    }

    // A list longer than its first page: every row is listed from its key, in the query's
    // order, but only the records asked for are read; selected rows are read before
    // anything acts on them.
    void aLongListReadsOnlyTheRecordsAskedFor()
    {
        ScratchLibrary lib(false);
        const int count = int(FileListLoader::firstPage) + 250;
        QVERIFY(listNotesLargestFirst(lib, count));
        AppModel &m = *lib.model;
        const FileWindow files = m.files();
        QCOMPARE(files.size(), count);
        QCOMPARE(m.filesTotal().count, count);
        QCOMPARE(m.filesTotal().bytes, qint64(count) * (count + 1) / 2);
        // Largest first: the keys hold every row's size in order.
        for (int row = 0; row < count; ++row)
            QCOMPARE(files.key(row).size, count - row);
        QVERIFY(files.isRead(0));
        // Largest first has no date sections: none are made with the keys.
        QVERIFY(!files.dateSections());
        // The first page's records are as current as the keys read beside them: the rows
        // on screen are not read a second time when the rest of the list comes.
        for (qsizetype row = 0; row < FileListLoader::firstPage; ++row)
            QVERIFY(files.isCurrent(row));
        const qsizetype far = count - 1;
        QVERIFY(!files.isRead(far));
        QCOMPARE(files.at(far).name, QString()); // a stub until its record is read
        QCOMPARE(files.at(far).size, 1);

        QSignalSpy records(&m, &AppModel::fileItemsChanged);
        m.needFile(far);
        QVERIFY(QTest::qWaitFor([&] { return m.files().isCurrent(far); }, 10000));
        QCOMPARE(m.files().at(far).name, u"note-0000.txt"_s);
        QVERIFY(!records.isEmpty());

        // Read again after a change of the library, the list keeps its rows: it never
        // falls back to its first page meanwhile.
        QList<qsizetype> sizes;
        connect(&m, &AppModel::filesChanged, this, [&] { sizes << m.files().size(); });
        QSignalSpy reloaded(&m, &AppModel::filesLoaded);
        m.reloadFiles(true);
        QVERIFY(arrived(reloaded));
        for (qsizetype size : std::as_const(sizes))
            QCOMPARE(size, count);
        QCOMPARE(m.files().size(), count);

        // Selecting every row: the count is known at once, the records follow.
        FileIDSet all;
        for (const FileKey &k : m.files().keys())
            all.insert(k.id);
        m.setSelectedIDs(all);
        QCOMPARE(m.selectedCount(), count);
        // Nothing acts on part of a selection.
        QVERIFY(!m.selectionRead());
        QVERIFY(m.selectedFiles().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return m.selectionRead(); }, 10000));
        const FileList selected = m.selectedFiles();
        QCOMPARE(selected.size(), count);
        QCOMPARE(selected.first().size, count);
        QCOMPARE(selected.last().name, u"note-0000.txt"_s);
    }

    // Selecting all of a long list reads none of its records: the bar, the header and the
    // inspector work from the keys, and an action reads the records it needs, apart.
    void selectingALongListReadsNoRecords()
    {
        ScratchLibrary lib(false);
        const int count = int(FileListLoader::selectionKeptRead) * 2 + 100;
        QVERIFY(listNotesLargestFirst(lib, count));
        AppModel &m = *lib.model;
        QCOMPARE(m.files().size(), count);
        SelectionBar bar(m);
        InspectorView pane(m);
        const FileItemCache &cache = *m.files().cache();
        const qsizetype read = cache.recordsRead();
        const qsizetype copied = cache.recordsCopied();

        FileIDSet all;
        for (const FileKey &k : m.files().keys())
            all.insert(k.id);
        m.setSelectedIDs(all);
        // At once, from the keys.
        QVERIFY(bar.hasSelection());
        QCOMPARE(bar.countText(), SelectionBarRules::countText(count));
        QCOMPARE(pane.content(), InspectorView::Content::multiple);
        QCOMPARE(pane.multiInspector()->count(), count);
        QCOMPARE(m.selectionSummary().size, qint64(count) * (count + 1) / 2);
        QCOMPARE(pane.multiInspector()->shown().size(),
            3); // the largest three, read with the first page
        QCOMPARE(pane.multiInspector()->shown().first().size, count);
        // The facts that choose the buttons are read apart.
        QTRY_VERIFY(m.selectionSummary().factsKnown);
        QVERIFY(bar.buttonNames().contains(u"trash"_s));
        QVERIFY(!bar.buttonNames().contains(u"copyText"_s));
        QCOMPARE(cache.recordsRead(), read);
        QVERIFY(cache.recordsCopied() - copied <= 12); // the stack's three, a few times

        // An action gets every record, in list order, read without keeping them.
        int calls = 0;
        FileList acted;
        m.withSelectedFiles([&](const FileList &files) {
            ++calls;
            acted = files;
        });
        QTRY_COMPARE(calls, 1);
        QCOMPARE(acted.size(), count);
        QCOMPARE(acted.first().size, count);
        QCOMPARE(acted.last().name, u"note-0000.txt"_s);
        QCOMPARE(cache.recordsRead(), read);
        QVERIFY(cache.size() < count);

        // One waiting for its records when the selection changes is dropped: nothing acts
        // on a selection no longer shown. (The one after it acts.)
        m.withSelectedFiles([&](const FileList &) { ++calls; });
        FileIDSet fewer = all;
        fewer.remove(m.files().id(count - 1));
        m.setSelectedIDs(fewer);
        m.withSelectedFiles([&](const FileList &files) {
            calls += 10;
            acted = files;
        });
        QTRY_COMPARE(calls, 11);
        QCOMPARE(acted.size(), count - 1);
    }

    // A selection longer than the model counts at once is counted on a worker, and a
    // refresh of the list works out there what is left of it: the summary and the files
    // kept selected are those of the files still listed, through select-all, a refresh
    // that removes rows and a move to the Trash.
    void aLongSelectionIsCountedAndKeptOnAWorker()
    {
        ScratchLibrary lib(false);
        const int count = longSelectionNotes;
        QVERIFY(listLongSelectionNotes(lib));
        AppModel &m = *lib.model;
        SelectionBar bar(m);
        // The sizes of the notes listed from `row` on, largest first.
        const auto sizeFrom = [](int largest) { return qint64(largest) * (largest + 1) / 2; };

        FileIDSet all;
        for (const FileKey &k : m.files().keys())
            all.insert(k.id);
        m.setSelectedIDs(all);
        QTRY_COMPARE(m.selectedCount(), count);
        QCOMPARE(m.selectionSummary().size, sizeFrom(count));
        QCOMPARE(m.selectionSummary().firstRows, (QList<qsizetype> { 0, 1, 2 }));
        QCOMPARE(bar.countText(), SelectionBarRules::countText(count));
        QTRY_VERIFY(m.selectionSummary().factsKnown);

        // The twenty largest leave the library: the rest stay selected, counted anew.
        for (int i = count - 20; i < count; ++i)
            QVERIFY(QFile::remove(
                lib.scratch.home() + u"/Documents/note-%1.txt"_s.arg(i, 4, 10, QChar(u'0'))));
        lib.scratch.reindex();
        QVERIFY(lib.loaded([&] { m.reloadFiles(true); }));
        const int left = count - 20;
        QCOMPARE(m.files().size(), left);
        QCOMPARE(m.selectedIDs().size(), left);
        for (const FileKey &k : m.files().keys())
            QVERIFY(m.selectedIDs().contains(k.id));
        QTRY_COMPARE(m.selectedCount(), left);
        QCOMPARE(m.selectionSummary().size, sizeFrom(left));
        QCOMPARE(m.selectionSummary().firstRows, (QList<qsizetype> { 0, 1, 2 }));
        QCOMPARE(bar.countText(), SelectionBarRules::countText(left));

        // Five of them moved to the Trash leave the selection and the list.
        FileList trashed;
        for (int row = 0; row < 5; ++row) {
            QVERIFY(m.files().isRead(row));
            trashed << m.files().at(row);
        }
        QSignalSpy finished(&m, &AppModel::operationFinished);
        m.trash(trashed, u"Moved 5 files to the Trash"_s);
        QVERIFY(arrived(finished));
        QVERIFY(lib.loaded([&] { m.reloadFiles(true); }));
        QCOMPARE(m.files().size(), left - 5);
        QTRY_COMPARE(m.selectedCount(), left - 5);
        QCOMPARE(m.selectedIDs().size(), left - 5);
        QCOMPARE(m.selectionSummary().size, sizeFrom(left - 5));
        QTRY_COMPARE(bar.countText(), SelectionBarRules::countText(left - 5));
    }

    // A long selection made with Ctrl+A in the grid and kept through a refresh in which
    // selected files leave the list and a new one comes: the model keeps exactly the
    // files still listed, and the grid shows exactly those selected, in their new places
    // (placed from the rows the refresh flagged on its worker), the newcomer not.
    void aLongSelectionKeptThroughARefreshShowsInTheGrid()
    {
        ScratchLibrary lib(false);
        const int count = longSelectionNotes;
        QVERIFY(listLongSelectionNotes(lib));
        AppModel &m = *lib.model;
        FileGridScreen screen(m);
        QVERIFY(selectAllInGrid(screen));
        GridCollectionView *view = screen.grid()->collectionView();
        const FileGridCoordinator &grid = *screen.grid()->coordinator();
        QCOMPARE(m.selectedIDs().size(), count);
        QCOMPARE(view->selection().size(), count);

        // Largest first: row r holds note count - 1 - r. Every third note leaves the
        // library; a new note, the largest, comes first in the list.
        FileIDSet expected;
        for (int row = 0; row < count; ++row) {
            const int note = count - 1 - row;
            if (note % 3 == 0)
                QVERIFY(QFile::remove(lib.scratch.home()
                    + u"/Documents/note-%1.txt"_s.arg(note, 4, 10, QChar(u'0'))));
            else
                expected.insert(m.files().id(row));
        }
        lib.scratch.write(u"Documents/note-new.txt"_s, QByteArray(count + 10, 'n'));
        lib.scratch.reindex();
        QVERIFY(lib.loaded([&] { m.reloadFiles(true); }));
        QCOMPARE(m.files().size(), expected.size() + 1);
        QCOMPARE(m.selectedIDs(), expected);

        QCOMPARE(view->selection().size(), expected.size());
        for (qsizetype row = 0; row < m.files().size(); ++row) {
            const qint64 id = m.files().id(row);
            const auto path = grid.pathOf(id);
            QVERIFY(path);
            QCOMPARE(view->isSelected(*path), expected.contains(id));
        }
        QVERIFY(!view->isSelected(*grid.pathOf(m.files().id(0)))); // the newcomer
        QTRY_COMPARE(m.selectedCount(), expected.size());
    }

    // A long selection moved to the Trash with Ctrl+Backspace in the grid: the action
    // itself takes its files out of the selection (worked out on a worker), before any
    // refresh of the list.
    void movingALongSelectionToTheTrashTakesItOutOfTheSelection()
    {
        ScratchLibrary lib(false);
        ModelTimings timings = fastTimings();
        timings.refreshMs = timings.refreshWhileIndexingMs = 3'600'000;
        // The toast stays for the check at the end, however long the waits before it take
        // on a busy machine.
        timings.toastMs = 3'600'000;
        lib.model->setTimings(timings);
        const int count = int(FileListLoader::selectionKeptRead) + 20;
        QVERIFY(listNotesLargestFirst(lib, count));
        AppModel &m = *lib.model;
        FileGridScreen screen(m);
        QVERIFY(selectAllInGrid(screen));
        GridCollectionView *view = screen.grid()->collectionView();
        QCOMPARE(m.selectedIDs().size(), count);

        QSignalSpy finished(&m, &AppModel::operationFinished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(arrived(finished));
        QCOMPARE(QDir(lib.scratch.home() + u"/Documents"_s).entryList(QDir::Files).size(), 0);
        QTRY_VERIFY(m.selectedIDs().isEmpty());
        QVERIFY(view->selection().isEmpty());
        QTRY_COMPARE(m.selectedCount(), 0);
        // One batch of every file, titled by their number, and the toast offers its undo.
        QTRY_VERIFY(!m.batches().isEmpty());
        const ActionBatch batch = m.batches().first();
        QCOMPARE(batch.title, ToastText::trashTitle(count));
        QCOMPARE(batch.itemCount, count);
        QCOMPARE(batch.doneCount, count);
        QVERIFY(m.toast() && m.toast()->batchID == batch.id);
    }

    // A long list's keys and row index, made on a worker as a load makes them, are freed
    // on the release thread once the main thread lets go of its last window; a short
    // list's where it is let go of.
    void aLongListIsFreedOffTheMainThread_data()
    {
        QTest::addColumn<qsizetype>("rows");
        QTest::addColumn<quint64>("released");
        QTest::newRow("long") << FileWindow::releasedOffThreadFrom << quint64(2);
        QTest::newRow("short") << FileWindow::releasedOffThreadFrom - 1 << quint64(0);
    }
    void aLongListIsFreedOffTheMainThread()
    {
        QFETCH(qsizetype, rows);
        QFETCH(quint64, released);
        auto read = ThreadPools::runUserInitiated([rows] {
            QList<FileKey> keys;
            for (qsizetype row = 0; row < rows; ++row)
                keys.append(FileKey { 1000 + row, 0, row, row });
            auto index = FileWindow::rowIndex(keys);
            return FileWindow(keys, std::make_shared<FileItemCache>(), index);
        });
        QTRY_VERIFY(read.isFinished());
        FileWindow window = read.result();
        read = {};
        QCOMPARE(window.rowOf(1000 + rows - 1), rows - 1);
        ReleaseOffThread::waitForDone();
        const quint64 before = ReleaseOffThread::released();
        FileWindow copy = window;
        window = FileWindow();
        ReleaseOffThread::waitForDone();
        QCOMPARE(ReleaseOffThread::released(), before); // a copy still holds them
        copy = FileWindow();
        ReleaseOffThread::waitForDone();
        QCOMPARE(ReleaseOffThread::released() - before, released);
    }

    // The row of each file id of a list, from the index a load makes on a worker and from
    // the one a window makes itself: an id listed twice at its last row, an id not listed
    // at none.
    void theRowOfEachFileIsFound_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<qint64>>("absent");
        QTest::newRow("empty") << QList<qint64> {} << QList<qint64> { 0, 1 };
        QTest::newRow("listed twice")
            << QList<qint64> { 5, 7, 5, 9, 7, 7 } << QList<qint64> { 0, 6, 8 };
        QTest::newRow("no id, below zero, past 32 bits") << QList<qint64> { 0, -3, qint64(1) << 40,
            4'294'967'297 } << QList<qint64> { 1, 3, -1, (qint64(1) << 40) + 1, 1 << 20 };
        // A table of many places: an id placed past its end goes on at its start.
        QList<qint64> many;
        for (qint64 i = 1; i <= qint64(FileRowIndex::keptFrom); ++i)
            many << i * 3;
        QTest::newRow("long") << many << QList<qint64> { 1, 4, 3 * many.size() + 3 };
    }
    void theRowOfEachFileIsFound()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<qint64>, absent);
        QList<FileKey> keys;
        std::map<qint64, qsizetype> last;
        for (qsizetype row = 0; row < ids.size(); ++row) {
            keys.append(FileKey { ids.at(row), 0, row, row });
            last[ids.at(row)] = row;
        }
        const FileWindow made(keys, std::make_shared<FileItemCache>(), FileWindow::rowIndex(keys));
        const FileWindow own(keys, std::make_shared<FileItemCache>());
        for (const FileWindow &window : { made, own }) {
            for (const auto &[id, row] : last)
                QCOMPARE(window.rowOf(id), row);
            for (qint64 id : absent)
                QCOMPARE(window.rowOf(id), -1);
        }
    }

    // The table of a long list's row index, let go of, is used again for the next list,
    // and finds none of the files of the list before.
    void aRowIndexTableIsUsedAgain()
    {
        const qsizetype rows = qsizetype(FileRowIndex::keptFrom);
        auto list = [](qint64 from, qsizetype count) {
            QList<FileKey> keys;
            for (qsizetype row = 0; row < count; ++row)
                keys.append(FileKey { from + row, 0, row, row });
            return keys;
        };
        FileWindow first(list(1, rows), std::make_shared<FileItemCache>());
        QCOMPARE(first.rowOf(rows), rows - 1);
        first = FileWindow();
        ReleaseOffThread::waitForDone();
        const qsizetype kept = FileRowIndex::keptTables();
        QVERIFY(kept > 0);
        const FileWindow next(list(rows + 1, rows - 10), std::make_shared<FileItemCache>());
        QCOMPARE(next.rowOf(rows + 1), 0);
        QCOMPARE(FileRowIndex::keptTables(), kept - 1);
        for (qint64 id = 1; id <= rows; ++id)
            QCOMPARE(next.rowOf(id), -1);
    }

    void theRecordCacheKeepsItsSizeAndTheSelection()
    {
        FileItemCache cache;
        auto record = [](qint64 id) { return test::listedFile(id, u"/home/u/f%1"_s.arg(id)); };
        QList<FileItem> batch;
        for (qint64 id = 1; id <= FileItemCache::capacity; ++id)
            batch << record(id);
        cache.setPinned({ 1, 2 });
        cache.insert(batch);
        QCOMPARE(cache.size(), FileItemCache::capacity);
        QVERIFY(cache.find(3)); // used last: kept
        const quint64 before = cache.epoch();
        cache.advance();
        QVERIFY(!cache.isCurrent(3));
        QVERIFY(cache.find(3)); // still shown while read again
        QCOMPARE(cache.epoch(), before + 1);

        QList<FileItem> more;
        for (qint64 id = FileItemCache::capacity + 1; id <= FileItemCache::capacity + 10; ++id)
            more << record(id);
        cache.insert(more);
        QVERIFY(cache.size() <= FileItemCache::capacity);
        QVERIFY(cache.find(1) && cache.find(2)); // selected
        QVERIFY(cache.find(3));
        QVERIFY(cache.isCurrent(FileItemCache::capacity + 10));
        QVERIFY(!cache.find(4)); // among the least recently used
    }

    void searchTextParsesLoadsAndReturns()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        m.setSelection(SidebarItem::forCategory(FileCategory::music));
        QVERIFY(lib.loaded([&] { m.setSearchText(QStringLiteral("  pdfs\t")); }));
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::search));
        QCOMPARE(m.searchSpec().kinds, QSet<FileKind>({ FileKind::pdf }));
        QCOMPARE(names(m.files()), QStringList({ u"invoice-march.pdf"_s }));

        // Changing the text while searching reloads but keeps the file selection.
        m.setSelectedIDs({ 42 });
        QVERIFY(lib.loaded([&] { m.setSearchText(QStringLiteral("mp3")); }));
        QCOMPARE(m.selectedIDs(), FileIDSet({ 42 }));
        QCOMPARE(names(m.files()), QStringList({ u"song.mp3"_s }));

        // Blanks only, outside search mode: back to where the search began.
        m.setSearchText(QStringLiteral("   "));
        QCOMPARE(m.searchSpec(), QuerySpec());
        QCOMPARE(m.selection(), SidebarItem::forCategory(FileCategory::music));

        // In search mode an empty text empties the list without a load.
        m.enterSearchMode();
        QVERIFY(lib.loaded([&] { m.setSearchText(QStringLiteral("song")); }));
        QVERIFY(!m.files().isEmpty());
        QSignalSpy loading(&m, &AppModel::isLoadingFilesChanged);
        m.setSearchText(QString());
        QVERIFY(m.files().isEmpty());
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::search));
        QCOMPARE(loading.size(), 0);
    }

    void supersededLoadsAreDropped()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // Every list the model applies, in order.
        QList<QStringList> applied;
        connect(&m, &AppModel::filesLoaded, this, [&] { applied << names(m.files()); });
        QuerySpec music;
        music.categories = { FileCategory::music };
        QuerySpec images;
        images.categories = { FileCategory::images };
        const QStringList imageNames(
            { u"Screenshot from 2024-05-01 10-00-00.png"_s, u"beach.jpg"_s });
        m.loadFiles(music, {}, false);
        m.loadFiles(images, {}, false);
        QVERIFY(QTest::qWaitFor([&] { return applied.contains(imageNames); }, 10000));
        // The first load may be applied only while it is current: a read that finishes
        // before the second load is asked for is shown at once. Once the second load
        // was asked for, the first is dropped even though it finished: one more load
        // proves the event queue held nothing of it.
        QVERIFY(lib.loaded([&] { m.loadFiles(images, {}, false); }));
        QVERIFY(applied.lastIndexOf(QStringList({ u"song.mp3"_s })) < applied.indexOf(imageNames));
        QCOMPARE(names(m.files()), imageNames);
    }

    // A long list shown by date comes with its date sections, made on the worker that read
    // its keys, so the grid does not work them out on the GUI thread.
    void aLongListByDateComesWithItsSections()
    {
        ScratchLibrary lib(false);
        const int count = int(FileListLoader::firstPage) + 30;
        for (int i = 0; i < count; ++i)
            lib.scratch.write(u"Documents/note-%1.txt"_s.arg(i, 4, 10, QChar(u'0')), "n");
        lib.scratch.indexHome();
        AppModel &m = *lib.model;
        QVERIFY(
            lib.loaded([&] { m.setSelection(SidebarItem::forCategory(FileCategory::documents)); }));
        QVERIFY(m.showsDateSections());
        const FileWindow files = m.files();
        QCOMPARE(files.size(), count);
        QVERIFY(files.dateSections());
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(files.dateSections()->holdsAt(now, QTimeZone::systemTimeZone()));
        QCOMPARE(files.dateSections()->rows,
            dateSectionRows(files.keys(), now, QTimeZone::systemTimeZone()));
    }

    // A key that asks for a new list has its first page read before the screens hear of
    // the new text (they take a while to follow it), and the load takes that read over:
    // one read per key, and none for a key that leaves the query as it was.
    void aKeysListIsReadBeforeTheScreensFollow_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a first letter, from Home")
            << QString() << u"b"_s << 1 << QStringList({ u"beach.jpg"_s, u"misc.bin"_s });
        QTest::newRow("a letter more")
            << u"beac"_s << u"beach"_s << 1 << QStringList({ u"beach.jpg"_s });
        QTest::newRow("the plural of a kind")
            << u"pdf"_s << u"pdfs"_s << 0 << QStringList({ u"invoice-march.pdf"_s });
    }

    void aKeysListIsReadBeforeTheScreensFollow()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(int, asked);
        QFETCH(QStringList, listed);
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        if (!first.isEmpty())
            QVERIFY(lib.loaded([&] { m.setSearchText(first); }));
        const int before = m.reads().firstPagesAsked();
        int askedWhenHeard = -1;
        QObject screen;
        connect(&m, &AppModel::searchTextChanged, &screen,
            [&] { askedWhenHeard = m.reads().firstPagesAsked() - before; });
        if (asked)
            QVERIFY(lib.loaded([&] { m.setSearchText(then); }));
        else
            m.setSearchText(then);
        QCOMPARE(askedWhenHeard, asked);
        QCOMPARE(m.reads().firstPagesAsked() - before, asked);
        QCOMPARE(names(m.files()), listed);
    }

    // A key that leaves the query as it was ("pdf" then "pdfs", a space) reads nothing
    // again: the list shown, or the one on its way, stands; a key that changes it loads.
    void keysThatKeepTheQueryReadNothing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("loads");
        QTest::newRow("a space after a word") << u"beach"_s << u"beach "_s << false;
        QTest::newRow("spaces before") << u"beach"_s << u"  beach"_s << false;
        QTest::newRow("the plural of a kind") << u"pdf"_s << u"pdfs"_s << false;
        QTest::newRow("a letter erased") << u"beach"_s << u"beac"_s << true;
        QTest::newRow("a kind then a word") << u"pdfs"_s << u"pdfs march"_s << true;
    }

    void keysThatKeepTheQueryReadNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, loads);
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QVERIFY(lib.loaded([&] { m.setSearchText(first); }));
        const QStringList shown = names(m.files());
        QSignalSpy loading(&m, &AppModel::isLoadingFilesChanged);
        if (loads) {
            QVERIFY(lib.loaded([&] { m.setSearchText(then); }));
            QVERIFY(!loading.isEmpty());
            return;
        }
        m.setSearchText(then);
        QCOMPARE(m.searchText(), then);
        QCOMPARE(loading.size(), 0);
        QCOMPARE(names(m.files()), shown);
        // Typed while the first list is still on its way, it leaves that load running.
        QVERIFY(lib.loaded([&] {
            m.setSearchText(u"notes"_s);
            m.setSearchText(u"notes "_s);
        }));
        QCOMPARE(names(m.files()), QStringList({ u"notes.txt"_s }));
    }

    void contentMatchesJoinTheListOnlyForTheCurrentQuery()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // "invoice" is in the name of one file and inside the text of another.
        QSignalSpy applied(&m, &AppModel::filesLoaded);
        m.setSearchText(QStringLiteral("invoice"));
        QTRY_VERIFY_WITH_TIMEOUT(names(m.files()).contains(QStringLiteral("notes.txt")), 10000);
        QVERIFY(names(m.files()).contains(QStringLiteral("invoice-march.pdf")));

        // A content search whose query was replaced never reloads the list: the newer
        // text's list stands.
        m.setSearchText(QStringLiteral("boat"));
        m.setSearchText(QStringLiteral("song"));
        QTRY_COMPARE_WITH_TIMEOUT(names(m.files()), QStringList({ u"song.mp3"_s }), 10000);
        applied.clear();
        QVERIFY(lib.loaded([&] { m.loadFiles(m.searchSpec(), {}, false); }));
        QCOMPARE(names(m.files()), QStringList({ u"song.mp3"_s }));
    }

    void chipsAndDatePresetsEditTheSearch()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QVERIFY(lib.loaded([&] { m.setSearchText(QStringLiteral("pdfs today")); }));
        QVERIFY(m.searchSpec().date);
        QVERIFY(lib.loaded([&] { m.setDatePreset(std::nullopt); }));
        QVERIFY(!m.searchSpec().date);
        QCOMPARE(m.searchText(), QStringLiteral("pdfs today"));
        QVERIFY(lib.loaded([&] { m.setDatePreset(DatePreset::last7Days); }));
        QCOMPARE(m.searchSpec().date->label, DatePreset(DatePreset::last7Days).label());
        // Removing every chip clears the text, which ends the search.
        const auto chips = m.searchSpec().chips();
        for (const QueryChip &chip : chips)
            m.removeChip(chip.id);
        QVERIFY(m.searchSpec().isEmpty());
        QVERIFY(m.searchText().isEmpty());
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::home));
    }

    void destinationSpecs_data()
    {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<bool>("override");
        QTest::addColumn<std::optional<QuerySpec>>("expected");
        const auto with = [](const std::function<void(QuerySpec &)> &f) {
            QuerySpec s;
            f(s);
            return std::optional<QuerySpec>(s);
        };
        const std::optional<QuerySpec> none;
        QTest::newRow("home") << SidebarItem(SidebarItem::home) << false << none;
        QTest::newRow("recents") << SidebarItem(SidebarItem::recents) << false
                                 << with([](QuerySpec &s) { s.sort = ResultSort::newest; });
        QTest::newRow("category") << SidebarItem::forCategory(FileCategory::music) << false
                                  << with([](QuerySpec &s) {
                                         s.categories = { FileCategory::music };
                                     });
        QTest::newRow("screenshots")
            << SidebarItem(SidebarItem::screenshots) << false << with([](QuerySpec &s) {
                   s.kinds = { FileKind::screenshot, FileKind::screenRecording };
               });
        QTest::newRow("large files")
            << SidebarItem(SidebarItem::largeFiles) << false << with([](QuerySpec &s) {
                   s.minSize = 100000000;
                   s.sort = ResultSort::largest;
               });
        QTest::newRow("large files by name")
            << SidebarItem(SidebarItem::largeFiles) << true << with([](QuerySpec &s) {
                   s.minSize = 100000000;
                   s.sort = ResultSort::name;
               });
        QTest::newRow("never opened")
            << SidebarItem(SidebarItem::neverOpened) << false << with([](QuerySpec &s) {
                   s.neverOpened = true;
                   s.sources = { SourceFilter::anyDownload() };
               });
        QTest::newRow("downloaded from")
            << SidebarItem(SidebarItem::downloadedFrom) << false << none;
        QTest::newRow("web source")
            << SidebarItem::forSource(QStringLiteral("web"), QStringLiteral("example.com")) << false
            << with([](QuerySpec &s) {
                   s.sources = { SourceFilter::domain(QStringLiteral("example.com")) };
               });
        QTest::newRow("brand source")
            << SidebarItem::forSource(QStringLiteral("gmail"), QStringLiteral("Mail of mine"))
            << false << with([](QuerySpec &s) {
                   s.sources = { SourceFilter::brand(QStringLiteral("gmail")) };
               });
        QTest::newRow("sensitive") << SidebarItem(SidebarItem::sensitive) << false << none;
        QTest::newRow("auto-name") << SidebarItem(SidebarItem::autoName) << false << none;
        QTest::newRow("clean up") << SidebarItem(SidebarItem::cleanup) << true << none;
        QTest::newRow("clean-up kind")
            << SidebarItem::forCleanupKind(CleanupKind::largeFiles) << false << none;
        QTest::newRow("duplicates") << SidebarItem(SidebarItem::duplicates) << false << none;
        QTest::newRow("history") << SidebarItem(SidebarItem::history) << false << none;
        QTest::newRow("smart shelf")
            << SidebarItem::forSmartShelf(7) << true << with([](QuerySpec &s) {
                   s.extensions = { QStringLiteral("pdf") };
                   s.sort = ResultSort::name;
               });
        QTest::newRow("unknown smart shelf") << SidebarItem::forSmartShelf(8) << false << none;
        QTest::newRow("location") << SidebarItem::forLocation(3) << false << with([](QuerySpec &s) {
            s.places = { Place::folderAt(QStringLiteral("/data/Work")) };
        });
        QTest::newRow("unknown location") << SidebarItem::forLocation(4) << false << none;
        QTest::newRow("search") << SidebarItem(SidebarItem::search) << false
                                << with([](QuerySpec &s) { s.terms = { QStringLiteral("tax") }; });
    }
    void destinationSpecs()
    {
        QFETCH(SidebarItem, item);
        QFETCH(bool, override);
        QFETCH(std::optional<QuerySpec>, expected);
        SavedSearch shelf;
        shelf.id = 7;
        shelf.spec.extensions = { QStringLiteral("pdf") };
        IndexRoot root;
        root.id = 3;
        root.path = QStringLiteral("/data/Work");
        QuerySpec search;
        search.terms = { QStringLiteral("tax") };
        const auto sort = override ? OptionalSort(ResultSort::name) : std::nullopt;
        QCOMPARE(DestinationSpec::of(item, { shelf }, { root }, search, sort), expected);
    }

    void destinationsCompareByCaseAndValue()
    {
        QCOMPARE(SidebarItem(SidebarItem::duplicates).title(),
            SidebarItem::forCleanupKind(CleanupKind::duplicates).title());
        QVERIFY(SidebarItem(SidebarItem::duplicates)
            != SidebarItem::forCleanupKind(CleanupKind::duplicates));
        QVERIFY(SidebarItem::forSource(QStringLiteral("web"), QStringLiteral("a.com"))
            != SidebarItem::forSource(QStringLiteral("web"), QStringLiteral("b.com")));
        QCOMPARE(SidebarItem::forSource(QStringLiteral("gmail"), QStringLiteral("Gmail")).tint(),
            SidebarItem(SidebarItem::downloadedFrom).tint());
        QCOMPARE(SidebarItem::forCleanupKind(CleanupKind::largeFiles).title(),
            QStringLiteral("Large files"));
        QCOMPARE(SidebarItem(SidebarItem::largeFiles).title(), QStringLiteral("Large Files"));
        QSet<SidebarItem> set { SidebarItem::forSmartShelf(1), SidebarItem::forLocation(1),
            SidebarItem::forSmartShelf(1) };
        QCOMPARE(set.size(), 2);
    }

    void dateSectionsFollowTheSort()
    {
        ScratchLibrary lib(false);
        AppModel &m = *lib.model;
        QVERIFY(m.showsDateSections()); // home: no query counts as newest
        m.setSelection(SidebarItem::largeFiles);
        QVERIFY(!m.showsDateSections());
        m.setSortOverride(ResultSort::oldest);
        QVERIFY(m.showsDateSections());
        m.setGroupByDate(false);
        QVERIFY(!m.showsDateSections());
    }

    void quickLookPreviewsTheListFromTheFile()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QVERIFY(lib.loaded([&] { m.setSelection(SidebarItem::recents); }));
        QVERIFY(m.files().size() >= 3);
        QSignalSpy show(&m, &AppModel::quickLookShowRequested);
        QSignalSpy close(&m, &AppModel::quickLookCloseRequested);
        m.setQuickLookURL(QUrl::fromLocalFile(m.files().at(2).path));
        QCOMPARE(show.size(), 1);
        QCOMPARE(show.at(0).at(0).value<QList<QUrl>>().size(), m.files().size());
        QCOMPARE(show.at(0).at(1).toInt(), 2);
        // A file that is not listed is previewed alone; the same URL again previews again.
        const QUrl outside = QUrl::fromLocalFile(QStringLiteral("/elsewhere/x.txt"));
        m.setQuickLookURL(outside);
        m.setQuickLookURL(outside);
        QCOMPARE(show.size(), 3);
        QCOMPARE(show.at(2).at(0).value<QList<QUrl>>(), QList<QUrl>({ outside }));
        m.setQuickLookURL(QUrl());
        QCOMPARE(close.size(), 1);
    }

    void eventsUpdateTheStateAndChangesAreDebounced()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QSignalSpy overview(&m, &AppModel::overviewApplied);
        QSignalSpy loaded(&m, &AppModel::filesLoaded);
        m.setSelection(SidebarItem::recents);
        QVERIFY(arrived(loaded));
        loaded.clear();

        m.handle(EngineEvent::indexing(12, QStringLiteral("/x")));
        QVERIFY(m.isIndexing());
        QCOMPARE(m.indexedFound(), 12);
        m.handle(EngineEvent::enrichment(3, 9));
        QCOMPARE(m.ocrDone(), 3);
        QCOMPARE(m.ocrTotal(), 9);
        m.handle(EngineEvent::indexFinished(7));
        QVERIFY(!m.isIndexing());
        QCOMPARE(m.indexedFound(), 7);
        QVERIFY(arrived(overview));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);

        // A burst of changes is one refresh of statistics and list.
        overview.clear();
        loaded.clear();
        for (int i = 0; i < 10; ++i)
            m.handle(EngineEvent::libraryChanged());
        QVERIFY(arrived(overview));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(overview.size(), 1);
        QCOMPARE(m.totalCount(), 7);

        // A refresh keeps the selected files that are still listed.
        m.setSelectedIDs({ *m.files().first().id, -5 });
        loaded.clear();
        m.handle(EngineEvent::libraryChanged());
        QVERIFY(arrived(loaded));
        QCOMPARE(m.selectedIDs(), FileIDSet({ *m.files().first().id }));

        // Indexing that stopped shows until the indexer's writes go through again.
        m.handle(EngineEvent::crawlFailed(QStringLiteral("x"), EngineEvent::Problem::DiskFull));
        QCOMPARE(m.indexingProblem(), EngineEvent::Problem::DiskFull);
        m.handle(EngineEvent::libraryChanged());
        QCOMPARE(m.indexingProblem(), EngineEvent::Problem::None);
    }

    // The heap gives back its free pages once the interface has been quiet for the time
    // asked, once in each quiet spell: its locks are held meanwhile, and the GUI thread
    // would wait for them.
    void theHeapIsGivenBackOnceInEachQuietSpell()
    {
        using namespace std::chrono_literals;
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        ModelReads &reads = m.reads();
        // Asked as the model's timer asks: the job runs on its own thread (a wait for
        // its future could run it here).
        const auto release = [&](std::chrono::milliseconds idleFor) {
            const QFuture<void> done = reads.releaseIdleMemory(idleFor);
            return QTest::qWaitFor([&] { return done.isFinished(); }, 10000);
        };
        const int before = reads.heapGiveBacks();
        QVERIFY(release(1h));
        QCOMPARE(reads.heapGiveBacks(), before); // not quiet that long
        QVERIFY(release(0ms));
        QCOMPARE(reads.heapGiveBacks(), before + 1);
        QVERIFY(release(0ms));
        QCOMPARE(reads.heapGiveBacks(), before + 1); // the same spell

        // A selection made: a new spell.
        m.setSelectedIDs({ 42 });
        QVERIFY(release(1h));
        QCOMPARE(reads.heapGiveBacks(), before + 1);
        QVERIFY(release(0ms));
        QCOMPARE(reads.heapGiveBacks(), before + 2);
    }

    void startLoadsAndStartsTheEngine()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QSignalSpy overview(&m, &AppModel::overviewApplied);
        QSignalSpy batches(&m, &AppModel::batchesChanged);
        m.start();
        QVERIFY(m.engineStarted());
        QVERIFY(m.isIndexing());
        // The crawl's end arrives through the event stream and clears the flag.
        QTRY_VERIFY_WITH_TIMEOUT(!m.isIndexing(), 20000);
        QCOMPARE(m.indexedFound(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(overview.size() >= 1, 10000);
        QCOMPARE(m.savedSearches(), SavedSearchList());

        // A file action's end rereads the history.
        m.trash({ m.recentDocuments().value(0) }, QStringLiteral("Moved a file to the Trash"));
        QTRY_VERIFY_WITH_TIMEOUT(!m.batches().isEmpty(), 10000);
    }

    void startWithoutRootsWaitsForOnboarding()
    {
        ScratchLibrary lib(false);
        AppModel &m = *lib.model;
        QSignalSpy overview(&m, &AppModel::overviewApplied);
        m.start();
        QVERIFY(m.onboardingNeeded());
        QVERIFY(!m.engineStarted());
        QVERIFY(!m.isIndexing());
        QVERIFY(arrived(overview));
        QCOMPARE(m.totalCount(), 0);
        QCOMPARE(m.shelfSamples().size(), 6);
        for (const auto &samples : m.shelfSamples())
            QVERIFY(samples.isEmpty());
    }

    void overviewOfAKnownTree()
    {
        ScratchLibrary lib;
        // A sparse file of exactly one hundred million bytes counts as large.
        QFile big(lib.scratch.write(QStringLiteral("Movies/big.mkv")));
        QVERIFY(big.open(QIODevice::ReadWrite));
        QVERIFY(big.resize(100'000'000));
        big.close();
        lib.scratch.reindex();
        AppModel &m = *lib.model;
        QSignalSpy overview(&m, &AppModel::overviewApplied);
        m.refreshStats();
        m.refreshStats(); // two quick refreshes apply once
        QVERIFY(arrived(overview));
        QCOMPARE(m.totalCount(), 8);
        QCOMPARE(m.totalBytes(),
            100'000'000 + 3000 + 2000 + 5000 + 4000 + 6000 + 100
                + qint64(qstrlen("the invoice for the boat, paid in full")));
        QCOMPARE(m.categoryStats().value(FileCategory::documents).count, 3);
        QCOMPARE(m.categoryStats().value(FileCategory::other).bytes, 100);
        QCOMPARE(m.largeCount(), 1);
        QCOMPARE(m.screenshotCount(), 1);
        QCOMPARE(m.shelfSamples().value(FileCategory::documents).size(), 3);
        QCOMPARE(m.shelfSamples().value(FileCategory::apps).size(), 0);
        QCOMPARE(m.recentPhotos().size(), 2);
        QCOMPARE(m.recentVideos().size(), 1);
        QVERIFY(m.diskTotal() > 0);
        QVERIFY(!m.growth().hasHistory);
        QCOMPARE(overview.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m.isScanningCleanup(), 10000); // the pass ends in a clean-up scan
    }

    void weeklyGrowth_data()
    {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<bool>("hasHistory");
        QTest::addColumn<qint64>("total");
        // Today is 2024-06-30: the week-ago key is 2024-06-23.
        QTest::newRow("exactly a week old")
            << QStringList { u"2024-06-23"_s } << true << qint64(900 - 100 + 50 - 0);
        QTest::newRow("six days old") << QStringList { u"2024-06-24"_s } << false << qint64(0);
        QTest::newRow("newest valid day wins") << QStringList { u"2024-06-01"_s, u"2024-06-20"_s,
            u"2024-06-25"_s } << true << qint64(900 - 100 + 50 - 0);
    }
    void weeklyGrowth()
    {
        QFETCH(QStringList, days);
        QFETCH(bool, hasHistory);
        QFETCH(qint64, total);
        QList<SizeSnapshot> snapshots;
        for (const QString &day : days) {
            snapshots.append({ day, FileCategory::images, 100 });
            snapshots.append({ day, FileCategory::music, 0 });
            snapshots.append({ day, FileCategory::other, 777 }); // not a shelf
        }
        const QList<CategoryStat> now { { FileCategory::images, 2, 900 },
            { FileCategory::documents, 1, 50 }, { FileCategory::other, 1, 5 } };
        const WeeklyGrowth g = OverviewLoader::growth(snapshots, now, QStringLiteral("2024-06-23"));
        QCOMPARE(g.hasHistory, hasHistory);
        QCOMPARE(g.total, total);
        QCOMPARE(g.deltas.size(), hasHistory ? 6 : 0);
        if (hasHistory) {
            QCOMPARE(g.deltas.at(0).bytes, 800);
            QCOMPARE(g.deltas.at(3).bytes, 50); // documents: no baseline row
        }
    }
};

QTEST_MAIN(TestAppModel)
#include "tst_appmodel.moc"
