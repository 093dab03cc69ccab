/*
 * Paints test pictures from seeds and alters or encodes them. A picture starts as an RGB32 image,
 * is painted with QPainter and, except for the plain graphics, gets noise written straight into
 * its pixels once the painter has ended. The values come from QRandomGenerator in a fixed order,
 * so adding, dropping or moving one draw changes what is drawn later from the same generator.
 * Pictures with two seeds keep two generators, so that one part can change while the other stays.
 * A picture then goes through variant() for changes to its pixels and through save() for those
 * that encoding makes.
 */
#include "SceneFixture.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace folby::test {

namespace {

// Adds one offset to all three channels of a pixel, so the grain changes brightness rather than
// colour. It takes one draw per pixel, row by row, from wherever the caller's generator stands by
// then.
void addGrain(QImage &image, QRandomGenerator &random)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(17) gives 0 to 16, so d runs from -8 to 8; the clamp keeps a channel of 250
            // with d = 8 at 255 instead of letting it spill into the next one.
            const int d = random.bounded(17) - 8;
            line[x] = qRgb(qBound(0, qRed(line[x]) + d, 255), qBound(0, qGreen(line[x]) + d, 255),
                qBound(0, qBlue(line[x]) + d, 255));
        }
    }
}

// Draws one ellipse, rectangle or triangle, and takes the same number of draws for each kind. At a
// width of 640, w is 80 to 399. The position is chosen for the shape's middle, so a shape can hang
// over the edge of the frame.
void drawShape(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
    const int w = width / 8 + random.bounded(width / 2);
    const int h = height / 8 + random.bounded(height / 2);
    const int x = random.bounded(width) - w / 2;
    const int y = random.bounded(height) - h / 2;
    switch (random.bounded(3)) {
    case 0:
        painter.drawEllipse(x, y, w, h);
        break;
    case 1:
        painter.drawRect(x, y, w, h);
        break;
    default: {
        QPolygonF triangle;
        triangle << QPointF(x, y + h) << QPointF(x + w, y + h) << QPointF(x + w / 2.0, y);
        painter.drawPolygon(triangle);
    }
    }
}

// Shared by scene() and twinScene(). The background and the number of shapes come from `seed` in
// both, so a twin keeps them. Shapes taken from the twin generator draw nothing from `random`, so
// the grain of a twin starts earlier in that stream and differs from the grain of the plain scene.
QImage drawScene(quint32 seed, std::optional<quint32> twinSeed, int changed, int width, int height)
{
    QRandomGenerator random(seed);
    auto colour
        = [&] { return QColor(random.bounded(256), random.bounded(256), random.bounded(256)); };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ends at the top and bottom edge get separate x positions, which tilts the light
    // differently from seed to seed.
    QLinearGradient sky(random.bounded(width), 0, random.bounded(width), height);
    sky.setColorAt(0, colour());
    sky.setColorAt(1, colour());
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    const int shapes = 6 + random.bounded(6);
    // Without a twin seed this generator is seeded with 0 but not drawn from, because the choice
    // below tests twinSeed first.
    QRandomGenerator twin(twinSeed.value_or(0));
    for (int i = 0; i < shapes; ++i) {
        // With 8 shapes and changed = 2, shapes 0 to 5 come from `random` and 6 and 7 from `twin`.
        // Later shapes lie on top, so the changed ones are not covered by the kept ones. If
        // `changed` reaches the number of shapes, only the background is kept.
        QRandomGenerator &source = twinSeed && i >= shapes - changed ? twin : random;
        drawShape(painter, source, width, height);
    }
    painter.end();
    // Grain, as a sensor adds it.
    addGrain(image, random);
    return image;
}

} // namespace

QImage SceneFixture::scene(quint32 seed, int width, int height)
{
    return drawScene(seed, std::nullopt, 0, width, height);
}

QImage SceneFixture::twinScene(quint32 seed, quint32 twinSeed, int changed, int width, int height)
{
    return drawScene(seed, twinSeed, changed, width, height);
}

// No draw from `layout` depends on a word's length, so pages with one layout seed keep the same
// margins, line ends and paragraph breaks whatever the text seed is. Keep it so: a layout draw
// inside a loop over words would let the text shift the layout.
QImage SceneFixture::textPage(quint32 layoutSeed, quint32 textSeed, int width, int height)
{
    QRandomGenerator layout(layoutSeed);
    QRandomGenerator text(textSeed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient paper(0, 0, width, height);
    paper.setColorAt(0, QColor(238, 236, 230));
    paper.setColorAt(1, QColor(222, 220, 214));
    painter.fillRect(image.rect(), paper);
    painter.setPen(Qt::NoPen);
    const QColor ink(40, 40, 48);
    painter.setBrush(ink);
    // At a width of 600 the margin is 50 to 74 pixels, and the same value is used on the right.
    const int margin = width / 12 + layout.bounded(width / 24);
    const int right = width - margin;
    // The heading: a few words in large type.
    int y = height / 14;
    int x = margin;
    for (int words = 2 + layout.bounded(3); words > 0; --words) {
        const int w = width / 12 + text.bounded(width / 6);
        // The last word is cut at the right margin, so a long word cannot run past it.
        painter.drawRect(x, y, std::min(w, right - x), height / 40);
        x += w + width / 40;
        if (x >= right)
            break;
    }
    y += height / 10;
    // Paragraphs of lines of words; the layout fixes how lines break and end.
    const int lineHeight = height / 36;
    const int wordHeight = lineHeight / 2;
    while (y < height - height / 12) {
        const int lines = 2 + layout.bounded(5);
        for (int line = 0; line < lines && y < height - height / 12; ++line) {
            // The last line of a paragraph stops at 30 to 89 % of the text width. With a margin of
            // 50 and right = 550, 30 % gives 50 + 150 = 200. The other lines run to the right
            // margin.
            const int end = line == lines - 1
                ? margin + (right - margin) * (30 + layout.bounded(60)) / 100
                : right;
            x = margin;
            while (x < end) {
                const int w = width / 60 + text.bounded(width / 9);
                painter.drawRect(x, y, std::min(w, end - x), wordHeight);
                x += w + width / 60;
            }
            y += lineHeight;
        }
        // One more line height leaves a gap between paragraphs.
        y += lineHeight;
    }
    painter.end();
    // The grain continues the text generator, so two pages of one layout differ in grain as well
    // as in words.
    addGrain(image, text);
    return image;
}

QImage SceneFixture::sky(quint32 seed, int width, int height)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From the horizon's pale tone up to a deeper blue, at a tilt.
    const int tilt = random.bounded(width) - width / 2;
    // The ends mirror each other about the middle of the frame, and position 0 lies at the bottom.
    // At 640 by 480, a tilt of 100 runs from (220, 480) to (420, 0).
    QLinearGradient gradient(width / 2 - tilt, height, width / 2 + tilt, 0);
    gradient.setColorAt(
        0, QColor(150 + random.bounded(90), 170 + random.bounded(70), 200 + random.bounded(56)));
    // The ranges keep red and green lower here than at the horizon: red is at most 99 against at
    // least 150, green at most 149 against at least 170.
    gradient.setColorAt(
        1, QColor(20 + random.bounded(80), 60 + random.bounded(90), 140 + random.bounded(100)));
    painter.fillRect(image.rect(), gradient);
    // A faint haze: a wide, soft, nearly transparent patch of white.
    const QPointF centre(random.bounded(width), random.bounded(height));
    const double radius = width / 4.0 + random.bounded(width / 3);
    QRadialGradient haze(centre, radius);
    haze.setColorAt(0, QColor(255, 255, 255, 40));
    haze.setColorAt(1, QColor(255, 255, 255, 0));
    // Beyond the radius the gradient keeps its last colour, which is fully transparent, so filling
    // the whole frame changes only the patch itself.
    painter.fillRect(image.rect(), haze);
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Finer than addGrain: d is only -3 to 3, again shared by the three channels.
            const int d = random.bounded(7) - 3;
            line[x] = qRgb(qBound(0, qRed(line[x]) + d, 255), qBound(0, qGreen(line[x]) + d, 255),
                qBound(0, qBlue(line[x]) + d, 255));
        }
    }
    return image;
}

QImage SceneFixture::night(quint32 seed, int width, int height)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient dark(0, 0, 0, height);
    dark.setColorAt(0, QColor(6, 8, 18));
    dark.setColorAt(1, QColor(22 + random.bounded(12), 18 + random.bounded(10), 16));
    painter.fillRect(image.rect(), dark);
    painter.setPen(Qt::NoPen);
    // Dim buildings against the sky, a few lit windows and street lights.
    for (int i = 3 + random.bounded(3); i > 0; --i) {
        const int w = width / 10 + random.bounded(width / 5);
        const int h = height / 5 + random.bounded(height / 2);
        painter.setBrush(
            QColor(12 + random.bounded(8), 12 + random.bounded(8), 18 + random.bounded(8)));
        // Each building stands on the bottom edge: its top is at height - h, which at a height of
        // 480 leaves it 96 to 335 pixels tall. Its middle may lie anywhere across the width, so it
        // can be cut at the sides.
        painter.drawRect(random.bounded(width) - w / 2, height - h, w, h);
    }
    for (int i = 2 + random.bounded(3); i > 0; --i) {
        const int s = width / 80 + random.bounded(width / 60);
        painter.setBrush(
            QColor(50 + random.bounded(40), 40 + random.bounded(30), 20 + random.bounded(20)));
        // Lights start no higher than a third of the way down; at a height of 480, y is 160 to
        // 479, so the lowest can be cut by the bottom edge.
        const int x = random.bounded(width), y = height / 3 + random.bounded(2 * height / 3);
        if (random.bounded(2))
            painter.drawEllipse(x, y, s, s);
        else
            painter.drawRect(x, y, s, s * 3 / 2);
    }
    painter.end();
    // High-sensitivity noise: strong, and in each channel apart.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The shared part is -20 to 20 and each channel adds its own -6 to 6, together -26 to
            // 26. Near black the clamp cuts the lower side: a red of 6 ends between 0 and 32, so
            // the noise also lifts the darkest areas.
            const int l = random.bounded(41) - 20;
            line[x] = qRgb(qBound(0, qRed(line[x]) + l + random.bounded(13) - 6, 255),
                qBound(0, qGreen(line[x]) + l + random.bounded(13) - 6, 255),
                qBound(0, qBlue(line[x]) + l + random.bounded(13) - 6, 255));
        }
    }
    return image;
}

// As in textPage, `layout` fixes the place, size and number of letters, and `text` only their
// strokes and the grain.
QImage SceneFixture::nearBlankPage(quint32 layoutSeed, quint32 textSeed, int width, int height)
{
    QRandomGenerator layout(layoutSeed);
    QRandomGenerator text(textSeed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient paper(0, 0, width, height);
    paper.setColorAt(0, QColor(246, 245, 241));
    paper.setColorAt(1, QColor(234, 233, 228));
    painter.fillRect(image.rect(), paper);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 48));
    // Letters of a tall line's size, each two to four strokes of a pen as wide as a
    // seventh of their height.
    const int letterHeight = height / 28 + layout.bounded(height / 40);
    const int letterWidth = letterHeight * 3 / 5;
    // Small letters keep a pen of at least 2 pixels. A letter height of 28 gives a width of 16 and
    // a stroke of 4.
    const int stroke = std::max(2, letterHeight / 7);
    const int letters = 9 + layout.bounded(2);
    const int lineWidth = letters * (letterWidth + letterHeight / 5);
    // Keeps a tenth of the width free on both sides. At a width of 600, 10 letters of height 28
    // take 10 * (16 + 5) = 210, so x is 60 to 329. When the line is too long for that, max()
    // leaves one choice, the left margin.
    int x = width / 10 + layout.bounded(std::max(1, width - lineWidth - width / 5));
    const int y = height / 6 + layout.bounded(height / 2);
    const int space = 3 + layout.bounded(4); // a space after this many letters
    for (int i = 0; i < letters; ++i) {
        // The space takes the place of one letter, so 8 or 9 of the 9 or 10 are drawn. Its index
        // is 3 to 6, which puts it inside the line.
        if (i == space) {
            x += letterWidth;
            continue;
        }
        const QRect box(x, y, letterWidth, letterHeight);
        const int strokes = 2 + text.bounded(3);
        for (int k = 0; k < strokes; ++k) {
            // Three uprights, three bars and a diagonal. A stroke may come up twice and then
            // covers itself, so a letter can show fewer strokes than were drawn.
            switch (text.bounded(7)) {
            case 0:
                painter.drawRect(box.left(), box.top(), stroke, letterHeight);
                break;
            case 1:
                painter.drawRect(box.right() - stroke, box.top(), stroke, letterHeight);
                break;
            case 2:
                painter.drawRect(box.center().x() - stroke / 2, box.top(), stroke, letterHeight);
                break;
            case 3:
                painter.drawRect(box.left(), box.top(), letterWidth, stroke);
                break;
            case 4:
                painter.drawRect(box.left(), box.center().y() - stroke / 2, letterWidth, stroke);
                break;
            case 5:
                painter.drawRect(box.left(), box.bottom() - stroke, letterWidth, stroke);
                break;
            default: {
                QPolygonF diagonal;
                diagonal << QPointF(box.left(), box.bottom())
                         << QPointF(box.left() + stroke, box.bottom())
                         << QPointF(box.right(), box.top())
                         << QPointF(box.right() - stroke, box.top());
                painter.drawPolygon(diagonal);
            }
            }
        }
        x += letterWidth + letterHeight / 5;
    }
    painter.end();
    for (int row = 0; row < height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            const int d = text.bounded(7) - 3;
            line[col] = qRgb(qBound(0, qRed(line[col]) + d, 255),
                qBound(0, qGreen(line[col]) + d, 255), qBound(0, qBlue(line[col]) + d, 255));
        }
    }
    return image;
}

namespace {

// Shapes of random colours on a plain ground: `fewest` plus up to `more` - 1 of them,
// each 1/`base` of the picture plus up to 1/`spread` more, inside a margin of
// 1/`margin` of the picture on every side.
QImage shapesOnPlainGround(
    quint32 seed, int width, int height, int fewest, int more, int base, int spread, int margin)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = fewest + random.bounded(more); i > 0; --i) {
        painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
        const int w = width / base + random.bounded(width / spread);
        const int h = height / base + random.bounded(height / spread);
        // The range is the inner width less the shape's own, which keeps the whole shape inside
        // the margin. At a width of 640 with margin 10 and w = 100, x is 64 to 475 and the right
        // end at most 575. The largest shape has to stay smaller than the inner area, so check
        // this when changing base, spread or margin.
        const int x = width / margin + random.bounded(width * (margin - 2) / margin - w);
        const int y = height / margin + random.bounded(height * (margin - 2) / margin - h);
        switch (random.bounded(3)) {
        case 0:
            painter.drawEllipse(x, y, w, h);
            break;
        case 1:
            painter.drawRect(x, y, w, h);
            break;
        default: {
            QPolygonF triangle;
            triangle << QPointF(x, y + h) << QPointF(x + w, y + h) << QPointF(x + w / 2.0, y);
            painter.drawPolygon(triangle);
        }
        }
    }
    return image;
}

} // namespace

QImage SceneFixture::flatGraphic(quint32 seed, int width, int height)
{
    // Gives 1 to 3 shapes, each 64 to 143 pixels wide at a width of 640.
    return shapesOnPlainGround(seed, width, height, 1, 3, 10, 8, 10);
}

QImage SceneFixture::pageOnTable(quint32 layoutSeed, quint32 textSeed, int width, int height)
{
    QRandomGenerator layout(layoutSeed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // With shade from 70 to 129 the table colours below stay between 30 and 159, inside the valid
    // range.
    const int shade = 70 + layout.bounded(60);
    QLinearGradient table(0, 0, width, height);
    table.setColorAt(0, QColor(shade + 30, shade + 10, shade - 20));
    table.setColorAt(1, QColor(shade, shade - 15, shade - 40));
    painter.fillRect(image.rect(), table);
    const int pageHeight = height / 2 + layout.bounded(height / 10);
    const int pageWidth = pageHeight * 3 / 4;
    // textPage seeds its own generators, so the draws made here do not shift the page's layout,
    // and the page brings its own grain.
    const QImage page = textPage(layoutSeed, textSeed, pageWidth, pageHeight);
    // Keeps the page in the middle half of the width: at 640 by 480 it is 180 to 215 wide and x
    // starts at 160, so it ends before 480.
    const int x = width / 4 + layout.bounded(std::max(1, width / 2 - pageWidth));
    const int y = height / 5 + layout.bounded(std::max(1, height * 3 / 5 - pageHeight));
    painter.drawImage(x, y, page);
    painter.end();
    // Drawn from `layout`, so pictures with one layout seed have the same table down to its grain.
    // The page gets this second layer on top of its own.
    addGrain(image, layout);
    return image;
}

QImage SceneFixture::shapeGraphic(quint32 seed, int width, int height)
{
    // Gives 10 to 14 shapes; margin 5 holds them in the middle three fifths of each side.
    return shapesOnPlainGround(seed, width, height, 10, 5, 20, 12, 5);
}

QImage SceneFixture::variant(const QImage &scene, Variant variant)
{
    switch (variant) {
    case Variant::modulated: {
        QImage image = scene.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                float h, s, l;
                // A grey pixel has no hue and yields h = -1, which fromHslF accepts, so greys stay
                // grey. Lightness 0.5 becomes 0.55, and 0.95 would become 1.045 and is capped at
                // 1.
                QColor(line[x]).getHslF(&h, &s, &l);
                line[x] = QColor::fromHslF(h, s, std::min(1.f, l * 1.1f)).rgb();
            }
        }
        return image;
    }
    case Variant::halfSize:
        return scene.scaled(scene.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case Variant::brighter: {
        QImage image = scene.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Gain first, then offset: 0 becomes 12, 100 becomes 122, and from 221 up a channel is
            // full at 255.
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(qMin(255, qRed(line[x]) * 11 / 10 + 12),
                    qMin(255, qGreen(line[x]) * 11 / 10 + 12),
                    qMin(255, qBlue(line[x]) * 11 / 10 + 12));
        }
        return image;
    }
    case Variant::shifted: {
        // The frame moved by 2 % to the right and down, the edge filled from the scene.
        const int dx = scene.width() / 50;
        const int dy = scene.height() / 50;
        QImage image = scene.copy();
        QPainter painter(&image);
        // Painted over a full copy, so the strips left free at the left and top still show the
        // scene. At 640 by 480 they are 12 and 9 pixels.
        painter.drawImage(dx, dy, scene, 0, 0, scene.width() - dx, scene.height() - dy);
        return image;
    }
    case Variant::cropped: {
        // A 5 % crop: 2.5 % cut from each side, kept at the cropped size.
        const int dx = scene.width() / 40;
        const int dy = scene.height() / 40;
        // 640 by 480 becomes 608 by 456, so the result has other dimensions than the scene.
        return scene.copy(dx, dy, scene.width() - 2 * dx, scene.height() - 2 * dy);
    }
    case Variant::grey:
        // Converted back to RGB32, with three equal channels, so that callers get a colour format
        // here too.
        return scene.convertToFormat(QImage::Format_Grayscale8)
            .convertToFormat(QImage::Format_RGB32);
    // These leave the pixels alone; what sets them apart is the format or quality chosen in
    // save(), which needs the same variant passed to it.
    case Variant::same:
    case Variant::lowQuality:
    case Variant::quality40:
    case Variant::png:
        return scene;
    }
    return scene;
}

// The format is named explicitly, so the suffix of `path` does not choose it. Variants that change
// pixels are written at quality 90 like an unchanged scene. Returns false when Qt cannot write the
// picture.
bool SceneFixture::save(const QImage &image, const QString &path, Variant variant)
{
    if (variant == Variant::png)
        return image.save(path, "PNG");
    const int quality = variant == Variant::lowQuality ? 35
        : variant == Variant::quality40                ? 40
                                                       : 90;
    return image.save(path, "JPEG", quality);
}

} // namespace folby::test
