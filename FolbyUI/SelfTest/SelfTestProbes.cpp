#include "FolbyUI/SelfTest/SelfTestProbes.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <QFileInfo>

namespace folby::SelfTestProbes {

namespace {

// One read's answer, or `fallback` when it failed or took longer than a read should.
template <typename T> T answer(const QFuture<T> &future, T fallback = {})
{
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

QList<ActionItem> items(Engine &engine, qint64 batchID)
{
    return answer(engine.library().items(batchID));
}

QList<FileItem> nameSuggestions(Engine &engine)
{
    return answer(engine.library().nameSuggestions());
}

bool exists(const QString &path) { return QFileInfo::exists(path); }

bool allExist(const QList<FileItem> &files)
{
    return std::all_of(
        files.begin(), files.end(), [](const FileItem &f) { return exists(f.path); });
}

bool noneExist(const QList<FileItem> &files)
{
    return std::none_of(
        files.begin(), files.end(), [](const FileItem &f) { return exists(f.path); });
}

bool expectsFiles(const SidebarItem &item, const AppModel &model)
{
    switch (item.kind()) {
    case SidebarItem::category: {
        const auto stat = model.categoryStats().constFind(item.categoryValue());
        return stat != model.categoryStats().constEnd() && stat->count > 0;
    }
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

std::optional<FileItem> firstNonKeeper(const DuplicateGroup &group)
{
    for (const FileItem &file : group.files) {
        if (file.id != group.keeperID)
            return file;
    }
    return std::nullopt;
}

std::optional<DuplicateGroup> group(const QString &id, const QList<DuplicateGroup> &groups)
{
    for (const DuplicateGroup &g : groups) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

std::optional<FileItem> firstWith(const QList<FileItem> &files, SensitiveKind kind)
{
    for (const FileItem &file : files) {
        if (file.sensitive().contains(kind))
            return file;
    }
    return std::nullopt;
}

std::optional<FileItem> firstNamed(const QList<FileItem> &files, const QString &name)
{
    for (const FileItem &file : files) {
        if (file.name == name)
            return file;
    }
    return std::nullopt;
}

bool flagsOrdinaryFiles(const QList<FileItem> &files, const QStringList &ordinaryNames)
{
    return std::any_of(files.begin(), files.end(),
        [&](const FileItem &f) { return ordinaryNames.contains(f.name) || f.ext == u"app"; });
}

bool suggestionsReady(const QList<FileItem> &files)
{
    return std::all_of(files.begin(), files.end(), [](const FileItem &f) {
        return f.suggestedName && f.suggestedName->size() >= 5 && *f.suggestedName != f.name;
    });
}

} // namespace folby::SelfTestProbes
