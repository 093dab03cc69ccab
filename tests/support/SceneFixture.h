#pragma once

#include <QImage>
#include <QString>

namespace folby::test {

// Generated photo-like pictures for look-alike tests: a lit gradient background with
// shapes of random colours and sizes and a little grain, fully determined by a seed.
// Variants stand for what happens to one photo: resized, recompressed, re-exposed or
// taken again a moment later (the frame shifted a little).
struct SceneFixture
{
    enum class Variant { same, halfSize, lowQuality, brighter, shifted, png };

    static QImage scene(quint32 seed, int width = 640, int height = 480);
    // The scene as the variant changes it (the picture, before encoding).
    static QImage variant(const QImage &scene, Variant variant);
    // Writes the picture: JPEG (quality 90, or 35 for lowQuality) or PNG for png.
    static bool save(const QImage &image, const QString &path, Variant variant = Variant::same);
};

} // namespace folby::test
