#pragma once

#include <QImage>

#include <array>
#include <optional>

namespace folby {

// The second, independent look at a photo that confirms a look-alike pair found by
// its print (ImagePrint): the picture's grey levels reduced to 96 × 96, compared by
// the correlation of their edges (the differences of neighbouring grey levels, across
// and along, the weaker of the two counting) after the best small alignment (a shift
// of up to 3 % and a zoom of up to 6 %, as a retake or a crop brings). The print sees
// the layout of a picture; this measure sees its detail, so two text pages of one
// layout, or two shots of similar scenes, which prints can confuse, stay apart.
class ImageDetail
{
public:
    static constexpr int side = 96;

    // The similarity from which two pictures count as the same photo. Calibrated on
    // generated photos and documents (the calibration test in tst_imageprint): resized,
    // recompressed, re-exposed, grey, 2 %-shifted and 5 %-cropped copies score at least
    // 0.81; of the different pictures whose prints are close, scenes under the same
    // light with half their shapes changed score at most 0.55, and text pages of one
    // layout with different text at most 0.18.
    static constexpr double sameThreshold = 0.68;

    // The detail of a decoded picture, shown as it is; nothing for a null image.
    static std::optional<ImageDetail> of(const QImage &image);

    // The edge correlation at the best alignment: 1 for the same picture, around 0
    // for unrelated ones (it may be negative).
    double similarity(const ImageDetail &other) const;

    bool sameAs(const ImageDetail &other) const { return similarity(other) >= sameThreshold; }

private:
    std::array<float, side * side> m_grey {};
};

} // namespace folby
