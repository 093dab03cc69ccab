/*
 * Pins down the values that describe an indexed file: extension sets, categories and kinds,
 * sensitive kinds, and the items and roots that are decoded from table rows. Items come from two
 * sources that must agree. crawled() builds one through the constructor, and fileRow() with MapRow
 * feeds the same file to FileItem::decode without a database. Many tests are tables, where a row
 * states an input and the exact result expected for it.
 */
#include "FolbyCore/EnrichState.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileExtensions.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/NameState.h"
#include "FolbyCore/RowReader.h"
#include "FolbyCore/SensitiveKind.h"

#include <QDir>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

namespace {

// A row held as name → value; a null QVariant is a NULL column.
class MapRow : public RowReader
{
public:
    // m_names must stay declared before m_values: members are initialized in that order, and the
    // keys have to be read before the map is moved away.
    explicit MapRow(QVariantMap values)
        : m_names(values.keys())
        , m_values(std::move(values))
    { }
    // Gives -1 for a column the row doesn't have, which is how a missing column differs from one
    // that is present but NULL. Positions follow the sorted keys of the map, not the order in
    // which the rows are written down.
    int column(QLatin1StringView name) const override { return int(m_names.indexOf(name)); }
    // The index must come from column() and not be -1, because at() needs a valid position. The
    // same holds for the readers below.
    bool isNull(int c) const override { return m_values.value(m_names.at(c)).isNull(); }
    // A NULL column reads as 0 here, as 0.0 in real() and as an empty string in text(), so only
    // isNull() can tell NULL from a stored zero.
    qint64 int64(int c) const override { return m_values.value(m_names.at(c)).toLongLong(); }
    double real(int c) const override { return m_values.value(m_names.at(c)).toDouble(); }
    QString text(int c) const override { return m_values.value(m_names.at(c)).toString(); }

private:
    QStringList m_names;
    QVariantMap m_values;
};

// Takes ISO text ending in Z. Text that can't be read gives an invalid date, not an error.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Builds an item with no id and no optional values, as a test's starting point. Root 1, volume
// "vol", inode 42, size 1000 and generation 7 are repeated in fileRow() and in the checks of
// crawlDerivations, so they have to change together.
FileItem crawled(const QString &path, bool isPackage = false, bool isScreenshot = false)
{
    return FileItem(std::nullopt, 1, u"vol"_s, path, 42, 1000, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, isPackage, isScreenshot, false, 7);
}

// A complete row of table "files" as the store writes it for a crawled photo.
QVariantMap fileRow()
{
    // An invalid QVariant counts as null, while its key still puts the column in the row. That
    // makes it a NULL column, not a missing one.
    const QVariant null;
    return QVariantMap {
        { u"id"_s, null },
        { u"root_id"_s, qint64(1) },
        { u"volume_id"_s, u"vol"_s },
        { u"path"_s, u"/tmp/Photos/IMG_1.JPG"_s },
        { u"dir_path"_s, u"/tmp/Photos"_s },
        { u"inode"_s, qint64(42) },
        { u"name"_s, u"IMG_1.JPG"_s },
        { u"ext"_s, u"jpg"_s },
        { u"category"_s, u"images"_s },
        { u"size"_s, qint64(1000) },
        { u"private_size"_s, null },
        { u"created_at"_s, null },
        { u"modified_at"_s, null },
        { u"added_at"_s, null },
        { u"last_opened_at"_s, null },
        { u"source_kind"_s, null },
        { u"source_name"_s, null },
        { u"source_domain"_s, null },
        { u"source_url"_s, null },
        { u"is_screenshot"_s, qint64(0) },
        { u"is_cloud_only"_s, qint64(0) },
        { u"width"_s, null },
        { u"height"_s, null },
        { u"duration"_s, null },
        { u"page_count"_s, null },
        { u"camera_make"_s, null },
        { u"hash_partial"_s, null },
        { u"hash_full"_s, null },
        { u"ocr_state"_s, qint64(0) },
        { u"facts_state"_s, qint64(0) },
        { u"seen_generation"_s, qint64(7) },
        { u"sensitive_kinds"_s, null },
        { u"sensitive_state"_s, qint64(0) },
        { u"sensitive_dismissed"_s, qint64(0) },
        { u"suggested_name"_s, null },
        { u"name_state"_s, qint64(0) },
    };
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data isn't a test itself:
// it fills the table for the slot of the same name, which then runs once for each row and reads
// its values with QFETCH.
class TestFileModel : public QObject
{
    Q_OBJECT
private slots:
    void extensionSetSizes()
    {
        // The exact sizes make a change to a set show up here, so adding or dropping an extension
        // means updating its number.
        QCOMPARE(imageExtensions().size(), 21);
        QCOMPARE(photoExtensions().size(), 11);
        QCOMPARE(videoExtensions().size(), 11);
        QCOMPARE(audioExtensions().size(), 11);
        QCOMPARE(archiveExtensions().size(), 9);
        QCOMPARE(diskImageExtensions().size(), 5);
        QCOMPARE(installerExtensions().size(), 8); // with deb, rpm, flatpakref, snap, run
        QCOMPARE(spreadsheetExtensions().size(), 6);
        QCOMPARE(presentationExtensions().size(), 4);
        QCOMPARE(wordProcessingExtensions().size(), 6);
        QCOMPARE(plainTextExtensions().size(), 5);
        QCOMPARE(codeExtensions().size(), 34);
        QCOMPARE(documentExtensions().size(), 56);
        // With a set as argument, contains() is a subset test: all 11 photo extensions must be
        // among the 21 image extensions.
        QVERIFY(imageExtensions().contains(photoExtensions()));
    }

    void classify_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("isPackage");
        QTest::addColumn<QString>("category");
        // Each row is an extension, whether the item is a package, and the category. Case doesn't
        // matter: "JPG" and "Pdf" are found like their small forms. The package flag outweighs the
        // extension except for "app": "pages" is a document as a file but "other" as a package,
        // while "app" lands in "apps" either way.
        const QList<std::tuple<const char *, bool, const char *>> rows = {
            { "JPG", false, "images" },
            { "MOV", false, "videos" },
            { "m4b", false, "music" },
            { "pkg", false, "archives" },
            { "dmg", false, "archives" },
            { "zst", false, "archives" },
            { "deb", false, "archives" },
            { "flatpakref", false, "archives" },
            { "pdf", false, "documents" },
            { "json", false, "documents" },
            { "key", false, "documents" },
            { "csv", false, "documents" },
            { "psd", false, "images" },
            { "svg", false, "images" },
            { "", false, "other" },
            { "exe", false, "other" },
            { "app", true, "apps" },
            { "app", false, "apps" },
            { "AppImage", false, "apps" },
            { "pages", true, "other" },
            { "pages", false, "documents" },
            { "zip", true, "other" },
            { "Pdf", false, "documents" },
            { "ZIP", true, "other" },
            { "\u212Aey", false, "documents" }, // a Kelvin sign, made small, is "k"
            { "averyveryverylongname", false, "other" },
        };
        // The suffix keeps "app" and "app package" apart as row names. The extension is read as
        // UTF-8 because the Kelvin sign takes three bytes, which Latin-1 would turn into three
        // characters.
        for (const auto &[ext, isPackage, category] : rows)
            QTest::addRow("%s%s", ext, isPackage ? " package" : "")
                << QString::fromUtf8(ext) << isPackage << QString::fromLatin1(category);
    }
    void classify()
    {
        QFETCH(QString, ext);
        QFETCH(bool, isPackage);
        QFETCH(QString, category);
        // Raw values are compared, so a failure prints both names as text.
        QCOMPARE(FileCategory::classify(ext, isPackage).rawValue(), category);
    }

    void kindOf_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("isScreenshot");
        QTest::addColumn<QString>("kind"); // empty: no kind
        // The screenshot flag is looked at before the extension: "png", "gif" and even "pdf"
        // become "screenshot" when it's set, and "mov" becomes "screenRecording". Without it the
        // extension decides alone, and "exe" or an empty extension has no kind.
        const QList<std::tuple<const char *, bool, const char *>> rows = {
            { "jpg", false, "photo" },
            { "PNG", false, "image" },
            { "png", true, "screenshot" },
            { "mov", true, "screenRecording" },
            { "pdf", true, "screenshot" },
            { "gif", true, "screenshot" },
            { "pdf", false, "pdf" },
            { "epub", false, "document" },
            { "numbers", false, "spreadsheet" },
            { "key", false, "presentation" },
            { "rtfd", false, "text" },
            { "rtf", false, "document" },
            { "ipynb", false, "code" },
            { "xip", false, "diskImage" },
            { "rpm", false, "diskImage" },
            { "tgz", false, "archive" },
            { "app", false, "app" },
            { "appimage", false, "app" },
            { "exe", false, "" },
            { "", false, "" },
        };
        for (const auto &[ext, isScreenshot, kind] : rows)
            QTest::addRow("%s%s", ext, isScreenshot ? " screenshot" : "")
                << QString::fromLatin1(ext) << isScreenshot << QString::fromLatin1(kind);
    }
    void kindOf()
    {
        QFETCH(QString, ext);
        QFETCH(bool, isScreenshot);
        QFETCH(QString, kind);
        const auto found = FileKind::of(ext, isScreenshot);
        // No kind is turned into an empty string, to match the empty cells of the table; QString
        // treats null and empty as equal.
        QCOMPARE(found ? found->rawValue() : QString(), kind);
    }

    void kindExtensions()
    {
        // The extensions of a kind and the answer of of() aren't exact opposites. "pdf" belongs to
        // the document kind, though of() answers "pdf" for it, and "gif" isn't listed under
        // screenshot, though a flagged gif is one.
        QVERIFY(FileKind(FileKind::document).extensions().contains(u"pdf"_s));
        QVERIFY(FileKind(FileKind::diskImage).extensions().contains(u"pkg"_s));
        QVERIFY(FileKind(FileKind::diskImage).extensions().contains(u"deb"_s));
        QVERIFY(!FileKind(FileKind::screenshot).extensions().contains(u"gif"_s));
        QCOMPARE(FileKind(FileKind::document).extensions().size(), 7);
        // Every kind of() can answer from an extension contains that extension.
        for (FileKind kind : FileKind::allCases()) {
            // These two kinds depend on the screenshot flag, and the loop below passes false, so
            // of() couldn't return them.
            if (kind == FileKind::screenshot || kind == FileKind::screenRecording)
                continue;
            for (const QString &e : kind.extensions()) {
                const auto found = FileKind::of(e, false);
                QVERIFY2(found, qPrintable(e));
                // Two narrower answers are accepted: photo for an extension of image, and pdf for
                // one of document. For "pdf" the loop arrives with kind document and gets pdf
                // back. Any other difference means that two kinds claim the same extension.
                QVERIFY2(*found == kind || (kind == FileKind::image && *found == FileKind::photo)
                        || (kind == FileKind::document && *found == FileKind::pdf),
                    qPrintable(e));
            }
        }
    }

    void rawValues()
    {
        QCOMPARE(FileCategory::allCases().size(), 7);
        QCOMPARE(FileCategory::shelves().size(), 6);
        QVERIFY(!FileCategory::shelves().contains(FileCategory::other));
        QCOMPARE(FileKind::allCases().size(), 15);
        // Raw values are matched exactly, with their case and without underscores: "Images" and
        // "screen_recording" are unknown. fromRawValue reports that as an absent value, decode by
        // throwing.
        QCOMPARE(FileCategory::fromRawValue(u"Images"), std::nullopt);
        QCOMPARE(FileCategory::fromRawValue(u"images"), FileCategory(FileCategory::images));
        QCOMPARE(FileKind::fromRawValue(u"screen_recording"), std::nullopt);
        // The singular "image" is a kind, not a category, so it must not decode as one.
        QVERIFY_THROWS_EXCEPTION(Error, FileCategory::decode(u"image"));
        // Every value must survive the way to text and back; two values sharing one text would
        // fail here.
        for (FileCategory c : FileCategory::allCases())
            QCOMPARE(FileCategory::fromRawValue(c.rawValue()), c);
        for (FileKind k : FileKind::allCases())
            QCOMPARE(FileKind::fromRawValue(k.rawValue()), k);
        QCOMPARE(FileKind(FileKind::audio).title(), u"Songs & audio"_s);
        QCOMPARE(FileCategory(FileCategory::apps).symbol(), u"square.grid.2x2"_s);
    }

    void sensitiveKinds()
    {
        // The count goes together with the totals of the groups below: a tenth kind has to be put
        // into a group as well.
        QCOMPARE(SensitiveKind::allCases().size(), 9);
        QCOMPARE(SensitiveKind::fromRawValue(u"Password"), std::nullopt);
        QCOMPARE(SensitiveKind::fromRawValue(u"private_key"), std::nullopt);
        QCOMPARE(SensitiveKind::fromRawValue(u""), std::nullopt);
        QCOMPARE(
            SensitiveKind::fromRawValue(u"privateKey"), SensitiveKind(SensitiveKind::privateKey));
        QVERIFY_THROWS_EXCEPTION(Error, SensitiveKind::decode(u"pin"));
        const auto &all = SensitiveKind::allCases();
        // The group "all" is compared with the full list, so a new kind missing from it is
        // noticed.
        QCOMPARE(SensitiveKind::Group(SensitiveKind::Group::all).kinds(),
            QSet<SensitiveKind>(all.begin(), all.end()));
        // Adding up the sizes and uniting the sets shows together that each kind is in exactly one
        // group. A kind in two groups would push the sum above the size of the union, and a kind
        // in none would leave the union below 9.
        QSet<SensitiveKind> covered;
        int total = 0;
        for (auto g : { SensitiveKind::Group::secrets, SensitiveKind::Group::identity,
                 SensitiveKind::Group::money }) {
            covered.unite(SensitiveKind::Group(g).kinds());
            total += SensitiveKind::Group(g).kinds().size();
        }
        QCOMPARE(total, 9);
        QCOMPARE(covered.size(), 9);
        // No raw value lies inside another one.
        for (SensitiveKind a : all)
            for (SensitiveKind b : all)
                QVERIFY(a == b || !a.rawValue().contains(b.rawValue()));
    }

    void sensitiveParsing_data()
    {
        // The stored form is one comma-separated text, and the expected list keeps its order.
        // Parts that aren't a known raw value are left out without an error, unlike decode, which
        // throws for them.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("absent") << std::optional<QString>() << QStringList();
        QTest::newRow("card,bank")
            << std::optional(u"bank,card"_s) << QStringList { u"bank"_s, u"card"_s };
        // The empty part between the two commas is dropped like an unknown word.
        QTest::newRow("double comma")
            << std::optional(u"card,,otp"_s) << QStringList { u"card"_s, u"otp"_s };
        // Parts aren't trimmed: " otp" with its leading blank isn't a raw value, so only "card"
        // remains.
        QTest::newRow("blank after comma")
            << std::optional(u"card, otp"_s) << QStringList { u"card"_s };
        // Repeated kinds are kept, so the length of the list isn't the number of different kinds.
        QTest::newRow("twice") << std::optional(u"pan,pan"_s) << QStringList { u"pan"_s, u"pan"_s };
        QTest::newRow("foreign word")
            << std::optional(u"card,pin,bank"_s) << QStringList { u"card"_s, u"bank"_s };
    }
    void sensitiveParsing()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, kinds);
        FileItem item = crawled(u"/a/b.txt"_s);
        // sensitive() has to work from the field as it is now, not from something worked out when
        // the item was built.
        item.sensitiveKinds = stored;
        QStringList got;
        for (SensitiveKind k : item.sensitive())
            got << k.rawValue();
        QCOMPARE(got, kinds);
    }

    // Covers what the constructor derives from the path and the package flag alone: folder, name,
    // lower-case extension and category, along with the two texts made for display.
    void crawlDerivations_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isPackage");
        QTest::addColumn<QString>("dirPath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("photo") << u"/tmp/Photos/IMG_1.JPG"_s << false << u"/tmp/Photos"_s
                               << u"IMG_1.JPG"_s << u"jpg"_s << u"images"_s << u"Photo"_s
                               << u"IMG_1.JPG"_s;
        // Apps are shown without their extension, both packages and AppImage files. Other files
        // keep it in the display name, as "Doc.pages" does below.
        QTest::newRow("app package")
            << u"/Applications/Calculator.app"_s << true << u"/Applications"_s
            << u"Calculator.app"_s << u"app"_s << u"apps"_s << u"App"_s << u"Calculator"_s;
        // Only the last extension is cut, so the dot inside the version stays: "Tool-1.2.AppImage"
        // becomes "Tool-1.2".
        QTest::newRow("appimage") << u"/home/x/Applications/Tool-1.2.AppImage"_s << false
                                  << u"/home/x/Applications"_s << u"Tool-1.2.AppImage"_s
                                  << u"appimage"_s << u"apps"_s << u"App"_s << u"Tool-1.2"_s;
        // Category and type name can differ: the package is in "other", yet its type name is
        // "Document", the same as for the plain file in the next row.
        QTest::newRow("pages package")
            << u"/Users/x/Doc.pages"_s << true << u"/Users/x"_s << u"Doc.pages"_s << u"pages"_s
            << u"other"_s << u"Document"_s << u"Doc.pages"_s;
        QTest::newRow("pages file")
            << u"/Users/x/Doc.pages"_s << false << u"/Users/x"_s << u"Doc.pages"_s << u"pages"_s
            << u"documents"_s << u"Document"_s << u"Doc.pages"_s;
        QTest::newRow("no extension") << u"/src/Makefile"_s << false << u"/src"_s << u"Makefile"_s
                                      << QString() << u"other"_s << u"File"_s << u"Makefile"_s;
        // An extension without a kind still names the type, in capitals: "xyz" gives "XYZ file".
        // With no extension at all, as for Makefile, the name is just "File".
        QTest::newRow("unknown extension")
            << u"/a/notes.xyz"_s << false << u"/a"_s << u"notes.xyz"_s << u"xyz"_s << u"other"_s
            << u"XYZ file"_s << u"notes.xyz"_s;
        // Only the part after the last dot counts, so "x.tar.gz" has the extension "gz".
        QTest::newRow("double extension")
            << u"/a/x.tar.gz"_s << false << u"/a"_s << u"x.tar.gz"_s << u"gz"_s << u"archives"_s
            << u"Archive"_s << u"x.tar.gz"_s;
        // A leading dot starts a hidden name, not an extension; otherwise ".bashrc" would be a
        // file of type "bashrc".
        QTest::newRow("dot file") << u"/home/x/.bashrc"_s << false << u"/home/x"_s << u".bashrc"_s
                                  << QString() << u"other"_s << u"File"_s << u".bashrc"_s;
        // The folder of a file at the top is "/", not an empty string.
        QTest::newRow("at root") << u"/a.png"_s << false << u"/"_s << u"a.png"_s << u"png"_s
                                 << u"images"_s << u"Image"_s << u"a.png"_s;
    }
    void crawlDerivations()
    {
        QFETCH(QString, path);
        QFETCH(bool, isPackage);
        const FileItem item = crawled(path, isPackage);
        // QTEST compares with the column of the given name in the current row, so those columns
        // need no QFETCH.
        QTEST(item.dirPath, "dirPath");
        QTEST(item.name, "name");
        QTEST(item.ext, "ext");
        QTEST(item.category.rawValue(), "category");
        QTEST(item.typeName(), "typeName");
        QTEST(item.displayName(), "displayName");
        QCOMPARE(item.path, path);
        QCOMPARE(item.url(), QUrl::fromLocalFile(path));
        QCOMPARE(item.rootID, 1);
        QCOMPARE(item.inode, 42);
        QCOMPARE(item.size, 1000);
        QCOMPARE(item.seenGeneration, 7);
        // A new item starts with its later work pending, and values a crawl hasn't supplied are
        // absent rather than zero.
        QCOMPARE(item.nameState, NameState::pending);
        QCOMPARE(item.factsState, EnrichState::pending);
        QVERIFY(!item.privateSize && !item.sensitiveKinds && !item.width);
    }

    void screenshotKind()
    {
        // The same flag drives kind() and typeName(), so a png is a "Screenshot" here and an
        // "Image" in the table above.
        const FileItem shot = crawled(u"/a/Screenshot.png"_s, false, true);
        QCOMPARE(shot.kind(), FileKind(FileKind::screenshot));
        QCOMPARE(shot.typeName(), u"Screenshot"_s);
        QCOMPARE(crawled(u"/a/IMG_1.JPG"_s).kind(), FileKind(FileKind::photo));
    }

    void effectiveDatesAndSizes()
    {
        // The dates are set from the weakest to the strongest, so each one has to take over from
        // the last: added, then created, then modified, then none. The years rule out a plain
        // comparison, because created in 2020 wins over the later 2021, and added in 2022 wins
        // over both earlier dates.
        FileItem item = crawled(u"/a/b.txt"_s);
        QCOMPARE(item.effectiveAddedAt(), std::nullopt);
        item.modifiedAt = utc("2021-01-01T00:00:00Z");
        QCOMPARE(item.effectiveAddedAt(), item.modifiedAt);
        item.createdAt = utc("2020-01-01T00:00:00Z");
        QCOMPARE(item.effectiveAddedAt(), item.createdAt);
        item.addedAt = utc("2022-01-01T00:00:00Z");
        QCOMPARE(item.effectiveAddedAt(), item.addedAt);

        // The private size is used whenever it's present. A present 0 means that nothing is
        // reclaimed and must not fall back to the full size of 1000.
        QCOMPARE(item.reclaimableSize(), 1000);
        item.privateSize = 0;
        QCOMPARE(item.reclaimableSize(), 0);
        item.privateSize = 300;
        QCOMPARE(item.reclaimableSize(), 300);
    }

    void equalityAndHash()
    {
        const FileItem a = crawled(u"/a/b.txt"_s);
        FileItem b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // A difference in a single flag is enough to make two items unequal.
        b.sensitiveDismissed = true;
        QVERIFY(a != b);
        b = a;
        b.width = 0; // present zero differs from absent
        QVERIFY(a != b);
        b = a;
        b.createdAt = utc("2020-01-01T12:00:00Z");
        FileItem c = a;
        // 12:00 UTC becomes 13:00 at one hour east, the same instant. Items that are equal must
        // also have equal hashes, so the hash can't depend on the offset, or sets would keep both.
        c.createdAt = b.createdAt->toOffsetFromUtc(3600); // same instant, other offset
        QCOMPARE(b, c);
        QCOMPARE(qHash(b), qHash(c));
        QSet<FileItem> set { a, b, c };
        // b and c fall together, which leaves a and one of them.
        QCOMPARE(set.size(), 2);
    }

    void decodeRoundTrip()
    {
        // The row and the constructor must give the same item, so a field that only one of them
        // fills is noticed here.
        QCOMPARE(FileItem::decode(MapRow(fileRow())), crawled(u"/tmp/Photos/IMG_1.JPG"_s));
        QVariantMap values = fileRow();
        values[u"width"_s] = qint64(640);
        // Stored dates have a blank instead of the T and no zone. They are read as UTC with their
        // milliseconds, whatever the zone of the machine.
        values[u"created_at"_s] = u"2024-02-03 04:05:06.789"_s;
        values[u"sensitive_kinds"_s] = u"card"_s;
        values[u"duration"_s] = 12.5;
        const FileItem item = FileItem::decode(MapRow(values));
        QCOMPARE(item.name, u"IMG_1.JPG"_s);
        QCOMPARE(item.category, FileCategory(FileCategory::images));
        QCOMPARE(item.width, 640);
        QCOMPARE(item.duration, 12.5);
        QCOMPARE(item.createdAt, utc("2024-02-03T04:05:06.789Z"));
        QCOMPARE(item.sensitive(), QList<SensitiveKind> { SensitiveKind::card });
        // The id column is there but NULL, as in a row that has not been given one yet.
        QCOMPARE(item.id, std::nullopt);
        QCOMPARE(item.seenGeneration, 7);
    }

    // Each row changes one column of a complete row, so a failure points to that column. Required
    // columns throw when they are missing or NULL; optional ones may be either.
    void decodeFailures_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value"); // invalid: column removed
        QTest::addColumn<bool>("decodes");
        QTest::newRow("unknown category") << u"category"_s << QVariant(u"Images"_s) << false;
        // A null QVariant of type QString is valid, so the test stores it as a NULL column. A
        // plain QVariant() is invalid and makes the test remove the column instead.
        QTest::newRow("null category")
            << u"category"_s << QVariant(QMetaType(QMetaType::QString)) << false;
        QTest::newRow("no name_state") << u"name_state"_s << QVariant() << false;
        QTest::newRow("null path") << u"path"_s << QVariant(QMetaType(QMetaType::QString)) << false;
        QTest::newRow("no is_cloud_only") << u"is_cloud_only"_s << QVariant() << false;
        // Text that isn't a date is an error even though the column is optional; it isn't read as
        // an absent date.
        QTest::newRow("created_at not a date")
            << u"created_at"_s << QVariant(u"yesterday"_s) << false;
        QTest::newRow("no width") << u"width"_s << QVariant() << true;
        QTest::newRow("no id") << u"id"_s << QVariant() << true;
        QTest::newRow("null suggested_name")
            << u"suggested_name"_s << QVariant(QMetaType(QMetaType::QString)) << true;
    }
    void decodeFailures()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, decodes);
        QVariantMap values = fileRow();
        if (value.isValid())
            values[column] = value;
        else
            values.remove(column);
        if (decodes) {
            const FileItem item = FileItem::decode(MapRow(values));
            // The path shows that the rest of the row was still decoded.
            QCOMPARE(item.path, u"/tmp/Photos/IMG_1.JPG"_s);
        } else {
            QVERIFY_THROWS_EXCEPTION(Error, FileItem::decode(MapRow(values)));
        }
    }

    // Only the exact home path is called "Home". With a slash at the end it no longer matches and
    // gets the name of its last folder, so "/home/x/" is shown as "x".
    void rootName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("home") << QDir::homePath() << u"Home"_s;
        QTest::newRow("home with slash")
            << QDir::homePath() + u'/' << QDir::homePath().section(u'/', -1);
        QTest::newRow("documents") << u"/Users/x/Documents"_s << u"Documents"_s;
    }
    void rootName()
    {
        QFETCH(QString, path);
        const IndexRoot root(1, path, u"vol"_s, u"folder"_s, 0, 0, QDateTime::currentDateTimeUtc());
        QTEST(root.name(), "name");
    }

    void rootDecode()
    {
        // A root's row has its own small set of columns. The event id 9 and generation 0 differ,
        // so swapping the two would be noticed.
        QVariantMap values { { u"id"_s, qint64(3) }, { u"path"_s, u"/srv/x"_s },
            { u"volume_id"_s, u"local"_s }, { u"kind"_s, u"folder"_s },
            { u"last_event_id"_s, qint64(9) }, { u"generation"_s, qint64(0) },
            { u"added_at"_s, u"2024-01-01 00:00:00.000"_s } };
        const IndexRoot root = IndexRoot::decode(MapRow(values));
        QCOMPARE(root,
            IndexRoot(3, u"/srv/x"_s, u"local"_s, u"folder"_s, 9, 0, utc("2024-01-01T00:00:00Z")));
        // A root may lack its id, but not its kind. The id stays removed for the last check, which
        // is fine because the line before shows that this alone doesn't throw.
        values.remove(u"id"_s);
        QCOMPARE(IndexRoot::decode(MapRow(values)).id, std::nullopt);
        values.remove(u"kind"_s);
        QVERIFY_THROWS_EXCEPTION(Error, IndexRoot::decode(MapRow(values)));
    }
};

// Runs with QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestFileModel)
#include "tst_filemodel.moc"
