#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace folby::test {

// Writes an image as HEIC (HEVC inside HEIF) with an optional EXIF camera maker.
// False when this libheif has no HEVC encoder.
bool writeHeic(const QImage &image, const QString &path, const QByteArray &cameraMake = {});

} // namespace folby::test
