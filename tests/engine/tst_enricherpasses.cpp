/*
 * Runs the real Enricher passes over small generated files and checks what they store: facts,
 * recognized text, sensitive findings and suggested names. A test writes files below Library's
 * tree, indexes them into the database, calls runToEnd() to poke the enricher and wait for it,
 * then rereads the rows and drains the hub. Settings, recognizer and renamer are put in place
 * before the poke, since the loop works on its own thread from then on. In the state columns 0
 * means still pending, 1 done with a result or nothing wrong, and 2 looked at with nothing to
 * offer.
 */
#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyEngine/ItemBuilder.h"
#include "FolbyStore/FolbyDatabase.h"

#include "tests/support/SoundFixture.h"
#include "tests/support/TempTree.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <mutex>

using namespace folby;

namespace {

// Passes the Luhn check that card numbers carry: the doubled digits give 8 + 7 × 2 = 22, the other
// eight add 8, and 30 is a multiple of ten.
const QString validCard = u"4111 1111 1111 1111"_qs;

// A temporary library: a folder that is the home and the one root, its database, hub
// and settings, and an enricher over them that the governor never refuses.
struct Library
{
    // The database and the settings live in a tree of their own, outside the indexed root, so they
    // never turn up as files of the library.
    test::TempTree data;
    test::TempTree tree;
    FolbyDatabase db { data.path(u"Folby.sqlite"_qs) };
    EventHub hub;
    Settings settings { data.path(u"settings.json"_qs) };
    // Members are initialized in the order they are declared, and this one needs both db and tree,
    // so it has to stay below them.
    IndexRoot root = db.addRoot(tree.root(), u"local"_qs, u"folder"_qs);
    // Last, so that it is destroyed first, while the database, hub and settings it works on still
    // exist.
    Enricher enricher { db, hub };

    Library()
    {
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.setSettings(&settings);
        // With the tree as home, its Downloads folder is the one whose PDFs are offered a name.
        enricher.setHome(tree.root());
    }

    // Indexes a file already written below the tree.
    FileItem index(const QString &relative, std::optional<QDateTime> addedAt = std::nullopt)
    {
        // The item is built from the file on disk, so the file must exist with its final content.
        // A given addedAt replaces the date that would otherwise be found, which tests of dates
        // need.
        auto item = ItemBuilder::item(tree.path(relative), *root.id, u"local"_qs, addedAt, false);
        if (!item)
            qFatal("cannot index fixture");
        db.upsert(QList<FileItem> { *item });
        // Read back from the database because only the stored row carries the id that the text
        // lookups need.
        return *db.file(item->path);
    }

    FileItem reread(const FileItem &file) { return *db.file(file.path); }

    void runToEnd()
    {
        enricher.poke();
        // On a timeout the macro records a failure and returns from this helper only, so the
        // calling test goes on to its own checks.
        QTRY_VERIFY_WITH_TIMEOUT(!enricher.isRunning(), 60000);
    }
};

QString drawText(test::TempTree &tree, const QString &name, const QStringList &lines,
    QColor background, QColor ink)
{
    QImage image(1000, 300, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(ink);
    // Baselines lie 60 pixels apart from y = 60, so four lines fit in the height of 300, at 60,
    // 120, 180 and 240.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(30, 60 + 60 * i, lines[i]);
    // The painter has to let go of the image before it is saved.
    painter.end();
    tree.mkdir(QFileInfo(name).path());
    image.save(tree.path(name));
    return name;
}

// Keeps the order of the events, which lets a test ask what came after a certain kind.
QList<EngineEvent::Kind> kinds(const QList<EngineEvent> &events)
{
    QList<EngineEvent::Kind> out;
    for (const auto &e : events)
        out << e.kind();
    return out;
}

} // namespace

class TestEnricherPasses : public QObject
{
    Q_OBJECT
private slots:
    void factsOfEachCategory()
    {
        Library lib;
        // Names are switched off here so that the run yields facts without suggestions.
        lib.settings.setValue(AutoNameMode::settingsKey(), u"off"_qs);
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        photo.save(lib.tree.path(u"photo.jpg"_qs), "JPEG");
        {
            // The metadata is written before the file is indexed, so the row describes the
            // finished photo. Orientation 6 is a quarter turn in Exif, and the maker's text is
            // padded to show that it gets trimmed.
            auto image = Exiv2::ImageFactory::open(lib.tree.path(u"photo.jpg"_qs).toStdString());
            image->readMetadata();
            image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
            image->exifData()["Exif.Image.Make"] = std::string(" \tCanon  ");
            image->writeMetadata();
        }
        {
            // A new document already has one page, so two more make the three expected below. The
            // end of the scope closes the painter and the writer, without which the file would be
            // incomplete.
            QPdfWriter writer(lib.tree.path(u"report.pdf"_qs));
            QPainter painter(&writer);
            writer.newPage();
            writer.newPage();
        }
        lib.tree.write(u"tone.wav"_qs, test::silentWav(8000, 1.5));
        lib.tree.write(u"notes.txt"_qs, "some notes");
        // Has the header of a PDF but no pages, so it reaches the PDF reader and fails there.
        lib.tree.write(u"broken.pdf"_qs, "%PDF-1.4 nothing");
        lib.tree.write(u"Tool.AppImage"_qs, QByteArray(10000, 'a'));
        lib.tree.write(u"Editor.app/Contents/bin"_qs, QByteArray(50000, 'b'));
        lib.tree.write(u"Editor.app/Contents/data"_qs, QByteArray(50000, 'c'));

        const FileItem photoItem = lib.index(u"photo.jpg"_qs);
        const FileItem pdf = lib.index(u"report.pdf"_qs);
        const FileItem tone = lib.index(u"tone.wav"_qs);
        const FileItem notes = lib.index(u"notes.txt"_qs);
        const FileItem broken = lib.index(u"broken.pdf"_qs);
        const FileItem appImage = lib.index(u"Tool.AppImage"_qs);
        // Built by hand because index() passes false as the last argument, and an application
        // folder needs true to become one item instead of a plain file.
        auto bundle = ItemBuilder::item(
            lib.tree.path(u"Editor.app"_qs), *lib.root.id, u"local"_qs, std::nullopt, true);
        QVERIFY(bundle);
        lib.db.upsert(QList<FileItem> { *bundle });
        const FileItem app = *lib.db.file(bundle->path);
        QCOMPARE(app.category, FileCategory::apps);
        QCOMPARE(appImage.category, FileCategory::apps);
        // Finds no text in any image, so the real recognizer plays no part in this test.
        lib.enricher.setRecognizer([](const QString &) { return std::nullopt; });
        lib.runToEnd();

        const FileItem p = lib.reread(photoItem);
        QCOMPARE(p.factsState, 1);
        // The stored picture is 400 by 300. After the quarter turn the sides change places, so the
        // width is what a viewer would show.
        QCOMPARE(p.width, std::optional<qint64>(300)); // turned by a quarter
        QCOMPARE(p.height, std::optional<qint64>(400));
        QCOMPARE(p.cameraMake, std::optional<QString>(u"Canon"_qs));
        QVERIFY(p.privateSize);
        QCOMPARE(lib.reread(pdf).pageCount, std::optional<qint64>(3));
        const FileItem t = lib.reread(tone);
        QVERIFY(t.duration && qAbs(*t.duration - 1.5) < 0.01);
        QVERIFY(!t.width);
        // A file with no facts to read and one that cannot be read are both marked as done, so
        // neither is tried again on the next run.
        for (const FileItem &f : { notes, broken }) {
            const FileItem r = lib.reread(f);
            QCOMPARE(r.factsState, 1);
            QVERIFY(!r.pageCount);
        }
        // A bundle's size becomes what its contents take on disk; a single-file
        // application keeps its own size.
        const FileItem a = lib.reread(app);
        QCOMPARE(a.factsState, 1);
        // The contents are two files of 50,000 bytes. The check is a lower bound because disk
        // space is taken in whole blocks and may exceed 100,000.
        QVERIFY2(a.size >= 100000, qPrintable(QString::number(a.size)));
        const FileItem ai = lib.reread(appImage);
        QCOMPARE(ai.factsState, 1);
        QCOMPARE(ai.size, 10000);
        QVERIFY(ai.privateSize);
        const auto events = lib.hub.takeAll();
        QVERIFY(kinds(events).contains(EngineEvent::Kind::LibraryChanged));
        // Every item above has left the queue, the unreadable one included.
        QVERIFY(lib.db.pendingFacts(10).isEmpty());
    }

    void pausedEnricherLeavesEverythingPending()
    {
        Library lib;
        lib.tree.write(u"notes.txt"_qs, "x");
        const FileItem notes = lib.index(u"notes.txt"_qs);
        lib.enricher.setPaused(true);
        lib.runToEnd();
        QCOMPARE(lib.reread(notes).factsState, 0);
        // No event either: a paused cycle changed nothing, so there is nothing to announce.
        QVERIFY(lib.hub.takeAll().isEmpty());
    }

    void textRecognitionStoresTextAndProgress()
    {
        Library lib;
        lib.settings.setValue(AutoNameMode::settingsKey(), u"off"_qs);
        drawText(lib.tree, u"light.png"_qs, { u"Boarding pass Lisbon"_qs, u"Gate 12"_qs },
            Qt::white, Qt::black);
        // Light ink on a dark ground, to show that recognition is not limited to black on white.
        drawText(lib.tree, u"dark.png"_qs, { u"Terminal output"_qs }, QColor(25, 25, 30),
            QColor(220, 220, 220));
        // One even colour without any text, which gives a state of its own: 2 with no stored text,
        // instead of 1 with an empty one.
        QImage blank(600, 400, QImage::Format_RGB32);
        blank.fill(QColor(120, 170, 220));
        blank.save(lib.tree.path(u"sky.png"_qs));
        const FileItem light = lib.index(u"light.png"_qs);
        const FileItem dark = lib.index(u"dark.png"_qs);
        const FileItem sky = lib.index(u"sky.png"_qs);
        lib.runToEnd();

        QCOMPARE(lib.reread(light).ocrState, 1);
        QVERIFY(lib.db.ocrText(*light.id).value_or(QString()).contains(u"Lisbon"_qs));
        QCOMPARE(lib.reread(dark).ocrState, 1);
        QVERIFY(lib.db.ocrText(*dark.id).value_or(QString()).contains(u"Terminal"_qs));
        QCOMPARE(lib.reread(sky).ocrState, 2);
        QCOMPARE(lib.db.ocrText(*sky.id), std::optional<QString>());

        const auto events = lib.hub.takeAll();
        // Gives -1 when there is no such event, and the next line catches that before the position
        // is used.
        const qsizetype progress = kinds(events).indexOf(EngineEvent::Kind::Enrichment);
        QVERIFY(progress >= 0);
        // The first progress event already counts all three images as done out of three. The
        // LibraryChanged must come after it, which is why the search below starts at this
        // position.
        QCOMPARE(events[progress], EngineEvent::enrichment(3, 3));
        QVERIFY(kinds(events).mid(progress).contains(EngineEvent::Kind::LibraryChanged));
    }

    void nothingPendingSendsNothing()
    {
        Library lib;
        lib.settings.setValue(AutoNameMode::settingsKey(), u"suggest"_qs);
        // The library has no files, so every pass finds its queue empty and must stay silent.
        lib.runToEnd();
        QVERIFY(lib.hub.takeAll().isEmpty());
    }

    void sensitiveScanUsesStoredTextElseFileText()
    {
        Library lib;
        lib.settings.setValue(AutoNameMode::settingsKey(), u"off"_qs);
        // The picture itself is blank. The card number exists only in the text the recognizer
        // returns, so finding it proves that the scan used the stored text; the two text files are
        // read from disk.
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(lib.tree.path(u"card.png"_qs));
        lib.tree.write(u"wifi.txt"_qs, "Home WiFi\nPassword: hunter22\n");
        lib.tree.write(u"plain.txt"_qs, "shopping list: milk, eggs");
        const FileItem card = lib.index(u"card.png"_qs);
        const FileItem wifi = lib.index(u"wifi.txt"_qs);
        const FileItem plain = lib.index(u"plain.txt"_qs);
        lib.enricher.setRecognizer(
            [](const QString &) { return std::optional<QString>(u"Card "_qs + validCard); });
        lib.runToEnd();
        QCOMPARE(lib.reread(card).sensitiveKinds, std::optional<QString>(u"card"_qs));
        QCOMPARE(lib.reread(wifi).sensitiveKinds, std::optional<QString>(u"password"_qs));
        const FileItem p = lib.reread(plain);
        // Scanned and clear is state 1 without kinds, which differs from a file that is still
        // waiting.
        QCOMPARE(p.sensitiveState, 1);
        QVERIFY(!p.sensitiveKinds);
    }

    void namesByMode_data()
    {
        QTest::addColumn<QString>("mode");
        // Added to the file's date to give the start of automatic naming: -1 puts the start one
        // second before the file, and 5 puts it five seconds after.
        QTest::addColumn<int>("sinceOffset"); // seconds from the file's added date; 999: none
        QTest::addColumn<int>("nameState");
        QTest::addColumn<int>("renames");
        QTest::newRow("off") << u"off"_qs << -10 << 0 << 0;
        QTest::newRow("suggest") << u"suggest"_qs << -10 << 1 << 0;
        QTest::newRow("unknown mode reads as suggest") << u"sometimes"_qs << -10 << 1 << 0;
        QTest::newRow("auto without a start") << u"auto"_qs << 999 << 1 << 0;
        // The only row that renames. The file must be strictly later than the start, so an offset
        // of 0 gives a suggestion and leaves the file alone.
        QTest::newRow("auto, added one second after the start") << u"auto"_qs << -1 << 1 << 1;
        QTest::newRow("auto, added at the start") << u"auto"_qs << 0 << 1 << 0;
        QTest::newRow("auto, added before the start") << u"auto"_qs << 5 << 1 << 0;
    }

    void namesByMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, sinceOffset);
        QFETCH(int, nameState);
        QFETCH(int, renames);
        Library lib;
        lib.settings.setValue(AutoNameMode::settingsKey(), mode);
        const QDateTime added(QDate(2024, 5, 2), QTime(9, 30), Qt::UTC);
        // Leaves the setting unwritten for the row without a start. Automatic mode then behaves
        // like suggesting.
        if (sinceOffset != 999)
            Enricher::setAutoNameSince(lib.settings, added.addSecs(sinceOffset));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString shotName = u"Screenshot from 2024-05-02 09-30-00.png"_qs;
        image.save(lib.tree.path(shotName));
        // The date is given explicitly, as the time of the test run would make the offsets above
        // meaningless.
        const FileItem shot = lib.index(shotName, added);
        QVERIFY(shot.isScreenshot);
        lib.enricher.setRecognizer([](const QString &) {
            return std::optional<QString>(
                u"Mail\nQuarterly Revenue Report\nPrepared by Finance"_qs);
        });
        // The renamer is called on the enricher's thread, so the list it fills is guarded.
        std::mutex mutex;
        QList<QPair<QString, QString>> calls;
        // Records the call and leaves the file where it is, which is why the row can still be
        // found under its old path below.
        lib.enricher.setAutoRenamer(
            [&](const FileItem &file, const QString &newName, const QString &source) {
                std::lock_guard lock(mutex);
                calls << qMakePair(file.path + u" → "_qs + newName, source);
            });
        lib.runToEnd();

        const FileItem after = lib.reread(shot);
        QCOMPARE(after.nameState, nameState);
        // State 1 and a stored name go together; with naming off the state stays 0 and there is no
        // name.
        QCOMPARE(after.suggestedName.has_value(), nameState == 1);
        if (nameState == 1)
            QVERIFY(after.suggestedName->endsWith(u".png"_qs));
        std::lock_guard lock(mutex);
        QCOMPARE(calls.size(), renames);
        if (renames) {
            // The renamer is handed the very name that was stored as the suggestion.
            QCOMPARE(calls[0].first, shot.path + u" → "_qs + *after.suggestedName);
            QCOMPARE(calls[0].second, u"auto-name"_qs);
        }
    }

    void namesOnlyForDownloadedPdfsAndScreenshots()
    {
        Library lib;
        lib.settings.setValue(AutoNameMode::settingsKey(), u"suggest"_qs);
        lib.tree.mkdir(u"Downloads"_qs);
        lib.tree.write(u"Downloads/notes.txt"_qs, "Quarterly Revenue Report\n");
        // All three PDFs hold the same text, so the differing results come from the folder and the
        // present name alone.
        for (const QString &name : { u"Downloads/Scan 12.pdf"_qs, u"Documents/Scan 13.pdf"_qs,
                 u"Downloads/Quarterly plan.pdf"_qs }) {
            lib.tree.mkdir(QFileInfo(name).path());
            // Writer and painter are created anew for each name, and the end of each turn closes
            // the painter first and then the file.
            QPdfWriter writer(lib.tree.path(name));
            QPainter painter(&writer);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(14);
            painter.setFont(font);
            painter.drawText(200, 400, u"Quarterly Revenue Report"_qs);
        }
        const FileItem scan = lib.index(u"Downloads/Scan 12.pdf"_qs);
        const FileItem elsewhere = lib.index(u"Documents/Scan 13.pdf"_qs);
        const FileItem meaningful = lib.index(u"Downloads/Quarterly plan.pdf"_qs);
        lib.runToEnd();

        const FileItem s = lib.reread(scan);
        // The scan has a name that says little and lies in Downloads, so it gets a suggestion from
        // its text. "Quarterly plan" is looked at too but already says something, hence state 2
        // and not 0.
        QCOMPARE(s.nameState, 1);
        QVERIFY(s.suggestedName->startsWith(u"Quarterly Revenue Report"_qs));
        QVERIFY(s.suggestedName->endsWith(u".pdf"_qs));
        QCOMPARE(lib.reread(elsewhere).nameState, 0); // never offered
        QCOMPARE(lib.reread(meaningful).nameState, 2); // offered, nothing to suggest
        QVERIFY(kinds(lib.hub.takeAll()).contains(EngineEvent::Kind::LibraryChanged));
    }

    void autoNameSinceSetting_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("isDate");
        QTest::newRow("ISO text") << QJsonValue(u"2024-05-02T09:30:00.000Z"_qs) << true;
        // The same instant as the row above: 11:30 at two hours ahead of UTC is 09:30 UTC.
        QTest::newRow("offset text") << QJsonValue(u"2024-05-02T11:30:00+02:00"_qs) << true;
        QTest::newRow("not a date") << QJsonValue(u"yesterday"_qs) << false;
        // Only text is read as a date, so a number gives no start at all.
        QTest::newRow("a number") << QJsonValue(1714642200) << false;
    }

    void autoNameSinceSetting()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, isDate);
        test::TempTree tree;
        Settings settings(tree.path(u"settings.json"_qs));
        // Stored directly under the key, without setAutoNameSince(), so that values the setter
        // would not write can be tried.
        settings.setValue(Enricher::autoNameSinceKey(), stored);
        const auto since = Enricher::autoNameSince(settings);
        QCOMPARE(since.has_value(), isDate);
        // QDateTime compares instants, so text with an offset and text in UTC both match.
        if (isDate)
            QCOMPARE(*since, QDateTime(QDate(2024, 5, 2), QTime(9, 30), Qt::UTC));
    }
};

// Unlike the engine and loop tests this one draws text with fonts, which needs a GUI application
// object, so the guiless main would not do.
QTEST_MAIN(TestEnricherPasses)
#include "tst_enricherpasses.moc"
