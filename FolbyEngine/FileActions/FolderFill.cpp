/*
 * Reads and writes the journal's note about a folder being filled in place, and uses it to
 * recognise that folder on disk. decoded() yields a valid fill or an empty one, and isAt()
 * compares it with the names really in the folder. dropUnfinished removes a folder only after that
 * comparison succeeds.
 */
#include "FolbyEngine/FileActions/FolderFill.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/CopyMark.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace folby::detail {

namespace {

// These words are stored in the journal and matched again by decoded(), so changing one makes
// items already pending unreadable.
const char *wordOf(FolderFill::Stage stage)
{
    switch (stage) {
    case FolderFill::Stage::Ahead:
        return "folder-ahead";
    case FolderFill::Stage::Made:
        return "folder-made";
    case FolderFill::Stage::Complete:
        return "folder-filled";
    case FolderFill::Stage::None:
        break;
    }
    return "";
}

// The names directly inside the folder at `path`, "." and ".." left out; none when it
// cannot be read (or is no folder).
std::optional<QStringList> entriesAt(const QString &path)
{
    // O_NOFOLLOW makes a symbolic link at this path fail instead of listing the folder it points
    // to.
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // On success the stream owns fd and closedir closes it; on failure fd must be closed by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QStringList names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. A
    // partial list must not pass for a complete one, as an empty result can count as proof in
    // isAt().
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    const bool read = errno == 0;
    ::closedir(dir);
    if (!read)
        return std::nullopt;
    return names;
}

} // namespace

bool FolderFill::isValid() const
{
    // The marker is joined to a folder path and unlinked, so a slash in it could reach a file
    // elsewhere.
    return stage != Stage::None && FileMover::isPartialName(marker)
        && !marker.contains(QLatin1Char('/'));
}

QString FolderFill::encoded() const
{
    return QLatin1String(wordOf(stage)) + QLatin1Char('\t') + marker;
}

FolderFill FolderFill::decoded(QStringView text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {};
    const QStringView word = text.left(tab);
    FolderFill fill;
    // An unknown word leaves the stage at None, which isValid() then rejects.
    for (const Stage stage : { Stage::Ahead, Stage::Made, Stage::Complete }) {
        if (word == QLatin1String(wordOf(stage)))
            fill.stage = stage;
    }
    fill.marker = text.mid(tab + 1).toString();
    return fill.isValid() ? fill : FolderFill {};
}

bool FolderFill::isAt(const QString &path) const
{
    // A Complete folder holds the whole copy and must never match as unfinished, or dropUnfinished
    // would delete it.
    if (!isValid() || stage == Stage::Complete)
        return false;
    const std::optional<QStringList> names = entriesAt(path);
    if (!names)
        return false;
    return names->contains(marker) || (stage == Stage::Made && names->isEmpty());
}

bool FolderFill::dropUnfinished(const QString &path, const QString &original) const
{
    return isAt(path) && removeCopyTree(path, original, "unfinished");
}

void FolderFill::dropMarker(const QString &path) const
{
    if (!isValid())
        return;
    const QString file = path + QLatin1Char('/') + marker;
    // A marker already gone counts as removed, so this can be repeated.
    if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
        qCWarning(lcActions) << "recovery: the marker" << file
                             << "could not be removed:" << FsError::textFor(errno);
}

} // namespace folby::detail
