#include "FolbyPlatform/VolumeSpace.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace folby;
using folby::test::TempTree;

namespace {

// Free space moves while other programs write; two of our reads around the mount
// table's one bound it, with a little room for what changed in between.
constexpr qint64 kSlack = 16LL * 1024 * 1024;

// `--probe PATH`: prints whether the mount table lists a volume for PATH, then our
// figures, for the parent to read from a process that sees no mount table.
int probe(const char *path)
{
    const QString p = QString::fromLocal8Bit(path);
    const QStorageInfo listed(p);
    const auto space = VolumeSpace::of(p);
    std::printf("%d %lld %lld\n", listed.isValid() ? 1 : 0,
        space ? static_cast<long long>(space->available) : -1LL,
        space ? static_cast<long long>(space->total) : -1LL);
    return 0;
}

} // namespace

class TestVolumeSpace : public QObject
{
    Q_OBJECT
private slots:
    void sameFiguresAsTheMountTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("temporary folder") << QDir::tempPath();
        QTest::newRow("root") << QStringLiteral("/");
    }

    void sameFiguresAsTheMountTable()
    {
        QFETCH(QString, path);
        const auto before = VolumeSpace::of(path);
        const QStorageInfo listed(path);
        const auto after = VolumeSpace::of(path);
        if (!listed.isValid() || !listed.isReady())
            QSKIP("the mount table lists no volume for this folder here");
        QVERIFY(before && after);
        QCOMPARE(before->total, listed.bytesTotal());
        QCOMPARE(after->total, listed.bytesTotal());
        const qint64 low = qMin(before->available, after->available) - kSlack;
        const qint64 high = qMax(before->available, after->available) + kSlack;
        QVERIFY2(listed.bytesAvailable() >= low && listed.bytesAvailable() <= high,
            qPrintable(QStringLiteral("%1 not within [%2, %3]")
                           .arg(listed.bytesAvailable())
                           .arg(low)
                           .arg(high)));
        QVERIFY(before->available <= before->total);
    }

    void noFiguresForWhatCantBeRead()
    {
        TempTree tree;
        QVERIFY(!VolumeSpace::of(tree.path(QStringLiteral("missing/deeper"))));
        QVERIFY(!VolumeSpace::of(QString()));
    }

    // A process that sees no mount table (as inside a chroot whose /proc lists mounts
    // outside it) still gets the folder's figures.
    void answersWhereTheMountTableListsNoVolume()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare is not installed");
        TempTree tree;
        // An ordinary user gets a mount namespace of its own inside a user namespace.
        QStringList namespaces { QStringLiteral("--mount") };
        if (::geteuid() != 0)
            namespaces = QStringList { QStringLiteral("--user"), QStringLiteral("--map-root-user") }
                + namespaces;
        QProcess child;
        child.start(unshare,
            namespaces
                + QStringList { QStringLiteral("--fork"), QStringLiteral("sh"),
                    QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs none /proc && exec \"$0\" --probe \"$1\""),
                    QCoreApplication::applicationFilePath(), tree.root() });
        QVERIFY(child.waitForFinished(60'000));
        if (child.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ")
                + QString::fromLocal8Bit(child.readAllStandardError()).trimmed()));
        const QStringList fields
            = QString::fromLatin1(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(fields.size(), 3);
        const auto here = VolumeSpace::of(tree.root());
        QVERIFY(here);
        QCOMPARE(fields.at(2).toLongLong(), here->total);
        QVERIFY(qAbs(fields.at(1).toLongLong() - here->available) <= kSlack);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--probe") == 0)
        return probe(argv[2]);
    QCoreApplication app(argc, argv);
    TestVolumeSpace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_volumespace.moc"
