/*
 * Measures how far edited copies of generated pictures drift from their originals and how near
 * different pictures come, and holds both against the look-alike thresholds. Pictures are drawn
 * from seeds, saved into one temporary directory and read back from their files, so encoding
 * losses are part of what is measured. Two pictures are joined when their print distance lies
 * below one threshold and their detail similarity reaches another; the detail matters only where
 * prints are close. The tests share the directory, so file names carry a prefix, seed and variant
 * to keep pictures apart. The last tests cover orientation, HEIC and unreadable files.
 */
#include "FolbyPlatform/ImagePrint.h"
#include "FolbyPlatform/ImagePrinter.h"
#include "tests/support/SceneFixture.h"

#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace folby;
using namespace folby::test;
using namespace Qt::StringLiterals;

// Lets the enum be the type of a test data column. The macro has to stand outside any namespace
// and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(folby::test::SceneFixture::Variant)

namespace {

// Forty scenes give 40 * 39 / 2 = 780 pairs of different scenes.
constexpr int sceneCount = 40;

// Kinds of different pictures: a second sky, night shot, scene or page is another one
// (a page of the same layout with other text).
enum class Kind {
    sky,
    otherSky,
    night,
    otherNight,
    scene,
    otherScene,
    page,
    otherPage,
    shapes,
    otherShapes
};

// Draws picture number i of a kind. The "other" kinds add 100 to the seed, so the two sets do not
// overlap as long as i stays below 100: sky 3 uses seed 3, the other sky 103.
QImage picture(Kind kind, int i)
{
    const auto n = quint32(i);
    switch (kind) {
    case Kind::sky:
        return SceneFixture::sky(n);
    case Kind::otherSky:
        return SceneFixture::sky(100 + n);
    case Kind::night:
        return SceneFixture::night(n);
    case Kind::otherNight:
        return SceneFixture::night(100 + n);
    case Kind::scene:
        return SceneFixture::scene(n);
    case Kind::otherScene:
        return SceneFixture::scene(100 + n);
    case Kind::page:
        // Both page kinds share layout n and differ only in the text seed: for n = 3 these are 301
        // and 302.
        return SceneFixture::textPage(n, 100 * n + 1);
    case Kind::otherPage:
        return SceneFixture::textPage(n, 100 * n + 2);
    case Kind::shapes:
        return SceneFixture::shapeGraphic(n);
    case Kind::otherShapes:
        return SceneFixture::shapeGraphic(100 + n);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new Kind has no case.
    return {};
}

// Runs an external tool to its end. A missing program, a timeout after a minute, a crash and a
// non-zero exit code all give false, so callers can skip their test on any of them.
bool run(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    // The wait comes first, because exit status and exit code mean something only once the process
    // has ended.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// An L-shaped picture that no rotation or mirroring maps onto itself.
QImage asymmetric()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(30, 40, 50));
    QPainter painter(&image);
    painter.fillRect(0, 0, 400, 70, QColor(240, 220, 40));
    // Painted after the top bar, so the corner they share takes this colour. The picture is also
    // wider than high, which makes a quarter turn visible in its size.
    painter.fillRect(0, 0, 90, 300, QColor(230, 60, 50));
    painter.fillRect(300, 200, 80, 80, QColor(60, 200, 90));
    painter.fillRect(320, 90, 70, 60, Qt::white);
    return image;
}

// A picture saved as a file, and its print and detail as the look-alike search reads
// them from that file.
struct Measured
{
    ImagePrint print;
    ImageDetail detail;
};

// Saves a picture and measures the file. The variant only tells save how to write it: a caller
// that wants an edited copy has to pass the picture through SceneFixture::variant first. The
// result is empty when saving fails or either measure cannot be taken.
std::optional<Measured> measured(const QImage &image, const QString &file,
    SceneFixture::Variant variant = SceneFixture::Variant::same)
{
    if (!SceneFixture::save(image, file, variant))
        return std::nullopt;
    const auto print = ImagePrinter::system().print(file);
    const auto detail = ImagePrinter::system().detail(file);
    if (!print || !detail)
        return std::nullopt;
    return Measured { *print, *detail };
}

} // namespace

// Kind has to be complete and the anonymous namespace closed before this macro, and the macro has
// to come before the test that adds Kind columns.
Q_DECLARE_METATYPE(Kind)

class TestImagePrint : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files placed here vanish with the test object, since m_dir removes its directory when
    // destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void distanceIsTheShareOfDifferingBits()
    {
        const ImagePrint a(0);
        QCOMPARE(a.distance(a), 0.0);
        QCOMPARE(a.distance(ImagePrint(~quint64(0))), 1.0); // the 64th bit is not part of a print
        // 0b1011 has three set bits, so 3 of the 63 bits differ from the zero print, about 0.048.
        QCOMPARE(a.distance(ImagePrint(0b1011)), 3.0 / 63);
        // A null picture has no print at all, rather than a print of zero that would match dark or
        // plain pictures.
        QVERIFY(!ImagePrint::of(QImage()));
    }

    // The threshold must let every changed copy of a photo join it and keep every
    // other scene apart, with room on both sides.
    void thresholdSeparatesCopiesFromOtherScenes_data()
    {
        QTest::addColumn<SceneFixture::Variant>("variant");
        QTest::newRow("re-encoded") << SceneFixture::Variant::same;
        QTest::newRow("half size") << SceneFixture::Variant::halfSize;
        QTest::newRow("low quality") << SceneFixture::Variant::lowQuality;
        QTest::newRow("brighter") << SceneFixture::Variant::brighter;
        QTest::newRow("shifted") << SceneFixture::Variant::shifted;
        QTest::newRow("png") << SceneFixture::Variant::png;
    }

    void thresholdSeparatesCopiesFromOtherScenes()
    {
        QFETCH(SceneFixture::Variant, variant);
        // The start values are the ends of the distance range, so the first measured pair replaces
        // them: the worst copy can only grow from 0, the closest other scene only shrink from 1.
        double worstCopy = 0;
        double closestOther = 1;
        QList<ImagePrint> others;
        for (int seed = 1; seed <= sceneCount; ++seed) {
            const QImage scene = SceneFixture::scene(quint32(seed));
            const QString original = path(u"scene-%1.jpg"_s.arg(seed));
            // The copy's name has no extension, so the reader cannot learn the format from it.
            const QString copy = path(u"copy-%1-%2"_s.arg(seed).arg(int(variant)));
            QVERIFY(SceneFixture::save(scene, original));
            QVERIFY(SceneFixture::save(SceneFixture::variant(scene, variant), copy, variant));
            const auto a = ImagePrinter::system().print(original);
            const auto b = ImagePrinter::system().print(copy);
            QVERIFY(a && b);
            worstCopy = std::max(worstCopy, a->distance(*b));
            // Compared with the earlier scenes before being added itself, so that each pair is
            // seen once and no scene is compared with itself, which would give 0.
            for (const ImagePrint &other : others)
                closestOther = std::min(closestOther, a->distance(other));
            others.append(*a);
        }
        // Logged before the checks, so that the figures are there when one of them fails.
        qInfo("worst copy %.3f, closest other scene %.3f", worstCopy, closestOther);
        // The margin of 0.04 is about two and a half of the 63 bits. With the same margin on the
        // other side, copies and other scenes are at least 0.08 apart.
        QVERIFY2(worstCopy < ImagePrint::lookAlikeThreshold - 0.04,
            qPrintable(u"a copy is %1 away"_s.arg(worstCopy)));
        QVERIFY2(closestOther > ImagePrint::lookAlikeThreshold + 0.04,
            qPrintable(u"another scene is %1 away"_s.arg(closestOther)));
    }

    // The two measures together on a harder set: every edited copy of a photo is
    // joined (close print, same detail), and no two different pictures are, among them
    // twin scenes (most shapes shared), photographed text pages of one layout, plain
    // skies and night shots of different places. The
    // figures stated in ImagePrint.h and ImageDetail.h are the ones measured here.
    void printAndDetailSeparateLookAlikes()
    {
        using V = SceneFixture::Variant;
        // Adds cropped and grey copies to the six variants of the previous test.
        const QList<V> variants = { V::same, V::halfSize, V::lowQuality, V::brighter, V::shifted,
            V::png, V::cropped, V::grey };
        auto measure = [&](const QImage &image, const QString &name, V variant) {
            return measured(image, path(name), variant);
        };
        // The rule for joining two pictures. The print distance must be strictly below the
        // threshold, and the detail is compared only if it is.
        auto joined = [](const Measured &a, const Measured &b) {
            return ImagePrint::lookAlikeThreshold > a.print.distance(b.print)
                && a.detail.sameAs(b.detail);
        };

        // Copies: the worst print distance and the lowest detail similarity.
        double worstCopyPrint = 0;
        double worstCopyDetail = 1;
        QList<Measured> originals;
        for (int seed = 1; seed <= 20; ++seed) {
            const QImage scene = SceneFixture::scene(quint32(seed));
            const auto original = measure(scene, u"cal-%1.jpg"_s.arg(seed), V::same);
            QVERIFY(original);
            originals << *original;
            for (const V variant : variants) {
                const auto copy = measure(SceneFixture::variant(scene, variant),
                    u"cal-%1-%2"_s.arg(seed).arg(int(variant)), variant);
                QVERIFY(copy);
                worstCopyPrint = std::max(worstCopyPrint, original->print.distance(copy->print));
                worstCopyDetail
                    = std::min(worstCopyDetail, original->detail.similarity(copy->detail));
                // Checked for each copy on its own, so that a failure names the scene and variant
                // instead of only the worst figure.
                QVERIFY2(joined(*original, *copy),
                    qPrintable(u"scene %1, variant %2 not joined"_s.arg(seed).arg(int(variant))));
            }
        }

        // Different pictures: scenes, twin scenes and text pages of one layout.
        QList<Measured> others = originals;
        for (int seed = 1; seed <= 20; ++seed) {
            // Same light, other shapes; same light, half the shapes changed.
            for (const int changed : { 99, 4 }) {
                // The second seed differs for each twin: seed 3 gives 99003 with 99 changed shapes
                // and 4003 with 4. The scene of the same first seed is already in the list, so
                // twins also meet it and each other.
                const auto twin = measure(
                    SceneFixture::twinScene(quint32(seed), quint32(1000 * changed + seed), changed),
                    u"twin-%1-%2.jpg"_s.arg(seed).arg(changed), V::same);
                QVERIFY(twin);
                others << *twin;
            }
        }
        for (int layout = 1; layout <= 10; ++layout) {
            for (int text = 1; text <= 2; ++text) {
                // The text seed depends on layout and text, so no two pages carry the same one:
                // layout 3 with text 2 gives 302.
                const auto page
                    = measure(SceneFixture::textPage(quint32(layout), quint32(100 * layout + text)),
                        u"page-%1-%2.jpg"_s.arg(layout).arg(text), V::same);
                QVERIFY(page);
                others << *page;
            }
        }
        // Low-detail photos: plain skies and night shots of different places.
        for (int seed = 1; seed <= 20; ++seed) {
            const auto sky
                = measure(SceneFixture::sky(quint32(seed)), u"sky-%1.jpg"_s.arg(seed), V::same);
            const auto night
                = measure(SceneFixture::night(quint32(seed)), u"night-%1.jpg"_s.arg(seed), V::same);
            QVERIFY(sky && night);
            others << *sky << *night;
        }
        // Near-blank pages: eight different words at one place, in each of four layouts.
        for (int layout = 1; layout <= 4; ++layout) {
            for (int text = 1; text <= 8; ++text) {
                const auto page = measure(
                    SceneFixture::nearBlankPage(quint32(layout), quint32(100 * layout + text)),
                    u"blank-%1-%2.jpg"_s.arg(layout).arg(text), V::same);
                QVERIFY(page);
                others << *page;
            }
        }
        // Flat graphics.
        for (int seed = 1; seed <= 20; ++seed) {
            // Saved as PNG, which loses nothing, so no compression noise helps to tell these plain
            // pictures apart.
            const auto flat = measure(
                SceneFixture::flatGraphic(quint32(seed)), u"flat-%1.png"_s.arg(seed), V::png);
            QVERIFY(flat);
            others << *flat;
        }
        double closestPrint = 1;
        // Stays at -1 as long as no pair has close prints. The check on closePrints below makes
        // sure that this is not what passes the test.
        double closestDetail = -1; // among pairs whose prints are close
        int closePrints = 0;
        int falseJoins = 0;
        // The list now holds 172 pictures: 20 scenes, 40 twins, 20 pages, 40 skies and night
        // shots, 32 near-blank pages and 20 flat graphics. Starting j after i visits each of the
        // 14706 pairs once.
        for (qsizetype i = 0; i < others.size(); ++i) {
            for (qsizetype j = i + 1; j < others.size(); ++j) {
                const double d = others[i].print.distance(others[j].print);
                closestPrint = std::min(closestPrint, d);
                if (ImagePrint::lookAlikeThreshold > d) {
                    ++closePrints;
                    // Only pairs with close prints count here. Where the prints already differ, a
                    // high detail similarity joins nothing.
                    closestDetail
                        = std::max(closestDetail, others[i].detail.similarity(others[j].detail));
                }
                falseJoins += joined(others[i], others[j]) ? 1 : 0;
            }
        }
        qInfo("copies: print within %.3f, detail at least %.3f", worstCopyPrint, worstCopyDetail);
        qInfo("different: closest print %.3f; %d of %lld pairs with close prints, detail at most "
              "%.3f",
            closestPrint, closePrints, qlonglong(others.size() * (others.size() - 1) / 2),
            closestDetail);
        QCOMPARE(falseJoins, 0);
        QVERIFY(closePrints > 0); // the set is hard enough to need the second measure
        // Copies must stay 0.08 above the detail threshold and different pictures 0.08 below it,
        // which leaves a gap of at least 0.16 for pictures outside this set.
        QVERIFY2(worstCopyDetail >= ImageDetail::sameThreshold + 0.08,
            qPrintable(u"a copy's detail is %1"_s.arg(worstCopyDetail)));
        QVERIFY2(closestDetail <= ImageDetail::sameThreshold - 0.08,
            qPrintable(u"a different picture's detail is %1"_s.arg(closestDetail)));
    }

    // Copies of photos with little detail (a plain sky, a noisy night shot) are joined:
    // their prints must not hang on frequencies that grain or compression decide, and
    // their few edges, which grain and compression also decide, must not keep them
    // apart.
    void lowDetailCopiesAreJoined_data()
    {
        using V = SceneFixture::Variant;
        QTest::addColumn<bool>("night");
        QTest::addColumn<SceneFixture::Variant>("variant");
        // Two kinds times six variants make twelve rows, and each row measures twenty pictures.
        for (const bool night : { false, true }) {
            const char *kind = night ? "night" : "sky";
            QTest::addRow("%s, half size", kind) << night << V::halfSize;
            QTest::addRow("%s, quality 40", kind) << night << V::quality40;
            QTest::addRow("%s, quality 35", kind) << night << V::lowQuality;
            QTest::addRow("%s, brighter", kind) << night << V::brighter;
            QTest::addRow("%s, png", kind) << night << V::png;
            QTest::addRow("%s, lightness raised", kind) << night << V::modulated;
        }
    }

    void lowDetailCopiesAreJoined()
    {
        QFETCH(bool, night);
        QFETCH(SceneFixture::Variant, variant);
        double worstPrint = 0;
        double worstDetail = 1;
        for (int seed = 1; seed <= 20; ++seed) {
            const QImage photo
                = night ? SceneFixture::night(quint32(seed)) : SceneFixture::sky(quint32(seed));
            // The flag prints as 0 or 1, so sky 7 is "low-0-7.jpg" and night shot 7 "low-1-7.jpg".
            // The copy adds the variant's number.
            const QString original = path(u"low-%1-%2.jpg"_s.arg(night).arg(seed));
            const QString copy = path(u"low-%1-%2-%3"_s.arg(night).arg(seed).arg(int(variant)));
            QVERIFY(SceneFixture::save(photo, original));
            QVERIFY(SceneFixture::save(SceneFixture::variant(photo, variant), copy, variant));
            const auto a = ImagePrinter::system().print(original);
            const auto b = ImagePrinter::system().print(copy);
            const auto detailA = ImagePrinter::system().detail(original);
            const auto detailB = ImagePrinter::system().detail(copy);
            QVERIFY(a && b && detailA && detailB);
            // Makes sure that the pictures really are of the low-detail sort. Were the fixture to
            // draw more edges, the test would pass without covering the case it is meant for.
            QVERIFY(detailA->hasFewEdges());
            worstPrint = std::max(worstPrint, a->distance(*b));
            worstDetail = std::min(worstDetail, detailA->similarity(*detailB));
        }
        qInfo("worst copy: print %.3f, detail %.3f", worstPrint, worstDetail);
        QVERIFY2(worstPrint < ImagePrint::lookAlikeThreshold - 0.04,
            qPrintable(u"a copy is %1 away"_s.arg(worstPrint)));
        QVERIFY2(worstDetail >= ImageDetail::sameThreshold + 0.08,
            qPrintable(u"a copy's detail is %1"_s.arg(worstDetail)));
    }

    // Pictures with few edges but clean ones (flat graphics, near-blank pages): their
    // edited copies are joined, the shifted, cropped, grey and brightened ones too.
    void cleanLowDetailCopiesAreJoined_data()
    {
        using V = SceneFixture::Variant;
        QTest::addColumn<bool>("page");
        QTest::addColumn<SceneFixture::Variant>("variant");
        const QList<QPair<const char *, V>> variants = { { "half size", V::halfSize },
            { "quality 35", V::lowQuality }, { "brighter", V::brighter },
            { "lightness raised", V::modulated }, { "shifted", V::shifted },
            { "cropped", V::cropped }, { "grey", V::grey }, { "png", V::png } };
        for (const bool page : { false, true })
            for (const auto &[name, variant] : variants)
                QTest::addRow("%s, %s", page ? "near-blank page" : "flat graphic", name)
                    << page << variant;
    }

    // Filters the copies step by step and requires that those left are joined. A pair is passed
    // over when both pictures have many edges, when the original's detail is not clean or when the
    // prints are too far apart. The counters keep the stages apart for the log.
    void cleanLowDetailCopiesAreJoined()
    {
        QFETCH(bool, page);
        QFETCH(SceneFixture::Variant, variant);
        int copies = 0, closePrints = 0, joined = 0;
        double worstDetail = 1;
        for (int seed = 1; seed <= 20; ++seed) {
            // The text seed follows the layout, so each page has its own words: seed 3 uses 301.
            const QImage picture = page
                ? SceneFixture::nearBlankPage(quint32(seed), quint32(100 * seed + 1))
                : SceneFixture::flatGraphic(quint32(seed));
            const auto a = measured(picture, path(u"clean-%1-%2.jpg"_s.arg(page).arg(seed)));
            const auto b = measured(SceneFixture::variant(picture, variant),
                path(u"clean-%1-%2-%3"_s.arg(page).arg(seed).arg(int(variant))), variant);
            QVERIFY(a && b);
            // One picture with few edges is enough to keep the pair, since an edit such as halving
            // the size can move a picture across that line.
            if (!a->detail.hasFewEdges() && !b->detail.hasFewEdges())
                continue; // the edge measure's own calibration covers these
            ++copies;
            if (!a->detail.hasCleanDetail())
                continue; // shapes of the background's brightness: a plain picture
            // Detail is judged only for close prints, so this copy counts in the log but not in
            // the result. The comparison is the exact opposite of the one that joins, so a
            // distance equal to the threshold is skipped.
            if (ImagePrint::lookAlikeThreshold <= a->print.distance(b->print))
                continue;
            ++closePrints;
            const double detail = a->detail.similarity(b->detail);
            worstDetail = std::min(worstDetail, detail);
            joined += detail >= ImageDetail::sameThreshold ? 1 : 0;
        }
        qInfo("%d of %d copies with few edges joined (%d with clean detail and a close print), "
              "detail at least %.3f",
            joined, copies, closePrints, worstDetail);
        // Without this, a run in which each copy was skipped would compare 0 with 0 below and
        // pass.
        QVERIFY(closePrints > 0);
        // Every copy that got past the filters has to be joined; a single one below the detail
        // threshold makes the counts differ.
        QCOMPARE(joined, closePrints);
    }

    // Pictures with many edges in part of the frame (a page photographed on a table, a
    // graphic of many small shapes) are told apart by those edges: their edited copies
    // are joined, shifted, cropped and grey ones too, with no second look at their
    // detail's own scale, which only pictures with few edges need.
    void detailedCopiesAreJoined_data()
    {
        using V = SceneFixture::Variant;
        QTest::addColumn<bool>("page");
        QTest::addColumn<SceneFixture::Variant>("variant");
        const QList<QPair<const char *, V>> variants = { { "half size", V::halfSize },
            { "quality 35", V::lowQuality }, { "brighter", V::brighter }, { "shifted", V::shifted },
            { "cropped", V::cropped }, { "grey", V::grey }, { "png", V::png } };
        for (const bool page : { true, false })
            for (const auto &[name, variant] : variants)
                QTest::addRow("%s, %s", page ? "page on a table" : "shape graphic", name)
                    << page << variant;
    }

    // Stricter than the test of clean low-detail copies: nothing is skipped, so a distant print or
    // an original with few edges fails the test instead of leaving the pair out.
    void detailedCopiesAreJoined()
    {
        QFETCH(bool, page);
        QFETCH(SceneFixture::Variant, variant);
        double worstDetail = 1;
        for (int seed = 1; seed <= 20; ++seed) {
            const QImage picture = page
                ? SceneFixture::pageOnTable(quint32(seed), quint32(100 * seed + 1))
                : SceneFixture::shapeGraphic(quint32(seed));
            const auto a = measured(picture, path(u"detailed-%1-%2.jpg"_s.arg(page).arg(seed)));
            const auto b = measured(SceneFixture::variant(picture, variant),
                path(u"detailed-%1-%2-%3"_s.arg(page).arg(seed).arg(int(variant))), variant);
            QVERIFY(a && b);
            // Confirms that the original belongs to the group under test. Only the original is
            // asked, as an edit may change what the copy reports.
            QVERIFY(!a->detail.hasFewEdges() && a->detail.hasCleanDetail());
            QVERIFY2(a->print.distance(b->print) < ImagePrint::lookAlikeThreshold,
                qPrintable(u"seed %1: print %2"_s.arg(seed).arg(a->print.distance(b->print))));
            const double detail = a->detail.similarity(b->detail);
            worstDetail = std::min(worstDetail, detail);
            // Holds each copy to the threshold itself, without the 0.08 margin used elsewhere. The
            // lowest value is logged at the end.
            QVERIFY2(detail >= ImageDetail::sameThreshold,
                qPrintable(u"seed %1: detail %2"_s.arg(seed).arg(detail)));
        }
        qInfo("detail at least %.3f", worstDetail);
    }

    // Near-blank pages with different words at one place ("Thank you", "Draft copy")
    // are different pictures, however close their prints and their colour layouts.
    void nearBlankPagesStayApart()
    {
        int pairs = 0, closePrints = 0, joined = 0;
        double closestDetail = -1;
        for (int layout = 1; layout <= 6; ++layout) {
            // A fresh list for each layout, so only pages of one layout are paired. Eight texts
            // give 28 pairs, and six layouts 168.
            QList<Measured> pages;
            for (int text = 1; text <= 8; ++text) {
                const auto page = measured(
                    SceneFixture::nearBlankPage(quint32(layout), quint32(100 * layout + text)),
                    path(u"apart-blank-%1-%2.jpg"_s.arg(layout).arg(text)));
                QVERIFY(page);
                pages << *page;
            }
            for (qsizetype i = 0; i < pages.size(); ++i)
                for (qsizetype j = i + 1; j < pages.size(); ++j) {
                    ++pairs;
                    // Pairs whose prints differ are already apart and say nothing about the
                    // detail, so they count only towards the total.
                    if (ImagePrint::lookAlikeThreshold <= pages[i].print.distance(pages[j].print))
                        continue;
                    ++closePrints;
                    const double detail = pages[i].detail.similarity(pages[j].detail);
                    closestDetail = std::max(closestDetail, detail);
                    joined += detail >= ImageDetail::sameThreshold ? 1 : 0;
                }
        }
        qInfo("%d of %d pairs with close prints, %d joined, detail at most %.3f", closePrints,
            pairs, joined, closestDetail);
        // More than 84 of the 168 pairs must have close prints, which shows that the detail is
        // what keeps these pages apart.
        QVERIFY(closePrints > pairs / 2); // the prints alone would join them
        QCOMPARE(joined, 0);
        QVERIFY2(closestDetail <= ImageDetail::sameThreshold - 0.08,
            qPrintable(u"a different page's detail is %1"_s.arg(closestDetail)));
    }

    // Different pictures stay apart, low-detail ones included: every pair of the two
    // sets whose prints are close is kept apart by the detail, with room.
    void differentPicturesStayApart_data()
    {
        // Each row names two sets of pictures, and each picture of the first is compared with each
        // of the second. Pictures within one set are not compared.
        QTest::addColumn<Kind>("first");
        QTest::addColumn<Kind>("second");
        QTest::newRow("skies") << Kind::sky << Kind::otherSky;
        QTest::newRow("night shots") << Kind::night << Kind::otherNight;
        QTest::newRow("skies and night shots") << Kind::sky << Kind::night;
        QTest::newRow("scenes") << Kind::scene << Kind::otherScene;
        QTest::newRow("skies and scenes") << Kind::sky << Kind::scene;
        QTest::newRow("pages of one layout") << Kind::page << Kind::otherPage;
        QTest::newRow("shape graphics") << Kind::shapes << Kind::otherShapes;
        QTest::newRow("shape graphics and scenes") << Kind::shapes << Kind::scene;
    }

    void differentPicturesStayApart()
    {
        QFETCH(Kind, first);
        QFETCH(Kind, second);
        // The kind's number is part of the file name, so the two sets do not overwrite each other.
        auto measure = [&](Kind kind, int i) {
            return measured(picture(kind, i), path(u"apart-%1-%2.jpg"_s.arg(int(kind)).arg(i)));
        };
        // Twelve pictures on each side make 144 pairs. For the page kinds, only those with the
        // same index share a layout; the other pairs differ in layout as well.
        QList<Measured> firsts, seconds;
        for (int i = 1; i <= 12; ++i) {
            const auto a = measure(first, i);
            const auto b = measure(second, i);
            QVERIFY(a && b);
            firsts << *a;
            seconds << *b;
        }
        int closePrints = 0;
        // If no prints are close, this stays at -1 and the check below passes: such pictures are
        // told apart by their prints alone. Unlike in the tests above, that is accepted here.
        double closestDetail = -1;
        for (const Measured &a : firsts)
            for (const Measured &b : seconds)
                if (ImagePrint::lookAlikeThreshold > a.print.distance(b.print)) {
                    ++closePrints;
                    closestDetail = std::max(closestDetail, a.detail.similarity(b.detail));
                }
        qInfo("%d of %lld pairs with close prints, detail at most %.3f", closePrints,
            qlonglong(firsts.size() * seconds.size()), closestDetail);
        QVERIFY2(closestDetail <= ImageDetail::sameThreshold - 0.08,
            qPrintable(u"a different picture's detail is %1"_s.arg(closestDetail)));
    }

    // Stored pixels are turned the way the EXIF orientation says before printing: the
    // print equals that of the picture as a viewer shows it.
    void printsThePictureAsShown_data()
    {
        QTest::addColumn<int>("orientation");
        // The EXIF orientation tag takes the values 1 to 8: four rotations, each with and without
        // mirroring.
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }

    void printsThePictureAsShown()
    {
        QFETCH(int, orientation);
        const QString file = path(u"oriented-%1.jpg"_s.arg(orientation));
        // The pixels are written unturned. The tool then adds only the orientation tag, so the
        // file's stored and shown pictures differ for every value but 1.
        QVERIFY(asymmetric().save(file, "JPEG", 95));
        if (!run(u"exiv2"_s,
                { u"-M"_s, u"set Exif.Image.Orientation Short %1"_s.arg(orientation), u"modify"_s,
                    file }))
            QSKIP("the exiv2 tool is not available");
        QImageReader reader(file);
        // QImageReader ignores the orientation unless told otherwise, so without this the expected
        // picture would be the stored one.
        reader.setAutoTransform(true);
        const QImage shown = reader.read();
        QVERIFY(!shown.isNull());
        const auto expected = ImagePrint::of(shown);
        const auto printed = ImagePrint::ofFile(file);
        QVERIFY(expected && printed);
        // Below 0.05 means at most three differing bits of 63, which leaves room for small
        // differences between two ways of loading the file.
        QVERIFY2(printed->distance(*expected) < 0.05,
            qPrintable(u"%1"_s.arg(printed->distance(*expected))));
        const QSize loaded = ImagePrint::load(file).size();
        // Orientations 5 to 8 swap the sides, so the 400 by 300 picture is shown upright. Only
        // which side is longer is compared, so load may return another size than the reader.
        QCOMPARE(loaded.width() > loaded.height(), shown.width() > shown.height());
        // With orientation 1 the stored and shown pictures are the same and would be close. For
        // the other values the stored one must look like a different picture, which proves that
        // the turn was applied and that the print notices it.
        if (orientation != 1) {
            const auto stored = ImagePrint::of(asymmetric());
            QVERIFY(printed->distance(*stored) > ImagePrint::lookAlikeThreshold);
        }
    }

    void heicPrintsLikeItsJpeg()
    {
        const QImage scene = SceneFixture::scene(77);
        const QString jpeg = path(u"shot.jpg"_s);
        const QString heic = path(u"shot.heic"_s);
        QVERIFY(SceneFixture::save(scene, jpeg));
        // The HEIC file is made from the JPEG, not from the scene in memory, so the prints differ
        // only by this second encoding and by how each format is decoded.
        if (!run(u"convert"_s, { jpeg, heic }))
            QSKIP("ImageMagick cannot write HEIC here");
        const auto a = ImagePrint::ofFile(jpeg);
        const auto b = ImagePrint::ofFile(heic);
        QVERIFY(a && b);
        QVERIFY(a->distance(*b) < ImagePrint::lookAlikeThreshold);
    }

    void undecodableFilesHaveNoPrint_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("text named jpg") << QByteArray("not a picture at all") << u"x.jpg"_s;
        QTest::newRow("empty heic") << QByteArray() << u"y.heic"_s;
        // The length is given because the data ends in zero bytes: without it, QByteArray would
        // stop at the first of them.
        QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << u"z.png"_s;
    }

    void undecodableFilesHaveNoPrint()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered bytes, so the file is complete on disk before it is opened
        // again for its print.
        file.close();
        QVERIFY(!ImagePrint::ofFile(file.fileName()));
        // A missing file gives the same empty result as an undecodable one, so callers need only
        // one check.
        QVERIFY(!ImagePrint::ofFile(path(u"missing.jpg"_s)));
    }
};

QTEST_GUILESS_MAIN(TestImagePrint)
#include "tst_imageprint.moc"
