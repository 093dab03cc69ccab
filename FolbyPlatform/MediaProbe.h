#pragma once

#include "FolbyPlatform/ReadBudget.h"

#include <QString>

#include <chrono>
#include <optional>

namespace folby {

// Facts a media file tells about itself, read from its container without decoding
// pixels or frames. Every reader is stateless, never throws and leaves a field absent
// when the file cannot say. Content is read without touching access times.
//
// Each reader works within a budget (a size cap and a time limit per file): a file
// over its cap is not opened, and a reader whose time is spent gives up. Either way
// the budget says so and the facts it could not read stay absent.
class MediaProbe
{
public:
    // Largest files each reader opens, and the time it may spend on one file. Real
    // images, recordings and documents stay far below the caps; a file above them is
    // broken or sparse, and reading it would hold the enricher for minutes.
    static constexpr qint64 largestImage = 1LL << 30; // 1 GiB
    static constexpr qint64 largestAudioVideo = 1LL << 40; // 1 TiB: only the headers are read
    static constexpr qint64 largestPdf = 2LL << 30; // 2 GiB
    static constexpr std::chrono::milliseconds timeLimit { 10'000 };

    static ReadBudget imageBudget() { return ReadBudget(largestImage, timeLimit); }
    static ReadBudget audioVideoBudget() { return ReadBudget(largestAudioVideo, timeLimit); }
    static ReadBudget pdfBudget() { return ReadBudget(largestPdf, timeLimit); }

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
    static ImageProperties image(const QString &path, ReadBudget &budget);

    // Duration of audio and video through libavformat; with wantDimensions, also the
    // displayed size of the first real video track (cover pictures are not tracks).
    static AudioVideoProperties audioVideo(const QString &path, bool wantDimensions);
    static AudioVideoProperties audioVideo(
        const QString &path, bool wantDimensions, ReadBudget &budget);

    // The page count of a PDF through poppler; nothing when it does not open.
    static std::optional<int> pdfPageCount(const QString &path);
    static std::optional<int> pdfPageCount(const QString &path, ReadBudget &budget);
};

} // namespace folby
