#include "FolbyCore/FileCategory.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/FileExtensions.h"

#include <string>

namespace folby {

namespace {
struct CategoryInfo
{
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
};

constexpr CategoryInfo kInfo[] = {
    { u"images", u"Images", u"photo" },
    { u"videos", u"Videos", u"play.rectangle" },
    { u"music", u"Music", u"music.note" },
    { u"documents", u"Documents", u"doc.text" },
    { u"archives", u"Archives", u"archivebox" },
    { u"apps", u"Apps", u"square.grid.2x2" },
    { u"other", u"Other", u"doc" },
};
} // namespace

// Bound to every row a crawl writes: the text refers to the table's own characters
// rather than a copy of them.
QString FileCategory::rawValue() const
{
    const char16_t *raw = kInfo[m_value].raw;
    return QString::fromRawData(
        reinterpret_cast<const QChar *>(raw), qsizetype(std::char_traits<char16_t>::length(raw)));
}

std::optional<FileCategory> FileCategory::fromRawValue(QStringView text)
{
    for (int i = 0; i < int(std::size(kInfo)); ++i) {
        if (text == QStringView(kInfo[i].raw))
            return FileCategory(Value(i));
    }
    return std::nullopt;
}

FileCategory FileCategory::decode(QStringView text)
{
    if (const auto category = fromRawValue(text))
        return *category;
    throw Error(QStringLiteral("Cannot decode FileCategory from invalid value \"%1\"")
                    .arg(text.toString()));
}

QString FileCategory::title() const { return QString::fromUtf16(kInfo[m_value].title); }

QString FileCategory::symbol() const { return QString::fromUtf16(kInfo[m_value].symbol); }

const QList<FileCategory> &FileCategory::allCases()
{
    static const QList<FileCategory> cases
        = { images, videos, music, documents, archives, apps, other };
    return cases;
}

const QList<FileCategory> &FileCategory::shelves()
{
    static const QList<FileCategory> cases = { images, videos, music, documents, archives, apps };
    return cases;
}

FileCategory FileCategory::classify(QStringView ext, bool isPackage)
{
    const QString e = ext.toString().toLower();
    if (appExtensions().contains(e))
        return apps;
    if (isPackage)
        return other;
    if (imageExtensions().contains(e))
        return images;
    if (videoExtensions().contains(e))
        return videos;
    if (audioExtensions().contains(e))
        return music;
    if (archiveExtensions().contains(e) || diskImageExtensions().contains(e)
        || installerExtensions().contains(e))
        return archives;
    if (documentExtensions().contains(e))
        return documents;
    return other;
}

} // namespace folby
