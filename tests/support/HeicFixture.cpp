/*
 * Encodes a QImage as a HEIC file through libheif, with Exiv2 building the optional camera maker
 * block. The pixels are copied row by row into a libheif image, encoded, given their EXIF data and
 * written out; every path ends in the same release of the libheif objects.
 */
#include "HeicFixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <libheif/heif.h>

namespace folby::test {

bool writeHeic(const QImage &source, const QString &path, const QByteArray &cameraMake)
{
    // Three bytes a pixel in the order R, G, B, matching the interleaved chroma asked for below.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context *ctx = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_image_handle *handle = nullptr;
    bool ok = false;
    // The chain stops at the first failure, so later objects stay null and `ok` stays false.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code
            == heif_error_Ok
        && heif_image_create(
               rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code
            == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code
            == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Row by row, as the two sides may pad differently: a row 5 pixels wide has 15 bytes of
        // colour, but QImage aligns it to 16.
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(
                plane + std::ptrdiff_t(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        if (heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code
            == heif_error_Ok) {
            // Metadata hangs on an encoded image, so it needs the handle and has to be added
            // before the file is written.
            if (!cameraMake.isEmpty()) {
                Exiv2::ExifData exif;
                exif["Exif.Image.Make"] = cameraMake.toStdString();
                Exiv2::Blob blob;
                Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
                heif_context_add_exif_metadata(ctx, handle, blob.data(), int(blob.size()));
            }
            ok = heif_context_write_to_file(ctx, path.toUtf8().constData()).code == heif_error_Ok;
        }
    }
    // The pointers are still null for steps that were not reached.
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ok;
}

} // namespace folby::test
