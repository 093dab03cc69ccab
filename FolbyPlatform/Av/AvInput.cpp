/*
 * Lets libavformat read a media file through a borrowed descriptor. The constructor wires
 * readPacket, seek and interrupt to m_source, which carries the descriptor, the budget and the
 * byte limit. That limit is set only around opening and the stream search, and endReadLimit lifts
 * it afterwards so that frames can be read freely.
 */
#include "FolbyPlatform/Av/AvInput.h"

#include "FolbyPlatform/ReadBudget.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace folby {

void AvInput::quietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// libavformat polls this during blocking operations; a nonzero answer aborts them.
int AvInput::interrupt(void *opaque)
{
    return static_cast<Source *>(opaque)->budget->expired() ? 1 : 0;
}

int AvInput::readPacket(void *opaque, unsigned char *buffer, int size)
{
    auto *source = static_cast<Source *>(opaque);
    if (source->budget->expired())
        return AVERROR_EXIT;
    if (source->readLimit >= 0) {
        if (source->read >= source->readLimit)
            return AVERROR_EOF;
        // Trims the last read to land exactly on the limit: with 8192 bytes left, a request for
        // 65536 becomes 8192.
        size = int(std::min<std::int64_t>(size, source->readLimit - source->read));
    }
    ssize_t n;
    do {
        n = ::read(source->fd, buffer, std::size_t(size));
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(errno);
    // Counts bytes delivered, not the file position, so data read again after a seek counts again.
    source->read += n;
    return int(n);
}

std::int64_t AvInput::seek(void *opaque, std::int64_t offset, int whence)
{
    const int fd = static_cast<Source *>(opaque)->fd;
    // A size query must not move the file position, so it is saved and restored.
    if (whence & AVSEEK_SIZE) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, here, SEEK_SET);
        return end < 0 ? AVERROR(errno) : std::int64_t(end);
    }
    // lseek does not know this libavformat flag, so it is stripped.
    whence &= ~AVSEEK_FORCE;
    const off_t result = ::lseek(fd, offset, whence);
    return result < 0 ? AVERROR(errno) : std::int64_t(result);
}

AvInput::AvInput(int fd, const QString &nameHint, ReadBudget &budget)
    : m_source { fd, &budget }
{
    quietLibrary();
    constexpr int bufferSize = 64 * 1024;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return;
    // The callbacks keep the address of m_source, so this object must stay in place while the
    // context lives.
    m_io = avio_alloc_context(buffer, bufferSize, 0, &m_source, readPacket, nullptr, seek);
    if (!m_io) {
        av_free(buffer);
        return;
    }
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return;
    format->pb = m_io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback.callback = interrupt;
    format->interrupt_callback.opaque = &m_source;
    const QByteArray name = nameHint.toUtf8();
    m_source.readLimit = openingBytes;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) == 0) {
        if (format->probe_score <= AVPROBE_SCORE_RETRY)
            avformat_close_input(&format);
        else
            m_format = format;
    }
    endReadLimit();
}

void AvInput::endReadLimit()
{
    m_source.readLimit = -1;
    // Reads cut short left the container at the end of the file as far as libavformat
    // knows: a later read (a frame to decode) starts it again.
    if (m_format && m_format->pb)
        m_format->pb->eof_reached = 0;
}

int AvInput::findStreamInfo()
{
    if (!m_format)
        return AVERROR(EINVAL);
    // The limit is relative to what opening used: after 1 MiB read, the search may go up to 9 MiB
    // in all.
    m_source.readLimit = m_source.read + streamSearchBytes;
    const int status = avformat_find_stream_info(m_format, nullptr);
    endReadLimit();
    return status;
}

AvInput::~AvInput()
{
    // With custom I/O, closing the container leaves m_io alone, so it is freed afterwards, also
    // when opening failed.
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        // libavformat may have replaced the buffer, so the context's current one is freed.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

} // namespace folby
