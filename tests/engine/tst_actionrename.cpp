/*
 * Renames files one at a time and in a batch, and checks the two sets of rules against each other:
 * a batch cleans names and numbers clashes, while a single rename turns them down with a message.
 * Names refused up front leave no trace in the journal; a rename that fails on the disk is
 * recorded as failed. Each test uses its own Library and reads the result, the database and the
 * files after the action has finished.
 */
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/ActionLibrary.h"

#include <QProcess>
#include <QtTest>

using namespace folby;
using folby::test::chattr;
using folby::test::drain;
using folby::test::onlyItem;
using folby::test::useScratchEnvironment;
using Library = folby::test::ActionLibrary;

class TestRenameAction : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase() { QVERIFY(useScratchEnvironment(m_env)); }

    void renameSeveral()
    {
        Library lib;
        const FileItem first = lib.file(QStringLiteral("scan1.pdf"));
        const FileItem second = lib.file(QStringLiteral("scan2.pdf"));
        const FileItem same = lib.file(QStringLiteral("keep.pdf"));
        const FileItem third = lib.file(QStringLiteral("scan3.pdf"));
        const FileItem fourth = lib.file(QStringLiteral("scan4.pdf"));
        lib.file(QStringLiteral("Invoice.pdf"));
        // Six requests lead to four renames. "  Tax/2024 \n" is trimmed and its slash becomes a
        // dash, giving "Tax-2024"; the second file wants the same name and gets "Tax-2024 2".
        // "Invoice.pdf" exists already, so the next two become "Invoice 2.pdf" and "Invoice
        // 3.pdf", with the number before the extension. A file's own name and ".." change nothing.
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
        // The two requests that change nothing aren't reported as skipped either, and the journal
        // below has items for the four renames alone.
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
        // QChar(0) puts a real NUL inside the name. As a C string it would end there, and the file
        // would be called "a".
        QCOMPARE(lib.actions
                     ->rename(file, QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                         QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("Enter a different name."));
        // A single rename doesn't pick a numbered name as the batch does: the user chose this one
        // and is told that it's taken.
        QCOMPARE(lib.actions->rename(file, QStringLiteral("Taken.png"), QStringLiteral("you"))
                     .result()
                     .error(),
            QStringLiteral("A file with that name already exists."));
        // None of the five refusals above reached the journal, so the batch read further down is
        // the successful rename's.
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
        // The last argument of rename ends up as the batch's source, which tells an automatic
        // rename from one by the user.
        QCOMPARE(batch.source, QStringLiteral("auto-name"));
        QCOMPARE(drain(lib.events).size(), 2);
        QVERIFY(lib.db->file(renamed.value().path));
    }

    void renameThatFailsOnDiskIsRecorded()
    {
        Library lib;
        const FileItem file = lib.file(QStringLiteral("locked/a.txt"));
        // An immutable folder lets no entry change its name. The new name itself is acceptable, so
        // the rename gets past the name checks and fails on the disk.
        if (QProcess::execute(QStringLiteral("chattr"),
                { QStringLiteral("+i"), lib.path(QStringLiteral("locked")) })
            != 0)
            QSKIP("chattr +i is not permitted here");
        const Result<FileActions::Renamed> result
            = lib.actions->rename(file, QStringLiteral("b.txt"), QStringLiteral("you")).result();
        // Lifted before the checks, since a failed check would return and leave a folder that
        // can't be removed.
        QProcess::execute(
            QStringLiteral("chattr"), { QStringLiteral("-i"), lib.path(QStringLiteral("locked")) });
        QCOMPARE(result.error(), QStringLiteral("Folby doesn't have permission to move it."));
        // A batch exists here, unlike after a refused name, and its one item keeps the same
        // message the caller got.
        const ActionItem item = onlyItem(*lib.db, lib.db->batches(1).first().id);
        QCOMPARE(item.status, ActionItem::Status::failed);
        QCOMPARE(item.error,
            std::optional<QString>(QStringLiteral("Folby doesn't have permission to move it.")));
        QVERIFY(item.reversible);
        // Nothing changed on the disk, so listeners aren't told of anything.
        QVERIFY(drain(lib.events).isEmpty());
        QVERIFY(QFile::exists(file.path));
    }
};

QTEST_GUILESS_MAIN(TestRenameAction)
#include "tst_actionrename.moc"
