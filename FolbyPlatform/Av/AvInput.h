#pragma once

#include "FolbyPlatform/Av/AvReaders.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;
struct AVIOContext;

namespace folby {

class ReadBudget;

// A media file opened by libavformat through a descriptor of our own (so reading it
// leaves its access time alone) and within a reader's budget: once the budget is spent
// reads fail and libavformat's blocking calls are interrupted. Not copyable; closes
// everything it opened when destroyed.
class FOLBY_AV_EXPORT AvInput
{
public:
    // `fd` stays owned by the caller and must outlive this object. `nameHint` only
    // helps libavformat probe the container. Opening reads at most openingBytes; past
    // that the file reads as ended.
    AvInput(int fd, const QString &nameHint, ReadBudget &budget);
    ~AvInput();

    AvInput(const AvInput &) = delete;
    AvInput &operator=(const AvInput &) = delete;

    // The opened container, or null when the file did not open as media. A file in which
    // nothing looked like a format libavformat knows opens as none: libavformat then takes
    // the likeliest format anyway, at a score at or below AVPROBE_SCORE_RETRY, which it
    // calls a possible misdetection (noise, a damaged or misnamed file). Such a container
    // gives no facts worth having, and searching it for streams reads and holds megabytes
    // (17 MiB for noise named .mp3); every real format scores above it (an MPEG program
    // stream, the lowest, 26 of 100).
    AVFormatContext *format() const { return m_format; }

    // Bytes the opening of a container may read from the file: its headers and
    // indexes, a few megabytes even for hours of video. A file whose head a text format
    // takes for its own (lyrics, subtitles) is otherwise read whole as one line of text
    // when the rest is zeros: 263 MiB held for one such file. The line is held in a
    // buffer that doubles as it grows: even at this limit it takes twice as much (66 MB
    // at a limit of 32 MiB).
    static constexpr std::int64_t openingBytes = 8 * 1024 * 1024;
    // Bytes a search for the streams may read from the file. libavformat reads until it
    // knows every stream or has read its probe size in packets (5 MB), the end of an
    // MPEG stream included; but a parser that never finds a frame (the header of an
    // audio file followed by megabytes of zeros, a damaged file) reads on to the end of
    // the file and keeps all of it, twice: 256 MiB held for a file of 105 MB.
    static constexpr std::int64_t streamSearchBytes = 8 * 1024 * 1024;

    // avformat_find_stream_info() on the container, reading at most streamSearchBytes
    // of the file; past that the file reads as ended, and the streams are what was
    // found by then. Later reads (a frame decoded) are not limited.
    int findStreamInfo();
    // Bytes read from the file so far.
    std::int64_t bytesRead() const { return m_source.read; }

private:
    // Silences libav's own logging, once per process: failures are reported by callers.
    static void quietLibrary();

    struct Source
    {
        int fd;
        const ReadBudget *budget;
        std::int64_t read = 0;
        // Reads end at this many bytes read in all (-1: no limit).
        std::int64_t readLimit = -1;
    };
    static int interrupt(void *opaque);
    static int readPacket(void *opaque, unsigned char *buffer, int size);
    static std::int64_t seek(void *opaque, std::int64_t offset, int whence);
    void endReadLimit();

    Source m_source;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
};

} // namespace folby
