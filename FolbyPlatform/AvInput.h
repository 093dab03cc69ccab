#pragma once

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
class AvInput
{
public:
    // `fd` stays owned by the caller and must outlive this object. `nameHint` only
    // helps libavformat probe the container.
    AvInput(int fd, const QString &nameHint, ReadBudget &budget);
    ~AvInput();

    AvInput(const AvInput &) = delete;
    AvInput &operator=(const AvInput &) = delete;

    // The opened container, or null when the file did not open as media.
    AVFormatContext *format() const { return m_format; }

    // Silences libav's own logging, once per process: failures are reported by callers.
    static void quietLibrary();

private:
    struct Source
    {
        int fd;
        const ReadBudget *budget;
    };
    static int interrupt(void *opaque);
    static int readPacket(void *opaque, unsigned char *buffer, int size);
    static std::int64_t seek(void *opaque, std::int64_t offset, int whence);

    Source m_source;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
};

} // namespace folby
