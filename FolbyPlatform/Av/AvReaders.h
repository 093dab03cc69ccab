#pragma once

#include "FolbyPlatform/MediaProbe.h"

#include <QImage>
#include <QString>

// Audio and video are read through libav in a module of their own, libfolby-av.so,
// loaded the first time a file needs it (AvModule). A process that reads no audio or
// video never maps libav and the many libraries it pulls in (about 20 MiB resident).
// This header is the module's face: the table of its readers, and its one entry.

#define FOLBY_AV_EXPORT __attribute__((visibility("default")))

namespace folby {

class ReadBudget;

struct AvReaders
{
    // Raised whenever a reader's signature changes: a module of another build is refused.
    static constexpr int currentVersion = 1;

    int version;
    // VideoFrame::grab.
    QImage (*grabFrame)(
        const QString &path, int side, ReadBudget &budget, qint64 pixelCap, bool logFailures);
    // MediaProbe::audioVideo.
    MediaProbe::AudioVideoProperties (*audioVideo)(
        const QString &path, bool wantDimensions, ReadBudget &budget);
};

// The readers themselves, inside the module.
namespace av {
QImage grabFrame(
    const QString &path, int side, ReadBudget &budget, qint64 pixelCap, bool logFailures);
MediaProbe::AudioVideoProperties audioVideo(
    const QString &path, bool wantDimensions, ReadBudget &budget);
} // namespace av

} // namespace folby

// The module's entry, looked up by name once it is loaded.
extern "C" FOLBY_AV_EXPORT const folby::AvReaders *folby_av_readers();
