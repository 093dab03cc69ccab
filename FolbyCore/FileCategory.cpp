#include "FolbyCore/FileCategory.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/FileExtensions.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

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

namespace {

// Every listed extension's category: the first list that holds it, in the order the
// lists are tried. The keys view the lists' own strings, which live as long.
using CategoryOfExtension = std::unordered_map<std::u16string_view, FileCategory>;

std::u16string_view view(const QString &text)
{
    return { reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()) };
}

const CategoryOfExtension &categoryOfExtension()
{
    static const CategoryOfExtension map = [] {
        CategoryOfExtension built;
        const std::pair<const QSet<QString> *, FileCategory> lists[] = {
            { &appExtensions(), FileCategory::apps },
            { &imageExtensions(), FileCategory::images },
            { &videoExtensions(), FileCategory::videos },
            { &audioExtensions(), FileCategory::music },
            { &archiveExtensions(), FileCategory::archives },
            { &diskImageExtensions(), FileCategory::archives },
            { &installerExtensions(), FileCategory::archives },
            { &documentExtensions(), FileCategory::documents },
        };
        for (const auto &[list, category] : lists) {
            for (const QString &ext : *list)
                built.try_emplace(view(ext), category);
        }
        return built;
    }();
    return map;
}

} // namespace

// Asked for every file a crawl meets: an extension in plain ASCII (nearly all) is made
// small on the stack and looked up once, rather than copied, made small by the Unicode
// tables and looked up in each list.
FileCategory FileCategory::classify(QStringView ext, bool isPackage)
{
    const CategoryOfExtension &map = categoryOfExtension();
    const auto categoryOf = [&](std::u16string_view lower) -> FileCategory {
        const auto found = map.find(lower);
        if (found != map.end() && found->second == apps)
            return apps;
        if (isPackage || found == map.end())
            return other;
        return found->second;
    };
    std::array<char16_t, 16> small {};
    const bool ascii
        = std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii && size_t(ext.size()) <= small.size()) {
        std::transform(ext.begin(), ext.end(), small.begin(), [](QChar c) {
            const char16_t u = c.unicode();
            return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        });
        return categoryOf(std::u16string_view(small.data(), size_t(ext.size())));
    }
    const QString lower = ext.toString().toLower();
    return categoryOf(view(lower));
}

} // namespace folby
