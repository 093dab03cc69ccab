/*
 * Draws a few pictures and a PDF, and a short video where ffmpeg can make one, into a throwaway
 * home folder, then crawls and enriches that folder and checks what ends up in the database. The
 * crawler writes the file rows, the enricher works on the same database once poked, and the test
 * reads the rows back by path. Settings, governor and home are handed over before the poke, and
 * nothing is read until the enricher has stopped running.
 */
#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Crawler.h"
#include "FolbyEngine/EngineEvent.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyStore/FolbyDatabase.h"

#include "tests/support/TempTree.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace folby;

namespace {

// Baselines start at 70 and step by 70 pixels, so the default height of 400 holds five lines (the
// fifth at 350). The image format follows from the path's suffix.
void drawImage(const QString &path, const QStringList &lines, QSize size = { 1200, 400 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 70 + 70 * i, lines[i]);
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    image.save(path);
}

// Positions are in the writer's own units, 1200 to the inch by default, so 400 puts the lines a
// third of an inch apart. No new page is begun, which is why one page is expected later. The
// painter is destroyed before the writer, which completes the PDF.
void writePdf(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(300, 600 + 400 * i, lines[i]);
}

} // namespace

// A folder as a user has it, crawled into the index and enriched from end to end.
class TestEnrichFolder : public QObject
{
    Q_OBJECT
private slots:
    void crawledFolderIsEnriched()
    {
        // Two trees keep the database and the settings file out of the crawled folder, where they
        // would add to the file count.
        test::TempTree data;
        test::TempTree home;
        FolbyDatabase db(data.path(u"Folby.sqlite"_qs));
        EventHub hub;
        Settings settings(data.path(u"settings.json"_qs));
        settings.setValue(AutoNameMode::settingsKey(), u"suggest"_qs);

        const QString shot = home.path(u"Pictures/Screenshot from 2024-05-02 09-30-00.png"_qs);
        drawImage(shot, { u"Mail"_qs, u"Quarterly Revenue Report"_qs, u"Prepared by Finance"_qs });
        const QString card = home.path(u"Pictures/IMG_2041.png"_qs);
        drawImage(card, { u"Card 4111 1111 1111 1111"_qs });
        const QString photo = home.path(u"Pictures/holiday.jpg"_qs);
        // Saving does not create folders; Pictures exists because drawImage made it above.
        QImage(640, 480, QImage::Format_RGB32).save(photo, "JPEG");
        const QString scan = home.path(u"Downloads/Scan 12.pdf"_qs);
        writePdf(scan, { u"Home WiFi"_qs, u"Password: hunter22"_qs });
        QString video;
        // Without ffmpeg the path stays empty, and the checks below expect one file fewer.
        if (!QStandardPaths::findExecutable(u"ffmpeg"_qs).isEmpty()) {
            video = home.path(u"Movies/clip.mp4"_qs);
            QDir().mkpath(home.path(u"Movies"_qs));
            QProcess ffmpeg;
            ffmpeg.start(u"ffmpeg"_qs,
                { u"-v"_qs, u"error"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                    u"testsrc=size=320x240:rate=10:duration=1"_qs, u"-c:v"_qs, u"mpeg4"_qs,
                    video });
            if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
                video.clear();
        }

        const IndexRoot root = db.addRoot(home.root(), u"local"_qs, u"folder"_qs);
        Crawler(db, root, QDir::homePath()).run();
        // Three pictures and the PDF make 4; the folders holding them are not counted.
        QCOMPARE(db.totalCount(), video.isEmpty() ? 4 : 5);

        Enricher enricher(db, hub);
        enricher.setGovernor([](bool paused) { return !paused; });
        enricher.setSettings(&settings);
        enricher.setHome(home.root());
        enricher.poke();
        QTRY_VERIFY_WITH_TIMEOUT(!enricher.isRunning(), 120000);

        const FileItem s = *db.file(shot);
        QCOMPARE(s.factsState, 1);
        QCOMPARE(s.width, std::optional<qint64>(1200));
        QCOMPARE(s.ocrState, 1);
        QVERIFY(db.ocrText(*s.id)->contains(u"Quarterly Revenue Report"_qs));
        QCOMPARE(s.nameState, 1);
        // Text recognition may or may not keep the short first line, so both beginnings pass.
        QVERIFY2(s.suggestedName->startsWith(u"Mail Quarterly Revenue Report"_qs)
                || s.suggestedName->startsWith(u"Quarterly Revenue Report"_qs),
            qPrintable(*s.suggestedName));
        QVERIFY(s.suggestedName->endsWith(u".png"_qs));

        const FileItem c = *db.file(card);
        QCOMPARE(c.sensitiveKinds, std::optional<QString>(u"card"_qs));
        QCOMPARE(c.nameState, 0); // not a screenshot: never offered

        const FileItem p = *db.file(photo);
        QCOMPARE(p.width, std::optional<qint64>(640));
        QCOMPARE(p.ocrState, 2); // nothing to read

        const FileItem d = *db.file(scan);
        QCOMPARE(d.pageCount, std::optional<qint64>(1));
        QCOMPARE(d.sensitiveKinds, std::optional<QString>(u"password"_qs));
        QCOMPARE(d.nameState, 1);
        QVERIFY(d.suggestedName->endsWith(u".pdf"_qs));

        if (!video.isEmpty()) {
            const FileItem v = *db.file(video);
            QCOMPARE(v.width, std::optional<qint64>(320));
            // At 10 frames a second a frame lasts 0.1 s, so the duration may be off by half a
            // frame.
            QVERIFY(v.duration && qAbs(*v.duration - 1.0) < 0.05);
        }

        const auto progress = db.enrichmentProgress();
        QCOMPARE(progress.ocrDone, progress.ocrTotal);
        QCOMPARE(progress.factsPending, 0);
        bool sawProgress = false;
        // The expected total is 3 with or without the video.
        for (const EngineEvent &e : hub.takeAll())
            sawProgress = sawProgress || e == EngineEvent::enrichment(3, 3);
        QVERIFY(sawProgress);
    }
};

QTEST_MAIN(TestEnrichFolder)
#include "tst_enrichfolder.moc"
