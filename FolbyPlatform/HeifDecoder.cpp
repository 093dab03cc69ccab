/*
 * Recognises HEIF data by its first 12 bytes and turns its primary picture into a QImage that owns
 * its pixels. Once the context exists, a failed step falls through to the releases at the end and
 * yields a null image.
 */
#include "FolbyPlatform/HeifDecoder.h"

#include <libheif/heif.h>

namespace folby {

bool HeifDecoder::isHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    // Every answer but a plain no passes, so a brand libheif cannot decode still counts as HEIF
    // and may give a null picture in decode().
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), 12)
        != heif_filetype_no;
}

QImage HeifDecoder::decode(const QByteArray &bytes, qint64 maxPixels)
{
    QImage result;
    heif_context *ctx = heif_context_alloc();
    if (!ctx)
        return result;
    heif_image_handle *handle = nullptr;
    heif_image *decoded = nullptr;
    if (heif_context_read_from_memory_without_copy(
            ctx, bytes.constData(), std::size_t(bytes.size()), nullptr)
                .code
            == heif_error_Ok
        && heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        // The announced size is checked before any pixel is decoded.
        const qint64 announced
            = qint64(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
        // The product is 64-bit; 8000 × 6000 gives 48,000,000, above the default limit, so nothing
        // is decoded.
        if (announced > 0 && announced <= maxPixels) {
            // A failure leaves `decoded` null: the caller sees a null picture.
            heif_decode_image(
                handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
        }
    }
    if (decoded) {
        int stride = 0;
        const uint8_t *plane
            = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(decoded, heif_channel_interleaved);
        const int h = heif_image_get_height(decoded, heif_channel_interleaved);
        // The inner QImage only borrows libheif's plane, so copy() must take the pixels before the
        // release below.
        if (plane && w > 0 && h > 0 && qint64(w) * h <= maxPixels)
            result = QImage(plane, w, h, stride, QImage::Format_RGB888).copy();
        heif_image_release(decoded);
    }
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return result;
}

} // namespace folby
