/*
 * Runs zip and trash, with their undo, against real limits of the operating system: immutable
 * folders, tiny or read-only mounts, missing permissions and a lowered number of open files. Each
 * test builds its own Library, changes the disk or the process around it, waits for the action's
 * result, then compares the outcome with the journal or with what lies on the disk. The same
 * program is its own crash helper: started with the crash flag it runs one zip and no tests, and
 * the parent then settles what that process left.
 */
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/CrashHelper.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// File actions where the system sets the limits: folders that take nothing new, and
// a process that may hold only so many files open.

using namespace folby;
using folby::test::listing;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

using Library = test::ActionLibrary;

// False covers a program that can't start, a run longer than 30 seconds, a crash and a non-zero
// exit alike, so a caller can skip its test where the system refuses the change.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// QDir::System is needed because the entries for sockets and pipes are links to names that don't
// exist as paths, and would otherwise be left out. Listing the folder takes a descriptor itself,
// which can add one to the count.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

} // namespace

class TestActionLimits : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_env;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        // Both variables point into the temporary folder before the first Library is built, as
        // initTestCase runs ahead of the tests. Files for the home trash then go there and not to
        // the user's own.
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(m_env.path() + QStringLiteral("/data")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.path() + QStringLiteral("/share")));
    }

    // A zip into a folder that takes nothing new says why, as a move does, and leaves
    // nothing behind: no batch, no archive, no folder made for it.
    void zipSaysWhyItCouldNot_data()
    {
        // The folder column names an obstacle for the test to set up, not a path. "0555" and
        // "unreadable" share the last branch there.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("archive"); // relative to the folder
        QTest::addColumn<QString>("reason");
        const QString permission = QStringLiteral("Folby doesn't have permission to move it.");
        QTest::newRow("immutable folder") << "immutable"
                                          << "Photos.zip" << permission;
        QTest::newRow("new folder inside an immutable folder") << "immutable"
                                                               << "New/Photos.zip" << permission;
        QTest::newRow("read-only mount") << "read-only"
                                         << "Photos.zip" << permission;
        QTest::newRow("folder without write permission") << "0555"
                                                         << "Photos.zip" << permission;
        QTest::newRow("full disk")
            << "full"
            << "Photos.zip" << QStringLiteral("There isn't enough space on the disk.");
        QTest::newRow("file that can't be read") << "unreadable"
                                                 << "Photos.zip" << permission;
    }
    void zipSaysWhyItCouldNot()
    {
        QFETCH(QString, folder);
        QFETCH(QString, archive);
        QFETCH(QString, reason);
        Library lib;
        // Random bytes: nothing to squeeze, so the archive needs all their room.
        QByteArray content = "a";
        if (folder == QLatin1String("full")) {
            // 1 << 20 bytes are 262144 numbers of 4 bytes, four times what the 256 KiB mount can
            // hold. The fixed seed gives the same bytes on each run.
            content.resize(1 << 20);
            QRandomGenerator(7).fillRange(
                reinterpret_cast<quint32 *>(content.data()), content.size() / int(sizeof(quint32)));
        }
        const FileItem a = lib.file(QStringLiteral("a.jpg"), content);
        const QString into = lib.path(QStringLiteral("into"));
        QDir().mkpath(into);
        // Declared after lib, so it runs before lib is destroyed: an immutable or still mounted
        // folder would get in the way of removing the tree. It also runs after a skip, when there
        // may be nothing to undo; the commands' results are ignored for that reason.
        auto cleanup = qScopeGuard([&] {
            if (folder == QLatin1String("immutable"))
                run(QStringLiteral("chattr"), { QStringLiteral("-i"), into });
            else if (folder == QLatin1String("read-only") || folder == QLatin1String("full"))
                run(QStringLiteral("umount"), { into });
        });
        std::unique_ptr<test::UnprivilegedFiles> asUser;
        if (folder == QLatin1String("immutable")) {
            if (!run(QStringLiteral("chattr"), { QStringLiteral("+i"), into }))
                QSKIP("chattr +i is not permitted here");
        } else if (folder == QLatin1String("read-only")) {
            if (::geteuid() != 0
                || !run(QStringLiteral("mount"),
                    { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("ro,size=1m"), QStringLiteral("folby-ro"), into }))
                QSKIP("mounting a read-only tmpfs is not permitted here");
        } else if (folder == QLatin1String("full")) {
            if (::geteuid() != 0
                || !run(QStringLiteral("mount"),
                    { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=256k"), QStringLiteral("folby-full"), into }))
                QSKIP("mounting a small tmpfs is not permitted here");
        } else {
            QVERIFY(test::UnprivilegedFiles::give(lib.tree.root()));
            QVERIFY(::chmod(QFile::encodeName(lib.tree.root()).constData(), 0755) == 0);
            // For "unreadable" the folder stays writable and the source gets mode 0, so the zip
            // fails on reading. For "0555" the source is left as it is and the folder refuses new
            // entries.
            QVERIFY(::chmod(QFile::encodeName(into).constData(),
                        folder == QLatin1String("unreadable") ? 0755 : 0555)
                == 0);
            if (folder == QLatin1String("unreadable"))
                QVERIFY(::chmod(QFile::encodeName(a.path).constData(), 0) == 0);
            // The chmod calls come first, and start() is called once this object exists. Further
            // down, actions is reset before asUser, so the actions don't outlive it.
            asUser = std::make_unique<test::UnprivilegedFiles>();
            lib.start();
        }

        const ActionOutcome outcome = lib.actions
                                          ->zip({ a }, into + QLatin1Char('/') + archive,
                                              QStringLiteral("z"), QStringLiteral("you"))
                                          .result();
        lib.actions.reset();
        asUser.reset();
        // A zip that made nothing offers no batch to undo, even though the journal may have a
        // record of the attempt, which the loop below looks at.
        QVERIFY(!outcome.batchID);
        QCOMPARE(outcome.done, 0);
        QCOMPARE(
            outcome.failed, (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), reason } }));
        // Also covers the "New" folder of the second row and a partly written archive on the full
        // disk.
        QCOMPARE(listing(into), QStringList {});
        // What the journal recorded before trying holds nothing to put back.
        for (const ActionBatch &batch : lib.db->batches(10)) {
            for (const ActionItem &item : lib.db->items(batch.id))
                QCOMPARE(item.status, ActionItem::Status::failed);
        }
        // The mode has to come back before the content can be compared, since readAll opens the
        // file too.
        if (folder == QLatin1String("unreadable"))
            QVERIFY(::chmod(QFile::encodeName(a.path).constData(), 0644) == 0);
        QCOMPARE(readAll(a.path), content);
    }

    // A zip cut short is settled at the next start; the folder it made for its
    // archive is known then too, and goes when it is left empty.
    void zipSettledAfterACrashTakesItsFolderAlong_data()
    {
        // The checkpoint travels as an int, the form in which crashRun takes it for the other
        // process.
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<bool>("whole");
        QTest::newRow("archive whole in its place")
            << int(FileActions::Checkpoint::FileChanged) << true;
        QTest::newRow("archive never written") << int(FileActions::Checkpoint::BatchBegun) << false;
    }
    void zipSettledAfterACrashTakesItsFolderAlong()
    {
        QFETCH(int, checkpoint);
        QFETCH(bool, whole);
        Library lib;
        lib.file(QStringLiteral("precious.txt"), "precious");
        const QString archive = lib.path(QStringLiteral("Archives/2026/precious.zip"));
        // The zip runs in a second process that must crash at the checkpoint. This process then
        // sees what a restart would: at FileChanged the archive is in place, at BatchBegun it
        // isn't.
        QVERIFY(lib.crashRun(QStringLiteral("zip"), checkpoint, { archive }).crashes());
        QCOMPARE(QFile::exists(archive), whole);

        lib.actions->recoverPending().waitForFinished();
        const ActionItem item = lib.db->items(lib.db->batches(1).first().id).first();
        if (whole) {
            QCOMPARE(item.status, ActionItem::Status::done);
            // The recovered zip counts as done, so undo must take the archive away again. In the
            // other row recovery alone has to clean up, and both rows end at the same listing,
            // without "Archives".
            QCOMPARE(lib.actions->restore(item.batchID).result().restored, 1);
        } else {
            QVERIFY(item.status != ActionItem::Status::done);
        }
        QCOMPARE(listing(lib.root()), QStringList { QStringLiteral("precious.txt") });
    }

    // A batch that takes files from more folders than the process may hold open goes
    // through, and so does its undo: folders are opened as they are needed, a few at
    // a time.
    void trashFromMoreFoldersThanDescriptors_data()
    {
        QTest::addColumn<bool>("systemTrash");
        QTest::newRow("system trash") << true;
        QTest::newRow("folder trash") << false;
    }
    void trashFromMoreFoldersThanDescriptors()
    {
        QFETCH(bool, systemTrash);
        Library lib(systemTrash);
        constexpr int folders = 400;
        QList<FileItem> files;
        // arg() replaces both %1 marks, so i = 7 gives "Folder 7/f7.txt" with the content "7". One
        // file per folder makes the batch touch 400 folders.
        for (int i = 0; i < folders; ++i)
            files.append(
                lib.file(QStringLiteral("Folder %1/f%1.txt").arg(i), QByteArray::number(i)));
        const QStringList before = listing(lib.root());
        // Settle the library's connections before the limit is set.
        lib.db->batches(1);

        struct rlimit saved;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one back without special rights.
        struct rlimit low = saved;
        // With 30 descriptors open the limit becomes 180. The check below stops the test if 250 or
        // more were open, as the limit would no longer be under 400 and would prove nothing.
        low.rlim_cur = rlim_t(openDescriptors() + 150); // far fewer than the folders
        QVERIFY(low.rlim_cur < rlim_t(folders));
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        // A failed check returns from the test at once; the guard keeps the low limit from
        // reaching the tests after it.
        auto restoreLimit = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });

        const ActionOutcome trashed
            = lib.actions->trash(files, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(trashed.failed.size(), 0);
        QCOMPARE(trashed.done, folders);
        for (const FileItem &file : std::as_const(files))
            QVERIFY(!QFile::exists(file.path));

        const FileActions::RestoreOutcome back = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(back.failed.size(), 0);
        QCOMPARE(back.restored, folders);
        // The limit is lifted by hand here so that the last listing isn't bound by it, and the
        // guard has nothing left to do.
        restoreLimit.dismiss();
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(listing(lib.root()), before);
    }
};

// Runs a zip in a separate process (see CrashRun).
static int runCrashHelper(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const test::CrashRun run = test::CrashRun::fromCommandLine(app.arguments());
    const QString root = run.root;
    FolbyDatabase db(run.database);
    EventHub events;
    FileActions actions(db, events, run.trashBackend(), [root] { return QStringList { root }; });
    // Has to be set before the zip starts, or the run would pass its checkpoint and end with 0.
    run.stopAt(actions);
    // The row comes from the database the parent filled. Exit code 2 tells a missing row from a
    // zip that ran to its end.
    const std::optional<FileItem> file = db.file(root + QStringLiteral("/precious.txt"));
    if (!file)
        return 2;
    actions.zip({ *file }, run.arguments.value(0), QStringLiteral("z"), QStringLiteral("you"))
        .waitForFinished();
    return 0;
}

int main(int argc, char **argv)
{
    // Checked before an application object is made, since a process may have just one and the
    // helper makes its own. QTest would also try to read the helper's arguments as its own
    // options, which is why main is written out here.
    if (argc > 1 && QLatin1String(argv[1]) == test::CrashRun::flag)
        return runCrashHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestActionLimits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actionlimits.moc"
