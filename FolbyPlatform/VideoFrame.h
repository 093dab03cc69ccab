#pragma once

#include <QImage>
#include <QString>

namespace folby {

class ReadBudget;

// One still picture of a video, for its thumbnail: libavformat reads the container
// (through AvInput, so within the caller's budget and without touching the access
// time), libavcodec decodes the first frame at or after a tenth of the running time
// (at most 10 seconds in, so the black of a fade-in is skipped), libswscale scales it
// to fit within side × side. The stream's sample aspect and rotation are applied. A
// music file's cover picture is taken the same way. Streams above largestPixels are
// refused before decoding, and decoding stops once the budget is spent.
//
// Runs on any thread; never throws. A file that cannot give a picture gives a null
// image; why is logged once, in the platform category (path and step only).
class VideoFrame
{
public:
    VideoFrame() = delete;

    // 8K is the largest frame decoded for a thumbnail.
    static constexpr qint64 largestPixels = 7680LL * 4320;
    // Packets read while looking for one decodable frame before giving up.
    static constexpr int packetLimit = 4'000;

    // `logFailures` off: a caller retrying a file whose failure it already logged.
    static QImage grab(const QString &path, int side, ReadBudget &budget,
        qint64 pixelCap = largestPixels, bool logFailures = true);
};

} // namespace folby
