#pragma once

#include <QByteArray>
#include <QImage>

namespace folby {

// Decodes HEIC/HEIF pictures with libheif: the one decoder every reader of pictures
// uses. The container's rotation and mirroring are applied while decoding.
class HeifDecoder
{
public:
    HeifDecoder() = delete;

    // Pictures with more pixels than this are not decoded (they would need gigabytes).
    static constexpr qint64 largestPixels = 40'000'000;

    // Whether the leading bytes (at least 12) are those of a HEIF container.
    static bool isHeif(const QByteArray &head);

    // The primary picture as RGB888; null when the bytes are not a decodable HEIF
    // picture or it holds more than `maxPixels` pixels.
    static QImage decode(const QByteArray &bytes, qint64 maxPixels = largestPixels);
};

} // namespace folby
