// The storage of long key lists, kept for the next list: a list handed out again is
// empty, a list another one shares is never emptied, and no more than a few are kept.
#include "FolbyStore/FileKeyLists.h"

#include <QtTest>

using namespace folby;

namespace {

QList<FileKey> filled(qsizetype count)
{
    QList<FileKey> keys = FileKeyLists::take(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.append(FileKey { i + 1, i, i, i });
    return keys;
}

} // namespace

class FileKeyListsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { FileKeyLists::clear(); }
    void keptStorageComesBackEmpty();
    void sharedListsAreLeftAlone();
    void fewAreKept();
};

void FileKeyListsTest::keptStorageComesBackEmpty()
{
    const qsizetype count = FileKeyLists::longList * 2;
    QList<FileKey> first = filled(count);
    const FileKey *storage = first.constData();
    FileKeyLists::giveBack(std::move(first));
    QCOMPARE(FileKeyLists::keptLists(), 1);

    // A list of fewer keys takes it; it holds none of the old ones.
    QList<FileKey> next = FileKeyLists::take(count / 2);
    QCOMPARE(next.constData(), storage);
    QVERIFY(next.isEmpty());
    QCOMPARE(FileKeyLists::keptLists(), 0);
    // A list of more keys than any kept one holds gets storage of its own.
    FileKeyLists::giveBack(std::move(next));
    const QList<FileKey> longer = FileKeyLists::take(count * 2);
    QVERIFY(longer.constData() != storage);
    QVERIFY(longer.capacity() >= count * 2);
    QCOMPARE(FileKeyLists::keptLists(), 1);
}

void FileKeyListsTest::sharedListsAreLeftAlone()
{
    const qsizetype count = FileKeyLists::longList;
    QList<FileKey> list = filled(count);
    const QList<FileKey> copy = list;
    FileKeyLists::giveBack(std::move(list));
    QCOMPARE(FileKeyLists::keptLists(), 0);
    QCOMPARE(copy.size(), count);
    QCOMPARE(copy.last().id, count);
    // Short lists are not kept either.
    FileKeyLists::giveBack(filled(FileKeyLists::longList / 2));
    QCOMPARE(FileKeyLists::keptLists(), 0);
}

void FileKeyListsTest::fewAreKept()
{
    for (int i = 0; i < FileKeyLists::kept + 3; ++i)
        FileKeyLists::giveBack(filled(FileKeyLists::longList + i));
    QCOMPARE(FileKeyLists::keptLists(), FileKeyLists::kept);
    QVERIFY(FileKeyLists::keptBytes()
        >= qint64(FileKeyLists::kept) * FileKeyLists::longList * qint64(sizeof(FileKey)));
    FileKeyLists::clear();
    QCOMPARE(FileKeyLists::keptLists(), 0);
    QCOMPARE(FileKeyLists::keptBytes(), 0);
}

QTEST_GUILESS_MAIN(FileKeyListsTest)
#include "tst_filekeylists.moc"
