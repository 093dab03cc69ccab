#include "FolbyPlatform/ImageDetail.h"
#include "FolbyPlatform/ImagePrint.h"


#include <algorithm>
#include <cmath>

namespace folby {

namespace {

constexpr int side = ImageDetail::side;

using Grey = std::array<float, side * side>;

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

} // namespace

std::optional<ImageDetail> ImageDetail::of(const QImage &image)
{
    const QImage small = ImagePrint::opaqueSquare(image, side);
    if (small.isNull())
        return std::nullopt;
    Grey grey {};
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < side; ++x)
            grey[y * side + x]
                = float(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]));
    }
    // A slight blur ([1 2 1] / 4 across and along) widens every edge to a few pixels,
    // so that an alignment off by a pixel still finds it.
    ImageDetail detail;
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
    return detail;
}

double ImageDetail::similarity(const ImageDetail &other) const
{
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
