#include "FolbyPlatform/ImageDetail.h"
#include "FolbyPlatform/ImagePrint.h"

#include <QLineF>
#include <QRectF>
#include <QVarLengthArray>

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
// A strong edge: a change of more than this many grey levels, which a shape or a
// letter makes and grain does not.
constexpr double strongStep = 16;
// The square that shows the detail reaches this much beyond the strong edges.
constexpr double focusReach = 1.3;
// Pictures with few edges whose strong edges cover at least this share have clean
// detail (shapes, letters); a night shot's lights give at most 0.2 %.
constexpr double cleanDetail = 0.005;
// Two pictures have their detail in the same place when the boxes of their strong
// edges agree to within this share of the larger box's side.
constexpr double focusPlace = 0.2;
// Detail whose box reaches at most this share of the picture across or along is seen
// again at its own scale.
constexpr double focusPart = 0.75;
// Detail whose box is at most this share of the picture across or along is a band (a
// line of words): seen again at its own scale however many edges it has.
constexpr double focusBand = 0.2;
// The correlation of the detail at its own scale that counts as the same picture.
constexpr double focusSame = 0.85;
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
            const double sx = std::clamp((x - centre) / zoom + centre - dx, 0.0, double(side - 1));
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
float edgeShare(const Grey &grey, double step = edgeStep)
{
    constexpr int margin = 2;
    int edges = 0;
    int n = 0;
    for (int y = margin; y < side - margin; ++y)
        for (int x = margin; x < side - margin; ++x) {
            const int i = y * side + x;
            const double gx = grey[i + 1] - grey[i];
            const double gy = grey[i + side] - grey[i];
            edges += gx * gx + gy * gy > step * step ? 1 : 0;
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

// The grey levels of a side × side picture, slightly blurred ([1 2 1] / 4 across and
// along): every edge widens to a few pixels, so an alignment off by a pixel still
// finds it.
Grey blurredGrey(const QImage &small)
{
    Grey grey {};
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < side; ++x)
            grey[y * side + x]
                = float(0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]));
    }
    Grey across {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, side - 1);
            across[y * side + x]
                = (grey[y * side + l] + 2 * grey[y * side + x] + grey[y * side + r]) / 4;
        }
    Grey out {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int u = std::max(y - 1, 0), d = std::min(y + 1, side - 1);
            out[y * side + x]
                = (across[u * side + x] + 2 * across[y * side + x] + across[d * side + x]) / 4;
        }
    return out;
}

// The edge correlation of two grey maps at the best alignment.
double edgeScore(const Grey &a, const Grey &b)
{
    constexpr int margin = 6;
    Grey gx {}, gy {};
    gradients(a, gx, gy);
    Grey moved {}, mx {}, my {};
    // Edges across and along must both agree: pages of one layout share their lines
    // (vertical differences) but not where their words break (horizontal ones).
    auto score = [&](double zoom, double dx, double dy) {
        aligned(b, zoom, dx, dy, moved);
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

// The blurred grey levels of `square` of the picture, side × side; where the square
// reaches beyond the picture, its edge repeats (a crop that cut into the margin then
// shows the same square as the whole picture does).
Grey focusGrey(const QImage &image, const QRectF &square)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Reduced to about the square's final scale first, so each sample stands for its
    // area rather than one pixel.
    const double scale = std::min(1.0, 2.0 * side / square.width());
    const QImage source = scale < 1
        ? rgb.scaled(std::max(1, int(rgb.width() * scale)), std::max(1, int(rgb.height() * scale)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : rgb;
    const double sx = double(source.width()) / image.width(),
                 sy = double(source.height()) / image.height();
    QImage small(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *out = reinterpret_cast<QRgb *>(small.scanLine(y));
        const double py = std::clamp((square.top() + (y + 0.5) * square.height() / side) * sy - 0.5,
            0.0, double(source.height() - 1));
        const int y0 = std::min(int(py), std::max(0, source.height() - 2));
        const int y1 = std::min(y0 + 1, source.height() - 1);
        const double fy = py - y0;
        const auto *top = reinterpret_cast<const QRgb *>(source.constScanLine(y0));
        const auto *bottom = reinterpret_cast<const QRgb *>(source.constScanLine(y1));
        for (int x = 0; x < side; ++x) {
            const double px
                = std::clamp((square.left() + (x + 0.5) * square.width() / side) * sx - 0.5, 0.0,
                    double(source.width() - 1));
            const int x0 = std::min(int(px), std::max(0, source.width() - 2));
            const int x1 = std::min(x0 + 1, source.width() - 1);
            const double fx = px - x0;
            auto mix = [&](int (*channel)(QRgb)) {
                const double t = channel(top[x0]) * (1 - fx) + channel(top[x1]) * fx;
                const double b = channel(bottom[x0]) * (1 - fx) + channel(bottom[x1]) * fx;
                return int(std::lround(t * (1 - fy) + b * fy));
            };
            out[x] = qRgb(mix(qRed), mix(qGreen), mix(qBlue));
        }
    }
    return blurredGrey(small);
}

// The box (in shares of the picture's width and height) around the strong edges of a
// blurred grey map; empty when there are none.
QRectF strongEdgeBox(const Grey &grey)
{
    constexpr int margin = 2;
    int x0 = side, y0 = side, x1 = -1, y1 = -1;
    for (int y = margin; y < side - margin; ++y)
        for (int x = margin; x < side - margin; ++x) {
            const int i = y * side + x;
            const double gx = grey[i + 1] - grey[i];
            const double gy = grey[i + side] - grey[i];
            if (gx * gx + gy * gy > strongStep * strongStep) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return {};
    return QRectF(double(x0) / side, double(y0) / side, double(x1 + 2 - x0) / side,
        double(y1 + 2 - y0) / side);
}

// A colour with its HSL lightness scaled by `factor` (and clipped), as image editors
// brighten or darken; channels 0…255.
std::array<double, 3> lightened(double r, double g, double b, double factor)
{
    const double mx = std::max({ r, g, b }), mn = std::min({ r, g, b });
    const double l = (mx + mn) / 2 / 255;
    const double c = (mx - mn) / 255;
    const double sat = c <= 0 ? 0 : c / (1 - std::abs(2 * l - 1));
    const double l2 = std::clamp(l * factor, 0.0, 1.0);
    const double c2 = sat * (1 - std::abs(2 * l2 - 1));
    // The hue is kept: each channel keeps its place between the largest and smallest.
    auto channel = [&](double v) {
        const double share = mx > mn ? (v - mn) / (mx - mn) : 0.5;
        return 255 * (l2 - c2 / 2 + share * c2);
    };
    return { channel(r), channel(g), channel(b) };
}

// The residual of `b` seen as `a` with its lightness scaled, at the best factor within
// reach of a re-exposure; brightness counting fully and colour a quarter, as in
// layoutResidual. Cells either picture may have clipped are left out.
std::optional<double> lightnessResidual(const Layout &a, const Layout &b)
{
    QVarLengthArray<int, cells * cells> used;
    for (int c = 0; c < cells * cells; ++c) {
        bool clip = false;
        for (int k = 0; k < 3; ++k)
            clip = clip || a[3 * c + k] >= clipped || b[3 * c + k] >= clipped;
        if (!clip)
            used.append(c);
    }
    if (used.size() < cells * cells / 4)
        return std::nullopt;
    std::optional<double> best;
    for (double factor = 1 / maxGain; factor <= maxGain; factor *= 1.005) {
        double sum = 0;
        for (const int c : used) {
            const auto p = lightened(a[3 * c], a[3 * c + 1], a[3 * c + 2], factor);
            double d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = b[3 * c + k] - p[k];
            const double y = 0.299 * d[0] + 0.587 * d[1] + 0.114 * d[2];
            const double cb = 0.564 * (d[2] - y);
            const double cr = 0.713 * (d[0] - y);
            sum += y * y + colourWeight * colourWeight * (cb * cb + cr * cr);
        }
        const double residual = std::sqrt(sum / used.size()) / factor;
        if (!best || residual < *best)
            best = residual;
    }
    return best;
}

} // namespace

double ImageDetail::lightnessSimilarity(const ImageDetail &other) const
{
    const auto there = lightnessResidual(m_layout, other.m_layout);
    const auto back = lightnessResidual(other.m_layout, m_layout);
    if (!there && !back)
        return -1;
    const double residual = std::min(there.value_or(HUGE_VAL), back.value_or(HUGE_VAL));
    return std::max(-1.0, 1 - residual / layoutScale);
}

std::optional<ImageDetail> ImageDetail::of(const QImage &image)
{
    const QImage small = ImagePrint::opaqueSquare(image, side);
    if (small.isNull())
        return std::nullopt;
    ImageDetail detail;
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            float *mean = detail.m_layout.data() + 3 * ((y / cell) * cells + x / cell);
            constexpr float share = 1.f / (cell * cell);
            mean[0] += qRed(line[x]) * share;
            mean[1] += qGreen(line[x]) * share;
            mean[2] += qBlue(line[x]) * share;
        }
    }
    detail.m_grey = blurredGrey(small);
    detail.m_edgeShare = edgeShare(detail.m_grey);
    detail.m_strongShare = edgeShare(detail.m_grey, strongStep);
    // The detail there is, at the picture's own scale: a square around its strong
    // edges, a little larger than they reach, as many pixels across as the whole.
    const QRectF box = strongEdgeBox(detail.m_grey);
    if (!box.isEmpty()) {
        const QSizeF size = image.size();
        const QRectF edges(box.x() * size.width(), box.y() * size.height(),
            box.width() * size.width(), box.height() * size.height());
        const double reach = std::max(edges.width(), edges.height()) * focusReach;
        QRectF square(0, 0, reach, reach);
        square.moveCenter(edges.center());
        detail.m_focus
            = std::make_shared<const std::array<float, side * side>>(focusGrey(image, square));
        detail.m_focusBox = box;
    }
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
    const bool clean = hasCleanDetail() && other.hasCleanDetail();
    double score;
    if ((!hasFewEdges() && !other.hasFewEdges()) || clean)
        score = edgeSimilarity(other); // few edges, but clean ones: they decide
    else
        return std::max(layoutSimilarity(other), lightnessSimilarity(other));
    // Few clean edges (a small drawing), or a thin band of them (a line of words on a
    // near-blank page), are a smudge at 96 × 96. Where both pictures have them in the
    // same place, they must also agree closely at their own scale: copies agree there
    // to within 0.03, different words at one place do not. Pictures with many edges
    // over a broad part of them (a photographed page of text, a graphic of many
    // shapes) are told apart by those edges; at their own scale, dense detail that a
    // shift or a crop moves by a fraction of a pixel no longer agrees that closely.
    const QRectF a = m_focusBox, b = other.m_focusBox;
    const bool band = std::min(a.width(), a.height()) <= focusBand
        && std::min(b.width(), b.height()) <= focusBand;
    if (!clean || (!hasFewEdges() && !other.hasFewEdges() && !band))
        return score;
    const double reach = std::max({ a.width(), a.height(), b.width(), b.height() });
    const bool samePlace = QLineF(a.center(), b.center()).length() <= focusPlace * reach
        && std::abs(a.width() - b.width()) <= focusPlace * reach
        && std::abs(a.height() - b.height()) <= focusPlace * reach;
    if (!samePlace || reach > focusPart)
        return score;
    const double focus = 1 - (1 - focusSimilarity(other)) * (1 - sameThreshold) / (1 - focusSame);
    return std::min(score, std::max(-1.0, focus));
}

bool ImageDetail::hasCleanDetail() const { return m_strongShare >= cleanDetail && m_focus; }

double ImageDetail::edgeSimilarity(const ImageDetail &other) const
{
    return edgeScore(m_grey, other.m_grey);
}

double ImageDetail::focusSimilarity(const ImageDetail &other) const
{
    if (!m_focus || !other.m_focus)
        return -1;
    return edgeScore(*m_focus, *other.m_focus);
}

} // namespace folby
