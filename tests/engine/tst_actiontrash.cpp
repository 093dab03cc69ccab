/*
 * Trashes files through the file actions and restores them, comparing the outcome, the batch items
 * in the database, the files on disk and the records in the home trash. One test takes a batch of
 * usable and unusable files through trash, restore and a second restore. The other changes a file
 * while the batch is running, by way of a checkpoint callback. Both use one scratch environment,
 * so anything left in its trash is still there for the next run.
 */
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace folby;
using folby::test::drain;
using folby::test::finishedEvents;
using folby::test::readAll;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

class TestTrashAction : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them, so none works without
    // the scratch environment.
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    void trashAndPutBack()
    {
        Library lib(true);
        FileItem a = lib.file(QStringLiteral("docs/a.txt"), "aaa");
        // The two sizes differ to show which one counts: 100 from here plus the 4 bytes of b.txt
        // make 104, where size would give 304.
        a.privateSize = 100;
        a.size = 300;
        const FileItem b = lib.file(QStringLiteral("b.txt"), "bbbb");
        const FileItem missing = lib.indexed(lib.path(QStringLiteral("never-existed.txt")));
        // Written beside the library's root folder and not in it, so it is refused for its place
        // although the file exists.
        const FileItem outside
            = lib.indexed(lib.tree.write(QStringLiteral("elsewhere/c.txt"), "c"));

        const ActionOutcome outcome = lib.actions
                                          ->trash({ a, outside, b, missing },
                                              QStringLiteral("Trash 2"), QStringLiteral("you"))
                                          .result();
        QVERIFY(outcome.batchID);
        QCOMPARE(outcome.done, 2);
        QCOMPARE(outcome.bytes, qint64(100 + 4));
        // Skips keep the order of the request. b.txt comes after the first of them and is still
        // trashed, so a skip doesn't end the batch.
        QCOMPARE(outcome.skipped,
            (QList<ActionOutcome::Entry> {
                { QStringLiteral("c.txt"),
                    SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason() },
                { QStringLiteral("never-existed.txt"),
                    QStringLiteral("It was already moved or deleted.") } }));
        QVERIFY(outcome.failed.isEmpty());
        // Draining here also empties the queue, so the check after the restore sees only what
        // restore sent.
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
        // Checks that another program can read the records too. Where trash-list isn't installed,
        // findExecutable returns an empty string and the check is passed over.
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
        // The files have left the trash by now, yet the items must not be counted as gone: they
        // were already restored.
        QCOMPARE(again, FileActions::RestoreOutcome {});
    }

    // A trash item that fails after its place in the trash was reserved gives the
    // place up: no record of a file that isn't in the trash.
    void failedTrashItemLeavesNoRecord_data()
    {
        QTest::addColumn<bool>("swapFolder");
        QTest::newRow("file replaced") << false;
        QTest::newRow("folder swapped for a link") << true;
    }

    // Changes the disk at the first FileIntended checkpoint, when trash is at work on the first
    // file of the list. Only that file may fail; the other is still trashed and can be restored.
    void failedTrashItemLeavesNoRecord()
    {
        QFETCH(bool, swapFolder);
        Library lib(true);
        const FileItem kept = lib.file(QStringLiteral("sub/reserved-kept.txt"), "kept");
        const FileItem other = lib.file(QStringLiteral("reserved-other.txt"), "other");
        bool changed = false;
        lib.actions->setCheckpointForTesting([&](FileActions::Checkpoint point) {
            // std::exchange returns the old value, so the first FileIntended goes on and later
            // ones return. The point is compared first, or a checkpoint of another kind would use
            // up the one change.
            if (point != FileActions::Checkpoint::FileIntended || std::exchange(changed, true))
                return;
            // After this swap the path still leads, through the link, to the same file. It must
            // fail all the same, so looking at the file alone isn't enough.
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
        // Both names start with reserved-, which keeps records of other tests out of the
        // comparison.
        QCOMPARE(records.filter(QStringLiteral("reserved-")),
            QStringList { QStringLiteral("reserved-other.txt.trashinfo") });
        QVERIFY(QFile::exists(lib.path(QStringLiteral("sub/reserved-kept.txt"))));
        // This also takes reserved-other.txt out of the trash, so the next data row finds the
        // record name free again.
        QCOMPARE(lib.actions->restore(*outcome.batchID).result().restored, 1);
    }
};

QTEST_GUILESS_MAIN(TestTrashAction)
#include "tst_actiontrash.moc"
