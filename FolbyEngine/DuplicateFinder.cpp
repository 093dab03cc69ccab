#include "FolbyEngine/DuplicateFinder.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyPlatform/ContentDigest.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/ImagePrinter.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Single-file applications are never offered as duplicates.
const QStringList kNotCompared = { u"app"_s, u"appimage"_s };
// The photo formats compared for look-alikes.
const QStringList kPhotoExtensions = { u"jpg"_s, u"jpeg"_s, u"heic"_s, u"png"_s, u"heif"_s };

// One file on disk: hard links share it.
QString fileIdentity(const FileItem &file)
{
    return file.volumeID + u'\x1f' + QString::number(file.inode);
}

void sortByReclaimable(QList<DuplicateGroup> &groups)
{
    std::stable_sort(
        groups.begin(), groups.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
            return a.reclaimable() > b.reclaimable();
        });
}

std::optional<QDateTime> photoDate(const FileItem &file)
{
    return file.createdAt ? file.createdAt : file.modifiedAt;
}

QString stem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// A candidate of the exact search with what this search learnt about it. The file is
// the batch's own record, changed in place: a copy of the records of a batch of shared
// sizes held 26 MB more at 40,000 files.
struct Candidate
{
    FileItem &file;
    bool stale = false; // changed since it was indexed: its digests are not stored
};

} // namespace

DuplicateFinder::DuplicateFinder(FolbyDatabase &db)
    : DuplicateFinder(db, ImagePrinter::system())
{ }

DuplicateFinder::DuplicateFinder(
    FolbyDatabase &db, const ImagePrinter &printer, const Settings *settings, QString home)
    : m_db(&db)
    , m_printer(&printer)
    , m_settings(settings)
    , m_home(std::move(home))
{ }

QList<KeeperRule> DuplicateFinder::keeperOrder() const
{
    return m_settings ? KeeperSettings::order(*m_settings) : KeeperSettings::order();
}

QString DuplicateFinder::home() const { return m_home.isEmpty() ? DataDirectory::home() : m_home; }

std::optional<qint64> DuplicateFinder::keeperOf(const QList<FileItem> &files) const
{
    if (const auto keeper = KeeperRule::keeper(files, keeperOrder(), home()); keeper && keeper->id)
        return keeper->id;
    // Never leave a group without a copy to keep.
    for (const FileItem &file : files)
        if (file.id)
            return file.id;
    return std::nullopt;
}

QList<DuplicateGroup> DuplicateFinder::exactGroups() const
{
    QList<DuplicateGroup> groups;
    if (!eachExactGroup([&groups](DuplicateGroup &&group) { groups.append(std::move(group)); }))
        return {};
    // 8. Largest reclaimable first.
    sortByReclaimable(groups);
    return groups;
}

bool DuplicateFinder::eachExactGroup(const std::function<void(DuplicateGroup &&)> &found) const
{
    // 1. Sizes that two or more different files share.
    const QList<qint64> sizes = m_db->sharedSizes(minimumSize, kNotCompared);

    // Files of different sizes never match, so the sizes are taken a batch at a time and
    // each batch is searched to the end before the next is read: memory holds one
    // batch's candidates, never every file of a shared size in the library.
    QList<DuplicateGroup> groups;
    for (qsizetype start = 0; start < sizes.size(); start += sizesPerQuery) {
        QList<FileItem> rows = m_db->filesOfSizes(
            sizes.mid(start, std::min<qsizetype>(sizesPerQuery, sizes.size() - start)),
            kNotCompared);
        if (!groupsOfSizes(rows, groups))
            return false;
        for (DuplicateGroup &group : groups)
            found(std::move(group));
        groups.clear();
    }
    return true;
}

bool DuplicateFinder::groupsOfSizes(QList<FileItem> &rows, QList<DuplicateGroup> &groups) const
{
    // 2. Candidates, each checked against the disk, so that a digest stored for an
    // older content is never trusted.
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(rows.size()));
    for (FileItem &row : rows) {
        if (stopped())
            return false;
        const auto stat = FileFacts::stat(row.path);
        if (!stat || stat->isDirectory || stat->isSymlink)
            continue; // gone, or no longer a regular file
        Candidate candidate { row, false };
        if (stat->size != row.size || stat->modified != row.modifiedAt
            || stat->inode != row.inode) {
            candidate.stale = true;
            candidate.file.size = stat->size;
            candidate.file.inode = stat->inode;
            candidate.file.hashPartial.reset();
            candidate.file.hashFull.reset();
        }
        candidates.push_back(candidate);
    }

    // 3. Partial digests where none is stored.
    QList<FileHashes> updates;
    for (Candidate &candidate : candidates) {
        FileItem &file = candidate.file;
        if (file.hashPartial || !file.id)
            continue;
        if (stopped())
            return false;
        file.hashPartial = ContentDigest::partial(file.path, file.size);
        if (file.hashPartial && !candidate.stale)
            updates.append({ *file.id, file.hashPartial, std::nullopt });
    }

    // 4. Buckets of equal size and partial digest, in first-seen order.
    QList<QString> bucketOrder;
    QHash<QString, QList<Candidate *>> buckets;
    for (Candidate &candidate : candidates) {
        if (!candidate.file.hashPartial || !candidate.file.id)
            continue;
        const QString key
            = QString::number(candidate.file.size) + u'-' + *candidate.file.hashPartial;
        auto it = buckets.find(key);
        if (it == buckets.end()) {
            bucketOrder.append(key);
            it = buckets.insert(key, {});
        }
        it->append(&candidate);
    }

    // 5. Full digests only in buckets that hold two different files.
    QList<const FileItem *> fullCandidates;
    for (const QString &key : bucketOrder) {
        const QList<Candidate *> &bucket = buckets[key];
        QSet<QString> identities;
        for (const Candidate *candidate : bucket)
            identities.insert(fileIdentity(candidate->file));
        if (identities.size() < 2)
            continue;
        for (Candidate *candidate : bucket) {
            FileItem &file = candidate->file;
            if (!file.hashFull) {
                file.hashFull = ContentDigest::full(file.path, m_stop);
                if (stopped())
                    return false;
                if (file.hashFull && !candidate->stale)
                    updates.append({ *file.id, std::nullopt, file.hashFull });
            }
            fullCandidates.append(&file);
        }
    }

    // 6. One save of the batch's new digests.
    m_db->saveHashes(updates);

    // 7. Groups by full digest, each file (volume, inode) once.
    QList<QString> groupOrder;
    QHash<QString, QList<FileItem>> byDigest;
    for (const FileItem *file : fullCandidates) {
        if (!file->hashFull)
            continue;
        auto it = byDigest.find(*file->hashFull);
        if (it == byDigest.end()) {
            groupOrder.append(*file->hashFull);
            it = byDigest.insert(*file->hashFull, {});
        }
        it->append(*file);
    }
    for (const QString &digest : groupOrder) {
        QList<FileItem> members;
        QSet<QString> seen;
        for (const FileItem &file : byDigest[digest]) {
            const QString identity = fileIdentity(file);
            if (seen.contains(identity))
                continue;
            seen.insert(identity);
            members.append(file);
        }
        if (members.size() < 2)
            continue;
        DuplicateGroup group;
        group.id = digest;
        group.keeperID = keeperOf(members);
        group.files = std::move(members);
        group.isLookAlike = false;
        groups.append(std::move(group));
    }
    return true;
}

QList<DuplicateGroup> DuplicateFinder::lookAlikeGroups(double threshold, qint64 limit) const
{
    // The newest photos: bursts happen now, and the window only needs neighbours.
    QList<FileItem> photos = m_db->newestPhotos(kPhotoExtensions, 20000, limit);
    std::reverse(photos.begin(), photos.end());

    QHash<qint64, qint64> parents;
    QHash<qint64, ImagePrint> prints;
    QHash<qint64, const FileItem *> byID;
    for (const FileItem &photo : photos)
        if (photo.id)
            byID.insert(*photo.id, &photo);

    auto rootID = [&parents](qint64 id) {
        for (;;) {
            const auto it = parents.constFind(id);
            if (it == parents.cend() || *it == id)
                return id;
            id = *it;
        }
    };
    auto join = [&](qint64 a, qint64 b) { parents[rootID(a)] = rootID(b); };
    auto printOf = [&](const FileItem &photo) -> std::optional<ImagePrint> {
        if (!photo.id)
            return std::nullopt;
        if (const auto it = prints.constFind(*photo.id); it != prints.cend())
            return *it;
        const auto print = m_printer->print(photo.path);
        if (print)
            prints.insert(*photo.id, *print); // a failure is tried again next time
        return print;
    };
    // Close prints are confirmed by the pictures' detail before a pair is joined: a
    // print alone can confuse two pages of one layout or two similar scenes.
    std::unordered_map<qint64, std::optional<ImageDetail>> details; // stable references
    auto detailOf = [&](const FileItem &photo) -> const std::optional<ImageDetail> & {
        auto it = details.find(*photo.id);
        if (it == details.end())
            it = details.emplace(*photo.id, m_printer->detail(photo.path)).first;
        return it->second;
    };

    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (stopped())
            return {};
        const FileItem &a = photos[i];
        const auto dateA = photoDate(a);
        if (!a.id || !dateA)
            continue;
        if (!parents.contains(*a.id))
            parents.insert(*a.id, *a.id);
        const QString stemA = stem(a.name);
        for (qsizetype j = i + 1; j < photos.size(); ++j) {
            const FileItem &b = photos[j];
            const auto dateB = photoDate(b);
            if (!dateB || dateA->msecsTo(*dateB) > windowSeconds * 1000)
                break;
            if (!b.id)
                continue;
            if (!parents.contains(*b.id))
                parents.insert(*b.id, *b.id);
            if (stemA == stem(b.name) && a.ext != b.ext) {
                join(*a.id, *b.id);
                continue;
            }
            if (a.hashFull && b.hashFull && *a.hashFull == *b.hashFull)
                continue;
            const auto printA = printOf(a);
            if (!printA)
                continue;
            const auto printB = printOf(b);
            if (!printB)
                continue;
            if (!(threshold > printA->distance(*printB)))
                continue;
            if (rootID(*a.id) == rootID(*b.id))
                continue; // already one group: nothing to confirm
            const auto &detailA = detailOf(a);
            const auto &detailB = detailOf(b);
            if (detailA && detailB && detailA->sameAs(*detailB))
                join(*a.id, *b.id);
        }
    }

    // Members gathered under their roots, in photo order.
    QList<qint64> rootOrder;
    QHash<qint64, QList<qint64>> members;
    for (const FileItem &photo : photos) {
        if (!photo.id || !parents.contains(*photo.id))
            continue;
        const qint64 root = rootID(*photo.id);
        auto it = members.find(root);
        if (it == members.end()) {
            rootOrder.append(root);
            it = members.insert(root, {});
        }
        if (!it->contains(*photo.id))
            it->append(*photo.id);
    }
    QList<DuplicateGroup> groups;
    for (qint64 root : rootOrder) {
        const QList<qint64> &ids = members[root];
        if (ids.size() < 2)
            continue;
        DuplicateGroup group;
        for (qint64 id : ids)
            if (const FileItem *photo = byID.value(id))
                group.files.append(*photo);
        group.keeperID = keeperOf(group.files);
        group.id = u"look-"_s + QString::number(*std::min_element(ids.begin(), ids.end()));
        group.isLookAlike = true;
        groups.append(std::move(group));
    }
    sortByReclaimable(groups);
    return groups;
}

} // namespace folby
