/*
 * Holds the lists of file extensions, grouped by kind, that decide a file's category. Each set is
 * built on the first call of its function and then shared by reference for the rest of the run.
 * FileCategory::classify keeps views into these strings, so the sets must not change once built.
 * It looks up lower-cased extensions without a dot, so entries have to be written that way.
 */
#include "FolbyCore/FileExtensions.h"

#include <initializer_list>

namespace folby {

static QSet<QString> makeSet(std::initializer_list<const char16_t *> members)
{
    QSet<QString> set;
    set.reserve(qsizetype(members.size()));
    for (const char16_t *member : members)
        set.insert(QString::fromUtf16(member));
    return set;
}

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set = makeSet({ u"jpg", u"jpeg", u"png", u"heic", u"heif", u"gif",
        u"tiff", u"tif", u"bmp", u"webp", u"raw", u"cr2", u"cr3", u"nef", u"arw", u"dng", u"svg",
        u"avif", u"psd", u"ico", u"icns" });
    return set;
}

// A narrower choice from imageExtensions(): camera and photo formats, without png, gif, svg or
// icon files. An extension added here does not become an image unless it is added there too.
const QSet<QString> &photoExtensions()
{
    static const QSet<QString> set = makeSet({ u"jpg", u"jpeg", u"heic", u"heif", u"raw", u"cr2",
        u"cr3", u"nef", u"arw", u"dng", u"avif" });
    return set;
}

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set = makeSet({ u"mov", u"mp4", u"m4v", u"avi", u"mkv", u"webm",
        u"wmv", u"flv", u"mpg", u"mpeg", u"3gp" });
    return set;
}

const QSet<QString> &audioExtensions()
{
    static const QSet<QString> set = makeSet({ u"mp3", u"m4a", u"aac", u"wav", u"aiff", u"aif",
        u"flac", u"ogg", u"opus", u"alac", u"m4b" });
    return set;
}

const QSet<QString> &archiveExtensions()
{
    static const QSet<QString> set
        = makeSet({ u"zip", u"rar", u"7z", u"tar", u"gz", u"tgz", u"bz2", u"xz", u"zst" });
    return set;
}

const QSet<QString> &diskImageExtensions()
{
    static const QSet<QString> set
        = makeSet({ u"dmg", u"iso", u"img", u"sparseimage", u"sparsebundle" });
    return set;
}

const QSet<QString> &installerExtensions()
{
    static const QSet<QString> set
        = makeSet({ u"pkg", u"mpkg", u"xip", u"deb", u"rpm", u"flatpakref", u"snap", u"run" });
    return set;
}

const QSet<QString> &spreadsheetExtensions()
{
    static const QSet<QString> set
        = makeSet({ u"xls", u"xlsx", u"numbers", u"csv", u"tsv", u"ods" });
    return set;
}

const QSet<QString> &presentationExtensions()
{
    static const QSet<QString> set = makeSet({ u"ppt", u"pptx", u"key", u"odp" });
    return set;
}

const QSet<QString> &wordProcessingExtensions()
{
    static const QSet<QString> set
        = makeSet({ u"doc", u"docx", u"pages", u"rtf", u"odt", u"epub" });
    return set;
}

const QSet<QString> &plainTextExtensions()
{
    static const QSet<QString> set = makeSet({ u"txt", u"md", u"markdown", u"rtfd", u"log" });
    return set;
}

const QSet<QString> &codeExtensions()
{
    static const QSet<QString> set = makeSet({ u"swift", u"js", u"ts", u"tsx", u"jsx", u"py", u"rb",
        u"go", u"rs", u"java", u"kt", u"c", u"h", u"cpp", u"hpp", u"m", u"mm", u"cs", u"php",
        u"html", u"css", u"scss", u"json", u"yaml", u"yml", u"toml", u"xml", u"sh", u"zsh", u"sql",
        u"ipynb", u"vue", u"svelte", u"dart" });
    return set;
}

const QSet<QString> &documentExtensions()
{
    static const QSet<QString> set = [] {
        // This is a copy, so uniting the other lists into it leaves the word processing set as it
        // was. An extension added to one of the five lists becomes a document as well.
        QSet<QString> all = wordProcessingExtensions();
        all.unite(spreadsheetExtensions());
        all.unite(presentationExtensions());
        all.unite(plainTextExtensions());
        all.unite(codeExtensions());
        // None of the five lists holds pdf, so it is added by itself.
        all.insert(QStringLiteral("pdf"));
        return all;
    }();
    return set;
}

// classify tries this list first and honours it even for a package: an "app" folder is an app,
// while an "rtfd" package falls to other.
const QSet<QString> &appExtensions()
{
    static const QSet<QString> set = makeSet({ u"app", u"appimage" });
    return set;
}

} // namespace folby
