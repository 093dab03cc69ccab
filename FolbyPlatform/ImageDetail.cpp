#include "FolbyPlatform/ImageDetail.h"
#include "FolbyPlatform/ImagePrint.h"


#include <algorithm>
#include <cmath>

namespace folby {

namespace {

constexpr int side = ImageDetail::side;
constexpr int cells = ImageDetail::layoutSide;
constexpr int cell = side / cells;
static_assert(cell * cells == side);

using Grey = std::array<float, side * side>;
using Layout = std::array<float, 3 * cells * cells>;

// An edge is a change of more than 4 grey levels from one pixel of the blurred 96 × 96
// picture to the next; grain and compression, averaged down to that size, stay below.
constexpr double edgeStep = 4;
// A picture with edges on fewer than 4 % of its pixels has too few for their
// correlation to mean anything (a plain sky has none, a night shot 1 %; the generated
// scenes and text pages have 13 % or more).
constexpr double fewEdges = 0.04;
// An exposure change between copies is at most this factor either way.
constexpr double maxGain = 1.5;
// A channel mean at or above this level may have been clipped by a brightening.
constexpr double clipped = 250;
// Colour differences count a quarter as much as brightness: compression moves the
// colour of dark pictures much more than their brightness.
constexpr double colourWeight = 0.25;
// The layout similarity is 1 − (residual RMS in grey levels) / this scale.
constexpr double layoutScale = 2;

// `b` seen through a zoom about the centre and a shift, sampled bilinearly; samples
// outside the picture repeat its edge.
void aligned(const Grey &b, double zoom, double dx, double dy, Grey &out)
{
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        const double sy = std::clamp((y - centre) / zoom + centre - dy, 0.0, double(side - 1));
        const int y0 = std::min(int(sy), side - 2);
        const double fy = sy - y0;
        for (int x = 0; x < side; ++x) {
            const double sx
                = std::clamp((x - centre) / zoom + centre - dx, 0.0, double(side - 1));
            const int x0 = std::min(int(sx), side - 2);
            const double fx = sx - x0;
            const float *row = b.data() + y0 * side;
            const double top = row[x0] * (1 - fx) + row[x0 + 1] * fx;
            const double bottom = row[x0 + side] * (1 - fx) + row[x0 + side + 1] * fx;
            out[y * side + x] = float(top * (1 - fy) + bottom * fy);
        }
    }
}

// The horizontal and vertical differences of neighbouring grey levels.
void gradients(const Grey &grey, Grey &gx, Grey &gy)
{
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            gx[i] = x + 1 < side ? grey[i + 1] - grey[i] : 0.f;
            gy[i] = y + 1 < side ? grey[i + side] - grey[i] : 0.f;
        }
    }
}

// The correlation of two maps inside `margin` of the border, so that edges brought
// in by a shift or zoom do not count; 0 when either map is flat.
double correlation(const Grey &a, const Grey &b, int margin)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int y = margin; y < side - margin; ++y) {
        const float *ra = a.data() + y * side;
        const float *rb = b.data() + y * side;
        for (int x = margin; x < side - margin; ++x) {
            sa += ra[x];
            sb += rb[x];
            saa += double(ra[x]) * ra[x];
            sbb += double(rb[x]) * rb[x];
            sab += double(ra[x]) * rb[x];
            ++n;
        }
    }
    const double va = saa - sa * sa / n;
    const double vb = sbb - sb * sb / n;
    if (va <= 1e-6 || vb <= 1e-6)
        return 0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

// The share of the picture's inner pixels where the blurred grey level changes by more
// than an edge step.
float edgeShare(const Grey &grey)
{
    constexpr int margin = 2;
    int edges = 0;
    int n = 0;
    for (int y = margin; y < side - margin; ++y)
        for (int x = margin; x < side - margin; ++x) {
            const int i = y * side + x;
            const double gx = grey[i + 1] - grey[i];
            const double gy = grey[i + side] - grey[i];
            edges += gx * gx + gy * gy > edgeStep * edgeStep ? 1 : 0;
            ++n;
        }
    return float(edges) / float(n);
}

// The residual of `b` seen as `a` re-exposed: one gain and offset for all three
// channels (fitted on the means that neither picture may have clipped), the prediction
// clipped as a brightening clips, and the per-cell difference taken as brightness and
// colour (Y, Cb, Cr), colour weighted down. The RMS in grey levels of `a`; nothing when
// no re-exposure within reach explains `b`.
std::optional<double> layoutResidual(const Layout &a, const Layout &b)
{
    double sa = 0, sb = 0, saa = 0, sab = 0;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] >= clipped || b[i] >= clipped)
            continue;
        sa += a[i];
        sb += b[i];
        saa += double(a[i]) * a[i];
        sab += double(a[i]) * b[i];
        ++n;
    }
    if (n < int(a.size()) / 4)
        return std::nullopt; // mostly clipped: nothing to fit
    const double va = saa - sa * sa / n;
    // A nearly flat picture (its means within about 2 grey levels) has no gain to
    // fit: only its brightness may move.
    const double gain = va > 4.0 * n ? (sab - sa * sb / n) / va : 1.0;
    if (!(gain >= 1 / maxGain && gain <= maxGain))
        return std::nullopt;
    const double offset = (sb - gain * sa) / n;
    double sum = 0;
    for (int c = 0; c < cells * cells; ++c) {
        double d[3];
        for (int k = 0; k < 3; ++k) {
            const int i = 3 * c + k;
            d[k] = (b[i] - std::clamp(gain * a[i] + offset, 0.0, 255.0)) / gain;
        }
        const double y = 0.299 * d[0] + 0.587 * d[1] + 0.114 * d[2];
        const double cb = 0.564 * (d[2] - y);
        const double cr = 0.713 * (d[0] - y);
        sum += y * y + colourWeight * colourWeight * (cb * cb + cr * cr);
    }
    return std::sqrt(sum / (cells * cells));
}

} // namespace

std::optional<ImageDetail> ImageDetail::of(const QImage &image)
{
    const QImage small = ImagePrint::opaqueSquare(image, side);
    if (small.isNull())
        return std::nullopt;
    Grey grey {};
    ImageDetail detail;
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            grey[y * side + x]
                = float(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]));
            float *mean = detail.m_layout.data() + 3 * ((y / cell) * cells + x / cell);
            constexpr float share = 1.f / (cell * cell);
            mean[0] += qRed(line[x]) * share;
            mean[1] += qGreen(line[x]) * share;
            mean[2] += qBlue(line[x]) * share;
        }
    }
    // A slight blur ([1 2 1] / 4 across and along) widens every edge to a few pixels,
    // so that an alignment off by a pixel still finds it.
    Grey across {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, side - 1);
            across[y * side + x] = (grey[y * side + l] + 2 * grey[y * side + x] + grey[y * side + r]) / 4;
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int u = std::max(y - 1, 0), d = std::min(y + 1, side - 1);
            detail.m_grey[y * side + x]
                = (across[u * side + x] + 2 * across[y * side + x] + across[d * side + x]) / 4;
        }
    detail.m_edgeShare = edgeShare(detail.m_grey);
    return detail;
}

bool ImageDetail::hasFewEdges() const { return m_edgeShare < fewEdges; }

double ImageDetail::layoutSimilarity(const ImageDetail &other) const
{
    // Either picture may be the re-exposed one; the closer reading counts.
    const auto there = layoutResidual(m_layout, other.m_layout);
    const auto back = layoutResidual(other.m_layout, m_layout);
    if (!there && !back)
        return -1;
    const double residual = std::min(there.value_or(HUGE_VAL), back.value_or(HUGE_VAL));
    return std::max(-1.0, 1 - residual / layoutScale);
}

double ImageDetail::similarity(const ImageDetail &other) const
{
    if (hasFewEdges() || other.hasFewEdges())
        return layoutSimilarity(other);
    constexpr int margin = 6;
    Grey gx {}, gy {};
    gradients(m_grey, gx, gy);
    Grey moved {}, mx {}, my {};
    // Edges across and along must both agree: pages of one layout share their lines
    // (vertical differences) but not where their words break (horizontal ones).
    auto score = [&](double zoom, double dx, double dy) {
        aligned(other.m_grey, zoom, dx, dy, moved);
        gradients(moved, mx, my);
        return std::min(correlation(gx, mx, margin), correlation(gy, my, margin));
    };
    // A coarse search over zoom and shift, then a finer one around the best.
    const double maxShift = side * 0.03;
    double best = -2;
    double bestZoom = 1, bestDx = 0, bestDy = 0;
    for (const double zoom : { 1 / 1.06, 1 / 1.03, 1.0, 1.03, 1.06 }) {
        for (const double dy : { -maxShift, -maxShift / 2, 0.0, maxShift / 2, maxShift }) {
            for (const double dx : { -maxShift, -maxShift / 2, 0.0, maxShift / 2, maxShift }) {
                const double s = score(zoom, dx, dy);
                if (s > best) {
                    best = s;
                    bestZoom = zoom;
                    bestDx = dx;
                    bestDy = dy;
                }
            }
        }
    }
    double zoom = bestZoom, dx0 = bestDx, dy0 = bestDy;
    for (double step = maxShift / 4; step > 0.3; step /= 2) {
        const double z0 = zoom, x0 = dx0, y0 = dy0;
        for (const double z : { z0 / 1.01, z0, z0 * 1.01 })
            for (const double dy : { y0 - step, y0, y0 + step })
                for (const double dx : { x0 - step, x0, x0 + step }) {
                    const double s = score(z, dx, dy);
                    if (s > best) {
                        best = s;
                        zoom = z;
                        dx0 = dx;
                        dy0 = dy;
                    }
                }
    }
    return best;
}

} // namespace folby
