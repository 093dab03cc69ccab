/*
 * Runs a Python helper that shows a folder through FUSE, and steers it over its standard input and
 * output. The constructor checks what the mount needs, starts the helper and waits for its
 * "mounted" line. After that tell() sends one command at a time and waits for the answer. All
 * output gathers in m_said, which is only added to and searched, never cleared.
 */
#include "tests/support/HeldReads.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace folby::test {

HeldReads::HeldReads(const QString &source)
{
    // Each check that fails leaves its reason and returns before the helper starts, so m_mounted
    // stays false.
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a FUSE folder needs root");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_reason = QStringLiteral("FUSE is not available (no /dev/fuse)");
        return;
    }
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/fusepy.py"))) {
        m_reason = QStringLiteral("python3-fusepy is not installed");
        return;
    }
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    m_mountPoint = m_dir.path() + QStringLiteral("/held");
    QDir().mkpath(m_mountPoint);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(FOLBY_TEST_SUPPORT_DIR "/held-reads.py"), source, m_mountPoint });
    // The helper says "mounted" once the folder answers; it ends at once if it cannot.
    const bool mounted = QTest::qWaitFor(
        [this] {
            m_said += m_process.readAllStandardOutput();
            return m_said.contains("mounted\n") || m_process.state() == QProcess::NotRunning;
        },
        30000);
    // The wait also ends when the helper does, so its output has to be looked at once more.
    m_mounted = mounted && m_said.contains("mounted\n");
    if (!m_mounted)
        m_reason = QStringLiteral("the FUSE helper did not mount the folder");
}

HeldReads::~HeldReads()
{
    // Covers a helper that was never started as well as one that has ended.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Waiting reads are let go first; then the lazy unmount detaches the folder even if it is in
    // use, and the helper sees the end of its input. If it is still there after 30 seconds it is
    // killed.
    release();
    QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint });
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
    m_process.waitForFinished();
}

void HeldReads::tell(const QByteArray &line)
{
    const auto switched = [this] {
        m_said += m_process.readAllStandardOutput();
        return m_said.count("switched\n");
    };
    // Counted before the command goes out, so that answers to earlier commands are not taken for
    // this one: with two "switched" lines so far, the wait is for a third.
    const qsizetype before = switched();
    m_process.write(line + '\n');
    m_process.waitForBytesWritten();
    // In effect before the test goes on.
    QTest::qWaitFor([&] { return switched() > before; }, 30000);
}

void HeldReads::holdContents() { tell("hold contents"); }

void HeldReads::holdListings() { tell("hold listings"); }

void HeldReads::release() { tell("release"); }

bool HeldReads::isHolding(const QString &relative)
{
    m_said += m_process.readAllStandardOutput();
    // The line stays in m_said, so the answer remains true after release().
    return m_said.contains("held /" + relative.toUtf8() + '\n');
}

} // namespace folby::test
