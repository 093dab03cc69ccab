/*
 * Reads the size, orientation and camera make of images, the properties of audio and video, and
 * the page count of PDFs, each within a read budget. For images the first bytes choose the path:
 * HEIF goes to libheif alone, the rest to Exiv2 on the head of the file, then on more of it, then
 * to Qt's readers. Each step fills the same result, so what one reader found survives the failure
 * of the next. A budget that runs out ends the chain with whatever has been gathered, while a PDF
 * then gives nothing.
 */
#include "FolbyPlatform/MediaProbe.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/Av/AvReaders.h"
#include "FolbyPlatform/AvModule.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/PdfDocument.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <libheif/heif.h>

#include <mutex>

namespace folby {

namespace {

constexpr qint64 imageHeadBytes = 1024 * 1024;
constexpr qint64 largestImageReadWhole = 128LL * 1024 * 1024;

// Both settings are process-wide. Concurrent first callers wait in call_once until both are made,
// so no thread reaches Exiv2 through image() before them.
void initLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(); // makes the XMP toolkit safe to use from threads
    });
}

// Keeps an orientation tag stored as text or as a fraction from being converted to a number;
// readExif then treats it as missing.
bool isIntegerType(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        return true;
    default:
        return false;
    }
}

// Cuts at the first NUL, not only at the end: the six bytes "Cam", NUL, "x", NUL give "Cam".
QString asciiValue(const Exiv2::Exifdatum &datum)
{
    std::string text = datum.toString();
    // EXIF text is NUL-terminated and may be NUL-padded.
    const auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Absent or wrongly typed tags leave their field in `out` as it was. HEIF passes false for
// `wantOrientation`, because its size is already the turned one.
void readExif(const Exiv2::ExifData &exif, MediaProbe::ImageProperties &out, bool wantOrientation)
{
    if (wantOrientation) {
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() > 0
            && isIntegerType(orientation->typeId()))
            out.orientation = int(orientation->toLong(0));
    }
    const auto make = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    if (make != exif.end() && make->typeId() == Exiv2::asciiString)
        out.cameraMake = asciiValue(*make);
}

// exiv2 over bytes in memory; false when it cannot parse them or finds no pixel size.
bool readWithExiv2(const QByteArray &bytes, MediaProbe::ImageProperties &out)
{
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), long(bytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        // Filled apart from `out`, so that an exception halfway, or a second pass that finds
        // nothing, keeps what an earlier pass over the head had found.
        MediaProbe::ImageProperties props;
        // Width and height are set together or not at all, which is why the checks below look at
        // the width alone.
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
            props.width = int(image->pixelWidth());
            props.height = int(image->pixelHeight());
        }
        readExif(image->exifData(), props, true);
        if (!props.width && !props.cameraMake && !props.orientation)
            return false;
        out = props;
        // A make or orientation without a size is kept in `out` but still reported as false, so
        // that image() goes on looking for the size.
        return bool(out.width);
    } catch (const std::exception &error) {
        // Not a format Exiv2 reads: the caller tries Qt's readers next.
        qCDebug(lcPlatform, "image metadata not read by Exiv2: %s", error.what());
        return false;
    } catch (...) {
        qCDebug(lcPlatform, "image metadata not read by Exiv2");
        return false;
    }
}

// Whether Exiv2 or one of Qt's image readers takes the data for an image it reads.
bool knownFormat(const QByteArray &head)
{
    try {
        if (Exiv2::ImageFactory::getType(
                reinterpret_cast<const Exiv2::byte *>(head.constData()), long(head.size()))
            != Exiv2::ImageType::none)
            return true;
    } catch (...) {
        // Told by Qt's readers below.
    }
    // QBuffer wants a non-const array; this copy shares its data with `head`, and opening it
    // read-only leaves it so.
    QByteArray bytes = head;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

// Bytes 4 to 7 must say "ftyp" and bytes 8 to 11 hold the major brand. The list of compatible
// brands after them is not looked at.
bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis"
        || brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1"
        || brand == "avif";
}

bool readWithHeif(const QByteArray &bytes, MediaProbe::ImageProperties &out)
{
    heif_context *ctx = heif_context_alloc();
    if (!ctx)
        return false;
    // libheif reads straight from `bytes` without a copy, so the array must stay alive and
    // unchanged until the context is freed below. `out` is written only once the primary image is
    // open.
    bool ok = false;
    heif_image_handle *handle = nullptr;
    if (heif_context_read_from_memory_without_copy(
            ctx, bytes.constData(), std::size_t(bytes.size()), nullptr)
                .code
            == heif_error_Ok
        && heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        // Already the displayed size: the container's rotation is applied.
        out.width = heif_image_handle_get_width(handle);
        out.height = heif_image_handle_get_height(handle);
        out.orientation.reset();
        heif_item_id id = 0;
        // Asks for one ID at most, so only the first Exif block is read. A missing or broken block
        // costs the make, not the size.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
            const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
            QByteArray block(qsizetype(size), Qt::Uninitialized);
            if (size > 4
                && heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok) {
                // The block opens with the big-endian offset of the TIFF header.
                const auto *p = reinterpret_cast<const unsigned char *>(block.constData());
                const quint32 skip = (quint32(p[0]) << 24) | (quint32(p[1]) << 16)
                    | (quint32(p[2]) << 8) | quint32(p[3]);
                // The test keeps at least one byte to decode, and `size > 4` above keeps the
                // subtraction from wrapping. With a block of 200 bytes and an offset of 6, the
                // TIFF data starts at byte 10 and is 190 bytes long.
                if (skip < size - 4) {
                    try {
                        Exiv2::ExifData exif;
                        Exiv2::ExifParser::decode(exif, p + 4 + skip, uint32_t(size - 4 - skip));
                        readExif(exif, out, false);
                    } catch (const std::exception &error) {
                        qCDebug(lcPlatform, "HEIF Exif block not read: %s", error.what());
                    }
                }
            }
        }
        ok = true;
    }
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok;
}

// Takes size and turn from the reader without decoding pixels. The size stays as stored, a turn
// being told through `orientation`; an invalid size changes nothing in `out`.
void readWithQt(QByteArray bytes, MediaProbe::ImageProperties &out)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid()) {
        out.width = size.width();
        out.height = size.height();
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            out.orientation = 6;
    }
}

} // namespace

MediaProbe::ImageProperties MediaProbe::image(const QString &path)
{
    ReadBudget budget = imageBudget();
    return image(path, budget);
}

// The size is checked against the budget before anything is read, and the time again before each
// costlier step. A file that cannot be opened or is not admitted gives empty properties.
MediaProbe::ImageProperties MediaProbe::image(const QString &path, ReadBudget &budget)
{
    initLibraries();
    ImageProperties out;
    ContentFile file(path);
    if (!file.isOpen() || !budget.admits(file.size()))
        return out;
    QByteArray bytes = file.readHead(imageHeadBytes);
    if (bytes.isEmpty())
        return out;
    // A head that fills the limit may have been cut, so a file of exactly 1,048,576 bytes counts
    // as not whole too.
    const bool whole = bytes.size() < imageHeadBytes;
    if (looksLikeHeif(bytes)) {
        // libheif is given the complete container, as its metadata can point to data anywhere in
        // the file.
        if (!whole)
            bytes = file.readAll(largestImageReadWhole);
        if (!bytes.isEmpty() && !budget.expired() && readWithHeif(bytes, out))
            return out;
        // The properties are still empty here: a failed HEIF is not passed on to Exiv2 or Qt.
        return out;
    }
    if (readWithExiv2(bytes, out) || budget.expired())
        return out;
    // Metadata or the frame header lie beyond the head (large TIFFs, big JPEG segments).
    // Both readers tell a format by its first bytes: a head neither knows is no image
    // to them however much of the file is read, and is not read whole.
    if (!whole && knownFormat(bytes)) {
        // When this gives nothing, `bytes` stays the head, and Qt's readers below still get a try
        // at that.
        QByteArray all = file.readAll(largestImageReadWhole);
        if (!all.isEmpty()) {
            bytes = all;
            if (readWithExiv2(bytes, out))
                return out;
        }
    }
    if (budget.expired())
        return out;
    const auto make = out.cameraMake;
    const auto orientation = out.orientation;
    readWithQt(bytes, out);
    if (!out.cameraMake)
        out.cameraMake = make;
    // The stored tag wins over the turn Qt reports: with a stored 8, readWithQt sets 6 for the
    // quarter turn and 8 is put back here.
    if (orientation)
        out.orientation = orientation;
    return out;
}

MediaProbe::AudioVideoProperties MediaProbe::audioVideo(const QString &path, bool wantDimensions)
{
    ReadBudget budget = audioVideoBudget();
    return audioVideo(path, wantDimensions, budget);
}

// Audio and video readers come from a separate module; without it the result is empty, as for a
// file with nothing to tell.
MediaProbe::AudioVideoProperties MediaProbe::audioVideo(
    const QString &path, bool wantDimensions, ReadBudget &budget)
{
    const AvReaders *readers = AvModule::readers();
    if (!readers)
        return {}; // the module's absence is logged once, where it was looked for
    return readers->audioVideo(path, wantDimensions, budget);
}

std::optional<int> MediaProbe::pdfPageCount(const QString &path)
{
    ReadBudget budget = pdfBudget();
    return pdfPageCount(path, budget);
}

std::optional<int> MediaProbe::pdfPageCount(const QString &path, ReadBudget &budget)
{
    // A broken file makes poppler scan all of it for objects: its reads stop when the
    // time is spent.
    const auto pdf = PdfDocument::open(path, &budget);
    if (!pdf)
        return std::nullopt;
    const int pages = pdf->pageCount();
    // Reads cut short by the budget can leave a document that opened with only part of its pages
    // found, so the count is dropped rather than reported.
    if (budget.expired())
        return std::nullopt;
    return pages;
}

} // namespace folby
