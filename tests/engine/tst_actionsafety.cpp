/*
 * Checks which requests the file actions turn down, what reason they give and that the files
 * involved stay as they were. Most tests come in pairs: a _data slot lists rows, and the slot of
 * the same name runs once per row and branches on the row's first string. A run stages a situation
 * on disk, calls an action and compares the exact reason, the files and the recorded batches.
 * Trash, move and renameBatch list refused items as skipped, zip reports its failure under the
 * name "zip", and a single rename returns its reason as an error.
 */
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace folby;
using folby::test::drain;
using folby::test::listing;
using folby::test::onlyItem;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

// The branches depend on the row strings. In most of these tests the last situation is a plain
// else, so a new row needs its own branch before it, or it would silently run the last one.
class TestActionSafety : public QObject
{
    Q_OBJECT
private:
    // Kept as a member so that the scratch folder stays until the last test has run.
    QTemporaryDir m_env;

private slots:
    // Qt Test calls this before the other slots, and a failure here stops them from running.
    // Several of them create files under FOLBY_DATA_DIR.
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    // The reasons are written out as literal text, so a change of wording fails these rows as well
    // as a change in which check applies.
    void refusedFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open elsewhere") << "open"
                                        << "It's open in another app.";
        QTest::newRow("running program") << "running"
                                         << "The app is running.";
        // Two refusals fit this file, but one reason is expected. It pins the order of the checks:
        // the folder scope is judged before open files are.
        QTest::newRow("outside and open: first check decides")
            << "outside+open"
            << "It's outside the folders Folby can see.";
        QTest::newRow("replaced by a link") << "symlink"
                                            << "It changed since Folby last looked at it.";
        QTest::newRow("another file under the name") << "inode"
                                                     << "It changed since Folby last looked at it.";
        QTest::newRow("Folby's data") << "data"
                                      << "It's Folby's own data.";
    }

    // The file item is a snapshot taken before the disk changes. The link and inode rows leave it
    // stale on purpose, while the running and outside rows index the file again, so that a change
    // since the last look can't be the reason they are refused.
    void refusedFilesAreLeftAlone()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        Library lib;
        FileItem file = lib.file(QStringLiteral("x.log"), "x\n");
        // Declared outside the branches because the process has to hold the file until the action
        // has finished.
        QProcess holder;
        // Starting tail isn't enough, as it may not have opened the file yet. The wait goes on
        // until the path shows up among the open files, the state this row is about.
        auto hold = [&](const QString &path) {
            holder.start(QStandardPaths::findExecutable(QStringLiteral("tail")),
                { QStringLiteral("-f"), path });
            QVERIFY(holder.waitForStarted());
            QTRY_VERIFY(OpenFiles::paths().contains(path));
        };
        if (situation == QLatin1String("open")) {
            hold(file.path);
        } else if (situation == QLatin1String("running")) {
            // A copy of sleep takes the log's place and is run from there, which makes the file
            // itself a running program. It outlasts the action by its 60 second argument.
            QVERIFY(QFile::remove(file.path));
            QVERIFY(
                QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), file.path));
            QFile(file.path).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
            holder.start(file.path, { QStringLiteral("60") });
            QVERIFY(holder.waitForStarted());
            file = lib.indexed(file.path);
        } else if (situation == QLatin1String("outside+open")) {
            // Written beside the library's root and not in it, then held open, so both refusals
            // really apply.
            file = lib.indexed(lib.tree.write(QStringLiteral("outside.log"), "o\n"));
            hold(file.path);
        } else if (situation == QLatin1String("symlink")) {
            const QString target = lib.tree.write(QStringLiteral("secret.txt"), "secret");
            QVERIFY(QFile::remove(file.path));
            QVERIFY(QFile::link(target, file.path));
        } else if (situation == QLatin1String("inode")) {
            // Made while the original still exists, so it cannot reuse its inode.
            const QString other = lib.tree.write(QStringLiteral("other"), "other");
            // rename puts the other file over x.log in one step. The path and name still match the
            // item, and only the file behind them is another.
            QVERIFY(::rename(QFile::encodeName(other).constData(),
                        QFile::encodeName(file.path).constData())
                == 0);
        } else if (situation == QLatin1String("data")) {
            file = lib.indexed(lib.tree.write(QStringLiteral("x"), "x"));
            const QString inData
                = qEnvironmentVariable("FOLBY_DATA_DIR") + QStringLiteral("/Folby.sqlite");
            QDir().mkpath(qEnvironmentVariable("FOLBY_DATA_DIR"));
            QFile::copy(file.path, inData);
            file.path = inData;
            file.name = QStringLiteral("Folby.sqlite");
            // The item was indexed from a different file and then pointed at the copy in the data
            // folder. The inode is cleared because the number taken belongs to that first file.
            file.inode = 0;
        }
        // Read after the staging, so the comparison below is with what the action found. For the
        // link row this is the content of its target.
        const QByteArray before = readAll(file.path);

        const ActionOutcome outcome
            = lib.actions->trash({ file }, QStringLiteral("t"), QStringLiteral("you")).result();
        // The process is ended before the checks, since a failed check leaves the slot at once. In
        // rows that started none, both calls do nothing.
        holder.kill();
        holder.waitForFinished();
        // A request whose only item is refused leaves no trace: no batch number, no batch in the
        // database and no event.
        QVERIFY(!outcome.batchID);
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { file.name, reason } }));
        QVERIFY(FileMover::exists(file.path));
        QCOMPARE(readAll(file.path), before);
        QVERIFY(lib.db->batches(10).isEmpty());
        QVERIFY(drain(lib.events).isEmpty());
    }

    // Covers two kinds of empty request: one with no items, and a zip whose only source was never
    // created. Both equal a default outcome, so the missing source is listed neither as skipped
    // nor as failed.
    void emptyRequestsRecordNothing()
    {
        Library lib;
        QCOMPARE(lib.actions->trash({}, QStringLiteral("t"), QStringLiteral("you")).result(),
            ActionOutcome {});
        QCOMPARE(
            lib.actions
                ->zip({ lib.indexed(lib.path(QStringLiteral("gone.txt"))) },
                    lib.path(QStringLiteral("a.zip")), QStringLiteral("z"), QStringLiteral("you"))
                .result(),
            ActionOutcome {});
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("a.zip"))));
        QVERIFY(lib.db->batches(10).isEmpty());
        QVERIFY(drain(lib.events).isEmpty());
    }

    // Every source is judged as it really is, links resolved; a path that could
    // name another file than the one checked is refused outright.
    void sourcesAreJudgedAsTheyReallyAre_data()
    {
        using R = SafetyPolicy::Refusal;
        // Here the expected reasons come from Refusal itself, so these rows check which refusal is
        // chosen and not how it is worded.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("through a link into the data folder") << "data" << R(R::folbyData).reason();
        QTest::newRow("through a link into a system folder")
            << "system" << R(R::systemLocation).reason();
        // This row and the next are judged by the form of the path. Both expect the out-of-scope
        // reason, although the text of each path begins inside the library's root.
        QTest::newRow("with a .. component") << "dotdot" << R(R::outsideScope).reason();
        QTest::newRow("with a NUL") << "nul" << R(R::outsideScope).reason();
    }

    // The same item goes through trash, move and rename in turn. That works only because each
    // refusal leaves the file in place for the next action.
    void sourcesAreJudgedAsTheyReallyAre()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        Library lib;
        FileItem file = lib.file(QStringLiteral("keep.txt"), "k");
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        // Holds the real file or folder that must survive. In the link rows it differs from the
        // path handed to the action, which runs through the link.
        QString watched;
        if (situation == QLatin1String("data")) {
            lib.tree.write(QStringLiteral("victim.sqlite"), "db");
            QFile::copy(lib.tree.path(QStringLiteral("victim.sqlite")),
                data + QStringLiteral("/Folby.sqlite"));
            // Read as text, root/link/Folby.sqlite lies inside the library. Only resolving the
            // link shows that it is the database in the data folder.
            QVERIFY(QFile::link(data, lib.path(QStringLiteral("link"))));
            file = lib.indexed(lib.path(QStringLiteral("link/Folby.sqlite")));
            watched = data + QStringLiteral("/Folby.sqlite");
        } else if (situation == QLatin1String("system")) {
            QVERIFY(QFile::link(QStringLiteral("/usr/share"), lib.path(QStringLiteral("link"))));
            // The folder is picked at run time because the contents of /usr/share differ between
            // systems. If there were none, value(0) would give an empty string and not read past
            // the end of the list.
            const QString name = QDir(QStringLiteral("/usr/share"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                     .value(0);
            file = lib.indexed(lib.path(QStringLiteral("link/") + name));
            watched = QStringLiteral("/usr/share/") + name;
        } else if (situation == QLatin1String("dotdot")) {
            watched = lib.tree.write(QStringLiteral("outside.txt"), "o");
            // From root/sub the first .. leads to root and the second to the folder above it, so
            // the path names outside.txt beside the library. The folder sub is created below
            // because the system can't walk through one that doesn't exist.
            file.path = lib.path(QStringLiteral("sub/../../outside.txt"));
            file.inode = 0;
            lib.tree.mkdir(QStringLiteral("root/sub"));
        } else {
            watched = lib.tree.write(QStringLiteral("root/a"), "a");
            // The path can be read in two ways. A C call stops at the NUL and sees root/a, while
            // tidying the text cancels the part before the .. and leaves root/keep.txt. Both files
            // exist, so either reading would hit a real one.
            file.path = lib.path(QStringLiteral("a")) + QChar(0) + QStringLiteral("/../keep.txt");
            file.inode = 0;
        }
        const ActionOutcome trashed
            = lib.actions->trash({ file }, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(trashed.skipped, (QList<ActionOutcome::Entry> { { file.name, reason } }));
        const ActionOutcome moved = lib.actions
                                        ->move({ file }, lib.path(QStringLiteral("dest")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.skipped, (QList<ActionOutcome::Entry> { { file.name, reason } }));
        // One file gives one result, so the reason comes back as an error and not in a list of
        // entries.
        QCOMPARE(lib.actions->rename(file, QStringLiteral("renamed"), QStringLiteral("you"))
                     .result()
                     .error(),
            reason);
        QVERIFY(FileMover::exists(watched));
        // Checked once after all three actions, so none of them may have recorded a batch.
        QVERIFY(lib.db->batches(10).isEmpty());
    }

    // A folder reached through a link whose target's name isn't valid text ("top\xff"):
    // decoded, it would name another folder ("top\uFFFD"), whose files must never be
    // acted on. Both are real folders made from their bytes.
    void pathsThatArentTextAreRefused_data()
    {
        // The rows use the folder both as the place a file comes from and as the place something
        // is written to, since each side has its own path to resolve.
        QTest::addColumn<QString>("action");
        QTest::newRow("trash a file in it") << "trash";
        QTest::newRow("move a file out of it") << "move out";
        QTest::newRow("move a file into it") << "move in";
        QTest::newRow("rename a file in it") << "rename";
        QTest::newRow("zip into it") << "zip";
    }

    void pathsThatArentTextAreRefused()
    {
        QFETCH(QString, action);
        Library lib;
        // The paths are built as bytes and not as QString, because the byte 0xff is not valid
        // UTF-8 and would be lost in decoding.
        const QByteArray root = QFile::encodeName(lib.root());
        const QByteArray raw = root + "/top\xff";
        const QByteArray other = root + "/top\xef\xbf\xbd"; // what "top\xff" decodes to
        // Confirms the setup: two different names on disk become the same string. Without this
        // clash the rows below would prove nothing.
        QCOMPARE(QFile::decodeName(raw), QFile::decodeName(other));
        for (const QByteArray &folder : { raw, other }) {
            QCOMPARE(::mkdir(folder.constData(), 0755), 0);
            // O_EXCL, like mkdir, fails on a name that already exists, so getting through both
            // passes shows that these are two separate folders. Each a.txt holds the bytes of its
            // own folder's path, which later tells the two files apart.
            const int fd
                = ::open((folder + "/a.txt").constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(
                ::write(fd, folder.constData(), size_t(folder.size())), ssize_t(folder.size()));
            ::close(fd);
        }
        // The link's own name is plain text, so the path looks harmless until it is resolved to
        // the folder with the undecodable name.
        QCOMPARE(::symlink(raw.constData(), (root + "/link").constData()), 0);
        const FileItem inLink = lib.indexed(lib.path(QStringLiteral("link/a.txt")));
        const FileItem b = lib.file(QStringLiteral("b.txt"));
        const QString otherFolder = QFile::decodeName(other);
        // Listed before the action, as this is the folder a decoded path would wrongly reach.
        const QStringList before = listing(otherFolder);
        const QString text = PathText::unreadableText();

        if (action == QLatin1String("trash")) {
            const ActionOutcome outcome
                = lib.actions->trash({ inLink }, QStringLiteral("t"), QStringLiteral("you"))
                      .result();
            QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { inLink.name, text } }));
        } else if (action == QLatin1String("move out")) {
            const ActionOutcome outcome = lib.actions
                                              ->move({ inLink }, lib.path(QStringLiteral("dest")),
                                                  QStringLiteral("m"), QStringLiteral("you"))
                                              .result();
            QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { inLink.name, text } }));
        } else if (action == QLatin1String("move in")) {
            const ActionOutcome outcome = lib.actions
                                              ->move({ b }, lib.path(QStringLiteral("link")),
                                                  QStringLiteral("m"), QStringLiteral("you"))
                                              .result();
            // The trouble lies in the destination, yet the reason is listed under the file that
            // was to be moved.
            QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { b.name, text } }));
            QVERIFY(QFile::exists(b.path));
        } else if (action == QLatin1String("rename")) {
            QCOMPARE(
                lib.actions->rename(inLink, QStringLiteral("renamed.txt"), QStringLiteral("you"))
                    .result()
                    .error(),
                text);
        } else {
            const ActionOutcome outcome = lib.actions
                                              ->zip({ b }, lib.path(QStringLiteral("link/x.zip")),
                                                  QStringLiteral("z"), QStringLiteral("you"))
                                              .result();
            // An archive that can't be placed fails as a whole, so the entry is named "zip" and
            // the source isn't listed as skipped.
            QCOMPARE(
                outcome.failed, (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), text } }));
        }
        QCOMPARE(listing(otherFolder), before);
        for (const QByteArray &folder : { raw, other }) {
            // Decoding the raw folder's name gives the path of the other folder, so QFile can't
            // reach it. That folder is therefore opened by its bytes, and QFile is used only for
            // the one whose name survives decoding.
            QFile file(QFile::decodeName(folder + "/a.txt"));
            if (folder == raw) {
                const int fd = ::open((folder + "/a.txt").constData(), O_RDONLY);
                QVERIFY2(fd >= 0, "the file behind the link is in its place");
                ::close(fd);
            } else {
                QVERIFY(file.open(QIODevice::ReadOnly));
                // The content is still the folder's own path as written during setup, so nothing
                // was moved or copied over this file.
                QCOMPARE(file.readAll(), other);
            }
        }
        QVERIFY(lib.db->batches(10).isEmpty());
    }

    // Failures that end up in results, each with its text.
    void failuresAreReported_data()
    {
        // There is no reason column, because each row reports its failure in a different form.
        QTest::addColumn<QString>("situation");
        QTest::newRow("zip that cannot be made") << "zip";
        QTest::newRow("trash that refuses") << "trash";
        QTest::newRow("rename outside the folders") << "rename";
        QTest::newRow("rename of several outside the folders") << "renameBatch";
        QTest::newRow("undo of an archive no longer there") << "archive";
    }

    void failuresAreReported()
    {
        QFETCH(QString, situation);
        Library lib;
        const QString outsideText
            = SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason();
        if (situation == QLatin1String("zip")) {
            // A pipe has no content to archive: nothing can be made.
            const QString fifo = lib.path(QStringLiteral("pipe"));
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            const ActionOutcome outcome
                = lib.actions
                      ->zip({ lib.indexed(fifo) }, lib.path(QStringLiteral("P.zip")),
                          QStringLiteral("z"), QStringLiteral("you"))
                      .result();
            QVERIFY(!outcome.batchID);
            QCOMPARE(outcome.failed,
                (QList<ActionOutcome::Entry> {
                    { QStringLiteral("zip"), QStringLiteral("Couldn't create the zip.") } }));
            // The pipe alone remains, so the failed zip leaves no archive and no partial file
            // behind.
            QCOMPARE(listing(lib.root()), QStringList { QStringLiteral("pipe") });
        } else if (situation == QLatin1String("trash")) {
            const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
            // A regular file can't contain a folder, so the trash at blocker/trash can't be
            // created and every attempt to use it fails.
            lib.tree.write(QStringLiteral("blocker"), "x");
            lib.trash
                = std::make_shared<FolderTrash>(lib.tree.path(QStringLiteral("blocker/trash")));
            // The engine receives its trash through the constructor, so it has to be built anew to
            // use the failing one. The callback holds lib by reference, which works because lib
            // owns the engine.
            lib.actions = std::make_unique<FileActions>(
                *lib.db, lib.events, lib.trash, [&lib] { return QStringList { lib.root() }; });
            const ActionOutcome outcome
                = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.failed.size(), 1);
            QCOMPARE(outcome.failed.first().name, QStringLiteral("a.txt"));
            // Only the presence of a text is checked, as it comes from the failed trashing and not
            // from a fixed refusal.
            QVERIFY(!outcome.failed.first().reason.isEmpty());
            // Unlike a refused file, this one passed the checks and was attempted. The batch
            // therefore exists and its item is marked failed.
            QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status, ActionItem::Status::failed);
            QCOMPARE(readAll(a.path), QByteArray("a"));
        } else if (situation == QLatin1String("rename")
            || situation == QLatin1String("renameBatch")) {
            // Both rename rows share this file and differ only in how the refusal is returned: as
            // an error for one file, as a skipped entry for a list.
            const FileItem outside
                = lib.indexed(lib.tree.write(QStringLiteral("outside.txt"), "o"));
            if (situation == QLatin1String("rename")) {
                QCOMPARE(
                    lib.actions->rename(outside, QStringLiteral("n.txt"), QStringLiteral("you"))
                        .result()
                        .error(),
                    outsideText);
            } else {
                const ActionOutcome outcome
                    = lib.actions
                          ->renameBatch({ { outside, QStringLiteral("n.txt") } },
                              QStringLiteral("r"), QStringLiteral("you"))
                          .result();
                QCOMPARE(outcome.skipped,
                    (QList<ActionOutcome::Entry> {
                        { QStringLiteral("outside.txt"), outsideText } }));
            }
            QVERIFY(QFile::exists(outside.path));
            QVERIFY(lib.db->batches(10).isEmpty());
        } else {
            const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
            const ActionOutcome made = lib.actions
                                           ->zip({ a }, lib.path(QStringLiteral("A.zip")),
                                               QStringLiteral("z"), QStringLiteral("you"))
                                           .result();
            // With the archive deleted first, the undo has nothing to take back. The item ends as
            // gone, not failed, and a.txt stays, since zipping never moved it.
            QVERIFY(QFile::remove(lib.path(QStringLiteral("A.zip"))));
            const FileActions::RestoreOutcome back = lib.actions->restore(*made.batchID).result();
            QCOMPARE(back.gone, 1);
            QCOMPARE(back.restored, 0);
            QCOMPARE(onlyItem(*lib.db, *made.batchID).status, ActionItem::Status::gone);
            QVERIFY(QFile::exists(a.path));
        }
    }

    // Nothing is written into a system folder, however the folder is reached: as
    // the destination named, as the folder a file goes back to (swapped for a link),
    // as the folder of an archive.
    void systemFoldersReceiveNothing_data()
    {
        // The rows reach /etc in three ways: named as the destination, through a swapped link, and
        // as the archive's folder.
        QTest::addColumn<QString>("action");
        QTest::newRow("move into /etc") << "move";
        QTest::newRow("undo into a folder swapped for a link to /etc") << "restore";
        QTest::newRow("zip into /etc") << "zip";
    }

    void systemFoldersReceiveNothing()
    {
        QFETCH(QString, action);
        Library lib;
        // The process id keeps the name apart from existing files and from other runs: process
        // 4711 would use folby-test-4711.txt.
        const QString name
            = QStringLiteral("folby-test-%1.txt").arg(QCoreApplication::applicationPid());
        const FileItem file = lib.file(QStringLiteral("sub/") + name, "mine");
        const QString inEtc = QStringLiteral("/etc/") + name;
        const QString zipInEtc
            = QStringLiteral("/etc/folby-test-%1.zip").arg(QCoreApplication::applicationPid());
        const QString system
            = SafetyPolicy::Refusal(SafetyPolicy::Refusal::systemLocation).reason();
        // The guard also runs when a check fails and leaves the slot early. If a write did get
        // through, as it could for a privileged user, the file is removed again.
        auto cleanUp = qScopeGuard([&] {
            QFile::remove(inEtc);
            QFile::remove(zipInEtc);
        });
        if (action == QLatin1String("move")) {
            const ActionOutcome outcome = lib.actions
                                              ->move({ file }, QStringLiteral("/etc"),
                                                  QStringLiteral("m"), QStringLiteral("you"))
                                              .result();
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { name, system } }));
            QCOMPARE(readAll(file.path), QByteArray("mine"));
        } else if (action == QLatin1String("restore")) {
            const ActionOutcome moved = lib.actions
                                            ->move({ file }, lib.path(QStringLiteral("dest")),
                                                QStringLiteral("m"), QStringLiteral("you"))
                                            .result();
            QCOMPARE(moved.done, 1);
            // The move has emptied sub, so it can be replaced by a link. The recorded original
            // path stays the same as text but now leads into /etc.
            QVERIFY(QDir(lib.path(QStringLiteral("sub"))).removeRecursively());
            QVERIFY(QFile::link(QStringLiteral("/etc"), lib.path(QStringLiteral("sub"))));
            const FileActions::RestoreOutcome back = lib.actions->restore(*moved.batchID).result();
            QCOMPARE(back.restored, 0);
            // An undo reports the refusal as failed, not skipped. The file stays in dest, where
            // the move put it, so nothing is lost.
            QCOMPARE(back.failed, (QList<ActionOutcome::Entry> { { name, system } }));
            QCOMPARE(readAll(lib.path(QStringLiteral("dest/") + name)), QByteArray("mine"));
        } else {
            const ActionOutcome outcome
                = lib.actions->zip({ file }, zipInEtc, QStringLiteral("z"), QStringLiteral("you"))
                      .result();
            QCOMPARE(outcome.done, 0);
            // An ordinary user couldn't write here anyway. The exact reason is what shows that the
            // policy refused the place, and not that the system denied permission.
            QCOMPARE(outcome.failed,
                (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), system } }));
            QVERIFY(!outcome.batchID);
        }
        // Both names are checked in every row, whichever action ran, and before the guard removes
        // them.
        QVERIFY(!FileMover::exists(inEtc));
        QVERIFY(!FileMover::exists(zipInEtc));
    }
};

// The tests need an event loop for processes and timed waits but no window, so a QCoreApplication
// is enough.
QTEST_GUILESS_MAIN(TestActionSafety)
#include "tst_actionsafety.moc"
