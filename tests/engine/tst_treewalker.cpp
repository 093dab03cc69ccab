/*
 * Runs TreeWalker over small temporary trees and checks which entries it hands to its callback,
 * which folders it leaves out and how it ends early. The callback may run on several threads at
 * once, so the tests collect paths in sets behind a mutex, or count with atomics, and compare them
 * after walk() has returned. Paths are compared relative to the tree's root, which keeps the
 * expectations free of the temporary folder's name. The last test feeds raw bytes to the name
 * check alone.
 */
#include "FolbyEngine/TreeWalker.h"
#include "tests/support/CrawlFixture.h"

#include <QDir>
#include <QMutex>
#include <QtTest>

using namespace folby;
using namespace folby::test;

class TestTreeWalker : public QObject
{
    Q_OBJECT
private slots:
    void walksWhatIndexingSees_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void walksWhatIndexingSees()
    {
        QFETCH(int, threads);
        TempTree tree;
        QVERIFY(CrawlFixture::build(tree));
        QMutex mutex;
        QSet<QString> seen;
        QSet<QString> packages;
        int duplicates = 0;
        // The second argument is the data directory to leave out; a path that doesn't exist leaves
        // nothing out, so the whole fixture is walked.
        const TreeWalker walker(QDir::homePath(), QStringLiteral("/nonexistent"), threads);
        const auto counts = walker.walk(tree.root(), [&](TreeWalker::Entry &&e, int worker) {
            // A failed check in here returns from the callback only, not from the test; the
            // failure is still recorded.
            QVERIFY(worker >= 0 && worker < threads);
            QMutexLocker lock(&mutex);
            // Drops the root and the slash after it: with root "/tmp/t", "/tmp/t/a/b.txt" becomes
            // "a/b.txt".
            const QString relative = e.path.mid(tree.root().size() + 1);
            // A set would swallow an entry handed out twice, for instance by two workers, so
            // repeats are counted before inserting.
            if (seen.contains(relative))
                ++duplicates;
            seen.insert(relative);
            if (e.isPackage)
                packages.insert(relative);
            QVERIFY(!e.stat.isSymlink);
            // A folder is reported only when it is a package, which counts as one entry; ordinary
            // folders are walked through without a callback.
            QCOMPARE(e.stat.isDirectory, e.isPackage);
        });
        QVERIFY(counts.rootOpened);
        QCOMPARE(duplicates, 0);
        QCOMPARE(seen, CrawlFixture::recorded());
        QCOMPARE(packages, CrawlFixture::packages());
        QCOMPARE(counts.skipped.names, qint64(CrawlFixture::badNames));
    }

    void prunesTheDataDirectoryButNotItsNamesakes()
    {
        TempTree tree;
        tree.write(QStringLiteral("data/Folby.sqlite"));
        tree.write(QStringLiteral("data2/keep.txt"));
        QSet<QString> seen;
        QMutex mutex;
        // "data2" starts with the same letters as the pruned "data", so a comparison by bare
        // prefix would lose keep.txt too.
        TreeWalker(QDir::homePath(), tree.path(QStringLiteral("data")), 2)
            .walk(tree.root(), [&](TreeWalker::Entry &&e, int) {
                QMutexLocker lock(&mutex);
                seen.insert(e.path.mid(tree.root().size() + 1));
            });
        QCOMPARE(seen, QSet<QString> { QStringLiteral("data2/keep.txt") });
    }

    void stopsWhenAsked()
    {
        TempTree tree;
        for (int i = 0; i < 50; ++i)
            tree.write(QStringLiteral("d%1/f.txt").arg(i));
        // Atomic because three workers write and read them without the mutex.
        std::atomic<bool> stop = false;
        std::atomic<int> visits = 0;
        TreeWalker(QDir::homePath(), {}, 3)
            .walk(
                tree.root(),
                [&](TreeWalker::Entry &&, int) {
                    ++visits;
                    stop = true;
                },
                &stop);
        // With 50 folders there is plenty left to visit when the first callback sets the flag, so
        // a walker that ignored it would go well past 3.
        QVERIFY(visits >= 1);
        QVERIFY(visits <= 3); // at most one entry per thread after the stop
    }

    void missingOrUnreadableFolders()
    {
        TempTree tree;
        const auto missing = TreeWalker(QDir::homePath(), {}, 2)
                                 .walk(tree.path(QStringLiteral("gone")), [](auto &&, int) {});
        QVERIFY(!missing.rootOpened);

        tree.write(QStringLiteral("open/a.txt"));
        tree.write(QStringLiteral("locked/b.txt"));
        QFile::setPermissions(tree.path(QStringLiteral("locked")), QFileDevice::Permissions());
        // Root can read the folder despite its empty permissions, and the test would then prove
        // nothing, so it is skipped.
        if (::access(QFile::encodeName(tree.path(QStringLiteral("locked"))).constData(), R_OK)
            == 0) {
            // The rights are given back before leaving, so that the temporary tree can be deleted.
            QFile::setPermissions(tree.path(QStringLiteral("locked")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("running with rights that read any folder");
        }
        QSet<QString> seen;
        QMutex mutex;
        TreeWalker(QDir::homePath(), {}, 2).walk(tree.root(), [&](TreeWalker::Entry &&e, int) {
            QMutexLocker lock(&mutex);
            seen.insert(e.path.mid(tree.root().size() + 1));
        });
        // Comes before the comparison, since a failing QCOMPARE returns at once and would leave
        // the folder locked.
        QFile::setPermissions(tree.path(QStringLiteral("locked")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(seen, QSet<QString> { QStringLiteral("open/a.txt") });
    }

    void utf8Validation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("plain.txt") << true;
        QTest::newRow("two bytes") << QByteArray("caf\xc3\xa9") << true;
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80 x") << true;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << false;
        // The byte e2 announces three bytes and only two are there. The check has to stop at the
        // given size and not read on.
        QTest::newRow("cut short") << QByteArray("ab\xe2\x82") << false;
        // c0 af would decode to "/", which UTF-8 allows only as the single byte 2f.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << false;
        // Decodes to U+D800, a surrogate half, which UTF-8 may not encode.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        // Decodes to U+110000, one past the last code point, U+10FFFF.
        QTest::newRow("beyond unicode") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("stray continuation") << QByteArray("\x80") << false;
    }
    void utf8Validation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(TreeWalker::isValidUtf8(bytes.constData(), size_t(bytes.size())), valid);
    }
};

QTEST_GUILESS_MAIN(TestTreeWalker)
#include "tst_treewalker.moc"
