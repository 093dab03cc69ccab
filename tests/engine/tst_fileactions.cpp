#include "FolbyCore/Error.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LibraryLock.h"
#include "tests/support/LoopVolume.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>

using namespace folby;
using folby::test::LoopVolume;
using folby::test::readAll;
using folby::test::TempTree;

namespace {

QList<EngineEvent> drain(EventHub &events) { return events.takeAll(); }

QList<EngineEvent> finishedEvents(qint64 batch)
{
    return { EngineEvent::libraryChanged(), EngineEvent::actionFinished(batch) };
}

// A scratch library: a folder of files that is the one root, an index holding them,
// a trash and the service.
struct Library
{
    TempTree tree;
    test::TempDatabase db = test::temporaryDatabase();
    EventHub events;
    std::shared_ptr<TrashBackend> trash;
    std::unique_ptr<FileActions> actions;
    qint64 rootID = 0;
    QStringList extraRoots; // more folders in scope (a second volume)

    explicit Library(bool systemTrash = false)
    {
        trash = systemTrash
            ? std::shared_ptr<TrashBackend>(new SystemTrash)
            : std::shared_ptr<TrashBackend>(new FolderTrash(tree.path(QStringLiteral(".trash"))));
        const QString root = tree.mkdir(QStringLiteral("root"));
        rootID
            = db->addRoot(root, QStringLiteral("local"), QStringLiteral("folder")).id.value_or(0);
        actions = std::make_unique<FileActions>(
            *db, events, trash, [this, root] { return QStringList { root } + extraRoots; });
    }

    QString root() const { return tree.path(QStringLiteral("root")); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    // Creates the file inside the root and indexes it.
    FileItem file(const QString &relative, const QByteArray &content = "content")
    {
        const QString full = tree.write(QStringLiteral("root/") + relative, content);
        return indexed(full);
    }

    FileItem indexed(const QString &full)
    {
        const auto st = FileFacts::stat(full);
        FileItem item(std::nullopt, rootID, QStringLiteral("local"), full, st ? st->inode : 0,
            st ? st->size : 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false,
            false, 1);
        db->upsert({ item });
        return db->file(full).value_or(item);
    }

    // Makes the journal fail: SQL run on the writer ("CREATE TRIGGER …").
    void inject(const QString &sql)
    {
        db->writer().withWriter([&](SqlConnection &c) { c.execute(sql); });
    }
};

// Every entry below `folder`, relative, sorted (hidden ones included).
QStringList listing(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

bool chattr(const QString &flag, const QString &path)
{
    return QProcess::execute(QStringLiteral("chattr"), { flag, path }) == 0;
}

ActionItem onlyItem(FolbyDatabase &db, qint64 batch)
{
    const QList<ActionItem> items = db.items(batch);
    return items.size() == 1 ? items.first() : ActionItem {};
}

} // namespace

class TestFileActions : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(m_env.path() + QStringLiteral("/data")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.path() + QStringLiteral("/share")));
    }

    void trashAndPutBack()
    {
        Library lib(true);
        FileItem a = lib.file(QStringLiteral("docs/a.txt"), "aaa");
        a.privateSize = 100;
        a.size = 300;
        const FileItem b = lib.file(QStringLiteral("b.txt"), "bbbb");
        const FileItem missing = lib.indexed(lib.path(QStringLiteral("never-existed.txt")));
        const FileItem outside
            = lib.indexed(lib.tree.write(QStringLiteral("elsewhere/c.txt"), "c"));

        const ActionOutcome outcome = lib.actions
                                          ->trash({ a, outside, b, missing },
                                              QStringLiteral("Trash 2"), QStringLiteral("you"))
                                          .result();
        QVERIFY(outcome.batchID);
        QCOMPARE(outcome.done, 2);
        QCOMPARE(outcome.bytes, qint64(100 + 4));
        QCOMPARE(outcome.skipped,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("c.txt"),
                    SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason() },
                { QStringLiteral("never-existed.txt"),
                    QStringLiteral("It was already moved or deleted.") } }));
        QVERIFY(outcome.failed.isEmpty());
        QCOMPARE(drain(lib.events), finishedEvents(*outcome.batchID));
        QVERIFY(!QFile::exists(a.path) && !QFile::exists(b.path));
        QVERIFY(!lib.db->file(a.path) && !lib.db->file(b.path)); // gone from the index

        const QList<ActionItem> items = lib.db->items(*outcome.batchID);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].bytes, qint64(100));
        for (const ActionItem &item : items) {
            QCOMPARE(item.status, ActionItem::Status::done);
            QVERIFY(item.reversible);
            QVERIFY(
                item.resultPath->startsWith(SystemTrash::homeTrash() + QStringLiteral("/files/")));
            QCOMPARE(SystemTrash::originalPath(*item.resultPath), item.originalPath);
        }
        if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) {
            QProcess list;
            list.start(QStringLiteral("trash-list"), {});
            QVERIFY(list.waitForFinished(60000));
            const QString listed = QString::fromUtf8(list.readAllStandardOutput());
            QVERIFY2(listed.contains(a.path) && listed.contains(b.path), qPrintable(listed));
        }

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 2);
        QCOMPARE(back.gone, 0);
        QVERIFY(back.renamed.isEmpty() && back.failed.isEmpty());
        QCOMPARE(readAll(a.path), QByteArray("aaa"));
        QCOMPARE(readAll(b.path), QByteArray("bbbb"));
        for (const ActionItem &item : lib.db->items(*outcome.batchID)) {
            QCOMPARE(item.status, ActionItem::Status::restored);
            QVERIFY(SystemTrash::originalPath(*item.resultPath).isEmpty()); // record dropped
        }
        QVERIFY(lib.db->batches(10).first().undoneAt.has_value());
        QCOMPARE(drain(lib.events), QList<EngineEvent> { EngineEvent::libraryChanged() });

        // A second restore changes nothing but the undone time.
        const FileActions::RestoreOutcome again = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(again, FileActions::RestoreOutcome {});
    }

    void refusedFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open elsewhere") << "open"
                                        << "It's open in another app.";
        QTest::newRow("running program") << "running"
                                         << "The app is running.";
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
    void refusedFilesAreLeftAlone()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        Library lib;
        FileItem file = lib.file(QStringLiteral("x.log"), "x\n");
        QProcess holder;
        auto hold = [&](const QString &path) {
            holder.start(QStandardPaths::findExecutable(QStringLiteral("tail")),
                { QStringLiteral("-f"), path });
            QVERIFY(holder.waitForStarted());
            QTRY_VERIFY(OpenFiles::paths().contains(path));
        };
        if (situation == QLatin1String("open")) {
            hold(file.path);
        } else if (situation == QLatin1String("running")) {
            QVERIFY(QFile::remove(file.path));
            QVERIFY(
                QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), file.path));
            QFile(file.path).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
            holder.start(file.path, { QStringLiteral("60") });
            QVERIFY(holder.waitForStarted());
            file = lib.indexed(file.path);
        } else if (situation == QLatin1String("outside+open")) {
            file = lib.indexed(lib.tree.write(QStringLiteral("outside.log"), "o\n"));
            hold(file.path);
        } else if (situation == QLatin1String("symlink")) {
            const QString target = lib.tree.write(QStringLiteral("secret.txt"), "secret");
            QVERIFY(QFile::remove(file.path));
            QVERIFY(QFile::link(target, file.path));
        } else if (situation == QLatin1String("inode")) {
            // Made while the original still exists, so it cannot reuse its inode.
            const QString other = lib.tree.write(QStringLiteral("other"), "other");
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
            file.inode = 0;
        }
        const QByteArray before = readAll(file.path);

        const ActionOutcome outcome
            = lib.actions->trash({ file }, QStringLiteral("t"), QStringLiteral("you")).result();
        holder.kill();
        holder.waitForFinished();
        QVERIFY(!outcome.batchID);
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.skipped, (QList<ActionOutcome::Entry> { { file.name, reason } }));
        QVERIFY(FileMover::exists(file.path));
        QCOMPARE(readAll(file.path), before);
        QVERIFY(lib.db->batches(10).isEmpty());
        QVERIFY(drain(lib.events).isEmpty());
    }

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

    void restoreWhenThePlaceIsTaken()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("Report.pdf"), "old");
        const FileItem gone = lib.file(QStringLiteral("gone.txt"), "g");
        const ActionOutcome outcome
            = lib.actions->trash({ a, gone }, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 2);
        lib.tree.write(QStringLiteral("root/Report.pdf"), "new");
        // The trashed copy of gone.txt is emptied from the trash, and its folder removed.
        QVERIFY(QFile::remove(*lib.db->items(*outcome.batchID)[1].resultPath));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 1);
        QCOMPARE(back.gone, 1);
        QCOMPARE(back.renamed, QStringList { QStringLiteral("Report (restored).pdf") });
        QCOMPARE(readAll(a.path), QByteArray("new"));
        QCOMPARE(readAll(lib.path(QStringLiteral("Report (restored).pdf"))), QByteArray("old"));
        QCOMPARE(lib.db->items(*outcome.batchID)[1].status, ActionItem::Status::gone);
        QVERIFY(lib.db->batches(1).first().undoneAt.has_value());
    }

    void restoreRecreatesMissingFolders()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("deep/er/a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const ActionOutcome outcome
            = lib.actions->trash({ a, b }, QStringLiteral("t"), QStringLiteral("you")).result();
        QVERIFY(QDir(lib.path(QStringLiteral("deep"))).removeRecursively());

        // Only some items: the others stay done and the batch is not undone.
        const qint64 first = lib.db->items(*outcome.batchID)[0].id;
        QCOMPARE(
            lib.actions->restore(*outcome.batchID, QSet<qint64> { first }).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QVERIFY(!QFile::exists(b.path));
        QVERIFY(!lib.db->batches(1).first().undoneAt);
        // An empty set restores nothing.
        QCOMPARE(lib.actions->restore(*outcome.batchID, QSet<qint64> {}).result().restored, 0);
        QVERIFY(!lib.db->batches(1).first().undoneAt);
    }

    void moveIntoFolder()
    {
        Library lib;
        const FileItem a1 = lib.file(QStringLiteral("one/a.txt"), "1");
        const FileItem a2 = lib.file(QStringLiteral("two/a.txt"), "2");
        const FileItem here = lib.file(QStringLiteral("dest/here.txt"), "here");
        lib.tree.write(QStringLiteral("root/dest/a.txt"), "already");
        // Given through ".." and a symbolic link: judged and used as the real folder.
        QVERIFY(QFile::link(lib.path(QStringLiteral("dest")), lib.path(QStringLiteral("link"))));
        const QString destination = lib.path(QStringLiteral("one/../link"));

        const ActionOutcome outcome
            = lib.actions
                  ->move({ a1, a2, here }, destination, QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        QCOMPARE(outcome.done, 2);
        QCOMPARE(outcome.skipped,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("here.txt"), QStringLiteral("It's already in that folder.") } }));
        QVERIFY(outcome.failed.isEmpty());
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a.txt"))), QByteArray("already"));
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a (restored).txt"))), QByteArray("1"));
        QCOMPARE(readAll(lib.path(QStringLiteral("dest/a (restored 2).txt"))), QByteArray("2"));
        QCOMPARE(readAll(here.path), QByteArray("here")); // already there: left as it is
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("dest/here (restored).txt"))));
        const QList<ActionItem> items = lib.db->items(*outcome.batchID);
        QCOMPARE(items.size(), 2);
        QCOMPARE(*items[0].resultPath, lib.path(QStringLiteral("dest/a (restored).txt")));
        QVERIFY(lib.db->file(lib.path(QStringLiteral("dest/a (restored 2).txt"))));
        QVERIFY(!lib.db->file(a1.path));
        QCOMPARE(drain(lib.events), finishedEvents(*outcome.batchID));

        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 2);
        QCOMPARE(readAll(a1.path), QByteArray("1"));
        QCOMPARE(readAll(a2.path), QByteArray("2"));
        QVERIFY(lib.db->file(a1.path));
    }

    void moveDestinationIsJudged_data()
    {
        using R = SafetyPolicy::Refusal;
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("reason");
        QTest::newRow("system folder") << "/usr/share/folby-test" << R(R::systemLocation).reason();
        QTest::newRow("Folby's data") << "$DATA/inbox" << R(R::folbyData).reason();
        QTest::newRow("Folby's data through ..")
            << "$ROOT/../../$DATAREL/inbox" << R(R::folbyData).reason();
        QTest::newRow("Folby's data through a link")
            << "$ROOT/datalink/inbox" << R(R::folbyData).reason();
        QTest::newRow("outside the roots: the user's choice") << "$TREE/outside"
                                                              << "";
    }
    void moveDestinationIsJudged()
    {
        QFETCH(QString, destination);
        QFETCH(QString, reason);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"));
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        destination.replace(
            QStringLiteral("$DATAREL"), QFileInfo(lib.tree.root()).dir().relativeFilePath(data));
        destination.replace(QStringLiteral("$DATA"), data);
        QVERIFY(QFile::link(data, lib.path(QStringLiteral("datalink"))));
        destination.replace(QStringLiteral("$ROOT"), lib.root());
        destination.replace(QStringLiteral("$TREE"), lib.tree.root());
        const ActionOutcome outcome
            = lib.actions->move({ a }, destination, QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        if (reason.isEmpty()) {
            QCOMPARE(outcome.done, 1);
            QVERIFY(QFile::exists(destination + QStringLiteral("/a.txt")));
        } else {
            QVERIFY(!outcome.batchID);
            QCOMPARE(outcome.skipped,
                (QList<ActionOutcome::Entry> { { QStringLiteral("a.txt"), reason } }));
            QVERIFY(QFile::exists(a.path));
            QVERIFY(!QFileInfo::exists(destination));
        }
    }

    void moveAcrossFileSystemsKeepsOrigin()
    {
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        Library lib;
        const FileItem a = lib.file(QStringLiteral("download.pdf"), QByteArray(70000, 'p'));
        const QByteArray url = "https://example.com/download.pdf";
        const bool tagged = ::setxattr(QFile::encodeName(a.path).constData(), "user.xdg.origin.url",
                                url.constData(), size_t(url.size()), 0)
            == 0;
        const ActionOutcome outcome = lib.actions
                                          ->move({ a }, shm.path() + QStringLiteral("/Taxes"),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        QCOMPARE(outcome.done, 1);
        const QString moved = shm.path() + QStringLiteral("/Taxes/download.pdf");
        QCOMPARE(readAll(moved).size(), 70000);
        QVERIFY(!QFile::exists(a.path));
        if (tagged) {
            char value[256];
            const ssize_t n = ::getxattr(
                QFile::encodeName(moved).constData(), "user.xdg.origin.url", value, sizeof value);
            QCOMPARE(QByteArray(value, int(qMax<ssize_t>(n, 0))), url);
        }
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path).size(), 70000);
    }

    void renameSeveral()
    {
        Library lib;
        const FileItem first = lib.file(QStringLiteral("scan1.pdf"));
        const FileItem second = lib.file(QStringLiteral("scan2.pdf"));
        const FileItem same = lib.file(QStringLiteral("keep.pdf"));
        const FileItem third = lib.file(QStringLiteral("scan3.pdf"));
        const FileItem fourth = lib.file(QStringLiteral("scan4.pdf"));
        lib.file(QStringLiteral("Invoice.pdf"));
        const ActionOutcome outcome
            = lib.actions
                  ->renameBatch({ { first, QStringLiteral("  Tax/2024 \n") },
                                    { second, QStringLiteral("Tax-2024") },
                                    { same, QStringLiteral("keep.pdf") },
                                    { third, QStringLiteral("Invoice.pdf") },
                                    { fourth, QStringLiteral("Invoice.pdf") },
                                    { same, QStringLiteral("..") } },
                      QStringLiteral("r"), QStringLiteral("you"))
                  .result();
        QCOMPARE(outcome.done, 4);
        QVERIFY(outcome.skipped.isEmpty());
        for (const char *name :
            { "Tax-2024", "Tax-2024 2", "keep.pdf", "Invoice 2.pdf", "Invoice 3.pdf" })
            QVERIFY2(QFile::exists(lib.path(QString::fromUtf8(name))), name);
        QCOMPARE(lib.db->items(*outcome.batchID).size(), 4);
        QCOMPARE(lib.db->file(lib.path(QStringLiteral("Tax-2024 2")))->nameState, qint64(3));
    }

    void renameOne()
    {
        Library lib;
        const FileItem file = lib.file(QStringLiteral("Screenshot 1.png"));
        lib.file(QStringLiteral("Taken.png"));
        QCOMPARE(lib.actions->rename(file, QStringLiteral(" \t"), QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("Enter a different name."));
        QCOMPARE(
            lib.actions->rename(file, QStringLiteral("Screenshot 1.png"), QStringLiteral("you"))
                .result()
                .error(),
            QStringLiteral("Enter a different name."));
        QCOMPARE(lib.actions->rename(file, QStringLiteral(" .. "), QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("Enter a different name."));
        QCOMPARE(lib.actions
                     ->rename(file, QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                         QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("Enter a different name."));
        QCOMPARE(lib.actions->rename(file, QStringLiteral("Taken.png"), QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("A file with that name already exists."));
        QVERIFY(lib.db->batches(10).isEmpty());

        const Result<FileActions::Renamed> renamed
            = lib.actions
                  ->rename(file, QStringLiteral("Boarding pass.png"), QStringLiteral("auto-name"))
                  .result();
        QVERIFY(renamed.isOk());
        QCOMPARE(renamed.value().path, lib.path(QStringLiteral("Boarding pass.png")));
        const ActionBatch batch = lib.db->batches(1).first();
        QCOMPARE(renamed.value().batchID, batch.id);
        QCOMPARE(batch.title, QStringLiteral("Renamed \u201CScreenshot 1.png\u201D"));
        QCOMPARE(batch.source, QStringLiteral("auto-name"));
        QCOMPARE(drain(lib.events).size(), 2);
        QVERIFY(lib.db->file(renamed.value().path));
    }

    void renameThatFailsOnDiskIsRecorded()
    {
        Library lib;
        const FileItem file = lib.file(QStringLiteral("locked/a.txt"));
        if (QProcess::execute(QStringLiteral("chattr"),
                { QStringLiteral("+i"), lib.path(QStringLiteral("locked")) })
            != 0)
            QSKIP("chattr +i is not permitted here");
        const Result<FileActions::Renamed> result
            = lib.actions->rename(file, QStringLiteral("b.txt"), QStringLiteral("you")).result();
        QProcess::execute(
            QStringLiteral("chattr"), { QStringLiteral("-i"), lib.path(QStringLiteral("locked")) });
        QCOMPARE(result.error(), QStringLiteral("Folby doesn't have permission to move it."));
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        QCOMPARE(item.status, ActionItem::Status::failed);
        QCOMPARE(item.error,
            std::optional<QString>(QStringLiteral("Folby doesn't have permission to move it.")));
        QVERIFY(item.reversible);
        QVERIFY(drain(lib.events).isEmpty());
        QVERIFY(QFile::exists(file.path));
    }

    void zipAndTakeBack()
    {
        Library lib;
        const FileItem a1 = lib.file(QStringLiteral("x/a.txt"), "first");
        const FileItem a2 = lib.file(QStringLiteral("y/a.txt"), "second");
        lib.tree.write(QStringLiteral("root/Album/p1.jpg"), "p1");
        lib.tree.write(QStringLiteral("root/Album/sub/p2.jpg"), "p2");
        const FileItem album = lib.indexed(lib.path(QStringLiteral("Album")));
        FileItem cloud = lib.file(QStringLiteral("cloud.txt"));
        cloud.isCloudOnly = true;
        lib.tree.write(QStringLiteral("root/Photos.zip"), "taken");

        const ActionOutcome outcome
            = lib.actions
                  ->zip({ a1, cloud, a2, album }, lib.path(QStringLiteral("Photos.zip")),
                      QStringLiteral("z"), QStringLiteral("you"))
                  .result();
        QCOMPARE(outcome.done, 4); // a.txt, a 2.txt and the two photos
        QVERIFY(outcome.failed.isEmpty());
        const QString archive = lib.path(QStringLiteral("Photos (restored).zip"));
        const ActionItem item = onlyItem(*lib.db, *outcome.batchID);
        QCOMPARE(item.action, QStringLiteral("create"));
        QCOMPARE(item.originalPath, archive);
        QCOMPARE(item.status, ActionItem::Status::done);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        QVERIFY(z);
        QVERIFY(zip_name_locate(z, "a 2.txt", 0) >= 0);
        QVERIFY(zip_name_locate(z, "Album/sub/p2.jpg", 0) >= 0);
        QVERIFY(zip_name_locate(z, "cloud.txt", 0) < 0);
        zip_close(z);
        QCOMPARE(readAll(lib.path(QStringLiteral("Photos.zip"))), QByteArray("taken"));

        // Taking a zip back sends the archive to the trash; the archived files stay.
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QVERIFY(!QFile::exists(archive));
        QVERIFY(QFile::exists(lib.tree.path(QStringLiteral(".trash/Photos (restored).zip"))));
        QVERIFY(QFile::exists(a1.path) && QFile::exists(a2.path));
    }

    void journalFailures_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("batchStored");
        QTest::addColumn<QString>("expectedStatus");
        QTest::newRow("batch cannot be stored")
            << "CREATE TRIGGER f BEFORE INSERT ON action_batches BEGIN SELECT RAISE(ABORT, 'disk "
               "is full'); END"
            << false << "";
        QTest::newRow("done cannot be written")
            << "CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN NEW.status = 'done' BEGIN "
               "SELECT RAISE(ABORT, 'disk is full'); END"
            << true << "failed";
        QTest::newRow("index cannot follow") << "CREATE TRIGGER f BEFORE UPDATE ON files BEGIN "
                                                "SELECT RAISE(ABORT, 'disk is full'); END"
                                             << true << "done";
    }
    void journalFailures()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, batchStored);
        QFETCH(QString, expectedStatus);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        lib.inject(trigger);

        const ActionOutcome outcome = lib.actions
                                          ->move({ a }, lib.path(QStringLiteral("dest")),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        const QString moved = lib.path(QStringLiteral("dest/a.txt"));
        if (!batchStored) {
            QVERIFY(!outcome.batchID);
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.failed,
                (QList<ActionOutcome::Entry> {
                    { QStringLiteral("a.txt"), QStringLiteral("Couldn't record the change.") } }));
            QVERIFY(QFile::exists(a.path));
            QVERIFY(drain(lib.events).isEmpty());
            return;
        }
        // The file moved: it counts as done whatever the journal or index said.
        QCOMPARE(outcome.done, 1);
        QVERIFY(outcome.failed.isEmpty());
        QVERIFY(QFile::exists(moved));
        QCOMPARE(drain(lib.events), finishedEvents(*outcome.batchID));
        const ActionItem item = onlyItem(*lib.db, *outcome.batchID);
        QCOMPARE(ActionItem::rawValue(item.status), expectedStatus);
        QCOMPARE(item.resultPath, std::optional<QString>(moved));

        // …and it can still be put back.
        lib.inject(QStringLiteral("DROP TRIGGER f"));
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    void recoveryOfPendingItems()
    {
        Library lib(true);
        const FileItem still = lib.file(QStringLiteral("still.txt"));
        const BegunBatch begun = lib.db->beginBatch(QStringLiteral("trash"), QStringLiteral("t"),
            QStringLiteral("you"),
            { { QStringLiteral("trash"), still.path, 1 },
                { QStringLiteral("trash"), lib.path(QStringLiteral("moved.txt")), 1 } });
        // Stopped after the trash record was written, before the move: the record
        // must not stay behind for other tools to list.
        const QString infoDir = SystemTrash::homeTrash() + QStringLiteral("/info");
        QDir().mkpath(infoDir);
        QFile orphan(infoDir + QStringLiteral("/still.txt.trashinfo"));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.write("[Trash Info]\nPath=" + QFile::encodeName(still.path).toPercentEncoding("/")
            + "\nDeletionDate=2026-01-01T00:00:00\n");
        orphan.close();

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(!orphan.exists());
        const QList<ActionItem> items = lib.db->items(begun.batch);
        QCOMPARE(items[0].status, ActionItem::Status::skipped);
        QCOMPARE(
            items[0].error, std::optional<QString>(QStringLiteral("Interrupted before it moved.")));
        QCOMPARE(items[1].status, ActionItem::Status::gone);
        QCOMPARE(items[1].error,
            std::optional<QString>(
                QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.")));
        QVERIFY(lib.db->pendingItems().isEmpty());
        QVERIFY(drain(lib.events).isEmpty());
        QVERIFY(QFile::exists(still.path));
    }

    // A folder moved to another file system whose original cannot be removed
    // entirely stays whole where it was, and leaves no copy behind.
    // An archive whose folder cannot be opened to check it is settled as not made, and
    // why is logged.
    void recoveryLogsAnArchiveItCannotCheck()
    {
        Library lib;
        const QString archive = lib.path(QStringLiteral("gone/Photos.zip"));
        const BegunBatch begun = lib.db->beginBatch(QStringLiteral("zip"), QStringLiteral("z"),
            QStringLiteral("you"), { { QStringLiteral("create"), archive, 0 } });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("recovery: the archive .*Photos.zip.* could not be checked")));
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QVERIFY(lib.db->items(begun.batch).first().status != ActionItem::Status::done);
    }

    void crossDeviceFolderThatCannotBeRemovedStaysWhole_data()
    {
        QTest::addColumn<bool>("toTrash");
        QTest::newRow("move to another volume") << false;
        QTest::newRow("trash into the home trash by copy") << true;
    }
    void crossDeviceFolderThatCannotBeRemovedStaysWhole()
    {
        QFETCH(bool, toTrash);
        Library lib(toTrash);
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        std::unique_ptr<LoopVolume> volume;
        QString folder = lib.path(QStringLiteral("Project"));
        if (toTrash) {
            // On a volume whose own trash cannot be made, so the home trash takes it by copy.
            volume = std::make_unique<LoopVolume>();
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->skipReason()));
            lib.extraRoots.append(volume->root());
            QFile blocker(volume->path(QStringLiteral(".Trash-%1").arg(::getuid())));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            folder = volume->path(QStringLiteral("Project"));
        }
        QDir().mkpath(folder + QStringLiteral("/Locked"));
        for (int i = 1; i <= 5; ++i) {
            QFile a(folder + QStringLiteral("/f%1.txt").arg(i)),
                b(folder + QStringLiteral("/Locked/g%1.txt").arg(i));
            QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
            a.write("f");
            b.write("g");
        }
        const QStringList before = listing(folder);
        if (!chattr(QStringLiteral("+i"), folder + QStringLiteral("/Locked/g3.txt")))
            QSKIP("chattr +i is not permitted here");
        const FileItem item = lib.indexed(folder);

        const ActionOutcome outcome = toTrash
            ? lib.actions->trash({ item }, QStringLiteral("t"), QStringLiteral("you")).result()
            : lib.actions->move({ item }, shm.path(), QStringLiteral("m"), QStringLiteral("you"))
                  .result();
        chattr(QStringLiteral("-i"), folder + QStringLiteral("/Locked/g3.txt"));

        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.failed,
            (QList<ActionOutcome::Entry> { { QStringLiteral("Project"),
                QStringLiteral("Folby doesn't have permission to move it.") } }));
        QCOMPARE(listing(folder), before);
        QCOMPARE(readAll(folder + QStringLiteral("/f1.txt")), QByteArray("f"));
        if (toTrash) {
            QCOMPARE(listing(SystemTrash::homeTrash()).join(u','), QStringLiteral("files,info"));
        } else {
            QVERIFY(listing(shm.path()).isEmpty());
        }
        QCOMPARE(ActionItem::rawValue(onlyItem(*lib.db, *outcome.batchID).status),
            QStringLiteral("failed"));
    }

    // When the journal stops taking writes in the middle of a batch, the batch stops
    // before the next file and says so; what moved is recorded.
    void journalStopsTheBatchWhenItCannotRecord()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const FileItem c = lib.file(QStringLiteral("c.txt"), "c");
        // The disk fills once one item is done.
        lib.inject(QStringLiteral("CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN "
                                  "(SELECT COUNT(*) FROM action_items WHERE status = 'done') >= 1 "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        const ActionOutcome outcome = lib.actions
                                          ->move({ a, b, c }, lib.path(QStringLiteral("dest")),
                                              QStringLiteral("m"), QStringLiteral("you"))
                                          .result();
        QCOMPARE(outcome.done, 1);
        QCOMPARE(outcome.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("b.txt"), QStringLiteral("Couldn't record the change.") },
                { QStringLiteral("c.txt"), QStringLiteral("Couldn't record the change.") } }));
        QVERIFY(QFile::exists(lib.path(QStringLiteral("dest/a.txt"))));
        QVERIFY(QFile::exists(b.path) && QFile::exists(c.path));
        const QList<ActionItem> items = lib.db->items(*outcome.batchID);
        QCOMPARE(items[0].status, ActionItem::Status::done);

        // At the next start the untouched files are settled as never moved, and the
        // moved one can be put back.
        lib.inject(QStringLiteral("DROP TRIGGER f"));
        lib.actions->recoverPending().waitForFinished();
        QCOMPARE(lib.db->items(*outcome.batchID)[1].status, ActionItem::Status::skipped);
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    // Another program put another item into the trash place of ours after ours was
    // taken out: undo leaves that item alone.
    void restoreLeavesAnotherItemInTheSlot()
    {
        Library lib(true);
        const FileItem x = lib.file(QStringLiteral("x/report.pdf"), "x's");
        const QString y = lib.tree.write(QStringLiteral("root/y/report.pdf"), "y's");
        const ActionOutcome outcome
            = lib.actions->trash({ x }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString slot = *onlyItem(*lib.db, *outcome.batchID).resultPath;

        // Put back by another program: the item moves out, its record goes.
        if (!QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty()) {
            QProcess restore;
            restore.setWorkingDirectory(lib.path(QStringLiteral("x")));
            restore.start(QStringLiteral("trash-restore"), { lib.path(QStringLiteral("x")) });
            QVERIFY(restore.waitForStarted());
            restore.write("0\n");
            restore.closeWriteChannel();
            QVERIFY(restore.waitForFinished(60000));
        } else {
            FileMover::move(slot, x.path);
            SystemTrash().forget(slot);
        }
        QCOMPARE(readAll(x.path), QByteArray("x's"));
        // Then another file of the same name is trashed into the same place.
        const QString other = SystemTrash().trash(y);
        QCOMPARE(other, slot);

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 0);
        QCOMPARE(back.gone, 1);
        QCOMPARE(readAll(slot), QByteArray("y's"));
        QCOMPARE(SystemTrash::originalPath(slot), y);
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("x/report (restored).pdf"))));
        QCOMPARE(readAll(x.path), QByteArray("x's"));
    }

    // The folder a file goes back to, swapped for a link to a place Folby must not
    // write into, does not receive it.
    void restoreIntoFolderSwappedForLink()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("sub/a.txt"), "a");
        const ActionOutcome outcome
            = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        const QStringList dataBefore = listing(data);
        QVERIFY(QDir(lib.path(QStringLiteral("sub"))).removeRecursively());
        QVERIFY(QFile::link(data, lib.path(QStringLiteral("sub"))));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 0);
        QCOMPARE(back.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("a.txt"), QStringLiteral("It's Folby's own data.") } }));
        QCOMPARE(listing(data), dataBefore);
        QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status,
            ActionItem::Status::done); // still restorable
    }

    // A destination swapped for a link after it was checked: the file still goes
    // into the folder that was checked.
    void moveIntoFolderSwappedMidway()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString dest = lib.tree.mkdir(QStringLiteral("root/dest"));
        const QString elsewhere = lib.tree.mkdir(QStringLiteral("elsewhere"));
        bool swapped = false;
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            if (point != FileActions::Checkpoint::FileIntended || swapped)
                return;
            swapped = ::rename(QFile::encodeName(dest).constData(),
                          QFile::encodeName(lib.path(QStringLiteral("moved-away"))).constData())
                    == 0
                && QFile::link(elsewhere, dest);
        });
        const ActionOutcome outcome
            = lib.actions->move({ a }, dest, QStringLiteral("m"), QStringLiteral("you")).result();
        QVERIFY(swapped);
        QCOMPARE(outcome.done, 1);
        QVERIFY(listing(elsewhere).isEmpty());
        QCOMPARE(readAll(lib.path(QStringLiteral("moved-away/a.txt"))), QByteArray("a"));
    }

    // Undo while the file's disk is not connected fails for now and stays possible.
    void restoreWaitsForItsDisk()
    {
        LoopVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.skipReason()));
        Library lib;
        lib.extraRoots.append(volume.root());
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString onVolume = volume.path(QStringLiteral("stash.txt"));
        QFile f(onVolume);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("s");
        f.close();
        const FileItem s = lib.indexed(onVolume);
        const ActionOutcome moved = lib.actions
                                        ->move({ a }, volume.path(QStringLiteral("Inbox")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        const ActionOutcome back = lib.actions
                                       ->move({ s }, lib.path(QStringLiteral("from-volume")),
                                           QStringLiteral("m"), QStringLiteral("you"))
                                       .result();
        QCOMPARE(moved.done, 1);
        QCOMPARE(back.done, 1);
        QVERIFY(volume.unmount());

        for (const qint64 batch : { *moved.batchID, *back.batchID }) {
            const FileActions::RestoreOutcome undo = lib.actions->restore(batch).result();
            QCOMPARE(undo.restored, 0);
            QCOMPARE(undo.gone, 0);
            QCOMPARE(undo.failed.size(), 1);
            QCOMPARE(undo.failed.first().reason, QStringLiteral("The disk isn't connected."));
            QCOMPARE(onlyItem(*lib.db, batch).status, ActionItem::Status::done);
        }
        QVERIFY(listing(volume.root()).isEmpty()); // nothing made under the mount point

        QVERIFY(volume.mount());
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 1);
        QCOMPARE(lib.actions->restore(*back.batchID).result().restored, 1);
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QCOMPARE(readAll(onVolume), QByteArray("s"));
    }

    // A batch holding a folder and an item of it comes back as one folder, and
    // folders an action made are removed when its undo leaves them empty.
    void undoBringsBackFoldersWhole()
    {
        Library lib;
        const FileItem inner = lib.file(QStringLiteral("Album/inner.jpg"), "i");
        lib.tree.write(QStringLiteral("root/Album/other.jpg"), "o");
        const FileItem album = lib.indexed(lib.path(QStringLiteral("Album")));
        const ActionOutcome trashed
            = lib.actions->trash({ inner, album }, QStringLiteral("t"), QStringLiteral("you"))
                  .result();
        QCOMPARE(trashed.done, 2);
        const FileActions::RestoreOutcome back = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(back.restored, 2);
        QVERIFY(back.renamed.isEmpty());
        QCOMPARE(listing(lib.path(QStringLiteral("Album"))),
            (QStringList { QStringLiteral("inner.jpg"), QStringLiteral("other.jpg") }));
        QVERIFY(!QFile::exists(lib.path(QStringLiteral("Album (restored)"))));

        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        const ActionOutcome moved = lib.actions
                                        ->move({ b }, lib.path(QStringLiteral("New/Deeper")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        QCOMPARE(lib.actions->restore(*moved.batchID).result().restored, 1);
        QVERIFY(!QFileInfo::exists(lib.path(QStringLiteral("New"))));
        QCOMPARE(readAll(b.path), QByteArray("b"));
    }

    // Every source is judged as it really is, links resolved; a path that could
    // name another file than the one checked is refused outright.
    void sourcesAreJudgedAsTheyReallyAre_data()
    {
        using R = SafetyPolicy::Refusal;
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("through a link into the data folder") << "data" << R(R::folbyData).reason();
        QTest::newRow("through a link into a system folder")
            << "system" << R(R::systemLocation).reason();
        QTest::newRow("with a .. component") << "dotdot" << R(R::outsideScope).reason();
        QTest::newRow("with a NUL") << "nul" << R(R::outsideScope).reason();
    }
    void sourcesAreJudgedAsTheyReallyAre()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        Library lib;
        FileItem file = lib.file(QStringLiteral("keep.txt"), "k");
        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        QString watched;
        if (situation == QLatin1String("data")) {
            lib.tree.write(QStringLiteral("victim.sqlite"), "db");
            QFile::copy(lib.tree.path(QStringLiteral("victim.sqlite")),
                data + QStringLiteral("/Folby.sqlite"));
            QVERIFY(QFile::link(data, lib.path(QStringLiteral("link"))));
            file = lib.indexed(lib.path(QStringLiteral("link/Folby.sqlite")));
            watched = data + QStringLiteral("/Folby.sqlite");
        } else if (situation == QLatin1String("system")) {
            QVERIFY(QFile::link(QStringLiteral("/usr/share"), lib.path(QStringLiteral("link"))));
            const QString name = QDir(QStringLiteral("/usr/share"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                     .value(0);
            file = lib.indexed(lib.path(QStringLiteral("link/") + name));
            watched = QStringLiteral("/usr/share/") + name;
        } else if (situation == QLatin1String("dotdot")) {
            watched = lib.tree.write(QStringLiteral("outside.txt"), "o");
            file.path = lib.path(QStringLiteral("sub/../../outside.txt"));
            file.inode = 0;
            lib.tree.mkdir(QStringLiteral("root/sub"));
        } else {
            watched = lib.tree.write(QStringLiteral("root/a"), "a");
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
        QCOMPARE(lib.actions->rename(file, QStringLiteral("renamed"), QStringLiteral("you"))
                     .result()
                     .error(),
            reason);
        QVERIFY(FileMover::exists(watched));
        QVERIFY(lib.db->batches(10).isEmpty());
    }

    // A folder reached through a link whose target's name isn't valid text ("top\xff"):
    // decoded, it would name another folder ("top\uFFFD"), whose files must never be
    // acted on. Both are real folders made from their bytes.
    void pathsThatArentTextAreRefused_data()
    {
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
        const QByteArray root = QFile::encodeName(lib.root());
        const QByteArray raw = root + "/top\xff";
        const QByteArray other = root + "/top\xef\xbf\xbd"; // what "top\xff" decodes to
        QCOMPARE(QFile::decodeName(raw), QFile::decodeName(other));
        for (const QByteArray &folder : { raw, other }) {
            QCOMPARE(::mkdir(folder.constData(), 0755), 0);
            const int fd
                = ::open((folder + "/a.txt").constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(
                ::write(fd, folder.constData(), size_t(folder.size())), ssize_t(folder.size()));
            ::close(fd);
        }
        QCOMPARE(::symlink(raw.constData(), (root + "/link").constData()), 0);
        const FileItem inLink = lib.indexed(lib.path(QStringLiteral("link/a.txt")));
        const FileItem b = lib.file(QStringLiteral("b.txt"));
        const QString otherFolder = QFile::decodeName(other);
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
            QCOMPARE(
                outcome.failed, (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), text } }));
        }
        QCOMPARE(listing(otherFolder), before);
        for (const QByteArray &folder : { raw, other }) {
            QFile file(QFile::decodeName(folder + "/a.txt"));
            if (folder == raw) {
                const int fd = ::open((folder + "/a.txt").constData(), O_RDONLY);
                QVERIFY2(fd >= 0, "the file behind the link is in its place");
                ::close(fd);
            } else {
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), other);
            }
        }
        QVERIFY(lib.db->batches(10).isEmpty());
    }

    // The archive is as private as its most private file, and its folder is judged.
    void zipIsPrivateAndJudged()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const FileItem b = lib.file(QStringLiteral("b.txt"), "b");
        QVERIFY(::chmod(QFile::encodeName(a.path).constData(), 0600) == 0);
        QVERIFY(::chmod(QFile::encodeName(b.path).constData(), 0644) == 0);
        const ActionOutcome made = lib.actions
                                       ->zip({ a, b }, lib.path(QStringLiteral("Private.zip")),
                                           QStringLiteral("z"), QStringLiteral("you"))
                                       .result();
        QCOMPARE(made.done, 2);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(lib.path(QStringLiteral("Private.zip"))).constData(), &st)
            == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        const QString data = qEnvironmentVariable("FOLBY_DATA_DIR");
        QDir().mkpath(data);
        const QStringList dataBefore = listing(data);
        const ActionOutcome refused = lib.actions
                                          ->zip({ a }, data + QStringLiteral("/x.zip"),
                                              QStringLiteral("z"), QStringLiteral("you"))
                                          .result();
        QVERIFY(!refused.batchID);
        QCOMPARE(refused.failed,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("zip"), QStringLiteral("It's Folby's own data.") } }));
        QCOMPARE(listing(data), dataBefore);
    }

    // Failures that end up in results, each with its text.
    void failuresAreReported_data()
    {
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
            QCOMPARE(listing(lib.root()), QStringList { QStringLiteral("pipe") });
        } else if (situation == QLatin1String("trash")) {
            const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
            lib.tree.write(QStringLiteral("blocker"), "x");
            lib.trash
                = std::make_shared<FolderTrash>(lib.tree.path(QStringLiteral("blocker/trash")));
            lib.actions = std::make_unique<FileActions>(
                *lib.db, lib.events, lib.trash, [&lib] { return QStringList { lib.root() }; });
            const ActionOutcome outcome
                = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.failed.size(), 1);
            QCOMPARE(outcome.failed.first().name, QStringLiteral("a.txt"));
            QVERIFY(!outcome.failed.first().reason.isEmpty());
            QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status, ActionItem::Status::failed);
            QCOMPARE(readAll(a.path), QByteArray("a"));
        } else if (situation == QLatin1String("rename")
            || situation == QLatin1String("renameBatch")) {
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
            QVERIFY(QFile::remove(lib.path(QStringLiteral("A.zip"))));
            const FileActions::RestoreOutcome back = lib.actions->restore(*made.batchID).result();
            QCOMPARE(back.gone, 1);
            QCOMPARE(back.restored, 0);
            QCOMPARE(onlyItem(*lib.db, *made.batchID).status, ActionItem::Status::gone);
            QVERIFY(QFile::exists(a.path));
        }
    }

    // The file is back although its status could not be written: it counts, and
    // the next restore settles the journal without moving anything twice.
    void restoreCountsTheFileWhenItsStatusCannotBeWritten()
    {
        Library lib(true);
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const ActionOutcome trashed
            = lib.actions->trash({ a }, QStringLiteral("t"), QStringLiteral("you")).result();
        const QString slot = *onlyItem(*lib.db, *trashed.batchID).resultPath;
        lib.inject(QStringLiteral(
            "CREATE TRIGGER f BEFORE UPDATE ON action_items WHEN NEW.status = 'restored' "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        const FileActions::RestoreOutcome back = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(back.restored, 1);
        QVERIFY(back.failed.isEmpty());
        QCOMPARE(readAll(a.path), QByteArray("a"));
        QVERIFY(SystemTrash::originalPath(slot).isEmpty()); // the trash record is gone with it

        lib.inject(QStringLiteral("DROP TRIGGER f"));
        const FileActions::RestoreOutcome again = lib.actions->restore(*trashed.batchID).result();
        QCOMPARE(again.gone, 0);
        QVERIFY(again.renamed.isEmpty());
        QCOMPARE(onlyItem(*lib.db, *trashed.batchID).status, ActionItem::Status::restored);
        QCOMPARE(listing(lib.root()), QStringList { QStringLiteral("a.txt") });
    }

    // After a crash, recovery removes what Folby left half made: partial copies and
    // archives, trash records reserved for items that never arrived.
    void recoveryRemovesDebris()
    {
        Library lib(true);
        const FileItem still = lib.file(QStringLiteral("still.txt"), "s");
        const QString dest = lib.tree.mkdir(QStringLiteral("root/dest"));
        const BegunBatch moveBatch = lib.db->beginBatch(QStringLiteral("move"), QStringLiteral("m"),
            QStringLiteral("you"), { { QStringLiteral("move"), still.path, 0 } });
        lib.db->intendItem(moveBatch.items[0], dest + QStringLiteral("/still.txt"));
        lib.tree.write(QStringLiteral("root/dest/.folby-partial-0123456789abcdef"), "half a copy");
        lib.tree.write(QStringLiteral("root/dest/.folby-partial-0123456789abcdee/archive.zip"),
            "half an archive");

        const FileItem kept = lib.file(QStringLiteral("kept.txt"), "k");
        const BegunBatch trashBatch
            = lib.db->beginBatch(QStringLiteral("trash"), QStringLiteral("t"),
                QStringLiteral("you"), { { QStringLiteral("trash"), kept.path, 1 } });
        const QString trashDir = SystemTrash::homeTrash();
        QDir().mkpath(trashDir + QStringLiteral("/files"));
        QDir().mkpath(trashDir + QStringLiteral("/info"));
        const QString reserved = trashDir + QStringLiteral("/files/kept.txt");
        lib.db->intendItem(trashBatch.items[0], reserved);
        QFile record(trashDir + QStringLiteral("/info/kept.txt.trashinfo"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write("[Trash Info]\nPath=" + QFile::encodeName(kept.path)
            + "\nDeletionDate=2026-01-01T00:00:00\n");
        record.close();
        QFile empty(trashDir + QStringLiteral("/info/.folby-partial-00000000000000aa"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        lib.actions->recoverPending().waitForFinished();
        QCOMPARE(listing(dest), QStringList {});
        QVERIFY(!record.exists());
        QVERIFY(!empty.exists());
        QCOMPARE(lib.db->items(moveBatch.batch)[0].status, ActionItem::Status::skipped);
        QCOMPARE(lib.db->items(trashBatch.batch)[0].status, ActionItem::Status::skipped);
        QCOMPARE(readAll(still.path), QByteArray("s"));
        QCOMPARE(readAll(kept.path), QByteArray("k"));
    }

    // Crashes in the middle of a move across file systems and of an undo are
    // settled at the next start: nothing lost, nothing doubled.
    void crashMidwayIsSettled_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("checkpoint");
        QTest::newRow("folder move across devices, copy complete")
            << "move-across" << int(FileActions::Checkpoint::FileCopied);
        QTest::newRow("folder move across devices, before the copy")
            << "move-across" << int(FileActions::Checkpoint::FileIntended);
        QTest::newRow("undo, file back") << "restore" << int(FileActions::Checkpoint::FileRestored);
        QTest::newRow("undo across devices, copy complete")
            << "restore-across" << int(FileActions::Checkpoint::FileCopied);
        QTest::newRow("folder move across devices, copy placed, not recorded")
            << "move-across" << int(FileActions::Checkpoint::CopyPlaced);
        QTest::newRow("undo across devices, copy placed, not recorded")
            << "restore-across" << int(FileActions::Checkpoint::CopyPlaced);
    }
    void crashMidwayIsSettled()
    {
        QFETCH(QString, action);
        QFETCH(int, checkpoint);
        QTemporaryDir shm(QStringLiteral("/dev/shm/folby-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm");
        Library lib;
        const QString folder = lib.tree.mkdir(QStringLiteral("root/precious"));
        for (int i = 0; i < 4; ++i)
            lib.tree.write(QStringLiteral("root/precious/f%1.txt").arg(i), "precious");
        lib.indexed(folder);
        const QStringList before = listing(folder);
        QString extra = shm.path();
        if (action.startsWith(QLatin1String("restore"))) {
            const QString to = action == QLatin1String("restore") ? lib.path(QStringLiteral("dest"))
                                                                  : shm.path();
            const ActionOutcome moved = lib.actions
                                            ->move({ *lib.db->file(folder) }, to,
                                                QStringLiteral("m"), QStringLiteral("you"))
                                            .result();
            QCOMPARE(moved.done, 1);
            extra = QString::number(*moved.batchID);
        }

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-helper"), lib.db->path(), lib.root(),
                lib.tree.path(QStringLiteral(".trash")), action, QString::number(checkpoint),
                QString::number(lib.rootID), extra });
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 9);

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QVERIFY(lib.db->itemsBeingUndone().isEmpty());
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        const QString across = shm.path() + QStringLiteral("/precious");
        if (action == QLatin1String("move-across")) {
            if (checkpoint == int(FileActions::Checkpoint::FileCopied)) {
                QCOMPARE(item.status, ActionItem::Status::done);
                QVERIFY(!FileMover::exists(folder));
                QCOMPARE(listing(across), before);
                QCOMPARE(lib.actions->restore(item.batchID).result().restored, 1);
            } else {
                QCOMPARE(item.status, ActionItem::Status::skipped);
                QVERIFY(listing(shm.path()).isEmpty()); // no partial copy left
            }
        } else if (checkpoint == int(FileActions::Checkpoint::CopyPlaced)) {
            // The copy back is dropped; the folder still lies whole where it was
            // moved, and the next undo brings it back under its own name.
            QCOMPARE(item.status, ActionItem::Status::done);
            QVERIFY(!FileMover::exists(folder));
            const FileActions::RestoreOutcome back = lib.actions->restore(item.batchID).result();
            QCOMPARE(back.restored, 1);
            QVERIFY(back.renamed.isEmpty());
        } else {
            QCOMPARE(item.status, ActionItem::Status::restored);
            // A second undo moves nothing and doubles nothing.
            QCOMPARE(lib.actions->restore(item.batchID).result(), FileActions::RestoreOutcome {});
        }
        QCOMPARE(listing(folder), before);
        QCOMPARE(listing(lib.root()).filter(QStringLiteral("restored")), QStringList {});
        QVERIFY(!FileMover::exists(across));
    }

    // A crash at any point leaves every file in place or in the trash, and the
    // journal is settled at the next start.
    void crashLeavesNothingLost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("checkpoint");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("status");
        for (const char *action : { "trash", "move", "rename" }) {
            QTest::addRow("%s, after the batch is begun", action)
                << action << int(FileActions::Checkpoint::BatchBegun) << true << "skipped";
            QTest::addRow("%s, after its place was recorded", action)
                << action << int(FileActions::Checkpoint::FileIntended) << true << "skipped";
            QTest::addRow("%s, after the file changed", action)
                << action << int(FileActions::Checkpoint::FileChanged) << false << "done";
        }
    }
    void crashLeavesNothingLost()
    {
        QFETCH(QString, action);
        QFETCH(int, checkpoint);
        QFETCH(bool, inPlace);
        QFETCH(QString, status);
        Library lib;
        const FileItem file = lib.file(QStringLiteral("precious.txt"), "precious");

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-helper"), lib.db->path(), lib.root(),
                lib.tree.path(QStringLiteral(".trash")), action, QString::number(checkpoint),
                QString::number(lib.rootID) });
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 9); // stopped at the checkpoint

        QCOMPARE(QFile::exists(file.path), inPlace);
        if (!inPlace) {
            const QString elsewhere = action == QLatin1String("trash")
                ? lib.tree.path(QStringLiteral(".trash/precious.txt"))
                : action == QLatin1String("move") ? lib.path(QStringLiteral("dest/precious.txt"))
                                                  : lib.path(QStringLiteral("renamed.txt"));
            QCOMPARE(readAll(elsewhere), QByteArray("precious"));
        }
        QCOMPARE(lib.db->pendingItems().size(), 1);
        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        const qint64 batch = lib.db->batches(1).first().id;
        QCOMPARE(ActionItem::rawValue(onlyItem(*lib.db, batch).status), status);
        // A file that moved can be put back: the journal knew where it was going.
        if (!inPlace) {
            QCOMPARE(lib.actions->restore(batch).result().restored, 1);
            QCOMPARE(readAll(file.path), QByteArray("precious"));
        }
    }

    // The "done" states of a trash batch are written in groups: a crash after some
    // files moved and before their group was written leaves them pending with their
    // places, and recovery finds them in the trash.
    void crashBeforeGroupedDoneIsSettled_data()
    {
        QTest::addColumn<bool>("systemTrash");
        QTest::newRow("folder trash, place recorded per file") << false;
        QTest::newRow("system trash, places and records reserved together") << true;
    }
    void crashBeforeGroupedDoneIsSettled()
    {
        QFETCH(bool, systemTrash);
        Library lib(systemTrash);
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i)
            files.append(lib.file(
                QStringLiteral("grouped-%1.txt").arg(i), "precious " + QByteArray::number(i)));

        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-helper"), lib.db->path(), lib.root(),
                lib.tree.path(QStringLiteral(".trash")), QStringLiteral("trash-several"),
                QString::number(int(FileActions::Checkpoint::FileChanged)),
                QString::number(lib.rootID),
                systemTrash ? QStringLiteral("system") : QStringLiteral("folder") });
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 9); // stopped once the third file had moved

        const qint64 batch = lib.db->batches(1).first().id;
        const QList<ActionItem> items = lib.db->items(batch);
        QCOMPARE(items.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(items[i].status, ActionItem::Status::pending); // no group written yet
            QCOMPARE(QFile::exists(files[i].path), i >= 3);
            if (i < 3)
                QCOMPARE(readAll(*items[i].resultPath), "precious " + QByteArray::number(i));
        }

        lib.actions->recoverPending().waitForFinished();
        QVERIFY(lib.db->pendingItems().isEmpty());
        QStringList statuses;
        for (const ActionItem &item : lib.db->items(batch))
            statuses.append(ActionItem::rawValue(item.status));
        QCOMPARE(statuses,
            QStringList({ QStringLiteral("done"), QStringLiteral("done"), QStringLiteral("done"),
                QStringLiteral("skipped"), QStringLiteral("skipped") }));

        QCOMPARE(lib.actions->restore(batch).result().restored, 3);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readAll(files[i].path), "precious " + QByteArray::number(i));
        if (systemTrash) {
            // Neither the moved files' records nor the two reserved for files that never
            // moved are left behind.
            const QStringList left
                = QDir(SystemTrash::homeTrash() + QStringLiteral("/info")).entryList(QDir::Files);
            QCOMPARE(left.filter(QStringLiteral("grouped-")), QStringList());
        }
    }

    // Nothing is written into a system folder, however the folder is reached: as
    // the destination named, as the folder a file goes back to (swapped for a link),
    // as the folder of an archive.
    void systemFoldersReceiveNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("move into /etc") << "move";
        QTest::newRow("undo into a folder swapped for a link to /etc") << "restore";
        QTest::newRow("zip into /etc") << "zip";
    }
    void systemFoldersReceiveNothing()
    {
        QFETCH(QString, action);
        Library lib;
        const QString name
            = QStringLiteral("folby-test-%1.txt").arg(QCoreApplication::applicationPid());
        const FileItem file = lib.file(QStringLiteral("sub/") + name, "mine");
        const QString inEtc = QStringLiteral("/etc/") + name;
        const QString zipInEtc
            = QStringLiteral("/etc/folby-test-%1.zip").arg(QCoreApplication::applicationPid());
        const QString system
            = SafetyPolicy::Refusal(SafetyPolicy::Refusal::systemLocation).reason();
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
            QVERIFY(QDir(lib.path(QStringLiteral("sub"))).removeRecursively());
            QVERIFY(QFile::link(QStringLiteral("/etc"), lib.path(QStringLiteral("sub"))));
            const FileActions::RestoreOutcome back = lib.actions->restore(*moved.batchID).result();
            QCOMPARE(back.restored, 0);
            QCOMPARE(back.failed, (QList<ActionOutcome::Entry> { { name, system } }));
            QCOMPARE(readAll(lib.path(QStringLiteral("dest/") + name)), QByteArray("mine"));
        } else {
            const ActionOutcome outcome
                = lib.actions->zip({ file }, zipInEtc, QStringLiteral("z"), QStringLiteral("you"))
                      .result();
            QCOMPARE(outcome.done, 0);
            QCOMPARE(outcome.failed,
                (QList<ActionOutcome::Entry> { { QStringLiteral("zip"), system } }));
            QVERIFY(!outcome.batchID);
        }
        QVERIFY(!FileMover::exists(inEtc));
        QVERIFY(!FileMover::exists(zipInEtc));
    }

    // Two processes on one library: the second can't open it while the first works
    // on it, and its recovery leaves the first's batch in progress alone.
    void secondProcessLeavesALiveBatchAlone()
    {
        Library lib(true);
        QList<FileItem> files;
        for (int i = 0; i < 50; ++i)
            files.append(
                lib.file(QStringLiteral("held-%1.txt").arg(i), "held " + QByteArray::number(i)));

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-helper"), lib.db->path(), lib.root(),
                lib.tree.path(QStringLiteral(".trash")), QStringLiteral("trash-held"),
                QString::number(int(FileActions::Checkpoint::FileChanged)),
                QString::number(lib.rootID) });
        QVERIFY(first.waitForStarted());
        // Held after its tenth file went into the trash.
        while (!first.canReadLine())
            QVERIFY(first.waitForReadyRead(60000));
        QCOMPARE(first.readLine(), QByteArray("held\n"));

        try {
            // What the engine (and so the application, a bench, the self-test) takes first.
            LibraryLock::acquire(lib.db->path());
            QFAIL("a second process locked a library another process works on");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Another Folby (process %1) is using this library.")
                             .arg(first.processId())),
                qPrintable(e.message()));
        }
        QVERIFY(LibraryLock::isHeldElsewhere(lib.db->path()));
        lib.actions->recoverPending().waitForFinished();
        QCOMPARE(lib.db->pendingItems().size(), 50); // its "done" states are written in groups

        first.write("go\n");
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!LibraryLock::isHeldElsewhere(lib.db->path()));
        const QList<ActionItem> items = lib.db->items(lib.db->batches(1).first().id);
        QCOMPARE(items.size(), 50);
        for (const ActionItem &item : items) {
            QCOMPARE(item.status, ActionItem::Status::done);
            QCOMPARE(SystemTrash::originalPath(*item.resultPath),
                item.originalPath); // its record is there
        }
    }

    // A trash item that fails after its place in the trash was reserved gives the
    // place up: no record of a file that isn't in the trash.
    void failedTrashItemLeavesNoRecord_data()
    {
        QTest::addColumn<bool>("swapFolder");
        QTest::newRow("file replaced") << false;
        QTest::newRow("folder swapped for a link") << true;
    }
    void failedTrashItemLeavesNoRecord()
    {
        QFETCH(bool, swapFolder);
        Library lib(true);
        const FileItem kept = lib.file(QStringLiteral("sub/reserved-kept.txt"), "kept");
        const FileItem other = lib.file(QStringLiteral("reserved-other.txt"), "other");
        bool changed = false;
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            if (point != FileActions::Checkpoint::FileIntended || std::exchange(changed, true))
                return;
            if (swapFolder) {
                QVERIFY(QDir().rename(
                    lib.path(QStringLiteral("sub")), lib.path(QStringLiteral("sub-real"))));
                QVERIFY(QFile::link(
                    lib.path(QStringLiteral("sub-real")), lib.path(QStringLiteral("sub"))));
            } else {
                // The new file is made while the old one still exists, so it can't be
                // given the old one's inode number back.
                const QString fresh
                    = lib.tree.write(QStringLiteral("root/sub/reserved-kept.new"), "new");
                QVERIFY(QFile::remove(kept.path));
                QVERIFY(QFile::rename(fresh, kept.path));
            }
        });
        const ActionOutcome outcome
            = lib.actions->trash({ kept, other }, QStringLiteral("t"), QStringLiteral("you"))
                  .result();
        QCOMPARE(outcome.done, 1);
        QCOMPARE(outcome.failed,
            (QList<ActionOutcome::Entry> {
                { kept.name, QStringLiteral("It changed since Folby last looked at it.") } }));
        const QStringList records = QDir(SystemTrash::homeTrash() + QStringLiteral("/info"))
                                        .entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(records.filter(QStringLiteral("reserved-")),
            QStringList { QStringLiteral("reserved-other.txt.trashinfo") });
        QVERIFY(QFile::exists(lib.path(QStringLiteral("sub/reserved-kept.txt"))));
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
    }

    // Files moved to the trash whose "done" the journal can't take are reported, and
    // an undo in the same run puts them back, whether the journal works again or not.
    void unrecordedDoneIsReportedAndUndoable_data()
    {
        QTest::addColumn<bool>("journalBack");
        QTest::newRow("journal writable again") << true;
        QTest::newRow("journal still failing") << false;
    }
    void unrecordedDoneIsReportedAndUndoable()
    {
        QFETCH(bool, journalBack);
        Library lib(true);
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i)
            files.append(
                lib.file(QStringLiteral("full-%1.txt").arg(i), "full " + QByteArray::number(i)));
        // The disk fills once the places are recorded: no status can be written.
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            if (point == FileActions::Checkpoint::FileIntended)
                lib.inject(QStringLiteral(
                    "CREATE TRIGGER disk_full BEFORE UPDATE OF status ON action_items "
                    "WHEN NEW.status IN ('done', 'failed') BEGIN SELECT RAISE(FAIL, 'database or "
                    "disk is full'); END"));
        });
        const ActionOutcome outcome
            = lib.actions->trash(files, QStringLiteral("t"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 0);
        QCOMPARE(outcome.bytes, qint64(0));
        QCOMPARE(outcome.failed.size(), 5);
        for (const ActionOutcome::Entry &entry : outcome.failed)
            QCOMPARE(entry.reason, QStringLiteral("Couldn't record the change."));
        for (const FileItem &file : files)
            QVERIFY(!QFile::exists(file.path));
        lib.actions->setCheckpointForTesting({});
        if (journalBack)
            lib.inject(QStringLiteral("DROP TRIGGER disk_full"));

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        QCOMPARE(back.restored, 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readAll(files[i].path), "full " + QByteArray::number(i));
        if (journalBack) {
            for (const ActionItem &item : lib.db->items(*outcome.batchID))
                QCOMPARE(item.status, ActionItem::Status::restored);
        }
        const QStringList records
            = QDir(SystemTrash::homeTrash() + QStringLiteral("/info")).entryList(QDir::Files);
        QCOMPARE(records.filter(QStringLiteral("full-")), QStringList());
    }

    // Undo of a zip trashes the archive zip made and nothing else; a folder made for
    // it goes too when empty.
    void zipUndoTrashesOnlyItsArchive_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("untouched") << "untouched";
        QTest::newRow("folder swapped for a link to a file of that name") << "link";
        QTest::newRow("archive deleted, another saved under its name") << "replaced";
    }
    void zipUndoTrashesOnlyItsArchive()
    {
        QFETCH(QString, situation);
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "a");
        const QString archive = lib.path(QStringLiteral("Archives/a.zip"));
        const ActionOutcome outcome
            = lib.actions->zip({ a }, archive, QStringLiteral("z"), QStringLiteral("you")).result();
        QCOMPARE(outcome.done, 1);
        QString other;
        if (situation == QLatin1String("link")) {
            other = lib.tree.write(QStringLiteral("root/elsewhere/a.zip"), "someone else's");
            QVERIFY(QDir().rename(
                lib.path(QStringLiteral("Archives")), lib.path(QStringLiteral("Archives-moved"))));
            QVERIFY(QFile::link(
                lib.path(QStringLiteral("elsewhere")), lib.path(QStringLiteral("Archives"))));
        } else if (situation == QLatin1String("replaced")) {
            QVERIFY(QFile::remove(archive));
            other
                = lib.tree.write(QStringLiteral("root/Archives/a.zip"), "a download of that name");
        }

        const FileActions::RestoreOutcome back = lib.actions->restore(*outcome.batchID).result();
        if (situation == QLatin1String("untouched")) {
            QCOMPARE(back.restored, 1);
            QVERIFY(!FileMover::exists(
                lib.path(QStringLiteral("Archives")))); // made by the zip, empty now
            QVERIFY(QFile::exists(lib.tree.path(QStringLiteral(".trash/a.zip"))));
        } else {
            QCOMPARE(back.restored, 0);
            QCOMPARE(back.gone, 1);
            QCOMPARE(onlyItem(*lib.db, *outcome.batchID).status, ActionItem::Status::gone);
            QVERIFY(QFile::exists(other));
            QVERIFY(!QFile::exists(lib.tree.path(QStringLiteral(".trash/a.zip"))));
        }
        QCOMPARE(readAll(a.path), QByteArray("a"));
    }

    // Undo of a move puts back the file that was moved, not another file saved
    // under its name since.
    void undoOfAMoveLeavesAnotherFileAlone()
    {
        Library lib;
        const FileItem a = lib.file(QStringLiteral("a.txt"), "moved");
        const ActionOutcome moved = lib.actions
                                        ->move({ a }, lib.path(QStringLiteral("dest")),
                                            QStringLiteral("m"), QStringLiteral("you"))
                                        .result();
        QCOMPARE(moved.done, 1);
        const QString there = lib.path(QStringLiteral("dest/a.txt"));
        QVERIFY(QFile::remove(there));
        lib.tree.write(QStringLiteral("root/dest/a.txt"), "another");

        const FileActions::RestoreOutcome back = lib.actions->restore(*moved.batchID).result();
        QCOMPARE(back.restored, 0);
        QCOMPARE(back.gone, 1);
        QCOMPARE(readAll(there), QByteArray("another"));
        QVERIFY(!QFile::exists(a.path));
    }

    // Killed once the archive is complete in its place, before its "done": the
    // archive is the zip's, and undo takes it away.
    void crashAfterTheArchiveIsWhole()
    {
        Library lib;
        lib.file(QStringLiteral("precious.txt"), "precious");
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-helper"), lib.db->path(), lib.root(),
                lib.tree.path(QStringLiteral(".trash")), QStringLiteral("zip"),
                QString::number(int(FileActions::Checkpoint::FileChanged)),
                QString::number(lib.rootID) });
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 9);
        const QString archive = lib.path(QStringLiteral("precious.zip"));
        QVERIFY(QFile::exists(archive));

        lib.actions->recoverPending().waitForFinished();
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        QCOMPARE(item.status, ActionItem::Status::done);
        QCOMPARE(item.resultPath, archive);
        QCOMPARE(lib.actions->restore(item.batchID).result().restored, 1);
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(readAll(lib.path(QStringLiteral("precious.txt"))), QByteArray("precious"));
    }
};

// Runs one action in a separate process and stops that process dead at a
// checkpoint, as a crash or a power cut would.
static int runCrashHelper(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString root = args.value(3);
    const QString action = args.value(5);
    const auto stopAt = FileActions::Checkpoint(args.value(6).toInt());
    const QString extra = args.value(8);
    FolbyDatabase db(args.value(2));
    EventHub events;
    const bool several = action == QLatin1String("trash-several");
    if (action == QLatin1String("trash-held")) {
        // Works on the library as the application does: holding its lock, and held
        // after its tenth file until told to go on.
        const std::shared_ptr<LibraryLock> lock = LibraryLock::acquire(db.path());
        FileActions actions(
            db, events, std::make_shared<SystemTrash>(), [root] { return QStringList { root }; });
        actions.setCheckpointForTesting([reached = 0](FileActions::Checkpoint point) mutable {
            if (point != FileActions::Checkpoint::FileChanged || ++reached != 10)
                return;
            std::fputs("held\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                ::_exit(3);
        });
        QList<FileItem> files;
        for (int i = 0; i < 50; ++i) {
            const std::optional<FileItem> file
                = db.file(root + QStringLiteral("/held-%1.txt").arg(i));
            if (!file)
                return 2;
            files.append(*file);
        }
        return actions.trash(files, QStringLiteral("t"), QStringLiteral("you")).result().done == 50
            ? 0
            : 4;
    }
    std::shared_ptr<TrashBackend> trash;
    if (several && extra == QLatin1String("system"))
        trash = std::make_shared<SystemTrash>();
    else
        trash = std::make_shared<FolderTrash>(args.value(4));
    FileActions actions(db, events, trash, [root] { return QStringList { root }; });
    // Several files: stopped at the third time the point is reached.
    const int stopAfter = several ? 3 : 1;
    actions.setCheckpointForTesting(
        [stopAt, stopAfter, reached = 0](FileActions::Checkpoint point) mutable {
            if (point == stopAt && ++reached == stopAfter)
                ::_exit(9);
        });
    if (several) {
        QList<FileItem> files;
        for (int i = 0; i < 5; ++i) {
            const std::optional<FileItem> file
                = db.file(root + QStringLiteral("/grouped-%1.txt").arg(i));
            if (!file)
                return 2;
            files.append(*file);
        }
        actions.trash(files, QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
        return 0;
    }
    if (action == QLatin1String("move-across")) {
        const std::optional<FileItem> folder = db.file(root + QStringLiteral("/precious"));
        if (!folder)
            return 2;
        actions.move({ *folder }, extra, QStringLiteral("m"), QStringLiteral("you"))
            .waitForFinished();
        return 0;
    }
    if (action.startsWith(QLatin1String("restore"))) {
        actions.restore(extra.toLongLong()).waitForFinished();
        return 0;
    }
    const std::optional<FileItem> file = db.file(root + QStringLiteral("/precious.txt"));
    if (!file)
        return 2;
    if (action == QLatin1String("trash"))
        actions.trash({ *file }, QStringLiteral("t"), QStringLiteral("you")).waitForFinished();
    else if (action == QLatin1String("zip"))
        actions
            .zip({ *file }, root + QStringLiteral("/precious.zip"), QStringLiteral("z"),
                QStringLiteral("you"))
            .waitForFinished();
    else if (action == QLatin1String("move"))
        actions
            .move({ *file }, root + QStringLiteral("/dest"), QStringLiteral("m"),
                QStringLiteral("you"))
            .waitForFinished();
    else
        actions.rename(*file, QStringLiteral("renamed.txt"), QStringLiteral("you"))
            .waitForFinished();
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--crash-helper") == 0)
        return runCrashHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestFileActions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileactions.moc"
