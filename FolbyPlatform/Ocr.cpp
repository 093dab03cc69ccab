#include "FolbyPlatform/Ocr.h"

#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/HeifDecoder.h"
#include "FolbyPlatform/OnWhite.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <dlfcn.h>
#include <memory>

namespace folby {

namespace {

// Largest image decoded for recognition, in pixels; larger ones are decoded scaled down
// (Qt) or passed over (the fallback decoder), so a huge image cannot exhaust memory.
constexpr qint64 largestPixels = HeifDecoder::largestPixels;

// Smallest side length, in pixels, below which an image is enlarged before recognition:
// the engine reads best when a line of text is at least some twenty pixels high.
constexpr int smallImageSide = 1000;

// Tesseract is built with OpenMP and asks for teams of a fixed size inside its network
// code. Those teams spin while they wait, which multiplies the CPU spent (and, on a
// loaded machine, the wall time many times over) for no gain with one recognition at a
// time. The thread-limit setting is read from the environment only when the OpenMP
// runtime loads, so instead the calling thread allows no active parallel region at all:
// every region then runs on that thread alone. Both settings belong to the calling
// thread, so this runs on every thread that owns an engine.
void keepOpenMpOnThisThread()
{
    using SetInt = void (*)(int);
    static const auto setMaxActiveLevels
        = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    static const auto setThreads
        = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
    if (setThreads)
        setThreads(1);
}

struct Engine
{
    tesseract::TessBaseAPI api;
    bool ready = false;

    Engine()
    {
        keepOpenMpOnThisThread();
        ready = api.Init(nullptr, "eng", tesseract::OEM_DEFAULT) == 0;
        if (ready) {
            api.SetPageSegMode(tesseract::PSM_AUTO);
            // The engine's diagnostics go nowhere: Folby keeps no log.
            api.SetVariable("debug_file", "/dev/null");
        }
    }
};

Engine &threadEngine()
{
    thread_local Engine engine;
    return engine;
}

QImage fromLeptonica(const QByteArray &bytes)
{
    static const bool quiet = [] {
        setMsgSeverity(L_SEVERITY_NONE); // no messages on standard error
        return true;
    }();
    Q_UNUSED(quiet);
    l_int32 format = 0, headerW = 0, headerH = 0, bps = 0, spp = 0, colormap = 0;
    const auto *data = reinterpret_cast<const l_uint8 *>(bytes.constData());
    if (pixReadHeaderMem(
            data, std::size_t(bytes.size()), &format, &headerW, &headerH, &bps, &spp, &colormap)
            != 0
        || headerW <= 0 || headerH <= 0 || qint64(headerW) * headerH > largestPixels)
        return {};
    Pix *pix = pixReadMem(
        reinterpret_cast<const l_uint8 *>(bytes.constData()), std::size_t(bytes.size()));
    if (!pix)
        return {};
    Pix *gray = pixConvertTo8(pix, 0);
    pixDestroy(&pix);
    if (!gray)
        return {};
    const int w = int(pixGetWidth(gray));
    const int h = int(pixGetHeight(gray));
    QImage image(w, h, QImage::Format_Grayscale8);
    if (!image.isNull()) {
        const l_uint32 *data = pixGetData(gray);
        const int wpl = int(pixGetWpl(gray));
        for (int y = 0; y < h; ++y) {
            const l_uint32 *line = data + std::ptrdiff_t(y) * wpl;
            uchar *out = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = uchar(GET_DATA_BYTE(line, x));
        }
    }
    pixDestroy(&gray);
    return image;
}

// A grayscale image, turned upright, ready for recognition.
QImage loadGray(const QString &path, ReadBudget &budget)
{
    ContentFile file(path);
    if (!file.isOpen() || !budget.admits(file.size()))
        return {};
    QByteArray bytes = file.readAll(Ocr::largestFile);
    if (bytes.isEmpty())
        return {};
    QImage image;
    if (HeifDecoder::isHeif(bytes)) {
        image = HeifDecoder::decode(bytes, largestPixels);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true); // EXIF orientation
        if (reader.canRead()) {
            const QSize size = reader.size();
            const qint64 pixels = qint64(size.width()) * size.height();
            if (size.isValid() && pixels > largestPixels) {
                const double scale = std::sqrt(double(largestPixels) / double(pixels));
                reader.setScaledSize(
                    QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale))));
            }
            image = reader.read();
        }
        if (image.isNull())
            image = fromLeptonica(bytes); // TIFF, WebP and what Qt cannot read
    }
    if (image.isNull())
        return {};
    // Transparent areas of screenshots and icons read as white paper.
    return onWhite(image).convertToFormat(QImage::Format_Grayscale8);
}

// Light text on a dark background (dark mode) is read far better once inverted.
void makeDarkTextOnLight(QImage &gray)
{
    quint64 sum = 0;
    quint64 count = 0;
    const int step = qMax(1, qMin(gray.width(), gray.height()) / 200);
    for (int y = 0; y < gray.height(); y += step) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); x += step) {
            sum += line[x];
            ++count;
        }
    }
    if (count && sum / count < 128)
        gray.invertPixels();
}

void enlargeSmall(QImage &gray)
{
    const int side = qMax(gray.width(), gray.height());
    if (side >= smallImageSide || side == 0)
        return;
    const int factor = side < smallImageSide / 2 ? 3 : 2;
    gray = gray.scaled(gray.width() * factor, gray.height() * factor, Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
}

} // namespace

std::optional<QString> Ocr::recognize(const QString &path)
{
    ReadBudget limits = budget();
    return recognize(path, limits);
}

std::optional<QString> Ocr::recognize(const QString &path, ReadBudget &budget)
{
    QImage gray = loadGray(path, budget);
    if (gray.isNull() || gray.width() < 3 || gray.height() < 3 || budget.expired())
        return std::nullopt;
    makeDarkTextOnLight(gray);
    enlargeSmall(gray);

    Engine &engine = threadEngine();
    if (!engine.ready)
        return std::nullopt;
    tesseract::TessBaseAPI &api = engine.api;
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // The engine stops at the deadline, and earlier when asked between words.
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(int(qBound(qint64(1), budget.remainingMs(), qint64(INT32_MAX))));
    monitor.cancel_this = &budget;
    monitor.cancel
        = [](void *limits, int) { return static_cast<const ReadBudget *>(limits)->expired(); };
    QStringList lines;
    const bool recognized = api.Recognize(&monitor) == 0 && !budget.expired();
    if (recognized) {
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                const QString line = QString::fromUtf8(text.get()).trimmed();
                if (!line.isEmpty())
                    lines << line;
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api.Clear();
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

} // namespace folby
