/*
 * Checks, with a real `tail -f` as the other process, that OpenFiles lists files held by other
 * programs but not our own, and that RunningPrograms lists that program.
 */
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyPlatform/RunningPrograms.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace folby;
using folby::test::TempTree;

class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void openFilesOfOtherProcesses()
    {
        TempTree tree;
        const QString held = tree.write(QStringLiteral("held by tail.log"), "line\n");
        const QString ours = tree.write(QStringLiteral("held by us.txt"), "ours");
        const QString idle = tree.write(QStringLiteral("idle.txt"), "idle");
        QFile mine(ours);
        QVERIFY(mine.open(QIODevice::ReadOnly));

        const QString tail = QStandardPaths::findExecutable(QStringLiteral("tail"));
        if (tail.isEmpty())
            QSKIP("tail is not installed");
        QProcess holder;
        holder.start(tail, { QStringLiteral("-f"), held });
        QVERIFY(holder.waitForStarted());

        // waitForStarted() may return before tail has opened its file, so the check is repeated
        // until the path turns up.
        QTRY_VERIFY(OpenFiles::paths().contains(held));
        const QSet<QString> open = OpenFiles::paths();
        QVERIFY(!open.contains(ours)); // only this program holds it
        QVERIFY(!open.contains(idle));
        for (const QString &path : open)
            QVERIFY2(path.startsWith(QLatin1Char('/')), qPrintable(path)); // no sockets or pipes

        // The path found may be a symbolic link, so it is resolved before comparing.
        QVERIFY(RunningPrograms::paths().contains(QFileInfo(tail).canonicalFilePath()));
        holder.kill();
        holder.waitForFinished();
        // The path must drop out again once its holder is gone.
        QTRY_VERIFY(!OpenFiles::paths().contains(held));
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
