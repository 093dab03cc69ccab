/*
 * Turns stored rows into root records and tells which root a file belongs to. The test for one
 * root compares path text without touching the disk, so upper and lower case differ. The choice
 * among several roots builds on that test and allows for roots that lie inside one another.
 */
#include "FolbyCore/IndexRoot.h"

#include "FolbyCore/HashCombine.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/RowReader.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace folby {

IndexRoot::IndexRoot(std::optional<qint64> id, QString path, QString volumeID, QString kind,
    qint64 lastEventID, qint64 generation, QDateTime addedAt)
    : id(id)
    , path(std::move(path))
    , volumeID(std::move(volumeID))
    , kind(std::move(kind))
    , lastEventID(lastEventID)
    , generation(generation)
    , addedAt(std::move(addedAt))
{ }

IndexRoot IndexRoot::decode(const RowReader &row)
{
    IndexRoot root;
    root.id = row.optionalInt64("id"_L1);
    root.path = row.requiredText("path"_L1);
    root.volumeID = row.requiredText("volume_id"_L1);
    root.kind = row.requiredText("kind"_L1);
    root.lastEventID = row.requiredInt64("last_event_id"_L1);
    root.generation = row.requiredInt64("generation"_L1);
    root.addedAt = row.requiredDate("added_at"_L1);
    return root;
}

QString IndexRoot::name() const
{
    // The process's real home folder, also in scratch runs with another home.
    if (path == QDir::homePath())
        return u"Home"_s;
    return PathText::lastComponent(path);
}

bool IndexRoot::holds(const QString &file) const
{
    // The general test below would want a second slash after "/", so the file system root is
    // handled apart.
    if (path == u"/"_s)
        return file.size() > 1 && file.startsWith(u'/');
    // The slash check keeps "/a/b" from holding "/a/bc". The length check comes first so that at()
    // stays in range; it also turns away "/a/b/", which names the folder itself.
    return file.size() > path.size() + 1 && file.startsWith(path) && file.at(path.size()) == u'/';
}

std::optional<IndexRoot> IndexRoot::innermostHolding(
    const QList<IndexRoot> &roots, const QString &file)
{
    std::optional<IndexRoot> best;
    for (const IndexRoot &root : roots) {
        // Roots holding the same file are all leading parts of its path, so the longer one is the
        // deeper: "/a/b" wins over "/a" for "/a/b/c". On equal length the earlier root stays.
        if (root.holds(file) && (!best || root.path.size() > best->path.size()))
            best = root;
    }
    return best;
}

size_t qHash(const IndexRoot &r, size_t seed) noexcept
{
    HashCombine h(seed);
    h << r.id << r.path << r.volumeID << r.kind << r.lastEventID << r.generation << r.addedAt;
    return h.value();
}

} // namespace folby
