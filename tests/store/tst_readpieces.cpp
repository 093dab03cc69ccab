// Long reads split into short read transactions, with the library changed between
// their pieces: every result must be what one read at the end would give.
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/NameCatalog.h"
#include "FolbyStore/Sql/SqlConnection.h"
#include "tests/support/FileFixture.h"
#include "tests/support/TempDatabase.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

const QString kEffective = u"COALESCE(added_at, created_at, modified_at)"_s;

enum class Change { laterToFront, earlierToBack, earlierRemoved, added };

struct Order
{
    QString sql;
    bool byDate = true;
    bool descending = true;
};

Order orderNamed(const QString &name)
{
    if (name == u"newest"_s)
        return { kEffective + u" DESC, id DESC"_s, true, true };
    if (name == u"oldest"_s)
        return { kEffective + u" ASC, id ASC"_s, true, false };
    if (name == u"largest"_s)
        return { u"size DESC, id DESC"_s, false, true };
    return { u"size ASC, id ASC"_s, false, false };
}

QList<qint64> idsOf(const QList<FileKey> &keys)
{
    QList<qint64> ids;
    for (const FileKey &key : keys)
        ids << key.id;
    return ids;
}

} // namespace

class TestReadPieces : public QObject
{
    Q_OBJECT

    test::TempDatabase m_db;
    qint64 m_root = 0;
    int m_betweens = 0;

    void write(const QString &sql, const QList<SqlValue> &arguments = {})
    {
        m_db->writer().write([&](SqlConnection &c) {
            SqlStatement statement(c.handle(), sql);
            statement.bindAll(arguments);
            statement.run();
        });
    }

    // Files 0–29: distinct sizes, one day apart, every tenth without a date.
    void addFiles(int count)
    {
        QList<FileItem> items;
        for (int i = 0; i < count; ++i) {
            const std::optional<QDateTime> date = i % 10 == 9
                ? std::nullopt
                : std::optional<QDateTime>(
                    QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).addDays((i * 7) % count));
            FileItem item
                = test::makeFile(m_root, u"/r/file-%1.txt"_s.arg(i), 1000 + (i * 11) % 97, date);
            item.inode = i + 1;
            items << item;
        }
        m_db->upsert(items);
    }

    // Runs `change` once, between the first two pieces of the next split read.
    void changeBetweenPieces(std::function<void()> change, qint64 rows = 4)
    {
        m_betweens = 0;
        m_db->setReadPieces({ rows, [this, change] {
                                 if (m_betweens++ == 0)
                                     change();
                             } });
    }

    void readWhole() { m_db->setReadPieces({ 1'000'000, {} }); }

    // `files` files named by characters of `alphabet` drawn from `seed`, `shortest` to
    // `longest` of them, each name followed by "-" and the file's number.
    QList<FileItem> addFilesNamedAtRandom(
        int files, quint32 seed, const QString &alphabet, int shortest, int longest)
    {
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        QList<FileItem> items;
        for (int i = 0; i < files; ++i) {
            const int length = shortest == longest
                ? shortest
                : shortest + int((next() >> 16) % quint32(longest - shortest + 1));
            QString name;
            for (int c = 0; c < length; ++c)
                name += alphabet.at(int((next() >> 16) % quint32(alphabet.size())));
            FileItem item = test::makeFile(m_root, u"/r/%1-%2.txt"_s.arg(name).arg(i), 100 + i);
            item.inode = i + 1;
            items << item;
        }
        m_db->upsert(items);
        return items;
    }

    // Sets the file's sort key so that it comes first (or last) in the order.
    void moveTo(const Order &order, qint64 id, bool front)
    {
        if (order.byDate) {
            // A file without a date comes last newest first, first oldest first.
            const bool undated = front != order.descending;
            write(
                u"UPDATE files SET added_at = NULL, created_at = NULL, modified_at = ? WHERE id = ?"_s,
                { undated ? SqlValue() : SqlValue(u"2031-06-01 00:00:00.000"_s), id });
        } else {
            const bool big = front == order.descending;
            write(u"UPDATE files SET size = ? WHERE id = ?"_s, { big ? 1'000'000 : 1, id });
        }
    }

private slots:
    void init()
    {
        m_db = test::temporaryDatabase();
        m_root = *m_db->addRoot(u"/r"_s, u"vol"_s, u"folder"_s).id;
    }

    void cleanup() { m_db.reset(); }

    void listKeysStayWholeWhenRowsChangeBetweenPieces_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<Change>("change");
        QTest::addColumn<qint64>("limit");
        const QList<std::pair<const char *, Change>> changes {
            { "a later row moves to the front", Change::laterToFront },
            { "an earlier row moves to the back", Change::earlierToBack },
            { "an earlier row is removed", Change::earlierRemoved },
            { "rows are added at both ends", Change::added },
        };
        for (const QString &order : { u"newest"_s, u"oldest"_s, u"largest"_s, u"smallest"_s }) {
            for (const auto &[name, change] : changes) {
                for (qint64 limit : { 100, 17 }) {
                    QTest::addRow("%s, %s, limit %lld", qPrintable(order), name, limit)
                        << order << change << limit;
                }
            }
        }
    }

    void listKeysStayWholeWhenRowsChangeBetweenPieces()
    {
        QFETCH(QString, order);
        QFETCH(Change, change);
        QFETCH(qint64, limit);
        const Order o = orderNamed(order);
        addFiles(30);
        readWhole();
        const QList<FileKey> before = m_db->fileKeys(u"1"_s, {}, o.sql, 1000);
        QCOMPARE(before.size(), 30);

        changeBetweenPieces([&] {
            switch (change) {
            case Change::laterToFront:
                moveTo(o, before.last().id, true);
                break;
            case Change::earlierToBack:
                moveTo(o, before.first().id, false);
                break;
            case Change::earlierRemoved:
                write(u"DELETE FROM files WHERE id = ?"_s, { before.at(1).id });
                break;
            case Change::added: {
                m_db->upsert({ test::makeFile(m_root, u"/r/new-front.txt"_s),
                    test::makeFile(m_root, u"/r/new-back.txt"_s) });
                const auto front = m_db->file(u"/r/new-front.txt"_s);
                const auto back = m_db->file(u"/r/new-back.txt"_s);
                moveTo(o, *front->id, true);
                moveTo(o, *back->id, false);
                break;
            }
            }
        });
        const QList<FileKey> split = m_db->fileKeys(u"1"_s, {}, o.sql, limit);
        QVERIFY(m_betweens > 0);

        readWhole();
        const QList<FileKey> whole = m_db->fileKeys(u"1"_s, {}, o.sql, limit);
        QCOMPARE(idsOf(split), idsOf(whole));
        QCOMPARE(split, whole);
    }

    void listKeysFollowTheQueryAcrossPieces()
    {
        addFiles(30);
        const Order o = orderNamed(u"newest"_s);
        changeBetweenPieces([] {}, 3);
        const QString where = u"size % 2 = ?"_s;
        const QList<FileKey> split = m_db->fileKeys(where, { 1 }, o.sql, 100);
        QVERIFY(m_betweens > 1);
        readWhole();
        QCOMPARE(split, m_db->fileKeys(where, { 1 }, o.sql, 100));
        QVERIFY(!split.isEmpty());
    }

    void namesInMemoryReadInPiecesFollowTheChangesMeanwhile()
    {
        addFiles(30);
        const qint64 renamed = m_db->file(u"/r/file-1.txt"_s)->id.value();
        const qint64 removed = m_db->file(u"/r/file-25.txt"_s)->id.value();
        changeBetweenPieces([&] {
            // In the first piece, read already; in a later one; and a file added.
            write(
                u"UPDATE files SET name = 'renamed-qq.txt', size = 5 WHERE id = ?"_s, { renamed });
            write(u"DELETE FROM files WHERE id = ?"_s, { removed });
            m_db->upsert({ test::makeFile(m_root, u"/r/added-ww.txt"_s) });
        });
        QVERIFY(m_db->loadNameCatalog());
        QVERIFY(m_betweens > 1);
        readWhole();

        const QList<FileKey> rows = m_db->fileKeys(u"1"_s, {}, u"id ASC"_s, 1000);
        QList<FileKey> held;
        QList<qint64> holdingNew, holdingOld, holdingAdded;
        QVERIFY(m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &) {
            for (quint32 slot = 0; slot < quint32(catalog.size()); ++slot) {
                if (catalog.isLive(slot))
                    held << catalog.key(slot);
            }
            const auto holding = [&](const char *piece, QList<qint64> &ids) {
                std::vector<quint32> found;
                catalog.slotsHolding(NameCatalog::folded(QString::fromUtf8(piece)), found);
                for (quint32 slot : found)
                    ids << catalog.id(slot);
            };
            holding("renamed-qq", holdingNew);
            holding("file-1.", holdingOld);
            holding("added-ww", holdingAdded);
        }));
        QCOMPARE(held, rows);
        QCOMPARE(holdingNew, QList<qint64> { renamed });
        QCOMPARE(holdingOld, QList<qint64> {});
        QCOMPARE(holdingAdded.size(), 1);
    }

    // A long buffer of names is searched in stretches side by side: every name holding a
    // piece is found as a name-by-name test finds it, across the stretches' ends, with
    // renamed and removed files' old names left behind in the buffer.
    void namesSearchedInStretchesAreThoseHoldingThePiece()
    {
        constexpr int files = 9000;
        constexpr int nameLength = 200;
        const QList<FileItem> items
            = addFilesNamedAtRandom(files, 7, u"abcdefghij-"_s, nameLength, nameLength);
        QVERIFY(qsizetype(files) * nameLength >= NameCatalog::searchedInStretchesFrom);
        QVERIFY(m_db->loadNameCatalog());
        for (int i = 0; i < files; i += 97)
            write(u"UPDATE files SET name = 'moved-zz-' || id WHERE id = ?"_s,
                { m_db->file(items.at(i).path)->id.value() });
        for (int i = 50; i < files; i += 89)
            write(u"DELETE FROM files WHERE path = ?"_s, { items.at(i).path });

        for (const char *piece : { "e", "-", "ab", "jj-a", "zz", "moved-zz-", "-4", "qqq" }) {
            const QByteArray folded = NameCatalog::folded(QString::fromUtf8(piece));
            qsizetype marked = 0, tested = 0;
            QList<quint32> differing;
            QVERIFY(m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &) {
                std::vector<quint64> bits((size_t(catalog.size()) + 63) / 64, 0);
                catalog.markHolding(folded, bits.data());
                for (quint32 slot = 0; slot < quint32(catalog.size()); ++slot) {
                    const bool set = (bits[slot >> 6] >> (slot & 63)) & 1;
                    const bool holds = catalog.holds(slot, folded);
                    marked += set;
                    tested += holds;
                    if (set != holds)
                        differing << slot;
                }
            }));
            QVERIFY2(differing.isEmpty(), piece);
            QCOMPARE(marked, tested);
            if (qstrcmp(piece, "qqq") != 0)
                QVERIFY2(marked > 0, piece);
        }
    }

    // A piece typed one letter further is looked for among the names that held the piece
    // before it: what is found is what a name-by-name test finds at every step, with the
    // library changed between two steps (a name that comes to hold the longer piece, a
    // file removed, one added), a piece held by most names (more than are kept) followed
    // by a longer one, and readers side by side typing different pieces.
    void aLongerPieceIsLookedForAmongTheNamesOfTheLastOne()
    {
        const QList<FileItem> items = addFilesNamedAtRandom(3000, 11, u"abcd-"_s, 6, 19);
        QVERIFY(m_db->loadNameCatalog());

        // The marks of one piece against each name tested alone: the slots that differ.
        auto differing = [](const NameCatalog &catalog, const QByteArray &piece) {
            std::vector<quint64> bits((size_t(catalog.size()) + 63) / 64, 0);
            catalog.markHolding(piece, bits.data());
            QList<quint32> wrongSlots;
            qsizetype marked = 0;
            for (quint32 slot = 0; slot < quint32(catalog.size()); ++slot) {
                const bool set = (bits[slot >> 6] >> (slot & 63)) & 1;
                marked += set;
                if (set != catalog.holds(slot, piece))
                    wrongSlots << slot;
            }
            return std::make_pair(wrongSlots, marked);
        };
        auto look = [&](const char *piece) {
            QList<quint32> wrongSlots;
            qsizetype marked = 0;
            QVERIFY(m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &) {
                std::tie(wrongSlots, marked) = differing(catalog, QByteArray(piece));
            }));
            QVERIFY2(wrongSlots.isEmpty(), piece);
            QVERIFY2(marked > 0, piece);
        };
        const qint64 renamed = m_db->file(items.at(7).path)->id.value();
        look("ab");
        look("abc");
        look("abc"); // the same piece again
        // A name without the longer piece comes to hold it.
        write(u"UPDATE files SET name = 'zz-abcdcba-zz' WHERE id = ?"_s, { renamed });
        look("abcd");
        look("bcd"); // not a longer piece: every name again
        look("abcd");
        write(u"DELETE FROM files WHERE name LIKE '%abcd%' AND id != ?"_s, { renamed });
        m_db->upsert({ test::makeFile(m_root, u"/r/new-abcdd.txt"_s) });
        look("abcd");
        look("abcdd");
        // Held by nearly every name: too many to keep; the longer piece reads every name.
        look("-");
        look("-a");
        look("-ab");

        // Readers side by side, each typing its own word over and over.
        const QList<QList<QByteArray>> words { { "ba", "bad", "bad-" }, { "cd", "cda", "cdab" },
            { "-c", "-cb", "-cba" } };
        std::atomic<int> wrong = 0;
        std::vector<std::thread> readers;
        for (const QList<QByteArray> &word : words) {
            readers.emplace_back([&, word] {
                for (int round = 0; round < 40; ++round) {
                    for (const QByteArray &piece : word) {
                        const bool read = m_db->withNameCatalog(
                            [&](const NameCatalog &catalog, SqlConnection &) {
                                if (!differing(catalog, piece).first.isEmpty())
                                    ++wrong;
                            });
                        if (!read)
                            ++wrong;
                    }
                }
            });
        }
        for (std::thread &reader : readers)
            reader.join();
        QCOMPARE(wrong.load(), 0);
    }

    // The names in memory keep their date order as the library changes a few files or
    // hundreds at once: files moved to either end, among others of the same date (the
    // larger id first), undated, removed and added. After each batch the order is that of
    // the table, newest first.
    void theDateOrderFollowsEveryBatchOfChanges_data()
    {
        QTest::addColumn<int>("batch");
        QTest::newRow("one") << 1;
        QTest::newRow("a few") << 16;
        QTest::newRow("more than a few") << 17;
        QTest::newRow("hundreds") << 600;
    }

    void theDateOrderFollowsEveryBatchOfChanges()
    {
        QFETCH(int, batch);
        constexpr int files = 3000;
        addFiles(files);
        QVERIFY(m_db->loadNameCatalog());
        const QString order = kEffective + u" DESC, id DESC"_s;
        const QList<FileKey> first = m_db->fileKeys(u"1"_s, {}, order, files);
        const qint64 firstID = first.last().id;
        quint32 seed = 11;
        auto next = [&seed](quint32 below) {
            seed = seed * 1103515245u + 12345u;
            return qint64((seed >> 8) % below);
        };
        int added = 0;
        for (int round = 0; round < 4; ++round) {
            m_db->writeTogether([&] {
                for (int i = 0; i < batch; ++i) {
                    const qint64 id = firstID + next(files);
                    switch (next(6)) {
                    case 0: // the newest
                        write(u"UPDATE files SET modified_at = ?, added_at = NULL, "
                              "created_at = NULL WHERE id = ?"_s,
                            { u"2031-01-0%1 00:00:00.000"_s.arg(next(3) + 1), id });
                        break;
                    case 1: // the oldest dated
                        write(u"UPDATE files SET modified_at = '1999-01-01 00:00:00.000', "
                              "added_at = NULL, created_at = NULL WHERE id = ?"_s,
                            { id });
                        break;
                    case 2: // beside files of the same date
                        write(u"UPDATE files SET modified_at = (SELECT modified_at FROM files "
                              "WHERE id = ?), added_at = NULL, created_at = NULL WHERE id = ?"_s,
                            { firstID + next(files), id });
                        break;
                    case 3:
                        write(u"UPDATE files SET modified_at = NULL, added_at = NULL, "
                              "created_at = NULL WHERE id = ?"_s,
                            { id });
                        break;
                    case 4:
                        write(u"DELETE FROM files WHERE id = ?"_s, { id });
                        break;
                    default:
                        m_db->upsert({ test::makeFile(m_root, u"/r/added-%1.txt"_s.arg(++added), 10,
                            QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC)
                                .addDays(next(files))) });
                    }
                }
            });
            QList<qint64> held;
            QVERIFY(m_db->withNameCatalog([&](const NameCatalog &catalog, SqlConnection &) {
                for (quint32 slot : catalog.byDate())
                    held << catalog.id(slot);
            }));
            QCOMPARE(held, idsOf(m_db->fileKeys(u"1"_s, {}, order, 2 * files)));
        }
    }

    // A use of the names in memory while another is under way (a long list's keys) runs
    // beside it when there is no change to apply, rather than waiting for its end; the
    // change logged meanwhile is applied by the next use.
    void namesInMemoryAreReadSideBySide()
    {
        addFiles(3);
        QVERIFY(m_db->loadNameCatalog());
        std::promise<qsizetype> beside;
        std::future<qsizetype> besideRead = beside.get_future();
        std::thread other;
        bool ranBeside = false;
        QVERIFY(m_db->withNameCatalog([&](const NameCatalog &, SqlConnection &) {
            other = std::thread([&] {
                qsizetype live = -1;
                m_db->withNameCatalog(
                    [&](const NameCatalog &catalog, SqlConnection &) { live = catalog.size(); });
                beside.set_value(live);
            });
            ranBeside = besideRead.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        }));
        other.join();
        QVERIFY(ranBeside);
        QCOMPARE(besideRead.get(), 3);
        m_db->upsert({ test::makeFile(m_root, u"/r/added-ww.txt"_s) });
        qsizetype live = 0;
        QVERIFY(m_db->withNameCatalog(
            [&](const NameCatalog &catalog, SqlConnection &) { live = catalog.size(); }));
        QCOMPARE(live, 4);
    }

    void sharedSizesCountEachSizeWhole()
    {
        // Three files of 100 bytes straddle a piece of two rows; a second file of 300
        // bytes arrives after the first piece.
        const QList<qint64> sizes { 100, 100, 100, 150, 200, 200, 300, 400, 400, 500, 600, 600, 600,
            600, 50, 50 };
        QList<FileItem> items;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            FileItem item = test::makeFile(m_root, u"/r/%1.bin"_s.arg(i), sizes.at(i));
            item.inode = i + 1;
            items << item;
        }
        // Two names of one file (the same inode) share no content.
        FileItem link = test::makeFile(m_root, u"/r/link.bin"_s, 500);
        link.inode = 10;
        items << link;
        m_db->upsert(items);
        changeBetweenPieces(
            [&] {
                FileItem late = test::makeFile(m_root, u"/r/late.bin"_s, 300);
                late.inode = 99;
                m_db->upsert({ late });
            },
            2);
        const QList<qint64> split = m_db->sharedSizes(100, {});
        QVERIFY(m_betweens > 1);
        QCOMPARE(split, (QList<qint64> { 100, 200, 300, 400, 600 }));
        readWhole();
        QCOMPARE(m_db->sharedSizes(100, {}), split);
    }
};

QTEST_GUILESS_MAIN(TestReadPieces)
#include "tst_readpieces.moc"
