/*
 * Checks the small widgets of the kit and the pictures they keep for reuse: that each paints
 * something in light and dark, that sizes, labels and keyboard handling hold, and that a copied
 * picture matches one drawn afresh. Widgets are rendered in a window of a forced appearance and
 * their pixels counted, while cards and tiles are painted straight onto images and compared pixel
 * by pixel. The tests share one process, so the application's appearance and the reduced-motion
 * setting are handed back with std::nullopt after they have been overridden.
 */
#include "FolbyUI/Desktop/DesktopSettings.h"
#include "FolbyUI/Kit/BigBytes.h"
#include "FolbyUI/Kit/CardBackground.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/SectionHeader.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/SourceMonogram.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/SymbolText.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/SampleStack.h"
#include "tests/support/FileFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPainter>
#include <QPixmapCache>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <thread>

using namespace folby;
using namespace Qt::StringLiterals;

// Lets a test row hold a function that builds a widget instead of the widget itself, so each
// appearance can start from a new one. Both declarations must stand at global scope.
Q_DECLARE_METATYPE(std::function<QWidget *()>)
Q_DECLARE_METATYPE(folby::Appearance)

namespace {

// Renders a widget alone in a window of the given appearance and counts the pixels
// that differ from the window background.
int inkedPixels(QWidget *widget, Appearance appearance, QImage *out = nullptr)
{
    QWidget window;
    // Set before the widget joins the window, so that its first painting already uses this
    // appearance.
    Theme::setWindowAppearance(&window, appearance);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(widget);
    window.adjustSize();
    // Keeps the window at 60 by 30 or more, even round a tiny widget.
    window.resize(qMax(window.width(), 60), qMax(window.height(), 30));
    window.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    // The comparison masks the alpha off, so only red, green and blue decide, and a blended edge
    // pixel counts as inked.
    const QRgb background = Theme::background.resolve(appearance).rgb();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                ++inked;
    if (out)
        *out = image;
    // The widget still belongs to the caller. Without these two lines it would be a child of
    // `window` and be deleted with it on return, and a caller could not render it a second time.
    layout->removeWidget(widget);
    widget->setParent(nullptr);
    return inked;
}

// A picture drawn on an image of the background colour: on the GUI thread, or on
// another, where every picture is drawn in place rather than copied from a kept layer.
QImage drawnOn(QSize size, QColor background, const std::function<void(QPainter &)> &draw,
    bool onAnotherThread)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // The painter is created, used and ended inside the lambda, so it stays on the thread that
    // paints and has finished before the image is returned.
    const auto paint = [&] {
        QPainter painter(&image);
        draw(painter);
    };
    // The thread is joined at once, so the references captured by the lambda stay valid and the
    // picture is complete afterwards.
    if (onAnotherThread)
        std::thread(paint).join();
    else
        paint();
    return image;
}

// Gives the greatest difference in any one channel at any pixel, so 0 means equal pictures. Pixels
// of (10, 20, 30) and (12, 20, 25) with the same alpha give 5. The loops run over the size of `a`,
// so `b` must be no smaller.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest
                = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

} // namespace

// The tests share no members. What connects them is the state of the process: the theme, the
// appearance override, the pixmap cache and the desktop settings all outlive a single slot.
class TestKit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::install(); }

    void widgetsRenderInBothAppearances_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        using Make = std::function<QWidget *()>;
        QTest::newRow("card") << Make([] {
            // The card is given a size by hand, so the area to be painted does not depend on its
            // size hint.
            auto *c = new CardBackground(16, 14, Theme::accent);
            c->setFixedSize(120, 80);
            return c;
        });
        QTest::newRow("section header") << Make([] {
            return new SectionHeader(
                QStringLiteral("Recent"), QStringLiteral("12"), QStringLiteral("New"));
        });
        QTest::newRow("big bytes")
            << Make([] { return new BigBytes(1234567890, 34, Theme::accent); });
        QTest::newRow("icon badge")
            << Make([] { return new IconBadge(QStringLiteral("doc.text"), Theme::warning, 32); });
        QTest::newRow("pill") << Make([] {
            return new Pill(
                QStringLiteral("PDF"), QStringLiteral("doc.text"), Theme::accent, false);
        });
        QTest::newRow("filled pill") << Make(
            [] { return new Pill(QStringLiteral("3 new"), QString(), Theme::danger, true); });
        QTest::newRow("primary") << Make(
            [] { return KitButton::primary(QStringLiteral("Do It"), Theme::accent, true); });
        QTest::newRow("primary quiet") << Make(
            [] { return KitButton::primary(QStringLiteral("Undo"), Theme::accent, false); });
        QTest::newRow("quiet") << Make([] { return KitButton::quiet(QStringLiteral("Later")); });
        QTest::newRow("empty state") << Make([] {
            return new EmptyStateView(QStringLiteral("sparkles"), QStringLiteral("All tidy"),
                QStringLiteral("Nothing to clean up."));
        });
        QTest::newRow("icon tile") << Make([] {
            return new IconTile(
                QStringLiteral("photo"), Theme::categoryColor(FileCategory::images), 24, false);
        });
        QTest::newRow("filled tile")
            << Make([] { return new IconTile(QStringLiteral("house"), Theme::accent, 34, true); });
        QTest::newRow("monogram") << Make([] {
            return new SourceMonogram(QStringLiteral("gmail"), QStringLiteral("Gmail"), 28);
        });
        QTest::newRow("keycap") << Make([] { return new Keycap(QStringLiteral("esc")); });
        QTest::newRow("outlined keycap") << Make(
            [] { return new Keycap(QStringLiteral("Shift+Super+Space"), Keycap::Look::outlined); });
        QTest::newRow("symbol") << Make(
            [] { return new SymbolGlyph(QStringLiteral("folder"), 13, Theme::textTertiary); });
        QTest::newRow("symbol text") << Make([] {
            return new SymbolText(QStringLiteral("checkmark.circle.fill"),
                QStringLiteral("Access granted"), Theme::plainFont(12.5), Theme::accent);
        });
        // The same widget as in the row before, but with the symbol as high as the line.
        QTest::newRow("symbol text, line high") << Make([] {
            return new SymbolText(QStringLiteral("arrow.uturn.backward.circle"),
                QStringLiteral("You can undo this"), Theme::plainFont(11.5), Theme::textTertiary,
                SymbolText::SymbolSize::lineHeight);
        });
        QTest::newRow("dots") << Make([] { return new WorkingDots; });
    }

    void widgetsRenderInBothAppearances()
    {
        QFETCH(std::function<QWidget *()>, make);
        for (const Appearance a : { Appearance::light, Appearance::dark }) {
            // The pointer may own the widget only because inkedPixels takes it out of its window
            // again; otherwise it would be deleted twice.
            std::unique_ptr<QWidget> w(make());
            // A low bar on purpose of the check: more than 20 pixels show that something stands
            // out from the background, not that it looks right. A widget that paints in the
            // background's colour in one appearance fails for that one, and the message says
            // which.
            QVERIFY2(inkedPixels(w.get(), a) > 20, a == Appearance::dark ? "dark" : "light");
        }
    }

    void segmentButtonsTakeArrowKeys_data()
    {
        QTest::addColumn<SegmentedControl::Look>("look");
        QTest::newRow("card") << SegmentedControl::Look::card;
        QTest::newRow("popover") << SegmentedControl::Look::popover;
    }

    // A track of segment buttons in an exclusive group: the focus sits on a segment (never
    // the track), an arrow key moves it to the next one and chooses that.
    void segmentButtonsTakeArrowKeys()
    {
        QFETCH(SegmentedControl::Look, look);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *track = new SegmentedControl(look);
        column->addWidget(track);
        // Exclusive by default, which is what unchecks the old segment when another is chosen. It
        // does not own the buttons, and being declared after the window it is destroyed before
        // them.
        QButtonGroup group;
        QList<QAbstractButton *> segments;
        for (const char *title : { "Off", "Suggest", "Auto" }) {
            segments << track->addSegment(QString::fromLatin1(title));
            group.addButton(segments.last());
        }
        // The layout holds the segments and nothing else, no spacer or divider.
        QCOMPARE(track->layout()->count(), 3);
        segments[0]->setChecked(true);
        window.show();
        // Keyboard focus is only given in an active window, so the keys below have to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        segments[0]->setFocus(Qt::TabFocusReason);
        // Sent to whatever has the focus, so the test also fails if the focus did not land on a
        // segment.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), segments[1]);
        QVERIFY(segments[1]->isChecked());
        QVERIFY(!segments[0]->isChecked());
        QCOMPARE(segments[1]->accessibleName(), QStringLiteral("Suggest"));
        QVERIFY(track->focusPolicy() == Qt::NoFocus);
    }

    // The same widget paints its colours from the window it is in.
    void colourFollowsTheWindow()
    {
        // One and the same tile is rendered twice. A colour settled when it was built would still
        // be the light one in the dark window.
        auto tile = std::make_unique<IconTile>(QStringLiteral("house"), Theme::accent, 34, false);
        QImage light, dark;
        inkedPixels(tile.get(), Appearance::light, &light);
        inkedPixels(tile.get(), Appearance::dark, &dark);
        // The tile's centre row holds the accent of each appearance somewhere.
        const auto holds = [](const QImage &img, QRgb rgb) {
            // A single exact match is enough, since the edges of the symbol are blended with what
            // lies behind them.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                        return true;
            return false;
        };
        // The accent is written out as numbers, so a change to it in the theme has to be made here
        // as well.
        QVERIFY(holds(light, 0x0E9F86));
        QVERIFY(holds(dark, 0x3FD6B4));
    }

    void iconTileGeometry()
    {
        // The radius is 0.3 of the side, 24 * 0.3 = 7.2, and the symbol is 0.47 of it: 24 * 0.47 =
        // 11.28 and 34 * 0.47 = 15.98.
        QCOMPARE(IconTile::cornerRadius(24), 7.2);
        QVERIFY(qFuzzyCompare(IconTile::symbolSize(24), 11.28));
        QCOMPARE(IconTile::cornerRadius(34), 34 * 0.3);
        QVERIFY(qFuzzyCompare(IconTile::symbolSize(34), 15.98));
    }

    void primaryLabelColour()
    {
        // A filled button in the accent has a label colour of its own, a filled one in the danger
        // colour has white, and an unfilled one writes its label in the tint itself.
        QCOMPARE((PrimaryButtonStyle { Theme::accent, true }.labelColor()), Theme::onAccent);
        QCOMPARE(
            (PrimaryButtonStyle { Theme::danger, true }.labelColor()), ThemeColor::fixed(0xFFFFFF));
        QCOMPARE((PrimaryButtonStyle { Theme::danger, false }.labelColor()), Theme::danger);
    }

    void emptyStateButtonNeedsTitleAndAction()
    {
        // A title without an action gives no button, as there would be nothing for it to do.
        EmptyStateView noAction(QStringLiteral("sparkles"), QStringLiteral("T"),
            QStringLiteral("M"), QStringLiteral("Go"));
        QVERIFY(!noAction.actionButton());
        // Declared before the view whose lambda refers to it, so that it outlives that view.
        int calls = 0;
        EmptyStateView both(QStringLiteral("sparkles"), QStringLiteral("T"), QStringLiteral("M"),
            QStringLiteral("Go"), [&calls] { ++calls; });
        QVERIFY(both.actionButton());
        QCOMPARE(both.actionButton()->accessibleName(), QStringLiteral("Go"));
        both.actionButton()->click();
        QCOMPARE(calls, 1);
    }

    void sectionHeaderOptionalParts()
    {
        SectionHeader plain(QStringLiteral("Title"));
        // The header is never shown, so isVisible() would be false for all its parts. isHidden()
        // tells whether the part itself was hidden.
        QVERIFY(plain.countCapsule()->isHidden());
        QVERIFY(plain.badgeCapsule()->isHidden());
        plain.setCount(QStringLiteral("3"));
        QVERIFY(!plain.countCapsule()->isHidden());
        QCOMPARE(plain.countCapsule()->text(), QStringLiteral("3"));
    }

    void hoverLiftRecordsHoverButLiftsOnlyWhenEnabled()
    {
        QWidget w;
        HoverLift lift(&w, false);
        QEvent enter(QEvent::Enter);
        // Delivered directly and at once, so the test does not depend on where the real pointer
        // is.
        QApplication::sendEvent(&w, &enter);
        QVERIFY(lift.isHovering());
        QVERIFY(!lift.isLifted());
        QVERIFY(lift.transform(QRectF(0, 0, 100, 100)).isIdentity());
        // No second enter event is sent: the hover was remembered while the lift was off, so
        // switching it on is enough.
        lift.setEnabled(true);
        QVERIFY(lift.isLifted());
        // Scaling about the centre leaves the centre in place, so the point chosen shows only the
        // shift, 1.5 upwards.
        QCOMPARE(lift.transform(QRectF(0, 0, 100, 100)).map(QPointF(50, 50)), QPointF(50, 48.5));
        // Takes effect on a lift that is already hovered. The setting is shared by the process, so
        // it is handed back two lines below.
        DesktopSettings::instance().overrideReduceMotion(true);
        QVERIFY(!lift.isLifted());
        DesktopSettings::instance().overrideReduceMotion(std::nullopt);
    }

    void workingDotsWave()
    {
        // With reduced motion the time no longer matters and the dots rest at 0.7.
        const auto still = WorkingDots::opacities(12.3, true);
        QCOMPARE(still[0], 0.7);
        QCOMPARE(still[2], 0.7);
        // The wave runs at five times the time value, so π/10 gives 5 * π/10 = π/2, its peak.
        const auto wave
            = WorkingDots::opacities(M_PI / 10, false); // sin(π/2) = 1 for the first dot
        QVERIFY(qFuzzyCompare(wave[0], 1.0));
        // The second dot lags behind the first, which makes the row look like a wave.
        QVERIFY(wave[1] < wave[0]);
        // Here 5 * 3π/10 = 3π/2, the lowest point, where the first dot still keeps an opacity of
        // 0.35.
        const auto trough = WorkingDots::opacities(3 * M_PI / 10, false); // sin(3π/2) < 0
        QVERIFY(qFuzzyCompare(trough[0], 0.35));
    }

    // A symbol before a text: the text has its whole width after the symbol and its gap,
    // in both sizes of the symbol, also after it changes.
    void symbolTextHoldsItsText_data()
    {
        QTest::addColumn<SymbolText::SymbolSize>("symbolSize");
        QTest::newRow("ascent") << SymbolText::SymbolSize::ascent;
        QTest::newRow("line height") << SymbolText::SymbolSize::lineHeight;
    }
    void symbolTextHoldsItsText()
    {
        QFETCH(SymbolText::SymbolSize, symbolSize);
        const QFont font = Theme::plainFont(12.5, QFont::DemiBold);
        const QFontMetrics fm(font);
        SymbolText label(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Access granted"),
            font, Theme::accent, symbolSize);
        const auto fits = [&] {
            // The room needed is the symbol, a gap of 5 and the text. The ascent is the smaller of
            // the two symbol sizes, so the same lower bound serves both rows, while the height
            // must equal the line's exactly.
            return label.sizeHint().width() >= fm.ascent() + 5 + fm.horizontalAdvance(label.text())
                && label.sizeHint().height() == fm.height();
        };
        QVERIFY(fits());
        const int before = label.sizeHint().width();
        label.setText(QStringLiteral("Access granted to every folder"));
        // The lambda reads the label's text anew, so it now measures the longer one. A size hint
        // kept from before would fail here.
        QVERIFY(fits());
        QVERIFY(label.sizeHint().width() > before);
        QCOMPARE(label.accessibleName(), label.text());
    }

    void keycapIsAtLeast28Wide()
    {
        // The braces matter: with round brackets this line would declare a function instead of an
        // object.
        Keycap empty { QString() };
        QCOMPARE(empty.sizeHint().width(), 28);
        Keycap wide(QStringLiteral("Shift Super Space"));
        // Only a loose bound, as the width of the text depends on the font at hand.
        QVERIFY(wide.sizeHint().width() > 28 + 40);
    }

    // Cards and icon tiles are drawn once and copied: the copy looks as the picture drawn
    // in place (its translucent edges within four levels of 255), in each appearance and
    // colour one after the other (a layer kept for one is never shown for another), and
    // where it cannot be copied (scaled, translucent, between pixels) the picture is the
    // one drawn in place.
    void layersLookAsDrawnInPlace_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<Appearance>("appearance");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<qreal>("opacity");
        // The greatest difference allowed in any channel: 4 where a kept layer is copied, 0 where
        // the picture is drawn in place on either thread.
        QTest::addColumn<int>("tolerance");
        const QTransform none;
        const QRectF card(20, 20, 300, 180);
        const QRectF tile(12, 12, 28, 28);
        for (const Appearance a : { Appearance::light, Appearance::dark }) {
            const char *name = a == Appearance::light ? "light" : "dark";
            for (const QString &what :
                { u"card"_s, u"tinted card"_s, u"tile"_s, u"filled tile"_s }) {
                const QRectF area = what.endsWith(u"tile") ? tile : card;
                QTest::addRow("%s %s", name, qPrintable(what))
                    << what << a << area << none << 1.0 << 4;
                // A second size of the same look and colour, where a layer kept for the first size
                // would not fit.
                QTest::addRow("%s %s, small", name, qPrintable(what))
                    << what << a << QRectF(area.topLeft(), QSizeF(57, 33)) << none << 1.0 << 4;
            }
        }
        // From here on the layer cannot be copied as it is, so both pictures are drawn the same
        // way and must be equal to the pixel.
        QTest::newRow("card scaled") << u"card"_s << Appearance::light << card
                                     << QTransform::fromScale(1.02, 1.02) << 1.0 << 0;
        QTest::newRow("card translucent")
            << u"tinted card"_s << Appearance::dark << card << none << 0.6 << 0;
        // The offsets are fractions of a pixel, so the edges fall between pixels and have to be
        // blended anew.
        QTest::newRow("card between pixels")
            << u"card"_s << Appearance::light << card.translated(0.5, 0.25) << none << 1.0 << 0;
        QTest::newRow("tile scaled") << u"filled tile"_s << Appearance::dark << tile
                                     << QTransform::fromScale(1.5, 1.5) << 1.0 << 0;
    }

    void layersLookAsDrawnInPlace()
    {
        QFETCH(QString, what);
        QFETCH(Appearance, appearance);
        QFETCH(QRectF, area);
        QFETCH(QTransform, transform);
        QFETCH(qreal, opacity);
        QFETCH(int, tolerance);
        // An image belongs to no window that could say which appearance applies, so it is set for
        // the whole application while the pictures are drawn.
        Theme::setApplicationOverride(appearance);
        const QColor background = Theme::background.resolve(appearance);
        const QColor tileColor = Theme::accent.resolve(appearance);
        const auto draw = [&](QPainter &p) {
            p.setTransform(transform);
            p.setOpacity(opacity);
            if (what.endsWith(u"card"))
                CardBackground::paint(p, area, 14,
                    what.startsWith(u"tinted") ? std::optional(Theme::accent) : std::nullopt,
                    nullptr);
            else
                IconTile::paint(p, area, u"doc"_s, tileColor, what.startsWith(u"filled"));
        };
        const QSize size(360, 240);
        // The reference comes from another thread, where no layer is used. The next two are drawn
        // on this thread one after the other, so the second can be copied from what the first one
        // left.
        const QImage inPlace = drawnOn(size, background, draw, true);
        const QImage first = drawnOn(size, background, draw, false);
        const QImage again = drawnOn(size, background, draw, false);
        // Taken back before the checks, because a failing check returns from the function at once
        // and would leave the override to the tests that follow.
        Theme::setApplicationOverride(std::nullopt);
        // Compares with a plain background. If nothing were drawn, all the pictures would be equal
        // and the checks below would pass without proving anything.
        QVERIFY(inPlace
            != drawnOn(
                size, background, [](QPainter &) {}, true));
        QVERIFY2(largestDifference(first, inPlace) <= tolerance,
            qPrintable(QString::number(largestDifference(first, inPlace))));
        // No tolerance here: drawing the same thing twice on this thread has to give the same
        // pixels.
        QCOMPARE(again, first);
    }

    // A stack of samples is drawn once and copied: other samples, or another appearance,
    // are drawn anew, never shown as the picture kept for the ones before.
    void sampleStacksFollowTheirSamples()
    {
        // No files are expected at these paths, so the pictures cannot come from their contents;
        // the two sets differ in category as well as in name.
        const auto sample = [](qint64 id, const QString &path, FileCategory category) {
            FileItem item = test::listedFile(id, path);
            item.category = category;
            return item;
        };
        const QList<FileItem> photos { sample(1, u"/nowhere/a.png"_s, FileCategory::images),
            sample(2, u"/nowhere/b.png"_s, FileCategory::images) };
        const QList<FileItem> others { sample(3, u"/nowhere/c.pdf"_s, FileCategory::documents),
            sample(4, u"/nowhere/d.mp3"_s, FileCategory::music) };
        QWidget window;
        Theme::setWindowAppearance(&window, Appearance::light);
        // The window owns the stack, so it is not deleted by hand.
        auto *stack = new SampleStack(photos, u"photo"_s, Theme::accent, 48, &window);
        stack->resize(stack->sizeHint());
        window.resize(200, 120);
        window.show();
        const auto shot = [&] { return stack->grab().toImage(); };
        // Empties the whole pixmap cache before grabbing, which gives the picture as it looks with
        // nothing kept there.
        const auto fresh = [&] {
            QPixmapCache::clear();
            return shot();
        };
        const QImage photosShown = shot();
        stack->setSamples(others);
        const QImage othersShown = shot();
        QVERIFY(othersShown != photosShown);
        QCOMPARE(othersShown, fresh());
        // Since the cache was last emptied only the other samples have been drawn, so a lookup
        // that ignored the samples would bring up their picture here.
        stack->setSamples(photos);
        QCOMPARE(shot(), fresh());
        // The samples stay the same and only the appearance changes, so a picture kept for the
        // light window must not turn up again.
        Theme::setWindowAppearance(&window, Appearance::dark);
        const QImage darkShown = shot();
        QVERIFY(darkShown != photosShown);
        QCOMPARE(darkShown, fresh());
    }

    void monogramTint()
    {
        // Exact colours are compared, so the tint for a given kind and name has to be the same in
        // every run.
        QCOMPARE(SourceMonogram::tintFor(QStringLiteral("web"), QStringLiteral("abc")),
            ThemeColor::fixed(0xE5487F));
        QCOMPARE(SourceMonogram::tintFor(QStringLiteral("gmail"), QStringLiteral("Gmail")),
            ThemeColor::fixed(0xEA4335));
        SourceMonogram m(QStringLiteral("gmail"), QStringLiteral("Gmail"), 28);
        QCOMPARE(m.symbol(), QStringLiteral("envelope"));
        QVERIFY(!m.isFilled());
    }
};

// The tests create widgets, so the main function made here sets up a QApplication first.
QTEST_MAIN(TestKit)
#include "tst_kit.moc"
