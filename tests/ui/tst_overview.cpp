/*
 * Checks the overview's figures against a plain walk over every row. One temporary database goes
 * through four stages in a fixed order: inserts, updates, deletes and empty. At each stage the
 * loader's result is compared with Expected, which is computed from rows read back from the same
 * database. Each stage builds on the rows the one before it left, so the test stops at the first
 * stage that fails.
 */
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/Sql/SqlPool.h"
#include "FolbyUI/Model/OverviewLoader.h"
#include "tests/support/TempDatabase.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace folby;
using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed UTC instant, so the dates do not depend on when or in which time zone the test runs.
const QDateTime kBase(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// The defaulted equality lets whole maps of totals be compared with one ==.
struct Totals
{
    qint64 count = 0;
    qint64 bytes = 0;
    friend bool operator==(const Totals &, const Totals &) = default;
};

// A varied row: every category, sizes around the large-file line, screenshots,
// cloud-only files, download sources and each of the three dates that make the
// effective date; distinct dates, so "newest" has one answer.
FileItem row(qint64 root, int i)
{
    static const QStringList exts
        = { u"pdf"_s, u"jpg"_s, u"mp4"_s, u"mp3"_s, u"zip"_s, u"deb"_s, u"bin"_s };
    // Runs parallel to exts: one index picks from both, so an entry added to one list needs its
    // partner in the other.
    static const FileCategory categories[] = { FileCategory::documents, FileCategory::images,
        FileCategory::videos, FileCategory::music, FileCategory::archives, FileCategory::apps,
        FileCategory::other };
    const int k = i % exts.size();
    // Multiples of 11 sit on the large-file line: even ones (0, 22) get exactly 100,000,000 and
    // count as large, odd ones (11, 33) get 99,999,999 and do not. Other sizes stay small, at most
    // 15,763 for i = 399.
    FileItem f(std::nullopt, root, u"local"_s,
        u"/lib/d%1/f%2.%3"_s.arg(i % 5).arg(i).arg(exts.at(k)), i,
        i % 11 == 0 ? 100'000'000 - (i % 2) : 1000 + i * 37, kBase.addSecs(-i * 61),
        kBase.addSecs(-i * 59), std::nullopt, std::nullopt, false, i % 4 == 1, i % 9 == 2, 0);
    f.category = categories[k];
    if (i % 3 == 0)
        f.addedAt = kBase.addSecs(-i * 67 + 5);
    else if (i % 3 == 1)
        f.createdAt.reset();
    // Multiples of 5 are named web downloads: 10 gives example.org, 5 gives files.test. Remainder
    // 1 is mail, as for 6 and 11, except that 1, 16 and 31 are web without a name.
    if (i % 5 == 0) {
        f.sourceKind = u"web"_s;
        f.sourceName = i % 10 == 0 ? u"example.org"_s : u"files.test"_s;
    } else if (i % 5 == 1) {
        f.sourceKind = i % 15 == 1 ? u"web"_s : u"mail"_s; // a web download without a site name
    }
    return f;
}

// The overview's figures computed from every row, without the store's statistics.
struct Expected
{
    // A category without rows gets no entry here, so the loader must leave it out too for the maps
    // to be equal.
    std::map<QString, Totals> categories;
    std::map<QString, Totals> sources; // keyed by the name shown: a web site's, else the kind
    QHash<FileCategory, QList<qint64>> shelfSamples;
    QList<qint64> photos, videos, documents;
    qint64 screenshots = 0;
    qint64 large = 0;

    explicit Expected(const QList<FileItem> &all)
    {
        QList<FileItem> newest = all;
        std::sort(newest.begin(), newest.end(), [](const FileItem &a, const FileItem &b) {
            // std::sort does not keep equal elements in order, so two rows with the same date
            // could swap and change the expected samples.
            return a.effectiveAddedAt() > b.effectiveAddedAt();
        });
        // Takes the newest n ids of a category and passes over cloud-only rows, which still count
        // in the totals below.
        const auto firstOf = [&](FileCategory c, qsizetype n) {
            QList<qint64> ids;
            for (const FileItem &f : newest) {
                if (f.category == c && !f.isCloudOnly && ids.size() < n)
                    ids << *f.id;
            }
            return ids;
        };
        for (const FileItem &f : all) {
            Totals &t = categories[f.category.rawValue()];
            ++t.count;
            t.bytes += f.size;
            if (f.sourceKind) {
                const bool web = *f.sourceKind == u"web"_s;
                // The && binds before the ?:, so a site's name is used only for web rows that have
                // one. Web with example.org goes under "example.org", web without a name under
                // "web", and mail under "mail".
                Totals &s = sources[web && f.sourceName ? *f.sourceName : *f.sourceKind];
                ++s.count;
                s.bytes += f.size;
            }
            screenshots += f.isScreenshot;
            // The line is inclusive: a size of exactly 100,000,000 counts.
            large += f.size >= 100'000'000;
        }
        // These lengths (3 for a shelf, then 18, 12 and 12) must equal the loader's own limits, as
        // the id lists are compared whole.
        for (FileCategory shelf : FileCategory::shelves())
            shelfSamples.insert(shelf, firstOf(shelf, 3));
        photos = firstOf(FileCategory::images, 18);
        videos = firstOf(FileCategory::videos, 12);
        documents = firstOf(FileCategory::documents, 12);
    }
};

// Keeps the order, so comparing two lists checks newest-first as well as membership.
QList<qint64> ids(const QList<FileItem> &files)
{
    QList<qint64> list;
    for (const FileItem &f : files)
        list << *f.id;
    return list;
}

} // namespace

// The overview's figures match a direct computation over every row, after inserts,
// updates and deletes: the indexes it reads through stay in step with the rows.
class TestOverview : public QObject
{
    Q_OBJECT
private slots:
    void figuresMatchTheRowsThroughChanges()
    {
        SqlPool::AllowGuiThread seeding;
        auto db = test::temporaryDatabase();
        const qint64 root = *db->addRoot(u"/lib"_s, u"local"_s, u"folder"_s).id;
        QList<FileItem> rows;
        for (int i = 0; i < 400; ++i)
            rows << row(root, i);
        db->upsert(rows);

        // A failed QVERIFY2 or QCOMPARE returns only from this lambda, not from the test, hence
        // the currentTestFailed() test after each call.
        const auto check = [&](const char *stage) {
            // Capturing by reference works because result() blocks until the load is done.
            const Overview o = QtConcurrent::run([&] {
                return OverviewLoader::load(*db, QDir::tempPath(), kBase);
            }).result();
            // The condition 1 holds for every row. Reading back at each stage makes Expected
            // follow what is stored, not what the test meant to store.
            const Expected e(db->files(u"1"_s, {}, u"id"_s, 1'000'000, 0));
            std::map<QString, Totals> categories;
            for (const CategoryStat &c : o.categories)
                categories[c.category.rawValue()] = { c.count, c.bytes };
            QVERIFY2(categories == e.categories, stage);
            std::map<QString, Totals> sources;
            for (const SourceStat &s : o.sources)
                sources[s.name] = { s.count, s.bytes };
            QVERIFY2(sources == e.sources, stage);
            // The map above loses the order, so it is checked here: counts must not rise, and ties
            // may stand either way.
            QVERIFY2(
                std::is_sorted(o.sources.cbegin(), o.sources.cend(),
                    [](const SourceStat &a, const SourceStat &b) { return a.count > b.count; }),
                stage);
            for (FileCategory shelf : FileCategory::shelves())
                QVERIFY2(ids(o.shelfSamples.value(shelf)) == e.shelfSamples.value(shelf), stage);
            QVERIFY2(ids(o.recentPhotos) == e.photos, stage);
            QVERIFY2(ids(o.recentVideos) == e.videos, stage);
            QVERIFY2(ids(o.recentDocuments) == e.documents, stage);
            QCOMPARE(o.screenshotCount, e.screenshots);
            QCOMPARE(o.largeCount, e.large);
        };
        check("after inserts");
        if (QTest::currentTestFailed())
            return;

        // Updates of every figure's column: category, size, flags, source and dates.
        QList<FileItem> changed = db->files(u"id % 3 = 0"_s, {}, u"id"_s, 1'000'000, 0);
        for (FileItem &f : changed) {
            f.category
                = f.category == FileCategory::images ? FileCategory::videos : FileCategory::images;
            // An odd size jumps to the large-file line, so 99,999,999 becomes 100,000,000 and
            // starts to count; an even 100,000,000 becomes 100,000,011 and stays large.
            f.size = f.size % 2 ? 100'000'000 : f.size + 11;
            f.isScreenshot = !f.isScreenshot;
            f.isCloudOnly = !f.isCloudOnly;
            f.sourceKind = f.sourceKind ? std::nullopt : std::optional<QString>(u"web"_s);
            // Reads the kind already switched on the line above, so a row has both kind and name
            // or neither.
            f.sourceName = f.sourceKind ? std::optional<QString>(u"new.test"_s) : std::nullopt;
            f.addedAt = kBase.addSecs(*f.id);
        }
        db->upsert(changed);
        // A second way of writing a size, apart from the upsert, which must keep the figures right
        // too.
        db->updateSize(changed.first().id.value_or(0), 5);
        check("after updates");
        if (QTest::currentTestFailed())
            return;

        // Ids 1, 5, 9 up to 397, a hundred in all; this counts on a new database numbering its
        // rows from 1.
        QList<qint64> gone;
        for (qint64 id = 1; id <= 400; id += 4)
            gone << id;
        db->deleteFiles(gone);
        // Deletes by path this time: the folder holds the rows whose i leaves 2 when divided by 5.
        db->deleteFilesUnder(u"/lib/d2"_s);
        check("after deletes");
        if (QTest::currentTestFailed())
            return;

        // Every path starts with /lib, so nothing remains, and the loader must give zero counts
        // and empty lists.
        db->deleteFilesUnder(u"/lib"_s);
        check("when empty");
    }
};

QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
