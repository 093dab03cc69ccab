/*
 * Turns index, disk and list lookups into plain values that the self-test's checks can compare.
 * The index reads share one path: the Library hands back a future, `answer` waits on it for a
 * limited time, and failure, cancellation or lateness becomes an empty value. A caller therefore
 * cannot tell an empty index from a read that did not succeed.
 */
#include "FolbyUI/SelfTest/SelfTestProbes.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <QDirIterator>
#include <QFileInfo>

namespace folby::SelfTestProbes {

using namespace Qt::StringLiterals;

namespace {

// One read's answer, or `fallback` when it failed or took longer than a read should.
template <typename T> T answer(const QFuture<T> &future, T fallback = {})
{
    // The wait comes first because `result()` on an unfinished future blocks, and the other two
    // tests because a cancelled or empty future has no result to take.
    if (Suspend::await(future, 10) && !future.isCanceled() && future.resultCount() > 0)
        return future.result();
    return fallback;
}

} // namespace

std::optional<FileItem> indexed(Engine &engine, const QString &path)
{
    return answer(engine.library().file(path));
}

qint64 sensitiveCount(Engine &engine)
{
    return answer(
        engine.library().read<qint64>([](const FolbyDatabase &db) { return db.sensitiveCount(); }),
        qint64(0));
}

QList<FileItem> sensitiveFiles(Engine &engine, const QSet<SensitiveKind> &kinds)
{
    return answer(engine.library().sensitiveFiles(kinds));
}

QList<FileItem> cleanupFiles(Engine &engine, CleanupKind kind)
{
    return answer(engine.library().cleanupFiles(kind));
}

QString inFixture(const QString &home, const QString &name)
{
    // `name` is a wildcard pattern here, so `*` or `[` in it is not literal. With several matches,
    // which comes first is unspecified.
    QDirIterator it(home, { name }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

bool exists(const QString &path) { return QFileInfo::exists(path); }

bool expectsFiles(const SidebarItem &item, const QList<SelfTestFixture::File> &files)
{
    switch (item.kind()) {
    case SidebarItem::category: {
        // The types a person files under each category, of those the fixture may write.
        QStringList types;
        switch (item.categoryValue().value()) {
        case FileCategory::images:
            types = { u"jpg"_s, u"jpeg"_s, u"png"_s, u"heic"_s, u"gif"_s };
            break;
        case FileCategory::videos:
            types = { u"mp4"_s, u"mov"_s, u"mkv"_s };
            break;
        case FileCategory::music:
            types = { u"mp3"_s, u"m4a"_s, u"flac"_s };
            break;
        case FileCategory::documents:
            types = { u"pdf"_s, u"txt"_s, u"md"_s, u"csv"_s };
            break;
        case FileCategory::archives:
            types = { u"zip"_s, u"dmg"_s };
            break;
        case FileCategory::apps:
            types = { u"app"_s, u"appimage"_s };
            break;
        case FileCategory::other:
            break;
        }
        // The suffix is what follows the last dot, in lower case: `Photo.JPG` gives `jpg` and
        // counts as an image. For `other` the list is empty, so the answer is false whatever files
        // there are.
        return std::any_of(files.begin(), files.end(), [&](const SelfTestFixture::File &f) {
            return types.contains(QFileInfo(f.path).suffix().toLower());
        });
    }
    // These are expected to list something whatever `files` holds.
    case SidebarItem::source:
    case SidebarItem::smartShelf:
    case SidebarItem::location:
    case SidebarItem::recents:
    case SidebarItem::screenshots:
    case SidebarItem::search:
        return true;
    default:
        return false;
    }
}

std::optional<FileItem> firstNamed(const QList<FileItem> &files, const QString &name)
{
    for (const FileItem &file : files) {
        if (file.name == name)
            return file;
    }
    return std::nullopt;
}

} // namespace folby::SelfTestProbes
