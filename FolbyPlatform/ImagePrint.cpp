#include "FolbyPlatform/ImagePrint.h"

#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/MediaProbe.h"
#include "FolbyPlatform/NoAtime.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>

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

bool isHeif(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("heic") || ext == QLatin1String("heif"))
        return true;
    ContentFile file(path);
    const QByteArray head = file.readHead(12);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis"
        || brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1";
}

// libheif applies the container's rotation and mirroring while decoding.
QImage decodeHeif(const QString &path)
{
    ContentFile file(path);
    const QByteArray bytes = file.readAll(maxHeifBytes);
    if (bytes.isEmpty())
        return {};
    QImage result;
    heif_context *ctx = heif_context_alloc();
    if (!ctx)
        return {};
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    if (heif_context_read_from_memory_without_copy(
            ctx, bytes.constData(), std::size_t(bytes.size()), nullptr)
                .code
            == heif_error_Ok
        && heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok
        && heif_decode_image(
               handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code
            == heif_error_Ok) {
        int stride = 0;
        const uint8_t *data
            = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        if (data && width > 0 && height > 0)
            result = QImage(data, width, height, stride, QImage::Format_RGB888).copy();
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return result;
}

QImage decodeWithQt(const QString &path, int maxSide)
{
    QFile file;
    if (!NoAtime::openForReading(file, path))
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

} // namespace

double ImagePrint::distance(const ImagePrint &other) const
{
    return double(std::popcount(m_bits ^ other.m_bits)) / bitCount;
}

std::optional<ImagePrint> ImagePrint::of(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    const QImage small = opaque.convertToFormat(QImage::Format_RGB32)
                             .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.width() != side || small.height() != side)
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
    quint64 bits = 0;
    for (int i = 0; i < bitCount; ++i)
        if (coefficients[i] > median)
            bits |= quint64(1) << i;
    return ImagePrint(bits);
}

QImage ImagePrint::load(const QString &path, int maxSide)
{
    QImage image = isHeif(path) ? decodeHeif(path) : decodeWithQt(path, maxSide);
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
