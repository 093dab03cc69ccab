/*
 * Gives each file kind its texts and extensions, and finds the kind of a file. The texts come from
 * one table indexed by the enum value, which fromRawValue searches in the other direction.
 * Extensions serve two purposes: extensions() returns the set a filter tests against, while of()
 * tries the shared sets in turn and stops at the first hit. The two do not mirror each other, so a
 * file can pass the filter of a kind other than its own.
 */
#include "FolbyCore/FileKind.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/FileExtensions.h"

namespace folby {

namespace {
struct KindInfo
{
    const char16_t *raw;
    const char16_t *title;
    const char16_t *singularTitle;
    const char16_t *symbol;
};

// Row n belongs to the enumerator with value n, from pdf at 0 to text at 14. A new or moved
// enumerator needs its row at the same position, or the lookups give another kind's text or read
// past the end. The list in allCases() is separate and has to be kept in step by hand.
constexpr KindInfo kInfo[] = {
    { u"pdf", u"PDFs", u"PDF", u"doc.richtext" },
    { u"image", u"Images", u"Image", u"photo" },
    { u"photo", u"Photos", u"Photo", u"photo" },
    { u"screenshot", u"Screenshots", u"Screenshot", u"camera.viewfinder" },
    { u"video", u"Videos", u"Video", u"film" },
    { u"screenRecording", u"Screen recordings", u"Screen recording", u"record.circle" },
    { u"audio", u"Songs & audio", u"Audio", u"music.note" },
    { u"archive", u"Archives", u"Archive", u"doc.zipper" },
    { u"diskImage", u"Disk images", u"Disk image", u"externaldrive" },
    { u"document", u"Documents", u"Document", u"doc.text" },
    { u"spreadsheet", u"Spreadsheets", u"Spreadsheet", u"tablecells" },
    { u"presentation", u"Presentations", u"Presentation", u"rectangle.on.rectangle" },
    { u"app", u"Apps", u"App", u"app.dashed" },
    { u"code", u"Code", u"Code", u"chevron.left.forwardslash.chevron.right" },
    { u"text", u"Text files", u"Text", u"text.alignleft" },
};

QSet<QString> setOf(std::initializer_list<const char16_t *> members)
{
    QSet<QString> set;
    for (const char16_t *member : members)
        set.insert(QString::fromUtf16(member));
    return set;
}
} // namespace

QString FileKind::rawValue() const { return QString::fromUtf16(kInfo[m_value].raw); }

// The match is exact, case included: "screenRecording" gives the kind at row 5, "screenrecording"
// gives nothing.
std::optional<FileKind> FileKind::fromRawValue(QStringView text)
{
    for (int i = 0; i < int(std::size(kInfo)); ++i) {
        if (text == QStringView(kInfo[i].raw))
            return FileKind(Value(i));
    }
    return std::nullopt;
}

FileKind FileKind::decode(QStringView text)
{
    if (const auto kind = fromRawValue(text))
        return *kind;
    throw Error(
        QStringLiteral("Cannot decode FileKind from invalid value \"%1\"").arg(text.toString()));
}

QString FileKind::title() const { return QString::fromUtf16(kInfo[m_value].title); }

QString FileKind::singularTitle() const { return QString::fromUtf16(kInfo[m_value].singularTitle); }

QString FileKind::symbol() const { return QString::fromUtf16(kInfo[m_value].symbol); }

const QList<FileKind> &FileKind::allCases()
{
    static const QList<FileKind> cases = { pdf, image, photo, screenshot, video, screenRecording,
        audio, archive, diskImage, document, spreadsheet, presentation, app, code, text };
    return cases;
}

QSet<QString> FileKind::extensions() const
{
    switch (m_value) {
    case pdf:
        return setOf({ u"pdf" });
    case image:
        return imageExtensions();
    case photo:
        return photoExtensions();
    case screenshot:
        return setOf({ u"png", u"jpg", u"jpeg", u"heic", u"tiff" });
    case video:
        return videoExtensions();
    case screenRecording:
        return setOf({ u"mov", u"mp4" });
    case audio:
        return audioExtensions();
    case archive:
        return archiveExtensions();
    case diskImage:
        // The union is a new set, so the shared ones stay unchanged. It matches of(), which also
        // gives diskImage to both groups.
        return diskImageExtensions() | installerExtensions();
    case document:
        // A "pdf" file passes both this filter and that of pdf, though of() only ever names it
        // pdf.
        return wordProcessingExtensions() | setOf({ u"pdf" });
    case spreadsheet:
        return spreadsheetExtensions();
    case presentation:
        return presentationExtensions();
    case app:
        return appExtensions();
    case code:
        return codeExtensions();
    case text:
        return plainTextExtensions();
    }
    return {};
}

std::optional<FileKind> FileKind::of(QStringView ext, bool isScreenshot)
{
    // The shared sets hold lower-case text, so "JPG" has to become "jpg" before the lookups.
    const QString e = ext.toString().toLower();
    // The flag outranks the extension: a flagged "pdf" is a screenshot, since only a video
    // extension makes it a screen recording.
    if (isScreenshot)
        return videoExtensions().contains(e) ? screenRecording : screenshot;
    if (e == u"pdf")
        return FileKind(pdf);
    if (appExtensions().contains(e))
        return FileKind(app);
    // Must come before the image test. Every photo extension is also an image extension, so in the
    // other order photo would never be returned. The remaining sets are disjoint and their order
    // does not affect the result.
    if (photoExtensions().contains(e))
        return FileKind(photo);
    if (imageExtensions().contains(e))
        return FileKind(image);
    if (videoExtensions().contains(e))
        return FileKind(video);
    if (audioExtensions().contains(e))
        return FileKind(audio);
    if (archiveExtensions().contains(e))
        return FileKind(archive);
    if (diskImageExtensions().contains(e) || installerExtensions().contains(e))
        return FileKind(diskImage);
    if (spreadsheetExtensions().contains(e))
        return FileKind(spreadsheet);
    if (presentationExtensions().contains(e))
        return FileKind(presentation);
    if (codeExtensions().contains(e))
        return FileKind(code);
    if (plainTextExtensions().contains(e))
        return FileKind(text);
    if (wordProcessingExtensions().contains(e))
        return FileKind(document);
    return std::nullopt;
}

} // namespace folby
