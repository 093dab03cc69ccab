/*
 * Checks the partial and full digests of files, with the external sha256sum program as the
 * independent reference for file contents. Each test writes its files into a TempTree of its own,
 * so no state passes between tests. The layout test rebuilds the hashed byte string by hand and
 * has the tool hash it; the others compare digests with each other, expect none, or check that
 * hashing leaves the access time alone.
 */
#include "FolbyPlatform/ContentDigest.h"
#include "FolbyPlatform/FileFacts.h"
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

namespace {

// The same size and seed give the same bytes, so a failing row fails again with identical content.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// What sha256sum prints for the file.
QString sha256sum(const QString &path)
{
    QProcess process;
    process.start(u"sha256sum"_s, { path });
    // waitForFinished also returns false when the program cannot be started, so a missing tool
    // yields the empty string that partialDigestLayout turns into a skip.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // The 32 digest bytes print as 64 hex digits; the file name after them is cut off.
    return QString::fromLatin1(process.readAllStandardOutput().left(64));
}

} // namespace

class TestContentDigest : public QObject
{
    Q_OBJECT

private slots:
    // The partial digest is SHA-256 over the size as 8 little-endian bytes, the first
    // 64 KiB and, above 128 KiB, the last 64 KiB: checked against sha256sum of exactly
    // that byte string written out.
    void partialDigestLayout_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("hasTail");
        QTest::newRow("smallest considered") << qint64(1024) << false;
        QTest::newRow("100 KiB: head only") << qint64(100 * 1024) << false;
        QTest::newRow("exactly 128 KiB: head only") << qint64(131072) << false;
        // The head covers bytes 0 to 65535 and the tail 65537 to 131072, so byte 65536 is in
        // neither.
        QTest::newRow("one byte over: head and tail") << qint64(131073) << true;
        QTest::newRow("several blocks") << qint64(3 * 1048576 + 17) << true;
    }

    void partialDigestLayout()
    {
        QFETCH(qint64, size);
        QFETCH(bool, hasTail);
        TempTree tree;
        const QByteArray content = randomBytes(size, quint32(size));
        const QString file = tree.write(u"file.bin"_s, content);

        QByteArray prefix(8, '\0');
        qToLittleEndian<qint64>(size, prefix.data());
        // left() returns everything when the content is shorter, so the 1024 row hashes 8 + 1024
        // bytes.
        prefix += content.left(65536);
        if (hasTail)
            prefix += content.right(65536);
        const QString constructed = tree.write(u"prefix.bin"_s, prefix);

        const QString expected = sha256sum(constructed);
        if (expected.isEmpty())
            QSKIP("sha256sum is not available");
        QCOMPARE(ContentDigest::partial(file, size), std::optional<QString>(expected));
        QCOMPARE(ContentDigest::full(file), std::optional<QString>(sha256sum(file)));
    }

    // Same size and ends, different middles: one partial digest, two full digests.
    void middleChangesOnlyTheFullDigest()
    {
        TempTree tree;
        QByteArray content = randomBytes(400000, 5);
        const QString a = tree.write(u"a"_s, content);
        // Offset 200000 lies past the head and before the tail, which starts at 400000 - 65536 =
        // 334464. XOR with a nonzero value is sure to change the byte.
        content[200000] = char(content[200000] ^ 0x5a);
        const QString b = tree.write(u"b"_s, content);
        QCOMPARE(ContentDigest::partial(a, 400000), ContentDigest::partial(b, 400000));
        QVERIFY(ContentDigest::full(a) != ContentDigest::full(b));
        // The size is part of the partial digest, not of the full one.
        QVERIFY(ContentDigest::partial(a, 400000) != ContentDigest::partial(a, 400001));
    }

    void unreadableFilesHaveNoDigest()
    {
        TempTree tree;
        const QString empty = tree.write(u"empty"_s);
        // A file of size zero gets no partial digest but does have a full one, the SHA-256 of no
        // bytes.
        QVERIFY(!ContentDigest::partial(empty, 0));
        QCOMPARE(ContentDigest::full(empty), std::optional<QString>(sha256sum(empty)));
        QVERIFY(!ContentDigest::partial(tree.path(u"missing"_s), 10));
        QVERIFY(!ContentDigest::full(tree.path(u"missing"_s)));
        QVERIFY(!ContentDigest::full(tree.mkdir(u"folder"_s)));
        // The explicit length is needed because the data begins with a NUL. The zero byte must
        // still give two digits.
        QCOMPARE(ContentDigest::hex(QByteArray("\x00\xff\x10", 3)), u"00ff10"_s);
    }

    void digestingLeavesTheAccessTimeAlone()
    {
        TempTree tree;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime seen = now.addDays(-3); // older than the content: relatime updates it
        const QString control = tree.write(u"control"_s, randomBytes(5000, 1));
        const QString quiet = tree.write(u"quiet"_s, randomBytes(5000, 2));
        QVERIFY(TempTree::setTimes(control, now.addDays(-2), seen));
        QVERIFY(TempTree::setTimes(quiet, now.addDays(-2), seen));
        QFile plain(control);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        plain.readAll();
        plain.close();
        // If even the ordinary read of control left its access time unchanged, an unchanged quiet
        // would prove nothing.
        if (FileFacts::stat(control)->accessed.secsTo(seen) == 0)
            QSKIP("this mount never updates access times");
        QVERIFY(ContentDigest::partial(quiet, 5000));
        QVERIFY(ContentDigest::full(quiet));
        QCOMPARE(FileFacts::stat(quiet)->accessed.toSecsSinceEpoch(), seen.toSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestContentDigest)
#include "tst_contentdigest.moc"
