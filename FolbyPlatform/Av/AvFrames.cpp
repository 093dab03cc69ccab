/*
 * Turns one frame of a media file into an image that fits a square. grabFrame opens the file
 * through AvInput, picks a video stream or attached cover, seeks a little way in and feeds packets
 * to the decoder until a frame comes out. displayedSize and rotationOf work out how that frame is
 * meant to be shown, toImage converts and scales it, and a rotation is applied last. The budget is
 * shared with AvInput: when it runs out while opening, searching for streams or decoding, the
 * result is a null image with no log line.
 */
#include "FolbyPlatform/Av/AvReaders.h"

#include "FolbyCore/Logging.h"
#include "FolbyPlatform/Av/AvInput.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/ReadBudget.h"
#include "FolbyPlatform/VideoFrame.h"

#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace folby {

namespace {

// The libav free functions take the pointer's address and null it; here that is only the local
// copy unique_ptr passed in.
struct CodecFree
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleFree
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// The displayed size of a frame: its sample aspect applied to the width.
QSize displayedSize(int width, int height, AVRational sampleAspect)
{
    double w = width;
    // An unknown aspect is 0/1 and leaves the width as it is. With 16:15, 720x576 becomes 768x576.
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
        w = width * av_q2d(sampleAspect);
    return QSize(std::max(1, int(std::lround(w))), std::max(1, height));
}

// The rotation the stream asks for when shown, in degrees clockwise (0, 90, 180, 270).
int rotationOf(const AVStream *stream)
{
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    // A degenerate matrix yields NaN, which cannot be rounded to an angle.
    if (!std::isfinite(ccw))
        return 0;
    // libav gives the angle counterclockwise, so the sign is flipped before snapping to a quarter
    // turn: 90 becomes -90, which the next line brings into range as 270.
    const int cw = int(std::lround(-ccw / 90.0)) * 90;
    return ((cw % 360) + 360) % 360;
}

// Converts the pixel format and resizes in a single swscale pass, straight into the image's own
// memory. Returns a null image on failure.
QImage toImage(const AVFrame *frame, QSize target)
{
    std::unique_ptr<SwsContext, ScaleFree> scale(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), target.width(),
            target.height(), AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scale)
        return {};
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // RGB32 is a packed format, so only the first plane is used; the stride comes from the image
    // because its rows may be padded.
    uint8_t *planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    if (sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides)
        <= 0)
        return {};
    return image;
}

} // namespace

QImage av::grabFrame(
    const QString &path, int side, ReadBudget &budget, qint64 pixelCap, bool logFailures)
{
    const auto failed = [&path, logFailures](const char *step) {
        if (logFailures)
            qCWarning(lcPlatform) << "video frame:" << step << "failed for" << path;
        return QImage();
    };
    ContentFile file(path); // regular files only
    if (!file.isOpen())
        return {}; // gone or unreadable: nothing to show, nothing to report
    if (!budget.admits(file.size()))
        return {};
    // AvInput borrows the descriptor, so `file` is declared first and therefore outlives it.
    AvInput input(file.fd(), path, budget);
    AVFormatContext *format = input.format();
    if (!format)
        return budget.expired() ? QImage() : failed("reading the container");
    // A failed search is tolerated as long as the container already lists some streams.
    if (input.findStreamInfo() < 0 && format->nb_streams == 0)
        return budget.expired() ? QImage() : failed("reading the streams");

    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return {}; // music without a cover: the kind icon stands for it
    if (index < 0 || !codec)
        return failed("finding a decoder");
    AVStream *stream = format->streams[index];
    const AVCodecParameters *parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0)
        return failed("reading the frame size");
    // Checked before a decoder is opened, so oversized frames cost no decoding; the product is
    // taken in 64 bits because two int sides could overflow.
    if (qint64(parameters->width) * parameters->height > pixelCap) {
        if (logFailures)
            qCWarning(lcPlatform) << "video frame:" << path << "has frames of" << parameters->width
                                  << "x" << parameters->height << "pixels, above the cap";
        return {};
    }

    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return failed("preparing the decoder");
    decoder->thread_count = 1; // one frame: the thread pool already runs several files
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return failed("opening the decoder");

    const bool cover = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
    // Only videos over two seconds are sought into: a minute-long one starts at 6 s, a two-hour
    // one at the 10 s ceiling. An unknown duration is negative and fails the test. BACKWARD lands
    // on a keyframe at or before that point, where decoding can begin.
    if (!cover && format->duration > 2 * AV_TIME_BASE) {
        const int64_t at = std::min<int64_t>(format->duration / 10, 10LL * AV_TIME_BASE);
        // A failed seek decodes from the start instead.
        if (av_seek_frame(format, -1, at, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(decoder.get());
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return failed("allocating a frame");
    bool decoded = false;
    bool draining = false;
    // Each round handles at most one packet, and packets of other streams count towards the limit
    // too, so a file whose video packets are rare still ends the loop.
    for (int read = 0; !decoded && read < VideoFrame::packetLimit && !budget.expired(); ++read) {
        if (cover) {
            if (read > 0)
                break;
            // A cover is one packet already held by the stream, so nothing is read from the file;
            // taking a reference lets the common unref below apply to it as well.
            if (av_packet_ref(packet.get(), &stream->attached_pic) < 0)
                break;
        } else if (!draining) {
            const int status = av_read_frame(format, packet.get());
            if (status < 0) {
                draining = true; // the end: what the decoder holds comes out
                // A null packet switches the decoder to draining; later rounds send nothing more
                // and only collect frames it held back.
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index != index) {
                av_packet_unref(packet.get());
                continue;
            }
        }
        if (!draining || cover) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue; // a damaged packet: try the next one
        }
        // EAGAIN means the decoder wants more input and the loop goes on. Before draining, other
        // decoding errors also move on to the next packet; while draining they end the loop.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            decoded = true;
        else if (received == AVERROR_EOF || (draining && received != AVERROR(EAGAIN)))
            break;
    }
    if (!decoded)
        return budget.expired() ? QImage() : failed("decoding a frame");
    // The decoded frame may differ in size from what the container declared, so the cap is applied
    // again.
    if (frame->width <= 0 || frame->height <= 0 || qint64(frame->width) * frame->height > pixelCap)
        return failed("reading the decoded frame");

    const int rotation = rotationOf(stream);
    // The container's aspect wins over the codec's, as players have it.
    QSize shown = displayedSize(
        frame->width, frame->height, av_guess_sample_aspect_ratio(format, stream, frame.get()));
    QSize fitted = shown.scaled(side, side, Qt::KeepAspectRatio);
    // A frame that already fits is not enlarged here.
    if (shown.width() <= side && shown.height() <= side)
        fitted = shown;
    if (rotation == 90 || rotation == 270)
        fitted = fitted.transposed().scaled(side, side, Qt::KeepAspectRatio).transposed();
    // Very flat frames can scale to a zero side: 4000x10 fitted into 256 gives 256x0, raised to
    // 256x1.
    QImage image = toImage(frame.get(), fitted.expandedTo(QSize(1, 1)));
    if (image.isNull())
        return failed("converting the frame");
    // Rotating after scaling means only the small image is turned.
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

} // namespace folby
