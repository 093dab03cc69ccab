#pragma once

#include <QString>

#include <optional>

namespace folby {

// Facts a media file tells about itself, read from its container without decoding
// pixels or frames. Every reader is stateless, never throws and leaves a field absent
// when the file cannot say. Content is read without touching access times.
class MediaProbe
{
public:
    struct ImageProperties
    {
        std::optional<int> width;
        std::optional<int> height;
        // The EXIF orientation (1…8), present only when stored as an integer.
        std::optional<int> orientation;
        // The camera maker exactly as stored (NUL padding removed, nothing trimmed).
        std::optional<QString> cameraMake;
    };

    struct AudioVideoProperties
    {
        std::optional<double> duration; // seconds
        // Displayed size of the first video track (its rotation applied).
        std::optional<int> width;
        std::optional<int> height;
    };

    // Pixel size, orientation and maker of an image: exiv2 for the container's
    // properties, libheif for HEIC/HEIF, QImageReader where neither knows the format.
    // A HEIC's size is already its displayed size, so it reports no orientation.
    static ImageProperties image(const QString &path);

    // Duration of audio and video through libavformat; with wantDimensions, also the
    // displayed size of the first real video track (cover pictures are not tracks).
    static AudioVideoProperties audioVideo(const QString &path, bool wantDimensions);

    // The page count of a PDF through poppler; nothing when it does not open.
    static std::optional<int> pdfPageCount(const QString &path);
};

} // namespace folby
