#pragma once

#include <QImage>
#include <QString>

namespace folby::test {

// Generated photo-like pictures for look-alike tests: a lit gradient background with
// shapes of random colours and sizes and a little grain, fully determined by a seed.
// Variants stand for what happens to one photo: resized, recompressed, re-exposed,
// taken again a moment later (the frame shifted a little), cropped or made grey.
// Harder neighbours stand for different photos that look alike: a near twin of a
// scene (same light and most shapes, a few changed) and photographed text pages of
// one layout with different text.
struct SceneFixture
{
    // modulated: lightness raised by a tenth, as `convert -modulate 110` does (in HSL).
    enum class Variant {
        same,
        halfSize,
        lowQuality,
        brighter,
        shifted,
        png,
        cropped,
        grey,
        quality40,
        modulated
    };

    static QImage scene(quint32 seed, int width = 640, int height = 480);
    // The scene of `seed` (its light and its first shapes) with its last `changed`
    // shapes drawn from `twinSeed` instead.
    static QImage twinScene(
        quint32 seed, quint32 twinSeed, int changed, int width = 640, int height = 480);
    // A photographed page: paper with a slight shade, a heading and lines of words
    // laid out by `layoutSeed` (margins, paragraphs, line lengths), the words' lengths
    // drawn from `textSeed`. Two pages of one layout differ only in their text.
    static QImage textPage(quint32 layoutSeed, quint32 textSeed, int width = 600, int height = 800);
    // Low-detail photos, where grain and compression outweigh the few edges: a plain
    // sky (a smooth gradient in a direction and colours drawn from `seed`, a faint
    // haze, fine grain) and a noisy night shot (a dark street with a few dim lights
    // and windows, heavy sensor noise).
    static QImage sky(quint32 seed, int width = 640, int height = 480);
    static QImage night(quint32 seed, int width = 640, int height = 480);
    // A photographed near-blank page: white paper with a slight shade and fine grain,
    // and one short line of large letters (a note, a stamp) at a place and size fixed
    // by `layoutSeed`, the letters drawn from `textSeed`. Two pages of one layout differ
    // only in their words, as "Thank you" and "Draft copy" at one place.
    static QImage nearBlankPage(
        quint32 layoutSeed, quint32 textSeed, int width = 600, int height = 800);
    // A flat graphic: a plain background with a few shapes in plain colours (an
    // illustration, a slide), no gradient and no grain; few edges, all of them clean.
    static QImage flatGraphic(quint32 seed, int width = 640, int height = 480);
    // Pictures with many edges in part of the frame only: a text page photographed on
    // a table (the page of `textPage(layoutSeed, textSeed)` at about half the frame's
    // height, the table's shade and place of the page fixed by `layoutSeed`), and a
    // shape graphic (a dozen small shapes in plain colours in the middle of a plain
    // background, drawn from `seed`).
    static QImage pageOnTable(
        quint32 layoutSeed, quint32 textSeed, int width = 640, int height = 480);
    static QImage shapeGraphic(quint32 seed, int width = 640, int height = 480);
    // The scene as the variant changes it (the picture, before encoding).
    static QImage variant(const QImage &scene, Variant variant);
    // Writes the picture: JPEG (quality 90, 35 for lowQuality, 40 for quality40) or PNG
    // for png.
    static bool save(const QImage &image, const QString &path, Variant variant = Variant::same);
};

} // namespace folby::test
