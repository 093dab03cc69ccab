#pragma once

#include <QImage>
#include <QRectF>

#include <array>
#include <memory>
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
    // The colour layout of a picture with few edges: mean colours on this many cells
    // across and along.
    static constexpr int layoutSide = 16;

    // The similarity from which two pictures count as the same photo. Calibrated on
    // generated photos and documents (the calibration tests in tst_imageprint): resized,
    // recompressed, re-exposed, grey, 2 %-shifted and 5 %-cropped copies score at least
    // 0.81 by their edges; of the different pictures whose prints are close (1,338 of
    // 14,706 pairs of scenes, scenes under the same light with half their shapes
    // changed, text pages, skies, night shots, near-blank pages with other words at one
    // place, and flat graphics) none is joined and none scores over 0.48; text pages of
    // one layout with different text score at most 0.22. Pictures with few edges
    // (plain skies, noisy night shots) are compared by their layout instead: their
    // halved, quality-40 and quality-35, brightened, lightness-raised (as
    // `-modulate 110`) and PNG copies score at least 0.78 (by edges they scored
    // 0.29–0.90), different night shots at most 0.44, and different skies, or a sky and
    // a night shot, -1 (no re-exposure explains one by the other). Shifted, cropped and
    // grey copies of such pictures are not joined. Pictures with few but clean edges
    // (near-blank pages, flat graphics) are compared by those edges, and a near-blank
    // page's words also at their own scale: of 168 pairs of near-blank pages with other
    // words at one place (all with close prints) none is joined; their halved,
    // quality-35, brightened, lightness-raised, shifted, cropped, grey and PNG copies are
    // joined, as are those of flat graphics (each edit in cleanLowDetailCopiesAreJoined).
    static constexpr double sameThreshold = 0.68;

    // The detail of a decoded picture, shown as it is; nothing for a null image.
    static std::optional<ImageDetail> of(const QImage &image);

    // The edge correlation at the best alignment: 1 for the same picture, around 0
    // for unrelated ones (it may be negative). When either picture has few edges
    // (hasFewEdges), and not both have clean detail (hasCleanDetail), the better of
    // their layout and lightness similarities instead. When both have clean detail
    // whose box of strong edges lies in the same place and reaches at most 75 % of the
    // picture, and either has few edges (a small drawing) or both boxes are a band at
    // most 20 % high or wide (a line of words), no more than their detail seen at its
    // own scale allows (focusSimilarity, where 0.85 counts as the threshold). Many
    // edges over a broad box (a photographed page, a graphic of many shapes) are
    // judged by the edge correlation alone.
    double similarity(const ImageDetail &other) const;

    // Edges on fewer than 4 % of the picture, as in a plain sky or a night shot: grain
    // and compression then decide most of what edges there are.
    bool hasFewEdges() const;
    // Strong edges (shapes, letters) on at least 0.5 % of the picture: few edges, but
    // clean ones, as in a flat graphic or a near-blank page.
    bool hasCleanDetail() const;

    // How well one picture's colour layout (its mean colours on 16 × 16 cells) is the
    // other's re-exposed: after the best common gain (within 1.5× either way) and
    // offset, 1 − the remaining difference's RMS / 2 grey levels, brightness counting
    // fully and colour a quarter; 1 for the same picture, -1 at most (and when no gain
    // within reach fits).
    double layoutSimilarity(const ImageDetail &other) const;
    // The edge correlation of the two 96 × 96 pictures at the best alignment.
    double edgeSimilarity(const ImageDetail &other) const;
    // As layoutSimilarity, for the other picture seen as this one with its HSL
    // lightness scaled (within 1.5× either way), as image editors brighten.
    double lightnessSimilarity(const ImageDetail &other) const;
    // The edge correlation of the two pictures' detail at its own scale: a square a
    // little larger than the box of their strong edges, as many pixels across as the
    // whole; -1 when either has no strong edge.
    double focusSimilarity(const ImageDetail &other) const;

    bool sameAs(const ImageDetail &other) const { return similarity(other) >= sameThreshold; }

private:
    std::array<float, side * side> m_grey {};
    std::array<float, 3 * layoutSide * layoutSide> m_layout {};
    float m_edgeShare = 0;
    float m_strongShare = 0;
    std::shared_ptr<const std::array<float, side * side>> m_focus;
    QRectF m_focusBox;
};

} // namespace folby
