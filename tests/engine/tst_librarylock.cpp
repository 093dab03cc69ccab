#include "FolbyCore/Error.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyStore/LibraryLock.h"
#include "tests/support/TempTree.h"

#include <QtTest>

#include <sys/stat.h>

using namespace folby;
using folby::test::TempTree;

// One process per library rests on the lock file beside the database. When something
// else than a plain file stands in its place (a folder, a link, a pipe) the lock can't
// be taken, and a library opened without it could be worked on by two processes at
// once: it is not opened at all, with a message that says why.
class TestLibraryLock : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_env;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        qputenv("FOLBY_DATA_DIR", QFile::encodeName(m_env.path() + QStringLiteral("/data")));
    }

    void lockFileMustBePlain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("link to a file") << QStringLiteral("link") << false;
        QTest::newRow("link to nowhere") << QStringLiteral("dangling") << false;
        QTest::newRow("link to a folder") << QStringLiteral("folder link") << false;
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("plain file left by an earlier run") << QStringLiteral("file") << true;
    }
    void lockFileMustBePlain()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        TempTree tree;
        const QString database = tree.path(QStringLiteral("lib/Folby.sqlite"));
        const QString lock = LibraryLock::lockPath(database);
        const QString elsewhere = tree.write(QStringLiteral("elsewhere.txt"), "keep\n");
        tree.mkdir(QStringLiteral("lib"));
        if (kind == QLatin1String("folder"))
            tree.mkdir(QStringLiteral("lib/Folby.sqlite.lock"));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, lock));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(tree.path(QStringLiteral("nowhere")), lock));
        else if (kind == QLatin1String("folder link"))
            QVERIFY(QFile::link(tree.mkdir(QStringLiteral("other")), lock));
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        else
            tree.write(QStringLiteral("lib/Folby.sqlite.lock"), "12345\n");

        // Nobody holds it, whatever it is; asking never hangs on a pipe.
        QVERIFY(!LibraryLock::isHeldElsewhere(database));
        if (opens) {
            const auto held = LibraryLock::acquire(database);
            QVERIFY(held);
            QCOMPARE(test::readAll(lock), QByteArray::number(qint64(::getpid())) + '\n');
            Engine engine(
                database, std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));
            QVERIFY(QFileInfo::exists(database));
            return;
        }
        try {
            LibraryLock::acquire(database);
            QFAIL("a library whose lock file isn't a plain file was locked");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("isn't a plain file")),
                qPrintable(e.message()));
            QVERIFY2(e.message().contains(lock), qPrintable(e.message()));
        }
        try {
            Engine engine(
                database, std::make_shared<FolderTrash>(tree.path(QStringLiteral("trash"))));
            QFAIL("an engine opened a library without its lock");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("isn't a plain file")),
                qPrintable(e.message()));
        }
        // Nothing was made or written: no database, the link's target as it was.
        QVERIFY(!QFileInfo::exists(database));
        QCOMPARE(test::readAll(elsewhere), QByteArray("keep\n"));
        QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("nowhere"))));
        QVERIFY(QDir(tree.path(QStringLiteral("other"))).isEmpty()
            || kind != QLatin1String("folder link"));
    }
};

QTEST_GUILESS_MAIN(TestLibraryLock)
#include "tst_librarylock.moc"
