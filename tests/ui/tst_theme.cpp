/*
 * Runs Qt Test checks on the theme: colours per window, source colours, fonts, the stored
 * appearance setting, symbol pixmaps, cached layers, and the style's painting. Checks of drawing
 * paint into a QImage or convert a pixmap to one, then read pixels or compare two images outright.
 * Test functions share the process, so the application override, the symbols' state, QPixmapCache
 * and the environment carry over from one function to the next. Functions that depend on such
 * state set it or clear it first, and several put it back at the end. Data functions supply named
 * rows, and the matching test runs once for each row.
 */
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/AppearanceSetting.h"
#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/FolbyStyle.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

// QTest stores row values in QVariant, so these two types must be known to the meta-type system
// before addColumn and QFETCH can carry them. The macro has to stand at global scope, outside the
// folby namespace, with the qualified name.
Q_DECLARE_METATYPE(folby::ThemeColor)
Q_DECLARE_METATYPE(folby::Appearance)

namespace {

// Stops at the first pixel with any alpha at all, so a faint antialiased trace counts as ink. A
// null image has width and height 0, skips both loops and gives false.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of their
// declaration. A slot named like another with _data added is not a test itself; it fills the table
// for that other slot.
class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the other tests, so the theme is in place before any of
    // them creates a widget or asks for a colour.
    void initTestCase() { Theme::install(); }

    void palette_data()
    {
        // Values are streamed into a row in the order of these columns, and each must have exactly
        // the column's type. That is why the row helper turns its plain C strings into QString
        // before streaming them.
        QTest::addColumn<ThemeColor>("color");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        const auto row = [](const char *name, ThemeColor c, const char *l, const char *d) {
            QTest::newRow(name) << c << QString::fromLatin1(l) << QString::fromLatin1(d);
        };
        row("accent", Theme::accent, "#0e9f86", "#3fd6b4");
        row("accentDeep", Theme::accentDeep, "#0a7a6a", "#1fa88d");
        row("onAccent", Theme::onAccent, "#ffffff", "#062019");
        row("accentSoft", Theme::accentSoft, "#e3f5f0", "#173a33");
        row("background", Theme::background, "#f6f7f6", "#141615");
        row("surface", Theme::surface, "#ffffff", "#1d201f");
        row("surfaceRaised", Theme::surfaceRaised, "#ffffff", "#242826");
        row("hairline", Theme::hairline, "#000000", "#ffffff");
        row("sidebarBackground", Theme::sidebarBackground, "#edf1ef", "#181b1a");
        row("fieldBackground", Theme::fieldBackground, "#ffffff", "#232726");
        row("fill", Theme::fill, "#eef0ef", "#262a28");
        row("text", Theme::text, "#16211e", "#ecf1ef");
        row("textSecondary", Theme::textSecondary, "#5d6966", "#9aa5a2");
        row("textTertiary", Theme::textTertiary, "#8e9996", "#6c7774");
        row("warning", Theme::warning, "#d97706", "#f5b041");
        row("danger", Theme::danger, "#d9443a", "#ff6b60");
        row("cellBorder", Theme::cellBorder, "#e4e7e6", "#2c302e");
    }

    // Every token resolves per window: a light and a dark window side by side in one
    // process, each child painting with its own window's value.
    void palette()
    {
        // Both windows exist at the same time with opposite appearances, and the question goes
        // through a child of each. A single process-wide answer would therefore fail one of the
        // two comparisons. QColor::name() gives lower-case #rrggbb without alpha, so translucent
        // tokens are compared by their colour part only.
        QFETCH(ThemeColor, color);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QWidget lightWindow, darkWindow;
        auto *lightChild = new QWidget(&lightWindow);
        auto *darkChild = new QWidget(&darkWindow);
        Theme::setWindowAppearance(&lightWindow, Appearance::light);
        Theme::setWindowAppearance(&darkWindow, Appearance::dark);
        QCOMPARE(Theme::color(color, lightChild).name(), light);
        QCOMPARE(Theme::color(color, darkChild).name(), dark);
    }

    // Covers the alpha that the palette table leaves out. The token is resolved straight for an
    // appearance, with no widget involved.
    void hairlineIsSevenPercent()
    {
        // rgb() reports the alpha byte as 255 whatever the colour's own alpha, hence the mask
        // before comparing. The tolerance leaves room for rounding to 8 bits: 0.07 × 255 is 17.85,
        // and 18 / 255 is about 0.0706.
        const QColor light = Theme::hairline.resolve(Appearance::light);
        QCOMPARE(light.rgb() & 0xFFFFFF, 0x000000u);
        QVERIFY(qAbs(light.alphaF() - 0.07) < 0.005);
        QCOMPARE(Theme::hairline.resolve(Appearance::dark).rgb() & 0xFFFFFF, 0xFFFFFFu);
    }

    void windowFollowsApplication()
    {
        // The window has no appearance of its own at first, so its child must follow each change
        // of the application override. Once the window is set to dark it has to win over an
        // application that is still light.
        QWidget window;
        auto *child = new QWidget(&window);
        Theme::setApplicationOverride(Appearance::dark);
        QCOMPARE(Theme::appearanceOf(child), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#141615"));
        Theme::setApplicationOverride(Appearance::light);
        QCOMPARE(Theme::appearanceOf(child), Appearance::light);
        Theme::setWindowAppearance(&window, Appearance::dark);
        QCOMPARE(Theme::appearanceOf(child), Appearance::dark);
        // The override belongs to the whole process. Left set, it would decide the appearance in
        // the tests that run after this one.
        Theme::setApplicationOverride(std::nullopt);
    }

    // A window's own appearance holds for its widgets while it is set, follows each
    // change, and goes with the window: a widget moved to another window takes that one's.
    void ownAppearanceFollowsTheWindow()
    {
        // From here each step keeps the window and the application on different values where it
        // can, so the answer shows which of the two was used.
        Theme::setApplicationOverride(Appearance::light);
        QWidget first, second;
        auto *child = new QWidget(&first);
        QCOMPARE(Theme::appearanceOf(child), Appearance::light);
        Theme::setWindowAppearance(&first, Appearance::dark);
        QCOMPARE(Theme::appearanceOf(child), Appearance::dark);
        // The window turns light before the application turns dark. The child must stay light,
        // which shows that a later application change does not displace a window's own setting.
        Theme::setWindowAppearance(&first, Appearance::light);
        Theme::setApplicationOverride(Appearance::dark);
        QCOMPARE(Theme::appearanceOf(child), Appearance::light);
        // Passing nullopt removes the window's own appearance instead of choosing one, so the
        // child falls back to the application, which is dark by now.
        Theme::setWindowAppearance(&first, std::nullopt);
        QCOMPARE(Theme::appearanceOf(child), Appearance::dark);
        Theme::setWindowAppearance(&first, Appearance::light);
        // The first window is light and the second has nothing of its own. After the move the
        // child must read dark from the application, so nothing may be remembered for the child
        // from its former window.
        child->setParent(&second);
        QCOMPARE(Theme::appearanceOf(child), Appearance::dark);
        Theme::setWindowAppearance(&second, Appearance::light);
        QCOMPARE(Theme::appearanceOf(child), Appearance::light);
        {
            // This window is destroyed while its own appearance is still set. A window made
            // afterwards, which may even get the same address, must not inherit that light
            // setting.
            QWidget gone;
            Theme::setWindowAppearance(&gone, Appearance::light);
        }
        QWidget later;
        QCOMPARE(Theme::appearanceOf(&later), Appearance::dark);
        Theme::setApplicationOverride(std::nullopt);
    }

    void sourceColor_data()
    {
        // The rows named "pair" have different values for light and dark; the others repeat one
        // value. An arrow in a row's name gives the fallback index expected for a kind without a
        // row of its own: "abc" gives ((97 × 31 + 98) × 31 + 99) % 8 = 2.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("light");
        QTest::addColumn<quint32>("dark");
        QTest::newRow("gmail") << u"gmail"_s << 0xEA4335u << 0xEA4335u;
        QTest::newRow("mail") << u"mail"_s << 0x1E90FFu << 0x1E90FFu;
        QTest::newRow("github pair") << u"github"_s << 0x24292Fu << 0x8B949Eu;
        QTest::newRow("x pair") << u"x"_s << 0x0F1419u << 0x8899A6u;
        QTest::newRow("notion pair") << u"notion"_s << 0x191919u << 0x9B9A97u;
        QTest::newRow("messages") << u"messages"_s << 0x34C759u << 0x34C759u;
        QTest::newRow("empty → 0") << u""_s << 0x2F7CF6u << 0x2F7CF6u;
        QTest::newRow("abc → 2") << u"abc"_s << 0xE5487Fu << 0xE5487Fu;
        QTest::newRow("web → 4") << u"web"_s << 0x0FA3C2u << 0x0FA3C2u;
    }

    void sourceColor()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, light);
        QFETCH(quint32, dark);
        QCOMPARE(Theme::sourceColor(kind).light, light);
        QCOMPARE(Theme::sourceColor(kind).dark, dark);
    }

    // The fallback index is a polynomial hash: for each Unicode scalar h = h * 31 + scalar, and at
    // the end h % 8. The expected values are worked out here independently of the theme, so a
    // change to the multiplier, the character unit or the number of fallback colours shows up.
    void sourceFallbackHashesScalars()
    {
        // "Gmail" is no row; "é" hashes as 233; a non-BMP scalar counts once.
        QCOMPARE(Theme::sourceFallbackIndex(QStringLiteral("Gmail")),
            int((((((71ull * 31 + 109) * 31 + 97) * 31 + 105) * 31 + 108)) % 8));
        // 233 % 8 is 1. Hashing the two UTF-8 bytes of this letter instead of its scalar would be
        // another computation, so the hash must not depend on an encoding.
        QCOMPARE(Theme::sourceFallbackIndex(QStringLiteral("\u00e9")), 233 % 8);
        // 0x1F600 % 8 is 0. Taken as its two UTF-16 units, 0xD83D and 0xDE00, the same character
        // would give 3, so this line catches a loop over QChar.
        QCOMPARE(Theme::sourceFallbackIndex(QString::fromUcs4(U"\U0001F600")), int(0x1F600 % 8));
        // A long kind wraps modulo 2^64 instead of overflowing into nonsense.
        const QString long_(200, QLatin1Char('z'));
        // Unsigned arithmetic wraps by definition in C++, and 8 divides 2^64, so the wrapping
        // leaves the remainder intact. Each z is 122, which is 2 modulo 8, and 31 is -1 modulo 8,
        // so the remainder alternates between 2 and 0 and ends at 0 after 200 letters.
        quint64 h = 0;
        for (int i = 0; i < 200; ++i)
            h = h * 31 + 'z';
        QCOMPARE(Theme::sourceFallbackIndex(long_), int(h % 8));
    }

    void fontsAreSizedInPixels()
    {
        // pixelSize() returns -1 for a font whose size was set in points, so these comparisons
        // also prove that the sizes were given in pixels.
        QCOMPARE(Theme::titleFont().pixelSize(), 26);
        QCOMPARE(Theme::titleFont().weight(), QFont::Bold);
        QCOMPARE(Theme::sectionFont().pixelSize(), 15);
        QCOMPARE(Theme::bodyFont().pixelSize(), 13);
        // 11.5 design points: 11.5 logical pixels, whatever the point convention.
        const QFont caption = Theme::captionFont();
        // QFont takes pixel sizes as whole numbers only, so 11.5 has to be expressed in points,
        // which depend on the screen's logical resolution. At 96 dots per inch it is 8.625 points,
        // and 8.625 × 96 / 72 gives 11.5 again.
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        QVERIFY(qAbs(caption.pointSizeF() * dpi / 72.0 - 11.5) < 0.01);
    }

    // Appearance setting: what is stored, what is read back, what is applied.
    void appearanceStored_data()
    {
        // Only the exact lower-case words choose light or dark. Wrong case, a missing value and a
        // value that is not text all have to end as system, not as an error.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("dark") << QJsonValue(QStringLiteral("dark")) << int(AppearanceSetting::dark);
        QTest::newRow("light") << QJsonValue(QStringLiteral("light"))
                               << int(AppearanceSetting::light);
        QTest::newRow("Dark") << QJsonValue(QStringLiteral("Dark"))
                              << int(AppearanceSetting::system);
        QTest::newRow("system") << QJsonValue(QStringLiteral("system"))
                                << int(AppearanceSetting::system);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined)
                                 << int(AppearanceSetting::system);
        QTest::newRow("not text") << QJsonValue(true) << int(AppearanceSetting::system);
    }

    void appearanceStored()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, expected);
        // A fresh directory for each row keeps the settings of one row from reaching the next, and
        // it is removed when the test function ends.
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("settings.json")));
        settings.setValue(QStringLiteral("appearance"), stored);
        QCOMPARE(int(AppearanceSetting::stored(settings).value()), expected);
    }

    void appearanceRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            // save() both stores the choice and applies it, so the application override is read
            // back after each call. The second save must replace the first, because the reread
            // below expects dark.
            Settings settings(path);
            AppearanceSetting(AppearanceSetting::light).save(settings);
            QCOMPARE(Theme::applicationOverride(), std::optional(Appearance::light));
            AppearanceSetting(AppearanceSetting::dark).save(settings);
            QCOMPARE(Theme::applicationOverride(), std::optional(Appearance::dark));
        }
        // The first Settings object is gone by now, so this one, opened on the same path, has to
        // find the value in the file.
        Settings reread(path);
        QCOMPARE(reread.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
        QCOMPARE(AppearanceSetting::stored(reread), AppearanceSetting(AppearanceSetting::dark));
        // apply() of system clears the application's appearance without storing.
        AppearanceSetting(AppearanceSetting::system).apply();
        // System is represented by having no override at all, so the comparison is with nullopt.
        // The stored word stays dark, because apply() changes what is shown and not what is saved.
        QCOMPARE(Theme::applicationOverride(), std::nullopt);
        QCOMPARE(reread.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
        // Cases, titles and the footer's cycle.
        QStringList titles;
        for (const AppearanceSetting a : AppearanceSetting::allCases())
            titles << a.title();
        QCOMPARE(titles,
            (QStringList {
                QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark") }));
        // Dark is the last case in the list, so next() has to wrap round to the first.
        QCOMPARE(AppearanceSetting(AppearanceSetting::dark).next(),
            AppearanceSetting(AppearanceSetting::system));
        QCOMPARE(AppearanceSetting::fromRawValue(u"Light"), std::nullopt);
    }

    // Every registered symbol has an SVG that draws something when tinted.
    void everyRegisteredSymbolRenders()
    {
        const QStringList names = Symbols::names();
        // Without this lower bound an empty or shortened registry would let the loop below pass
        // while checking little or nothing.
        QVERIFY(names.size() > 100);
        // Failing names are gathered and reported together, so one run shows every broken symbol
        // instead of stopping at the first.
        QStringList broken;
        for (const QString &name : names) {
            const QPixmap pm = Symbols::pixmap(name, 16, Qt::red, 1.0);
            if (pm.isNull() || !hasInk(pm.toImage()))
                broken << name;
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u", ")));
        // Tinted: the opaque pixels take the colour asked for.
        const QImage image
            = Symbols::pixmap(QStringLiteral("folder"), 32, QColor(0, 0, 255), 1.0).toImage();
        // Only fully opaque pixels are compared, since partly transparent ones at the edges can
        // lose precision in a premultiplied image. The flag then makes sure that at least one such
        // pixel was found, or the check would pass on a picture without any.
        bool sawBlue = false;
        for (int y = 0; y < image.height() && !sawBlue; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb() & 0xFFFFFF, 0x0000FFu);
                    sawBlue = true;
                    break;
                }
            }
        QVERIFY(sawBlue);
        // An unknown name gives a null pixmap, which callers can test for, and not a placeholder
        // picture.
        QVERIFY(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::red).isNull());
    }

    // Once preloaded, the symbols draw without their files: a paint never waits on the
    // disk for one.
    void preloadedSymbolsDrawWithoutTheirFiles()
    {
        // The icon is copied into a temporary data directory laid out like an icon theme, so the
        // test can delete the file without touching the installed one. The path below that
        // directory must match the one the symbol lookup searches for.
        const QString system = Symbols::filePath(u"folder"_s);
        QVERIFY(!system.isEmpty());
        QTemporaryDir data;
        const QString own = data.filePath(u"icons/Adwaita/scalable/places/folder-symbolic.svg"_s);
        QVERIFY(QDir().mkpath(QFileInfo(own).path()));
        QVERIFY(QFile::copy(system, own));
        const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        // Both variables are redirected, so that neither the system's directories nor the user's
        // own can supply the icon in place of the copy.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath(u"home"_s)));
        // Runs on every way out, including a failed check, which returns early. It is declared
        // after the temporary directory and so runs before that is removed. The reset makes later
        // tests look symbols up again under the restored environment.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_DIRS", dirs);
            qputenv("XDG_DATA_HOME", home);
            Symbols::reset();
        });
        // The order matters: the reset drops what was found under the old environment, the preload
        // reads from the new one, and the path comparison proves that the copy was used. Only then
        // is the file removed, so the drawing that follows cannot come from disk.
        Symbols::reset();
        Symbols::preload();
        QCOMPARE(Symbols::filePath(u"folder"_s), own); // waits for the load
        QVERIFY(QFile::remove(own));
        const QPixmap drawn = Symbols::pixmap(u"folder"_s, 24, Qt::darkGreen, 1.0);
        QVERIFY(!drawn.isNull());
        QVERIFY(hasInk(drawn.toImage()));
    }

    // A symbol asked for again is drawn for this request: another colour, size or ratio
    // is never handed the picture of an earlier one.
    void symbolDrawnForWhatIsAsked_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("dpr");
        // Every row is asked for after a red symbol of side 32 at ratio 1. The last row is the
        // sharpest: 16 × 2.0 is also 32 pixels, so a cache keyed by pixel size and colour alone
        // would return a picture with the wrong ratio.
        QTest::newRow("the same") << 32.0 << QColor(255, 0, 0) << 1.0;
        QTest::newRow("another colour") << 32.0 << QColor(0, 0, 255) << 1.0;
        QTest::newRow("another size") << 24.0 << QColor(255, 0, 0) << 1.0;
        QTest::newRow("another ratio, as many pixels") << 16.0 << QColor(255, 0, 0) << 2.0;
    }
    void symbolDrawnForWhatIsAsked()
    {
        QFETCH(qreal, side);
        QFETCH(QColor, color);
        QFETCH(qreal, dpr);
        // Fills the cache with the earlier request that the second one must not be confused with.
        QVERIFY(!Symbols::pixmap(u"folder"_s, 32, QColor(255, 0, 0), 1.0).isNull());
        const QPixmap pm = Symbols::pixmap(u"folder"_s, side, color, dpr);
        QCOMPARE(pm.size(), QSize(qRound(side * dpr), qRound(side * dpr)));
        QCOMPARE(pm.devicePixelRatio(), dpr);
        const QImage image = pm.toImage();
        bool opaque = false;
        for (int y = 0; y < image.height() && !opaque; ++y)
            for (int x = 0; x < image.width() && !opaque; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) {
                    // rgb() drops the requested colour's own alpha in favour of 255, which matches
                    // the pixel, as only opaque ones get here.
                    QCOMPARE(c.rgb(), color.rgb());
                    opaque = true;
                }
            }
        QVERIFY(opaque);
    }

    // A layer is drawn once for its key, size and ratio, in device-independent pixels on a
    // transparent ground; another size or ratio is drawn afresh at its own.
    void cachedLayerIsKeptForItsSizeAndRatio_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<bool>("drawnAgain");
        QTest::newRow("the same size and ratio") << QSizeF(10, 6) << 1.0 << false;
        QTest::newRow("another ratio") << QSizeF(10, 6) << 2.0 << true;
        QTest::newRow("another size") << QSizeF(10.5, 6) << 1.0 << true;
    }
    void cachedLayerIsKeptForItsSizeAndRatio()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, dpr);
        QFETCH(bool, drawnAgain);
        // All rows use the same key, so a layer kept from an earlier row would make the count of
        // draws wrong.
        QPixmapCache::clear();
        int draws = 0;
        const auto paint = [&](QPainter &p) {
            ++draws;
            p.fillRect(QRectF(0, 0, 2, 2), Qt::red);
        };
        // The first call draws and stores the layer, and the second is the one under test. The
        // counter in the closure then reads 1 if the stored layer was reused and 2 if it was drawn
        // afresh.
        cachedLayer(u"test.layer"_s, QSizeF(10, 6), 1.0, paint);
        const QPixmap layer = cachedLayer(u"test.layer"_s, size, dpr, paint);
        QCOMPARE(draws, drawnAgain ? 2 : 1);
        QCOMPARE(layer.devicePixelRatio(), dpr);
        // toSize() rounds to the nearest whole number: a width of 10.5 at ratio 1 becomes 11
        // pixels, and 10 × 6 at ratio 2 becomes 20 × 12.
        QCOMPARE(layer.size(), (size * dpr).toSize());
        const QImage image = layer.toImage();
        // The closure fills a square of 2 × 2 logical units. At ratio 2 that covers pixels 0 to 3,
        // so pixel 3 must be red and pixel 4 clear, which shows that the painter was scaled by the
        // ratio.
        const int inked = qRound(2 * dpr);
        QCOMPARE(image.pixelColor(inked - 1, inked - 1), QColor(Qt::red));
        QCOMPARE(image.pixelColor(inked, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
    }

    // A text field's own menu (Undo, Cut, Paste…) carries no icons; the interface
    // gives icons to the menu entries it means to.
    void toolkitMenusShowNoIcons()
    {
        // The theme was already installed at the start of the run, so install() has to bear being
        // called again.
        Theme::install();
        QLineEdit field(u"text"_s);
        // The caller owns the menu that createStandardContextMenu() returns. Declared after the
        // field, it is destroyed first, while its parent still exists.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QVERIFY(!menu->actions().isEmpty());
        for (QAction *a : menu->actions())
            QVERIFY2(!a->isIconVisibleInMenu(), qPrintable(a->text()));
    }

    // Controls the base style shades from fixed greys stand out from the window in
    // both looks: an unticked box's outline, a menu separator, a scroll bar's knob.
    void controlsReadInBothLooks_data()
    {
        // Three controls times two appearances give six rows. The control is carried as text and
        // chosen again by comparison in the test, where anything but the first two names falls
        // through to the scroll bar.
        QTest::addColumn<QString>("control");
        QTest::addColumn<Appearance>("appearance");
        for (const char *control : { "unticked box", "menu separator", "scroll bar" }) {
            QTest::addRow("%s, light", control)
                << QString::fromLatin1(control) << Appearance::light;
            QTest::addRow("%s, dark", control) << QString::fromLatin1(control) << Appearance::dark;
        }
    }
    void controlsReadInBothLooks()
    {
        QFETCH(QString, control);
        QFETCH(Appearance, appearance);
        // The style is called directly with hand-filled options and no widget, so the palette in
        // the option is what tells it which look to draw.
        FolbyStyle style;
        const QPalette palette = Theme::palette(appearance);
        const QColor window = palette.color(QPalette::Window);
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(window);
        {
            QPainter p(&image);
            if (control == u"unticked box") {
                QStyleOption option;
                option.palette = palette;
                option.state = QStyle::State_Enabled | QStyle::State_Off;
                option.rect = QRect(10, 10, 16, 16);
                style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p);
            } else if (control == u"menu separator") {
                QStyleOptionMenuItem option;
                option.palette = palette;
                option.state = QStyle::State_Enabled;
                option.menuItemType = QStyleOptionMenuItem::Separator;
                option.rect = QRect(0, 10, 120, 9);
                style.drawControl(QStyle::CE_MenuItem, &option, &p);
            } else {
                QStyleOptionSlider option;
                option.palette = palette;
                option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
                option.orientation = Qt::Horizontal;
                option.minimum = 0;
                option.maximum = 100;
                option.pageStep = 50;
                option.sliderPosition = option.sliderValue = 0;
                option.rect = QRect(0, 10, 120, 14);
                option.subControls = QStyle::SC_All;
                // An empty rectangle for the add-line part means that the bar has no arrow button
                // there, so the contrast measured below cannot come from one.
                QCOMPARE(style.subControlRect(
                             QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine),
                    QRect());
                style.drawComplexControl(QStyle::CC_ScrollBar, &option, &p);
            }
        }
        // The strongest difference from the window's colour, in lightness.
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = qMax(
                    strongest, qAbs(image.pixelColor(x, y).lightness() - window.lightness()));
        QVERIFY2(strongest >= 30, qPrintable(u"%1 of lightness"_s.arg(strongest)));
    }

    // A scroll bar's knob drawn in pieces (a long one) is the knob drawn whole, pixel for
    // pixel, in both looks' ink over the window's colour.
    void knobInPiecesIsTheWholeKnob_data()
    {
        QTest::addColumn<QRectF>("knob");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("alpha");
        // The lengths lie on both sides of the point where pieces begin. The odd width of 7 gives
        // a radius of 3.5, so the round ends do not fall on whole pixels.
        QTest::newRow("short") << QRectF(3, 2, 8, 40) << false << 80;
        QTest::newRow("just long enough for pieces") << QRectF(3, 2, 8, 81) << false << 80;
        QTest::newRow("long, an odd width") << QRectF(3, 7, 7, 503) << false << 140;
        QTest::newRow("a whole window high") << QRectF(3, 2, 8, 1180) << false << 80;
        QTest::newRow("horizontal") << QRectF(2, 3, 900, 8) << true << 80;
    }
    void knobInPiecesIsTheWholeKnob()
    {
        QFETCH(QRectF, knob);
        QFETCH(bool, horizontal);
        QFETCH(int, alpha);
        for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
            const QPalette palette = Theme::palette(appearance);
            QColor ink = palette.color(QPalette::WindowText);
            // Translucent ink makes overlaps visible: a pixel covered by two pieces would be
            // blended twice and differ from the whole knob.
            ink.setAlpha(alpha);
            const QSize size(int(knob.right()) + 4, int(knob.bottom()) + 4);
            QImage whole(size, QImage::Format_ARGB32_Premultiplied);
            whole.fill(palette.color(QPalette::Window));
            // Both images start from the same filled ground. QImage shares its data until one copy
            // is painted on, so painting the first leaves this one untouched.
            QImage pieces = whole;
            {
                QPainter p(&whole);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                const qreal radius = (horizontal ? knob.height() : knob.width()) / 2;
                p.drawRoundedRect(knob, radius, radius);
            }
            {
                // No antialiasing hint is set here, unlike for the whole knob. drawKnob has to
                // produce the smooth ends by itself for the images to match.
                QPainter p(&pieces);
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                FolbyStyle::drawKnob(
                    p, knob, (horizontal ? knob.height() : knob.width()) / 2, horizontal);
            }
            QCOMPARE(pieces, whole);
        }
    }

    // A shape drawn in bands is the shape drawn whole, pixel for pixel: fills and edges of
    // rounded shapes, translucent, over a coloured ground.
    void bandsAreTheWholeShape_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QRectF>("area");
        // Each shape is tried at a short and a tall size. With its margin, the tall area ends at
        // 217 across and 326 down, which still fits the picture of 240 × 340.
        for (const char *shape : { "rounded fill", "rounded edge", "ring", "hairline" }) {
            QTest::addRow("%s, short", shape)
                << QString::fromLatin1(shape) << QRectF(4, 3, 120, 28);
            QTest::addRow("%s, tall", shape)
                << QString::fromLatin1(shape) << QRectF(2, 5, 211, 317);
        }
    }
    void bandsAreTheWholeShape()
    {
        QFETCH(QString, shape);
        QFETCH(QRectF, area);
        const QColor ink(40, 90, 200, 90);
        // paintInBands receives this closure and may run it more than once, so it sets its pen and
        // brush on each run and changes nothing it has captured. The ink has an alpha of 90, so
        // drawing any pixel in two bands would show as a darker one.
        const auto draw = [&](QPainter &p) {
            if (shape == u"rounded fill") {
                QPainterPath path;
                path.addRoundedRect(area, 14, 14);
                p.fillPath(path, ink);
            } else if (shape == u"rounded edge") {
                p.setPen(QPen(ink, 1));
                p.setBrush(Qt::NoBrush);
                // A pen of width 1 reaches half a pixel to either side of its path. Moving the
                // path in by 0.5 keeps the outline inside the area and on whole pixels along the
                // straight sides.
                const QRectF edge = area.adjusted(0.5, 0.5, -0.5, -0.5);
                p.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
            } else if (shape == u"ring") {
                p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap));
                // Qt counts arcs in sixteenths of a degree, with positive angles going
                // anticlockwise. This one starts at the top and runs 250 degrees clockwise. The
                // inset of 4 leaves room for half of the pen's width, 3.5.
                p.drawArc(area.adjusted(4, 4, -4, -4), 90 * 16, -250 * 16);
            } else {
                p.fillRect(QRectF(area.left(), area.top(), 1, area.height()), ink);
            }
        };
        QImage whole(240, 340, QImage::Format_ARGB32_Premultiplied);
        whole.fill(QColor(250, 240, 230));
        QImage bands = whole;
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
        }
        {
            QPainter p(&bands);
            p.setRenderHint(QPainter::Antialiasing);
            // The hairline is a plain filled rectangle and goes through fillInBands, which takes
            // the rectangle and colour directly. The other shapes need a closure and an area
            // widened by 4 on each side, so that soft edges are not cut off.
            if (shape == u"hairline")
                fillInBands(p, QRectF(area.left(), area.top(), 1, area.height()), ink);
            else
                paintInBands(p, area.adjusted(-4, -4, 4, 4), draw);
        }
        QCOMPARE(bands, whole);
    }

    // Pictures whose meaning lies in their lopsidedness: "System" is a half-filled
    // circle (a sun would read as "Light"), the card arrow points up and to the right
    // (an upward arrow or caret is as heavy on the left as on the right). The ink of the heavier
    // half outweighs the other half clearly.
    void symbolsLeanTheirWay_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QRect>("heavy"); // in a 32 × 32 picture
        QTest::addColumn<QRect>("light");
        // The appearance symbol is compared by halves, the arrow only by its two upper quarters,
        // where its head makes the difference.
        const QRect left(0, 0, 16, 32), right(16, 0, 16, 32);
        const QRect upperRight(16, 0, 16, 16), upperLeft(0, 0, 16, 16);
        QTest::newRow("system appearance") << u"circle.lefthalf.filled"_s << left << right;
        QTest::newRow("card arrow") << u"arrow.up.right"_s << upperRight << upperLeft;
    }
    void symbolsLeanTheirWay()
    {
        QFETCH(QString, symbol);
        QFETCH(QRect, heavy);
        QFETCH(QRect, light);
        const QImage image = Symbols::pixmap(symbol, 32, Qt::black, 1.0).toImage();
        // Sums alpha instead of counting pixels, so half-covered edges weigh half. QRect's right()
        // and bottom() are the last pixels inside, for example 15 and 31 for the left half, hence
        // the inclusive loops.
        auto ink = [&](const QRect &r) {
            qint64 sum = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    sum += image.pixelColor(x, y).alpha();
            return sum;
        };
        // A symmetrical picture gives equal sums and fails, and so does a blank one, since 0 is
        // not greater than 0.
        QVERIFY2(ink(heavy) > 2 * ink(light),
            qPrintable(u"%1: %2 against %3"_s.arg(symbol).arg(ink(heavy)).arg(ink(light))));
    }

    // "See everything" and Apps show a grid of four tiles, solid enough to read at a
    // glance (the icon theme's grid is a faint field of dots).
    void gridSymbolReadsAsTiles()
    {
        const QImage image = Symbols::pixmap(u"square.grid.2x2"_s, 32, Qt::black, 1.0).toImage();
        qint64 ink = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ink += image.pixelColor(x, y).alpha();
        // The full square would sum to 32 × 32 × 255 = 261120, and 35 percent of that is 91392.
        // Multiplying before dividing keeps the integer arithmetic from losing the fraction.
        QVERIFY2(ink >= 32 * 32 * 255 * 35 / 100,
            qPrintable(u"%1% inked"_s.arg(ink * 100 / (32 * 32 * 255))));
        // The gutters between the tiles stay clear.
        QCOMPARE(image.pixelColor(16, 6).alpha(), 0);
        QCOMPARE(image.pixelColor(6, 16).alpha(), 0);
    }

    // Symbols named by the model's own types and by the interface code all resolve.
    void everySymbolInUseResolves()
    {
        QStringList used;
        for (const FileCategory c : FileCategory::allCases())
            used << c.symbol();
        // The kinds are made by casting 0 to 14, so a kind numbered 15 or higher is not covered
        // until this bound is raised.
        for (int k = 0; k < 15; ++k)
            used << FileKind(FileKind::Value(k)).symbol();
        for (const CleanupKind k : CleanupKind::allCases())
            used << k.symbol();
        for (const char *kind : { "gmail", "mail", "gdrive", "whatsapp", "telegram", "slack",
                 "chatgpt", "claude", "github", "x", "canva", "notion", "figma", "discord",
                 "dropbox", "youtube", "airdrop", "messages", "app:firefox", "web" })
            used << sourceSymbol(QString::fromLatin1(kind));

        // Literals in the interface code that look like symbol names.
        const QString root = QStringLiteral(FOLBY_SOURCE_DIR "/FolbyUI");
        // Captures a whole quoted literal made of lower-case letters and digits, with optional
        // parts after dots, such as arrow.up.right. Literals with capitals, spaces, hyphens or
        // slashes do not match.
        static const QRegularExpression literal(
            QStringLiteral("u?\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
        static const QRegularExpression symbolLine(
            QStringLiteral("[Ss]ymbol|IconTile|Pill|IconBadge|EmptyState"));
        QDirIterator it(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
            QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (const QString &line : lines) {
                // The search goes line by line: a literal is seen only if its own line also
                // contains one of the marker words. A name wrapped onto a line without one is not
                // collected.
                if (!line.contains(symbolLine) || line.trimmed().startsWith(u"//"))
                    continue;
                auto m = literal.globalMatch(line);
                while (m.hasNext()) {
                    const QString candidate = m.next().captured(1);
                    // A dotted literal is always taken as a symbol name, so a misspelt one is
                    // reported as missing. A single word could be any text and is taken only if it
                    // is a known symbol. Dotted lower-case text that is not a symbol will fail the
                    // test if it stands on a marked line.
                    if (Symbols::isKnown(candidate) || candidate.contains(u'.'))
                        used << candidate;
                }
            }
        }
        // A wrong root directory would yield no files and let the scan pass without reading
        // anything.
        QVERIFY(files > 10);
        used.removeDuplicates();
        QStringList missing;
        for (const QString &name : std::as_const(used))
            if (!Symbols::resolves(name))
                missing << name;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
    }
};

// Supplies main() with the application object that widgets and pixmaps need. The moc file is
// included after it because the class with Q_OBJECT is declared in a .cpp file, so its meta-object
// code has to be compiled here, where the class is visible.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
