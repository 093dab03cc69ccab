/*
 * Reads a media file's duration and, when asked, the displayed size of its first video stream that
 * isn't an attached picture. The file is opened and its size checked against the budget, then its
 * descriptor goes to AvInput, whose libav context everything after only reads. A step that fails
 * leaves its fields unset and reports no error.
 */
#include "FolbyPlatform/Av/AvReaders.h"

#include "FolbyPlatform/Av/AvInput.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/ReadBudget.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <climits>
#include <cmath>
#include <optional>

namespace folby {

namespace {

std::optional<int> finiteInt(double value)
{
    // Checked before the cast, since converting an out-of-range double to int is undefined.
    if (!std::isfinite(value) || value < 0 || value > double(INT_MAX))
        return std::nullopt;
    return int(value); // truncated toward zero
}

} // namespace

MediaProbe::AudioVideoProperties av::audioVideo(
    const QString &path, bool wantDimensions, ReadBudget &budget)
{
    MediaProbe::AudioVideoProperties out;
    ContentFile file(path);
    if (!file.isOpen() || !budget.admits(file.size()))
        return out;
    // Declared after the ContentFile so that it is destroyed first: it reads through a descriptor
    // it doesn't own.
    AvInput input(file.fd(), path, budget);
    AVFormatContext *format = input.format();
    if (!format || (input.findStreamInfo() < 0 && format->nb_streams == 0))
        return out;
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
        out.duration = double(format->duration) / AV_TIME_BASE;
    } else {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *s = format->streams[i];
            if (s->duration != AV_NOPTS_VALUE && s->duration >= 0) {
                // Stream durations count time_base ticks: 450000 ticks of 1/90000 give 5 seconds.
                out.duration = double(s->duration) * av_q2d(s->time_base);
                break;
            }
        }
    }
    // A time base with a zero denominator yields infinity or NaN.
    if (out.duration && !std::isfinite(*out.duration))
        out.duration.reset();
    if (wantDimensions) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            AVStream *s = format->streams[i];
            if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO
                || (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            const double w = s->codecpar->width;
            const double h = s->codecpar->height;
            if (w <= 0 || h <= 0)
                break;
            double a = 1, b = 0, c = 0, d = 1;
            size_t sideSize = 0;
            if (const uint8_t *side
                = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &sideSize);
                side && sideSize >= 9 * sizeof(int32_t)) {
                // The entries are 16.16 fixed point, 65536 being 1.0; translation is skipped
                // because it doesn't change the size. A quarter turn has a = d = 0 and b, c = ±1,
                // so 1920x1080 becomes 1080x1920.
                const auto *m = reinterpret_cast<const int32_t *>(side);
                a = m[0] / 65536.0;
                b = m[1] / 65536.0;
                c = m[3] / 65536.0;
                d = m[4] / 65536.0;
            }
            // Bounding box of the transformed rectangle (0, 0, w, h).
            const auto tw = finiteInt(std::abs(a * w) + std::abs(c * h));
            const auto th = finiteInt(std::abs(b * w) + std::abs(d * h));
            if (tw && th) {
                out.width = tw;
                out.height = th;
            }
            break;
        }
    }
    return out;
}

} // namespace folby
