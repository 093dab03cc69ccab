#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace folby {

// A perceptual print of a picture: 63 bits, one per low spatial frequency of the
// picture's 32 × 32 grey-level reduction (the 8 × 8 lowest cosine frequencies without
// the mean), set where that frequency is stronger than the median of the 63 by more
// than a faint pattern (half a grey level) that grain and compression can move. A
// resized, recompressed or slightly adjusted copy keeps nearly every bit; a different
// picture agrees on about half of them, a different picture with little detail on
// more (few of its bits are set). Pictures are printed the way they are shown: the
// stored orientation is applied first.
class ImagePrint
{
public:
    static constexpr int bitCount = 63;

    // The distance below which two photos may be look-alikes (16 differing bits of 63
    // or more keep them apart). Measured on generated scenes (the calibration tests in
    // tst_imageprint): re-encoded, halved, recompressed, re-exposed, grey, 2 %-shifted
    // and 5 %-cropped copies stay within 12 bits (0.19) of the original; halved, q35,
    // brightened and PNG copies of plain skies and noisy night shots within 4 bits
    // (0.063; 16 bits before faint frequencies were left clear). The print does not
    // separate alone: the closest two different pictures have the same print, and
    // 1,338 of 14,706 pairs of different pictures (scenes, scenes under the same light,
    // text pages, skies, night shots, near-blank pages, flat graphics) fall below the
    // threshold. A pair
    // is therefore only joined when ImageDetail confirms it.
    static constexpr double lookAlikeThreshold = 0.25;

    ImagePrint() = default;
    explicit ImagePrint(quint64 bits)
        : m_bits(bits & mask)
    { }

    quint64 bits() const { return m_bits; }

    // The share of differing bits, from 0 (same) to 1.
    double distance(const ImagePrint &other) const;

    // The print of a decoded picture, shown as it is (no orientation applied).
    // Nothing for a null image.
    static std::optional<ImagePrint> of(const QImage &image);
    // `image` laid over white and scaled to side × side (RGB32), the common start of
    // every measure of a picture; a null image when it cannot be made.
    static QImage opaqueSquare(const QImage &image, int side);

    // The print of an image file (JPEG, PNG, HEIC/HEIF and what QImageReader reads),
    // after its stored orientation is applied. Nothing when the file cannot be
    // decoded. The file is read without moving its access time.
    static std::optional<ImagePrint> ofFile(const QString &path);

    // The picture of an image file, oriented as shown and reduced so that neither side
    // is much over `maxSide` pixels (never enlarged); null when it cannot be decoded.
    static QImage load(const QString &path, int maxSide = 256);

    // The image with an EXIF orientation (1…8) applied; other values change nothing.
    static QImage oriented(const QImage &image, int orientation);

    friend bool operator==(const ImagePrint &, const ImagePrint &) = default;

private:
    static constexpr quint64 mask = (quint64(1) << bitCount) - 1;
    quint64 m_bits = 0;
};

} // namespace folby
