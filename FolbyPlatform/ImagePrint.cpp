#include "FolbyPlatform/ImagePrint.h"

#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/HeifDecoder.h"
#include "FolbyPlatform/MediaProbe.h"
#include "FolbyPlatform/OnWhite.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace folby {

namespace {

constexpr int side = 32;
constexpr int band = 8;
constexpr qint64 maxHeifBytes = qint64(512) * 1024 * 1024;

// cos((2x + 1) u π / 64) for x < 32, u < 8.
const std::array<std::array<double, band>, side> &cosines()
{
    static const auto table = [] {
        std::array<std::array<double, band>, side> t {};
        for (int x = 0; x < side; ++x)
            for (int u = 0; u < band; ++u)
                t[x][u] = std::cos((2 * x + 1) * u * M_PI / (2.0 * side));
        return t;
    }();
    return table;
}

// HEIC/HEIF pictures go to libheif, which applies the container's rotation and
// mirroring while decoding.
QImage decodeHeif(const QString &path)
{
    ContentFile file(path);
    if (!file.isOpen())
        return {};
    if (!HeifDecoder::isHeif(file.readHead(12))) {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext != QLatin1String("heic") && ext != QLatin1String("heif"))
            return {};
    }
    const QByteArray bytes = file.readAll(maxHeifBytes);
    if (bytes.isEmpty())
        return {};
    return HeifDecoder::decode(bytes);
}

QImage decodeWithQt(const QString &path, int maxSide)
{
    QFile file;
    if (!ContentFile::openForReading(file, path))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // Decoders that can (JPEG) then skip most of the work for large pictures.
    if (size.isValid() && std::max(size.width(), size.height()) > 2 * maxSide
        && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(size.scaled(2 * maxSide, 2 * maxSide, Qt::KeepAspectRatio));
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    file.close();
    const int orientation = MediaProbe::image(path).orientation.value_or(1);
    return ImagePrint::oriented(image, orientation);
}

// A cosine pattern of this amplitude in grey levels (of 255) over the 32 × 32 picture.
double faintFrequency()
{
    constexpr double amplitude = 0.5;
    return amplitude * side * side / 4;
}

} // namespace

double ImagePrint::distance(const ImagePrint &other) const
{
    return double(std::popcount(m_bits ^ other.m_bits)) / bitCount;
}

QImage ImagePrint::opaqueSquare(const QImage &image, int side)
{
    if (image.isNull())
        return {};
    QImage small = onWhite(image)
                       .convertToFormat(QImage::Format_RGB32)
                       .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.width() != side || small.height() != side)
        return {};
    return small;
}

std::optional<ImagePrint> ImagePrint::of(const QImage &image)
{
    const QImage small = ImagePrint::opaqueSquare(image, side);
    if (small.isNull())
        return std::nullopt;

    std::array<std::array<double, side>, side> grey {};
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < side; ++x)
            grey[y][x] = 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
    }

    const auto &c = cosines();
    // Rows first: rows[y][u] = Σx grey[y][x]·c[x][u]; then columns for v.
    std::array<std::array<double, band>, side> rows {};
    for (int y = 0; y < side; ++y)
        for (int u = 0; u < band; ++u) {
            double sum = 0;
            for (int x = 0; x < side; ++x)
                sum += grey[y][x] * c[x][u];
            rows[y][u] = sum;
        }
    std::array<double, bitCount> coefficients {};
    int n = 0;
    for (int v = 0; v < band; ++v)
        for (int u = 0; u < band; ++u) {
            if (u == 0 && v == 0)
                continue;
            double sum = 0;
            for (int y = 0; y < side; ++y)
                sum += rows[y][u] * c[y][v];
            coefficients[n++] = sum;
        }

    std::array<double, bitCount> sorted = coefficients;
    std::nth_element(sorted.begin(), sorted.begin() + bitCount / 2, sorted.end());
    const double median = sorted[bitCount / 2];
    // A frequency only counts as above the median by more than grain and compression
    // move it: in a picture with little detail most frequencies are near zero, and
    // comparing them with a median that is itself near zero would set their bits at
    // random. They stay clear instead, the same in every copy.
    const double cut = median + faintFrequency();
    quint64 bits = 0;
    for (int i = 0; i < bitCount; ++i)
        if (coefficients[i] > cut)
            bits |= quint64(1) << i;
    return ImagePrint(bits);
}

QImage ImagePrint::load(const QString &path, int maxSide)
{
    QImage image = decodeHeif(path);
    if (image.isNull())
        image = decodeWithQt(path, maxSide);
    if (image.isNull())
        return image;
    if (std::max(image.width(), image.height()) > 2 * maxSide)
        image
            = image.scaled(2 * maxSide, 2 * maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<ImagePrint> ImagePrint::ofFile(const QString &path) { return of(load(path)); }

QImage ImagePrint::oriented(const QImage &image, int orientation)
{
    QTransform quarter;
    quarter.rotate(90);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(quarter);
    case 6:
        return image.transformed(quarter);
    case 7:
        return image.mirrored(true, false).transformed(quarter);
    case 8: {
        QTransform back;
        back.rotate(270);
        return image.transformed(back);
    }
    default:
        return image;
    }
}

} // namespace folby
