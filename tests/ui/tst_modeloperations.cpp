/*
 * Checks what a user sees when an AppModel acts on files: the toast, the selection, the journal of
 * batches, the sidebar, saved settings and the files on disk. The tests that need a model build a
 * ScratchLibrary, a small indexed home with a model on top, and drive it through its public calls.
 * Work finishes later and is reported by signals, so a spy has to exist before the call that
 * triggers it, and the event loop must run before the result is read. The remaining tests feed
 * TidyScore and ToastText plain values and compare numbers and wording, with no model at all.
 */
#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/FileOperations.h"
#include "FolbyUI/Model/TidyScore.h"
#include "FolbyUI/Model/ToastText.h"
#include "tests/support/FileFixture.h"
#include "tests/support/ScratchEngine.h"

#include <QtTest>

#include <cstdio>

using namespace folby;
using namespace Qt::Literals::StringLiterals;
using folby::test::ScratchEngine;

namespace {

// Runs the event loop until the spy holds at least count signals, or 15 seconds pass and it
// returns false. The spy counts from its creation, so a signal that came before this call
// satisfies it at once; a spy used for a second wait must be cleared first.
bool arrived(QSignalSpy &spy, qsizetype count = 1)
{
    return QTest::qWaitFor([&] { return spy.size() >= count; }, 15000);
}

// Five files of known size in a scratch home, already indexed, with a model showing them as
// recents. Tests rely on these exact names and sizes, and on the count of five, so adding a file
// here changes expected totals elsewhere.
struct ScratchLibrary
{
    // Declared before the model because the model is built on this engine and its settings:
    // members are destroyed in reverse order, so the model goes first.
    ScratchEngine scratch;
    std::unique_ptr<AppModel> model;

    ScratchLibrary()
    {
        // The double dot in the name matters to the zip test, which expects only the last suffix
        // to be replaced: Report.final.zip.
        scratch.write(u"Documents/Report.final.pdf"_s, QByteArray(3000, 'p'));
        // This and b.txt are both 5 bytes long but differ in content, so the exact duplicate scan
        // has a pair of equal size that it must not group.
        scratch.write(u"Documents/a.txt"_s, "alpha");
        scratch.write(u"Documents/b.txt"_s, "bravo");
        scratch.write(u"Pictures/Screenshot from 2024-05-01 10-00-00.png"_s, QByteArray(4000, 's'));
        scratch.write(u"Music/song.mp3"_s, QByteArray(6000, 'm'));
        scratch.indexHome();
        model = std::make_unique<AppModel>(scratch.engine(), scratch.settings());
        // Short delays keep the tests quick. The toast is the exception: 60 seconds outlasts the
        // 15 second wait in arrived, so a toast is still there when a test reads it.
        ModelTimings t;
        t.refreshMs = 20;
        t.refreshWhileIndexingMs = 40;
        t.contentSearchDelayMs = 10;
        t.toastMs = 60'000;
        model->setTimings(t);
        // The spy comes before the selection so that a load reported during setSelection itself is
        // counted too.
        QSignalSpy loaded(model.get(), &AppModel::filesLoaded);
        model->setSelection(SidebarItem::recents);
        arrived(loaded);
    }

    // Looks the name up in the list the model shows at this moment, so it depends on the current
    // selection. The copy returned keeps its path and size after the list refreshes, which lets
    // tests check the old path once a file has moved. An unknown name gives a default item, whose
    // id should not be dereferenced.
    FileItem file(const QString &name) const
    {
        for (const FileItem &f : model->files().items()) {
            if (f.name == name)
                return f;
        }
        return {};
    }

    // Runs one operation and waits for its report.
    bool run(const std::function<void()> &operation)
    {
        // Created before the operation runs, since a report sent from inside the call would
        // otherwise be missed and the wait would time out.
        QSignalSpy done(model.get(), &AppModel::operationFinished);
        operation();
        return arrived(done);
    }
};

} // namespace

// Qt Test calls each private slot as a test and pairs a slot with the one of the same name ending
// in _data, which supplies its rows. Tests that need a model make their own ScratchLibrary, so
// nothing on disk or in settings carries over from one to the next.
class TestModelOperations : public QObject
{
    Q_OBJECT
private slots:
    // The columns are the inputs of one score followed by the expected score and advice. The names
    // and types given to addColumn must match the QFETCH lines in tidyScore, or the fetch fails at
    // run time.
    void tidyScore_data()
    {
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<qint64>("reclaimable");
        QTest::addColumn<qint64>("sensitive");
        QTest::addColumn<qint64>("names");
        QTest::addColumn<int>("forgotten");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("advice");
        QTest::newRow("all clear") << 0LL << 0LL << 0LL << 0LL << 0 << 0 << 100
                                   << u"Everything's in order. Folby keeps watching."_s;
        QTest::newRow("one name, halves away from zero")
            << 1000LL << 0LL << 0LL << 1LL << 0 << 0 << 99 << u"Name 1 file to reach 100%."_s;
        // 100 of 1000 bytes is a tenth and costs 35 points, leaving 65. The next row has 900 of
        // 1000 and still expects 65, so the cost stops growing at a tenth while the advice goes on
        // naming the full amount.
        QTest::newRow("a tenth reclaimable is the cap")
            << 1000LL << 100LL << 0LL << 0LL << 0 << 0 << 65 << u"Free 100 bytes to reach 100%."_s;
        QTest::newRow("more reclaimable costs no more")
            << 1000LL << 900LL << 0LL << 0LL << 0 << 0 << 65 << u"Free 900 bytes to reach 100%."_s;
        // With a total of 0 there is no share to work out, so 5000 reclaimable bytes cost nothing
        // and the score stays 100. The advice doesn't depend on the total and still offers to free
        // them.
        QTest::newRow("nothing indexed, cards present")
            << 0LL << 5000LL << 0LL << 0LL << 0 << 0 << 100 << u"Free 5 KB to reach 100%."_s;
        // Seven sensitive files and eleven duplicate groups cost 30 points together. Only the
        // sensitive files reach the advice: duplicate groups lower the score without a phrase of
        // their own.
        QTest::newRow("caps of sensitive and duplicates")
            << 0LL << 0LL << 7LL << 0LL << 0 << 11 << 70
            << u"Review 7 sensitive files to reach 100%."_s;
        QTest::newRow("two parts") << 0LL << 0LL << 2LL << 1LL << 0 << 0 << 93
                                   << u"Review 2 sensitive files and name 1 file to reach 100%."_s;
        // Fixes the order and joining of the phrases: free, review, name, with a comma and then
        // "and", and singular or plural by each count. The 40 forgotten downloads get no phrase.
        QTest::newRow("three parts, forgotten downloads")
            << 10'000LL << 10LL << 1LL << 2LL << 40 << 0 << 79
            << u"Free 10 bytes, review 1 sensitive file and name 2 files to reach 100%."_s;
        // Every input is far out of order and the expected score is 5, not 0.
        QTest::newRow("lowest")
            << 10LL << 10LL << 100LL << 100LL << 100 << 100 << 5
            << u"Free 10 bytes, review 100 sensitive files and name 100 files to reach 100%."_s;
    }
    void tidyScore()
    {
        QFETCH(qint64, totalBytes);
        QFETCH(qint64, reclaimable);
        QFETCH(qint64, sensitive);
        QFETCH(qint64, names);
        QFETCH(int, forgotten);
        QFETCH(int, groups);
        QFETCH(int, score);
        QFETCH(QString, advice);
        // The card list built below holds decoys on both sides of the one that counts: a
        // large-files card with 50 and a second forgotten-downloads card with 1000. The "all
        // clear" row expects 100 in spite of them, so counting either one would show there.
        TidyScore::Inputs in;
        in.totalBytes = totalBytes;
        in.reclaimableBytes = reclaimable;
        in.sensitiveCount = sensitive;
        in.renameSuggestionCount = names;
        // Only the first forgotten-downloads card counts.
        in.cleanupCards = { { CleanupKind::largeFiles, 50, 0, {} },
            { CleanupKind::forgottenDownloads, forgotten, 0, {} },
            { CleanupKind::forgottenDownloads, 1000, 0, {} } };
        in.exactGroupCount = groups;
        QCOMPARE(TidyScore::score(in), score);
        QCOMPARE(TidyScore::advice(in), advice);
    }

    void trashShowsAToastAndUndoPutsBack()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const FileItem a = lib.file(u"a.txt"_s);
        const FileItem b = lib.file(u"b.txt"_s);
        // Both files are selected but only the first is trashed, to show that the operation takes
        // out the ids it handled and leaves the rest selected.
        m.setSelectedIDs({ *a.id, *b.id });
        // The title passed here differs on purpose from the toast expected below, which is worded
        // from the number of files moved and not from this text.
        QVERIFY(lib.run([&] { m.trash({ a }, u"Moved “a.txt” to the Trash"_s); }));
        QVERIFY(m.toast());
        QCOMPARE(m.toast()->message, u"Moved 1 item to the Trash"_s);
        // The space freed is the disk space the file held once enrichment measured it,
        // its length before.
        QCOMPARE(*m.toast()->detail,
            ByteFormat::shortString(a.privateSize.value_or(a.size)) + u" freed"_s);
        QVERIFY(m.toast()->batchID);
        QVERIFY(!m.toast()->isError);
        QCOMPARE(m.selectedIDs(), FileIDSet({ *b.id }));
        QVERIFY(!QFileInfo::exists(a.path));
        // The list of batches is refreshed separately from the report, so it may still be empty
        // when run returns and has to be waited for. The same holds for undoneAt after the undo.
        QTRY_VERIFY_WITH_TIMEOUT(!m.batches().isEmpty(), 10000);
        QCOMPARE(m.batches().first().id, *m.toast()->batchID);

        // The Undo of the toast (the application's Undo command takes the same road).
        QVERIFY(lib.run([&] { m.undoLatest(); }));
        QCOMPARE(m.toast()->message, u"Put back 1 item"_s);
        QVERIFY(!m.toast()->batchID);
        QVERIFY(QFileInfo::exists(a.path));
        QTRY_VERIFY_WITH_TIMEOUT(m.batches().first().undoneAt.has_value(), 10000);

        // Nothing to take back: the newest batch is undone, so undoLatest does nothing.
        m.setToast(std::nullopt);
        QSignalSpy done(&m, &AppModel::operationFinished);
        m.undoLatest();
        QCOMPARE(done.size(), 0);

        // Trashing nothing starts nothing.
        m.trash({}, u"x"_s);
        QCOMPARE(done.size(), 0);
    }

    void refusedTrashReportsTheFirstReason()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // A real item with only its path and name swapped for a file outside the scratch home. It
        // keeps the id of a.txt so that the selection can be checked after the refusal.
        FileItem outside = lib.file(u"a.txt"_s);
        outside.path = u"/etc/hostname"_s;
        outside.name = u"hostname"_s;
        m.setSelectedIDs({ *outside.id });
        QVERIFY(lib.run([&] { m.trash({ outside }, u"t"_s); }));
        QVERIFY(m.toast());
        QVERIFY(m.toast()->isError);
        QCOMPARE(m.toast()->message, u"Couldn't move “hostname”"_s);
        QVERIFY(!m.toast()->detail->isEmpty());
        QVERIFY(!m.toast()->batchID);
        QVERIFY(m.selectedIDs().isEmpty()); // the id leaves the selection all the same
    }

    void undoOfFilesGoneFromTheTrashSaysSo()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const FileItem a = lib.file(u"a.txt"_s);
        QVERIFY(lib.run([&] { m.trash({ a }, u"t"_s); }));
        // Copied out now because the undo replaces the toast, and the batch id would go with it.
        const qint64 batch = *m.toast()->batchID;
        // The Trash is emptied behind the model's back.
        QDir(lib.scratch.trashFolder()).removeRecursively();
        QVERIFY(lib.run([&] { m.undo(batch); }));
        QVERIFY(m.toast());
        // Files that can't be put back because the Trash no longer holds them are reported as a
        // count in an ordinary toast, not as an error.
        QCOMPARE(m.toast()->message, u"1 no longer in the Trash"_s);
        QVERIFY(!m.toast()->isError);
    }

    void renameUndoTakesBackItsOwnBatch()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const FileItem a = lib.file(u"a.txt"_s);
        const FileItem b = lib.file(u"b.txt"_s);
        QVERIFY(lib.run([&] { m.rename(a, u"alpha notes.txt"_s); }));
        QCOMPARE(m.toast()->message, u"Renamed to “alpha notes.txt”"_s);
        QVERIFY(m.toast()->batchID);
        // Another action lands in the journal after the rename (as an automatic rename would).
        const ActionOutcome other
            = lib.scratch.engine().actions().trash({ b }, u"t"_s, u"auto-name"_s).result();
        QVERIFY(other.batchID && *other.batchID != *m.toast()->batchID);
        // undoLatest prefers the batch of the toast on screen to the newest one in the journal.
        // Here that brings a.txt back under its old name and leaves b.txt in the Trash.
        QVERIFY(lib.run([&] { m.undoLatest(); }));
        QCOMPARE(m.toast()->message, u"Put back 1 item"_s);
        QVERIFY(QFileInfo::exists(a.path));
        QVERIFY(!QFileInfo::exists(b.path)); // the newer batch was left alone

        // An empty new name is refused, and the operation still reports, so run returns true and
        // the failure shows only in the toast.
        QVERIFY(lib.run([&] { m.rename(lib.file(u"song.mp3"_s), u""_s); }));
        QVERIFY(m.toast()->isError);
        QCOMPARE(m.toast()->message, u"Couldn't rename"_s);
    }

    void moveAndZipMessages()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // Nothing creates this folder beforehand; the move is expected to make it, as the check
        // for a.txt inside it shows.
        const QString folder = lib.scratch.home() + u"/Tax Papers"_s;
        QVERIFY(lib.run([&] { m.move({ lib.file(u"a.txt"_s), lib.file(u"b.txt"_s) }, folder); }));
        QCOMPARE(m.toast()->message, u"Moved 2 items to “Tax Papers”"_s);
        QVERIFY(!m.toast()->detail);
        QVERIFY(m.toast()->batchID);
        QVERIFY(QFileInfo::exists(folder + u"/a.txt"_s));
        QTRY_COMPARE_WITH_TIMEOUT(
            m.batches().value(0).title, u"Moved 2 items to “Tax Papers”"_s, 10000);

        // Looked up again by name rather than kept from earlier, then used for both its folder and
        // its path: a lone file's archive lands next to it.
        const FileItem report = lib.file(u"Report.final.pdf"_s);
        QVERIFY(lib.run([&] { m.zip({ report }); }));
        QCOMPARE(m.toast()->message, u"Created “Report.final.zip”"_s);
        QCOMPARE(*m.toast()->detail, u"Originals untouched."_s);
        QVERIFY(QFileInfo::exists(report.dirPath + u"/Report.final.zip"_s));
        QVERIFY(QFileInfo::exists(report.path));

        // Files from Documents, Music and Pictures have no folder in common, and the expected
        // archive goes to the Desktop of the given home, named by the count. The home passed is
        // just text, so only the path is checked here.
        const FileList three { report, lib.file(u"song.mp3"_s),
            lib.file(u"Screenshot from 2024-05-01 10-00-00.png"_s) };
        QCOMPARE(
            FileOperations::archivePath(three, u"/home/u"_s), u"/home/u/Desktop/3 items.zip"_s);
        QCOMPARE(ToastText::zipTitle(3), u"Zipped 3 items"_s);

        // A command zip names its own archive.
        CommandPlan plan;
        plan.command = DoCommand(DoCommand::Verb::zip, u"music"_s);
        plan.files = { lib.file(u"song.mp3"_s) };
        plan.destination = lib.scratch.home() + u"/Tunes.zip"_s;
        QVERIFY(lib.run([&] { m.execute(plan); }));
        QCOMPARE(m.toast()->message, u"Created “Tunes.zip”"_s);
        QCOMPARE(*m.toast()->detail, u"1 item zipped. Originals untouched."_s);

        // Move and zip without a destination do nothing.
        plan.destination.reset();
        QSignalSpy done(&m, &AppModel::operationFinished);
        m.execute(plan);
        plan.command = DoCommand(DoCommand::Verb::move, u"music"_s, u"x"_s);
        m.execute(plan);
        QCOMPARE(done.size(), 0);
    }

    // The title of a selection moved to the Trash: the name of a lone file, else the
    // plain count, whatever the locale's grouping.
    void trashTitle_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << QStringList { u"a.pdf"_s }
                             << u"Moved \u201Ca.pdf\u201D to the Trash"_s;
        QTest::newRow("two") << QStringList { u"a"_s, u"b"_s } << u"Moved 2 items to the Trash"_s;
        QTest::newRow("three") << QStringList { u"a"_s, u"b"_s, u"c"_s }
                               << u"Moved 3 items to the Trash"_s;
        // A count above 999 is needed to tell a plain number from a grouped one: 1234 against
        // 1,234.
        QStringList many;
        for (int i = 0; i < 1234; ++i)
            many << QString::number(i);
        QTest::newRow("thousands") << many << u"Moved 1234 items to the Trash"_s;
    }
    void trashTitle()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, title);
        FileList files;
        for (const QString &name : names)
            files << test::listedFile(files.size() + 1, u"/home/u/"_s + name);
        // The default locale is shared by the whole process. US English would group thousands, so
        // it proves that the title doesn't; the C locale is put back afterwards for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(ToastText::trashTitle(files), title);
        QLocale::setDefault(QLocale::c());
    }

    void countFormsInMessages()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Toasts group their digits in the locale, 1,234, where trashTitle above keeps 1234 for
        // the same count.
        QCOMPARE(ToastText::trashed(1234), u"Moved 1,234 items to the Trash"_s);
        // The folder name is the last part of the path even with a trailing slash: "/x/Old Stuff/"
        // gives Old Stuff.
        QCOMPARE(ToastText::moved(1234, u"/x/Old Stuff/"_s), u"Moved 1,234 items to “Old Stuff”"_s);
        // Sizes are counted in thousands, so 2000 bytes read as 2 KB, and the skipped part is
        // added after the dot.
        QCOMPARE(ToastText::trashedDetail(2000, 1), u"2 KB freed · 1 skipped"_s);
        QCOMPARE(
            ToastText::restoredWithMarkDetail(1), u"1 restored with “(restored)” in the name"_s);
        QCOMPARE(ToastText::commandTrashTitle(u"dmg older than 30 days"_s, 2),
            u"“dmg older than 30 days”: moved 2 items to the Trash"_s);
        // One file gets a sentence without a number; from the plural on, the count is spelled out
        // and grouped.
        QCOMPARE(ToastText::markedNotSensitive(1), u"Marked as not sensitive"_s);
        QCOMPARE(ToastText::markedNotSensitive(1500), u"Marked 1,500 items as not sensitive"_s);
        QLocale::setDefault(QLocale::c());
    }

    void renameCommandWithoutSuggestions()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        CommandPlan plan;
        plan.command = DoCommand(DoCommand::Verb::rename, u"documents"_s);
        plan.files = { lib.file(u"song.mp3"_s), lib.file(u"a.txt"_s) };
        // Neither file has a suggested name, so nothing is renamed, but the command still reports
        // and explains itself instead of ending in silence.
        QVERIFY(lib.run([&] { m.execute(plan); }));
        QCOMPARE(m.toast()->message, u"Nothing to rename"_s);
        QCOMPARE(
            *m.toast()->detail, u"These files already have good names, or no readable text."_s);
    }

    void trashedFilesLeaveTheDuplicateGroups()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const FileItem a = lib.file(u"a.txt"_s);
        const FileItem b = lib.file(u"b.txt"_s);
        const FileItem s = lib.file(u"song.mp3"_s);
        const FileItem r = lib.file(u"Report.final.pdf"_s);
        // The groups are handed to the model directly, so the files needn't look alike and no scan
        // is needed. The fields are the id, the files, the keeper and whether it is a look-alike
        // group. The song is in both groups and isn't trashed.
        DuplicateGroup three { u"look-1"_s, { a, b, s }, a.id, true };
        DuplicateGroup two { u"look-2"_s, { r, s }, r.id, true };
        m.setLookAlikeGroups({ three, two });
        // Made after the groups are set, so that it sees only the change caused by the trashing.
        QSignalSpy groups(&m, &AppModel::lookAlikeGroupsChanged);
        QVERIFY(lib.run([&] { m.trash({ a, r }, u"t"_s); }));
        QVERIFY(arrived(groups));
        // The keeper of the first group left: it keeps two files and a new keeper; the
        // second group fell under two files and went.
        QCOMPARE(m.lookAlikeGroups().size(), 1);
        QCOMPARE(m.lookAlikeGroups().first().files.size(), 2);
        QVERIFY(m.lookAlikeGroups().first().keeperID);
        QVERIFY(*m.lookAlikeGroups().first().keeperID != *a.id);
    }

    void keeperChoiceIsInPlace()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const FileItem a = lib.file(u"a.txt"_s);
        const FileItem b = lib.file(u"b.txt"_s);
        // Two exact groups and one look-alike group share the id "g", so the checks can tell which
        // one setKeeper touches. Its last argument picks the list: false means the exact groups.
        m.setExactGroups({ { u"g"_s, { a, b }, a.id, false }, { u"g"_s, { a, b }, a.id, false } });
        m.setLookAlikeGroups({ { u"g"_s, { a, b }, a.id, true } });
        QSignalSpy exact(&m, &AppModel::exactGroupsChanged);
        m.setKeeper(u"g"_s, *b.id, false);
        QCOMPARE(exact.size(), 1);
        QCOMPARE(m.exactGroups().at(0).keeperID, b.id);
        QCOMPARE(m.exactGroups().at(1).keeperID, a.id); // only the first group of that id
        QCOMPARE(m.lookAlikeGroups().at(0).keeperID, a.id);
        // An unknown id changes nothing and emits nothing, so the count stays at 1.
        m.setKeeper(u"none"_s, *b.id, false);
        QCOMPARE(exact.size(), 1);
    }

    // A file on two clean-up cards (an old screenshot among forgotten downloads) counts
    // once in what the cards free together.
    void reclaimableBytesCountEachFileOnce()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        const QString old = lib.scratch.write(
            u"Downloads/Screenshot from 2024-01-01 10-00-00.png"_s, QByteArray(5000, 'o'));
        QFile file(old);
        // QFile can set file times only while the file is open. Both times go back 120 days, so
        // the file counts as old whichever of them is read.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-120);
        QVERIFY(file.setFileTime(then, QFileDevice::FileAccessTime));
        QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
        file.close();
        // The file was written after the library was indexed, so without this the scan would know
        // nothing of it.
        lib.scratch.reindex();
        m.scanCleanup();
        QTRY_VERIFY_WITH_TIMEOUT(!m.isScanningCleanup() && m.cleanupCards().size() >= 2, 10000);
        qint64 sum = 0;
        QSet<QString> kinds;
        for (const CleanupCard &card : m.cleanupCards()) {
            sum += card.bytes;
            kinds.insert(card.kind.rawValue());
        }
        QVERIFY(kinds.contains(u"forgottenDownloads"_s) && kinds.contains(u"oldScreenshots"_s));
        // The 5000-byte file is on both cards, so the cards add up to 10000 while the model
        // reports 5000. The fixture's own screenshot, 4000 bytes and freshly written, is in
        // neither figure although its name bears a 2024 date.
        QCOMPARE(sum, 10000);
        QCOMPARE(m.reclaimableBytes(), 5000);
        QVERIFY(m.healthAdvice().startsWith(u"Free "_s + ByteFormat::shortString(5000)));
    }

    // A screenshot that Auto-name renames is still a screenshot when the index reads
    // it again; another file later put at its path is judged by its own name.
    void aRenamedScreenshotStaysOne()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        m.refreshStats();
        QTRY_COMPARE_WITH_TIMEOUT(m.screenshotCount(), 1, 10000);
        const FileItem shot = lib.file(u"Screenshot from 2024-05-01 10-00-00.png"_s);
        QVERIFY(shot.isScreenshot);
        // The new name no longer says it is a screenshot, so from here on the mark can't come from
        // the name and must survive the next indexing by other means.
        QVERIFY(lib.run([&] { m.applyNames({ { shot, u"Boarding pass 2024-05-01.png"_s } }); }));
        const QString renamed = lib.scratch.home() + u"/Pictures/Boarding pass 2024-05-01.png"_s;
        QVERIFY(QFile::exists(renamed));
        lib.scratch.reindex();
        FolbyDatabase &db = lib.scratch.engine().db();
        {
            // The test runs on the GUI thread, and this guard permits a direct database read
            // there. The braces end the permission as soon as the read is done.
            SqlPool::AllowGuiThread reading;
            QVERIFY(db.file(renamed).value().isScreenshot);
        }
        m.refreshStats();
        QTRY_COMPARE_WITH_TIMEOUT(m.screenshotCount(), 1, 10000);

        // Another file (another inode) moved over it.
        const QString other = lib.scratch.write(u"Pictures/other.png"_s, QByteArray(100, 'n'));
        // The C call is used because it replaces an existing target, whereas QFile::rename refuses
        // to. The path stays the same while the file behind it becomes a different one.
        QVERIFY(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(renamed).constData())
            == 0);
        lib.scratch.reindex();
        {
            SqlPool::AllowGuiThread reading;
            QVERIFY(!db.file(renamed).value().isScreenshot);
        }
    }

    void scansRunOnceAtATime()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QSignalSpy cards(&m, &AppModel::isScanningCleanupChanged);
        m.scanCleanup();
        m.scanCleanup(); // dropped while the first runs
        QTRY_VERIFY_WITH_TIMEOUT(!m.isScanningCleanup(), 10000);
        // One scan changes the flag twice, on and then off. Had the second call started its own
        // scan, there would be more than two signals.
        QCOMPARE(cards.size(), 2);
        for (const CleanupCard &card : m.cleanupCards())
            QVERIFY(card.count > 0);
        // Here the plain sum of the cards equals the model's figure; the two part ways only when a
        // file is on more than one card, as in reclaimableBytesCountEachFileOnce.
        QCOMPARE(m.reclaimableBytes(), [&] {
            qint64 sum = 0;
            for (const CleanupCard &c : m.cleanupCards())
                sum += c.bytes;
            return sum;
        }());

        QVERIFY(!m.duplicatesScanned());
        QSignalSpy scanning(&m, &AppModel::scanningDuplicatesChanged);
        m.setSelection(SidebarItem::duplicates); // the first visit starts the exact scan
        QVERIFY(arrived(scanning));
        QTRY_VERIFY_WITH_TIMEOUT(m.duplicatesScanned(), 10000);
        QVERIFY(!m.scanningDuplicates());
        QVERIFY(m.exactGroups().isEmpty());
        // Later visits start none.
        scanning.clear();
        // Leaving for home first makes the next selection a real visit and not a repeat of the
        // current one.
        m.setSelection(SidebarItem::home);
        m.setSelection(SidebarItem::duplicates);
        QCOMPARE(scanning.size(), 0);
    }

    void toastsLiveTheirTimeAndOnlyTheirOwnTimerDismisses()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        ModelTimings t = m.timings();
        // Shortened from the fixture's 60 seconds so that the toast runs out by itself while
        // arrived waits.
        t.toastMs = 30;
        m.setTimings(t);
        const Toast first = Toast::info(u"first"_s);
        const Toast second = Toast::info(u"second"_s);
        m.showToast(first);
        m.showToast(second);
        m.dismissToast(first.id); // an older toast's id changes nothing
        QCOMPARE(m.toast()->id, second.id);
        // Made after both toasts were shown, so the signal it waits for is the second toast going
        // away by its timer.
        QSignalSpy changed(&m, &AppModel::toastChanged);
        QVERIFY(arrived(changed));
        QVERIFY(!m.toast());
    }

    void markNotSensitiveAndKeepNames()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        QVERIFY(lib.run([&] {
            m.markNotSensitive({ lib.file(u"a.txt"_s), lib.file(u"b.txt"_s) });
        }));
        QCOMPARE(m.toast()->message, u"Marked 2 items as not sensitive"_s);
        // keepCurrentNames is followed through the refreshed overview instead of an operation
        // report, and the suggestion count is read only after that arrives.
        QSignalSpy stats(&m, &AppModel::overviewApplied);
        m.keepCurrentNames({ lib.file(u"a.txt"_s) });
        QVERIFY(arrived(stats));
        QCOMPARE(m.renameSuggestionCount(), 0);
    }

    void autoNameModeWritesItsStartOnlyWhenSwitchedOn()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        Settings &settings = lib.scratch.settings();
        m.setAutoNameMode(AutoNameMode::Suggest);
        QCOMPARE(settings.stringValue(u"autoNameMode"_s), u"suggest"_s);
        // Suggest mode stores the mode alone. The start is written on switching to Auto, stays the
        // same when Auto is set again, and is kept when the mode goes to Off.
        QVERIFY(!settings.contains(u"autoNameSince"_s));
        m.setAutoNameMode(AutoNameMode::Auto);
        const QString since = settings.stringValue(u"autoNameSince"_s);
        QVERIFY(!since.isEmpty());
        m.setAutoNameMode(AutoNameMode::Auto);
        QCOMPARE(settings.stringValue(u"autoNameSince"_s), since);
        m.setAutoNameMode(AutoNameMode::Off);
        QCOMPARE(settings.stringValue(u"autoNameMode"_s), u"off"_s);
        QCOMPARE(settings.stringValue(u"autoNameSince"_s), since);
    }

    void smartShelvesAreSavedSelectedAndDeleted()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        m.saveCurrentSearch(); // no text: nothing
        QSignalSpy loaded(&m, &AppModel::filesLoaded);
        // The spaces around the text are deliberate: the query is stored trimmed, and the shelf's
        // name is the same text with its first letter in upper case.
        m.setSearchText(u"  pdfs from may "_s);
        QSignalSpy toast(&m, &AppModel::toastChanged);
        m.saveCurrentSearch();
        QVERIFY(arrived(toast));
        QCOMPARE(m.toast()->message, u"Saved as a Smart Shelf"_s);
        QCOMPARE(*m.toast()->detail, u"Find it in the sidebar any time."_s);
        QCOMPARE(m.savedSearches().size(), 1);
        const SavedSearch shelf = m.savedSearches().first();
        QCOMPARE(shelf.name, u"Pdfs from may"_s);
        QCOMPARE(shelf.queryText, u"pdfs from may"_s);
        QVERIFY(m.searchText().isEmpty());
        QCOMPARE(m.selection(), SidebarItem::forSmartShelf(shelf.id));
        // The shelf is selected at once, but the spec behind that selection becomes available only
        // later, so it is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(m.spec(m.selection()).has_value(), 10000);

        QSignalSpy shelves(&m, &AppModel::savedSearchesChanged);
        m.deleteSavedSearch(shelf.id);
        QVERIFY(arrived(shelves));
        QVERIFY(m.savedSearches().isEmpty());
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::home));
    }

    void locationsAreAddedCrawledAndRemoved()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // Made in the fixture's tree and added as a root of its own, next to the home that is
        // already there, which gives two roots.
        const QString extra = lib.scratch.tree().mkdir(u"extra"_s);
        lib.scratch.tree().write(u"extra/new.txt"_s, "new");
        m.start();
        QSignalSpy roots(&m, &AppModel::rootsChanged);
        m.addFolders({ extra });
        QVERIFY(arrived(roots));
        QCOMPARE(m.roots().size(), 2);
        // Whether or not the start-up crawl was still running, the new folder is crawled.
        QTRY_VERIFY_WITH_TIMEOUT(!m.isIndexing(), 20000);
        // The five files of the library plus extra/new.txt make 6.
        QTRY_COMPARE_WITH_TIMEOUT(m.totalCount(), 6, 20000);

        // The folder just added is the last root. Its id is copied because it is needed again for
        // the removal.
        const qint64 id = *m.roots().last().id;
        QSignalSpy loaded(&m, &AppModel::filesLoaded);
        m.setSelection(SidebarItem::forLocation(id));
        QVERIFY(arrived(loaded));
        QCOMPARE(m.files().size(), 1);
        // Cleared because the signal from adding the folder is still counted, and the next wait
        // would end before the removal had been reported.
        roots.clear();
        // The removed folder is the one selected, so the selection has to fall back to home and
        // not point at a location that is gone.
        m.removeFolder(id);
        QVERIFY(arrived(roots));
        QCOMPARE(m.roots().size(), 1);
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::home));
    }

    void pauseFlipsAtOnce()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        m.togglePause();
        // The model's own flag changes inside the call, while the enricher follows later. That is
        // why the first is checked directly and the second is polled.
        QVERIFY(m.paused());
        QTRY_VERIFY_WITH_TIMEOUT(lib.scratch.engine().enricher().isPaused(), 10000);
        m.togglePause();
        QVERIFY(!m.paused());
        QTRY_VERIFY_WITH_TIMEOUT(!lib.scratch.engine().enricher().isPaused(), 10000);
    }

    void searchModeAndRecentSearches()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        // Starts from somewhere other than home so that leaving search mode can be seen to restore
        // the earlier selection and not a default.
        m.setSelection(SidebarItem::forCategory(FileCategory::music));
        QSignalSpy suggestions(&m, &AppModel::suggestionsChanged);
        m.search(u"pdfs"_s);
        QVERIFY(m.isSearchMode());
        QCOMPARE(m.columnVisibility(), ColumnVisibility::detailOnly);
        QCOMPARE(m.selection(), SidebarItem(SidebarItem::search));
        QCOMPARE(m.recentSearches(), QStringList({ u"pdfs"_s }));
        QCOMPARE(
            lib.scratch.settings().stringList(u"recentSearches"_s), QStringList({ u"pdfs"_s }));

        // Suggestions keep only rows that find something, with their counts.
        QVERIFY(arrived(suggestions));
        QStringList queries;
        for (const SearchSuggestion &s : m.suggestions()) {
            QVERIFY(s.count > 0);
            queries << s.query;
        }
        // The library has a fresh screenshot, so this query finds something. Its one PDF is in
        // Documents and nothing in it is marked sensitive, so the two queries below find nothing
        // and must be absent.
        QVERIFY(queries.contains(u"recent screenshots"_s));
        QVERIFY(!queries.contains(u"pdfs downloaded in last 2 days"_s));
        QVERIFY(!queries.contains(u"sensitive files"_s));

        m.exitSearchMode();
        QVERIFY(!m.isSearchMode());
        QVERIFY(m.searchText().isEmpty());
        QCOMPARE(m.columnVisibility(), ColumnVisibility::all);
        QCOMPARE(m.selection(), SidebarItem::forCategory(FileCategory::music));
    }

    void recentSearchesAreCappedAndUnique()
    {
        ScratchLibrary lib;
        AppModel &m = *lib.model;
        m.rememberSearch(u"pdfs"_s);
        // Text is trimmed and compared without regard to case. The repeat replaces the first entry
        // and the newer spelling is the one kept, so the list holds PDFs alone.
        m.rememberSearch(u" PDFs "_s);
        QCOMPARE(m.recentSearches(), QStringList({ u"PDFs"_s }));
        // From here to the size check each entry is a single character once trimmed, and all four
        // are refused. The list still has one entry.
        m.rememberSearch(u"a"_s);
        m.rememberSearch(u" b\t"_s);
        // Length is counted in characters: one emoji (two UTF-16 units) or one
        // accented letter (two code points) is a single character.
        m.rememberSearch(u"\U0001F4C4"_s);
        m.rememberSearch(u"e\u0301"_s);
        QCOMPARE(m.recentSearches().size(), 1);
        m.rememberSearch(u"\U0001F4C4\U0001F4C4"_s);
        QCOMPARE(m.recentSearches().first(), u"\U0001F4C4\U0001F4C4"_s);
        m.forgetRecentSearch(u"\U0001F4C4\U0001F4C4"_s);
        QCOMPARE(m.recentSearches().size(), 1);
        // With PDFs already there, eight more make nine. The cap is 8 and the newest goes first,
        // so the oldest, PDFs, drops off the end.
        for (int i = 1; i <= 8; ++i)
            m.rememberSearch(u"search %1"_s.arg(i));
        QCOMPARE(m.recentSearches().size(), 8);
        QCOMPARE(m.recentSearches().first(), u"search 8"_s);
        QVERIFY(!m.recentSearches().contains(u"PDFs"_s));
        // Forgetting, unlike remembering, does respect case, so this matches nothing.
        m.forgetRecentSearch(u"SEARCH 8"_s); // exact text only
        QCOMPARE(m.recentSearches().size(), 8);
        m.forgetRecentSearch(u"search 8"_s);
        QCOMPARE(m.recentSearches().size(), 7);
        QCOMPARE(lib.scratch.settings().stringList(u"recentSearches"_s)->size(), 7);
        // A new model reads them back.
        AppModel again(lib.scratch.engine(), lib.scratch.settings());
        QCOMPARE(again.recentSearches(), m.recentSearches());
    }
};

// Supplies main with an application object and runs the slots. The moc file must be included after
// the class because Q_OBJECT is used in a source file; without it the class's meta-object code
// would be missing at link time.
QTEST_MAIN(TestModelOperations)
#include "tst_modeloperations.moc"
