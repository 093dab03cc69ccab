#pragma once

#include <QImage>
#include <QString>

#include <chrono>

namespace folby {

class ReadBudget;

// Makes the preview picture of one file, off the GUI thread: fitting within side × side
// pixels, or covering that square for a view that fills it (the shorter side reaches
// `side`, the longer one at most `coverLimit` times that). Pictures are decoded at a reduced size
// with their orientation applied (QImageReader; HEIC/HEIF through HeifDecoder), a PDF shows its
// first page (poppler), a video one frame and a song its cover picture (libav, through VideoFrame).
// Other files have no picture: their kind icon stands for them.
//
// Files are untrusted. Every read goes through a budget (a size cap and a time limit
// per file, counted from the start): once it is spent the decoder's reads fail and a
// PDF's rendering is aborted, so a malformed or endless file gives no picture instead
// of holding a thread. Pictures with too many pixels are refused before decoding.
class ThumbnailMaker
{
public:
    ThumbnailMaker() = delete;

    static constexpr std::chrono::milliseconds timeLimit { 8'000 };
    static constexpr qint64 largestFile = 512LL * 1024 * 1024;
    // Videos and music: only the headers and one frame's packets are read.
    static constexpr qint64 largestMediaFile = 1LL << 40;
    // Pictures above this many pixels (before reduction) are not decoded.
    static constexpr qint64 largestPixels = 200'000'000;

    enum class Fit { inside, covering };
    static constexpr int coverLimit = 4;

    // The picture, or a null image when the file has none or it cannot be made. Why it
    // could not be made is logged when `logFailures` (off for a retry already logged).
    static QImage make(const QString &path, const QString &ext, int side, bool logFailures = true);
    static QImage make(
        const QString &path, const QString &ext, int side, Fit fit, bool logFailures = true);
    static QImage make(const QString &path, const QString &ext, int side, Fit fit,
        ReadBudget &budget, bool logFailures = true);
    // The size a picture of `size` is made at: never larger than it is.
    static QSize madeSize(QSize size, int side, Fit fit);

    // Whether the extension names an application (drawn as its icon).
    static bool isApplication(const QString &ext);
    // Whether make() may give a picture of a file with this extension: a PDF, a picture,
    // a video or a song. For any other it gives none without reading the file.
    static bool canMake(const QString &ext);
};

} // namespace folby
