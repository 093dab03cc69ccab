/*
 * Turns one file into one reduced picture, choosing the decoder from the lower-cased extension.
 * The make() overloads run into the last one, the others supplying the fit and a budget for size
 * and time. That budget is passed on to whichever decoder runs, and a spent budget, a refused file
 * and a failed decode alike end in a null image. One sizing rule, scaleFor() with madeSize(),
 * serves all three kinds, and fitted() applies it last.
 */
#include "FolbyUI/Thumbnails/ThumbnailMaker.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/Logging.h"
#include "FolbyPlatform/BudgetedFile.h"
#include "FolbyPlatform/ContentFile.h"
#include "FolbyPlatform/HeifDecoder.h"
#include "FolbyPlatform/OnWhite.h"
#include "FolbyPlatform/PdfDocument.h"
#include "FolbyPlatform/ReadBudget.h"
#include "FolbyPlatform/VideoFrame.h"

#include <QImageReader>
#include <QSet>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace folby {

namespace {

using Fit = ThumbnailMaker::Fit;

// Running this on a picture the decoder has already reduced changes nothing: 4000×2000 covering
// 320 is decoded at 640×320, for which the scale is then 320/320 = 1.
QImage fitted(QImage image, int side, Fit fit)
{
    if (image.isNull())
        return image;
    const QSize size = ThumbnailMaker::madeSize(image.size(), side, fit);
    // Both sides were worked out in proportion by madeSize(), so the ratio need not be kept a
    // second time here.
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// How much a picture of `size` is scaled by; above 1 it is left as it is.
double scaleFor(QSizeF size, int side, Fit fit)
{
    const double longest = std::max(size.width(), size.height());
    const double shortest = std::min(size.width(), size.height());
    // An empty or invalid size has no ratio to work with; 1 leaves it alone and avoids dividing by
    // zero.
    if (!(shortest > 0))
        return 1;
    if (fit == Fit::inside)
        return side / longest;
    // The shorter side aims at `side`, but the longer one caps it. For side 320, 4000×2000 gives
    // min(0.16, 0.32) = 0.16, so 640×320; a panorama of 8000×500 gives min(0.64, 0.16) = 0.16, so
    // 1280×80, and its shorter side stays below 320.
    return std::min(side / shortest, ThumbnailMaker::coverLimit * side / longest);
}

// Only regular files are read: a pipe or a device would block or never end.
bool isRegularFile(const QString &path)
{
    struct stat st;
    // stat() follows symbolic links, so a link to a regular file passes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QImage decodePicture(const QString &path, int side, Fit fit, ReadBudget &budget)
{
    ContentFile file(path);
    if (!file.isOpen() || !budget.admits(file.size()))
        return {};
    struct stat st;
    // Checked on the open descriptor, so the answer is about the very file being read, even if the
    // path comes to name another one.
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    BudgetedFile device(file.fd(), budget);
    if (!device.isOpen())
        return {};

    const QByteArray head = file.readHead(64);
    // The content outranks the extension: HEIF data in a file named .jpg is decoded here and does
    // not reach QImageReader.
    if (HeifDecoder::isHeif(head)) {
        const QByteArray bytes = file.readAll(budget.largestFile());
        if (budget.expired())
            return {};
        return fitted(HeifDecoder::decode(bytes, ThumbnailMaker::largestPixels), side, fit);
    }

    QImageReader reader(&device);
    // size() and setScaledSize() speak of the picture as stored, before it is turned. That does no
    // harm to the sizing, which looks only at the longer and the shorter side: a quarter turn
    // swaps them without changing the scale.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(1024); // MiB; the reduced size is what gets allocated
    const QSize size = reader.size();
    // A format that can't tell its size up front is decoded whole, bounded by the allocation
    // limit, and reduced by fitted().
    if (size.isValid()) {
        // Widened before multiplying, since the product of two int sides can overflow. 20000×10000
        // is exactly the limit and still passes.
        if (qint64(size.width()) * size.height() > ThumbnailMaker::largestPixels)
            return {};
        const QSize scaled = ThumbnailMaker::madeSize(size, side, fit);
        if (scaled != size && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(scaled);
    }
    QImage image;
    // Time may run out during the read, so even a picture reported as good is dropped then.
    if (!reader.read(&image) || budget.expired())
        return {};
    return fitted(std::move(image), side, fit);
}

// Extensions of pictures a decoder here reads (the content decides the decoder).
bool hasPicture(const QString &ext)
{
    // Built once, on the first call; the language makes that initialisation safe when several pool
    // threads arrive together. Lookups are case-sensitive, so callers pass a lower-cased
    // extension.
    static const QSet<QString> known = [] {
        QSet<QString> set { QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("jpg"),
            QStringLiteral("jpeg"), QStringLiteral("png") };
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            set.insert(QString::fromLatin1(format).toLower());
        set.remove(QStringLiteral("pdf"));
        set.remove(QStringLiteral("svg")); // drawings may reference other files
        set.remove(QStringLiteral("svgz"));
        return set;
    }();
    return known.contains(ext);
}

// Videos show a frame; music shows its cover picture when it has one.
bool hasFrame(const QString &ext)
{
    const FileCategory category = FileCategory::classify(ext, false);
    return category == FileCategory::videos || category == FileCategory::music;
}

// Poppler calls this during rendering and stops when it returns true. The payload is the budget's
// address carried as an integer, valid because rendering is synchronous and the budget outlives
// it.
bool abortRender(const QVariant &payload)
{
    return reinterpret_cast<const ReadBudget *>(payload.value<quintptr>())->expired();
}

QImage firstPdfPage(const QString &path, int side, Fit fit, ReadBudget &budget)
{
    if (!isRegularFile(path))
        return {};
    const std::unique_ptr<PdfDocument> pdf = PdfDocument::open(path, &budget);
    if (!pdf || pdf->isLocked() || pdf->pageCount() < 1)
        return {};
    Poppler::Document &document = pdf->document();
    document.setRenderHint(Poppler::Document::Antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = document.page(0);
    if (!page || budget.expired())
        return {};
    const QSizeF points = page->pageSizeF();
    if (!(std::min(points.width(), points.height()) > 0))
        return {};
    // A PDF point is 1/72 inch, so 72 dpi gives one pixel per point. An A4 page, 595×842, fitted
    // inside 320 gets 72 × 0.38, about 27 dpi. The scale may exceed 1 here, unlike for pictures,
    // so small pages are rendered larger; 600 dpi bounds that for tiny ones.
    const double dpi = std::min(72.0 * scaleFor(points, side, fit), 600.0);
    QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
        nullptr, abortRender, QVariant::fromValue(quintptr(&budget)));
    // An aborted rendering may have left a partly drawn page, which must not pass for the preview.
    if (budget.expired())
        return {};
    // A page is paper: transparent areas are white.
    return fitted(onWhite(image), side, fit);
}

} // namespace

bool ThumbnailMaker::canMake(const QString &ext)
{
    const QString lower = ext.toLower();
    return lower == u"pdf" || hasPicture(lower) || hasFrame(lower);
}

bool ThumbnailMaker::isApplication(const QString &ext)
{
    const QString lower = ext.toLower();
    return lower == u"app" || lower == u"appimage";
}

QSize ThumbnailMaker::madeSize(QSize size, int side, Fit fit)
{
    const double scale = scaleFor(size, side, fit);
    // Small pictures are never enlarged.
    if (scale >= 1)
        return size;
    // Very thin pictures would round to nothing: 10000×10 inside 160 scales by 0.016 to 160×0.16,
    // which is raised to 160×1.
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
        std::max(1, int(std::lround(size.height() * scale))));
}

QImage ThumbnailMaker::make(const QString &path, const QString &ext, int side, bool logFailures)
{
    return make(path, ext, side, Fit::inside, logFailures);
}

QImage ThumbnailMaker::make(
    const QString &path, const QString &ext, int side, Fit fit, bool logFailures)
{
    // A video is not read whole: only its headers and the packets of one frame.
    ReadBudget budget(hasFrame(ext.toLower()) ? largestMediaFile : largestFile, timeLimit);
    return make(path, ext, side, fit, budget, logFailures);
}

QImage ThumbnailMaker::make(const QString &path, const QString &ext, int side, Fit fit,
    ReadBudget &budget, bool logFailures)
{
    const QString lower = ext.toLower();
    QImage image;
    if (lower == u"pdf") {
        image = firstPdfPage(path, side, fit, budget);
    } else if (hasPicture(lower)) {
        image = decodePicture(path, side, fit, budget);
    } else if (hasFrame(lower)) {
        // A frame covering the square is taken large enough, then brought down to it.
        const int grabSide = fit == Fit::covering ? coverLimit * side : side;
        image = fitted(
            VideoFrame::grab(path, grabSide, budget, VideoFrame::largestPixels, logFailures), side,
            fit);
    } else {
        return {};
    }
    // Speaks only of files the budget gave up on; one that simply fails to decode adds no line
    // here.
    if (logFailures && budget.passedOver())
        qCWarning(lcUi) << "thumbnail: gave up on" << path << "at"
                        << ReadBudget::describe(budget.exceeded());
    return image;
}

} // namespace folby
