/*
 * Builds a zip in a private partial folder beside its destination and moves it into place once
 * libzip has closed it. write() creates the folder, opens the archive and hands each path to
 * ArchiveBuilder, which walks directories and registers one source per file or link. File contents
 * are read only during zip_close(), through fileSourceCallback(), so the builder and the link
 * targets it holds must outlive that call. When a step fails, the archive is discarded and the
 * partial folder removed. isWhole() is a separate check on an archive that already lies in a
 * folder.
 */
#include "FolbyPlatform/ZipWriter.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <deque>
#include <vector>

namespace folby {

namespace {

// The archive's failure as the system told it where it did (a full disk, a file that
// can't be read), so it reads as every other action's failure; else libzip's own.
[[noreturn]] void throwArchiveError(zip_t *archive)
{
    // The error object belongs to the archive, so this has to run before zip_discard() releases
    // it.
    zip_error_t *error = zip_get_error(archive);
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        throw FsError::fromErrno(zip_error_code_system(error));
    throw Error(QString::fromUtf8(zip_strerror(archive)));
}

// A zip source that opens its file only while libzip reads it, so an archive of
// many files never holds many descriptors, and reads without touching atime.
struct FileSource
{
    QByteArray path;
    // From the lstat() in add(); the callback takes only the modification time from it.
    struct stat st;
    // Back to -1 after each close, so that ZIP_SOURCE_FREE doesn't close a descriptor number that
    // may by then belong to another file.
    int fd = -1;
    zip_error_t error;
};

// Answers libzip's commands for one file. A result of -1 reports failure, and libzip then fetches
// the reason, kept in source->error, with ZIP_SOURCE_ERROR.
zip_int64_t fileSourceCallback(
    void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<FileSource *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->fd
            = ::open(source->path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME);
        // Linux refuses O_NOATIME with EPERM to a caller who neither owns the file nor has the
        // privilege, so the file is opened again without it. O_NOFOLLOW stays in both tries: a
        // link put in the file's place since lstat() fails to open.
        if (source->fd < 0 && errno == EPERM)
            source->fd = ::open(source->path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (source->fd < 0) {
            zip_error_set(&source->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        for (;;) {
            // A count of 0 tells libzip that the file has ended; a read interrupted by a signal is
            // simply repeated.
            const ssize_t n = ::read(source->fd, data, size_t(length));
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
        }
    }
    case ZIP_SOURCE_CLOSE:
        if (source->fd >= 0)
            ::close(source->fd);
        source->fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        // Only the time is marked valid. The size is left unknown, so libzip goes by the bytes it
        // actually reads, even if the file has changed length since lstat().
        stat->mtime = source->st.st_mtime;
        stat->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        // Hands over the libzip code together with errno, which is how throwArchiveError() can
        // later report the system's own reason.
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        if (source->fd >= 0)
            ::close(source->fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek command is offered, so libzip reads the source from front to back; the -1 ends
        // the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Fills an archive it doesn't own and gathers the file count and combined mode that write() needs
// afterwards.
class ArchiveBuilder
{
public:
    explicit ArchiveBuilder(zip_t *archive)
        : m_archive(archive)
    { }

    int files() const { return m_files; }

    // The most restrictive permissions among the files put in (read and write bits).
    mode_t mode() const { return m_mode; }

    // Adds a top-level item under a name not used yet at the top of the archive.
    void addTopLevel(const QString &path)
    {
        const QByteArray encodedPath = QFile::encodeName(path);
        const QByteArray name = encodedPath.mid(encodedPath.lastIndexOf('/') + 1);
        QByteArray entry = name;
        if (m_topNames.contains(entry)) {
            // "a.txt" taken: "a 2.txt", "a 3.txt", … on the name's own bytes.
            const qsizetype dot = name.lastIndexOf('.');
            // A dot at the very start doesn't begin an extension: ".bashrc" becomes ".bashrc 2",
            // while "a.tar.gz" becomes "a.tar 2.gz".
            const QByteArray base = dot > 0 ? name.left(dot) : name;
            const QByteArray extension = dot > 0 ? name.mid(dot) : QByteArray();
            // Counting goes on past numbers already used, including by an item that is really
            // called "a 2.txt".
            for (int k = 2;; ++k) {
                entry = base + ' ' + QByteArray::number(k) + extension;
                if (!m_topNames.contains(entry))
                    break;
            }
        }
        m_topNames.insert(entry);
        add(encodedPath, entry);
    }

private:
    [[noreturn]] void failArchive() { throwArchiveError(m_archive); }

    void setAttributes(zip_int64_t index, const struct stat &st)
    {
        // Zip keeps the Unix mode in the upper 16 bits: 0100644 becomes 0x81A40000. The file type
        // bits go along, which lets an unpacker recognise a link entry as a link.
        zip_file_set_external_attributes(
            m_archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(st.st_mode) << 16);
        zip_file_set_mtime(m_archive, zip_uint64_t(index), st.st_mtime, 0);
    }

    // Names are stored as their bytes: flagged UTF-8 when they are, raw otherwise.
    static zip_flags_t encodingOf(const QByteArray &name)
    {
        // Invalid sequences decode to replacement characters, so the round trip no longer matches
        // and the name is stored raw.
        return QString::fromUtf8(name).toUtf8() == name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
    }

    // Adds one item and, for a directory, calls itself for each child. The first failure throws
    // and so ends the whole archive.
    void add(const QByteArray &path, const QByteArray &entryName)
    {
        struct stat st;
        // lstat() describes a link itself, so a link to a folder is never descended into and link
        // cycles can't cause endless recursion.
        if (::lstat(path.constData(), &st) != 0)
            throw FsError::fromErrno(errno);

        if (S_ISDIR(st.st_mode)) {
            const zip_int64_t index
                = zip_dir_add(m_archive, entryName.constData(), encodingOf(entryName));
            if (index < 0)
                failArchive();
            setAttributes(index, st);
            // Names are collected and the directory closed before recursing, so deep trees don't
            // hold one open directory per level.
            std::vector<QByteArray> names;
            DIR *dir = ::opendir(path.constData());
            if (!dir)
                throw FsError::fromErrno(errno);
            while (dirent *child = ::readdir(dir)) {
                if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0)
                    names.emplace_back(child->d_name);
            }
            ::closedir(dir);
            // readdir() promises no order; sorting by bytes makes the entry order repeatable.
            std::sort(names.begin(), names.end());
            for (const QByteArray &name : names)
                add(path + '/' + name, entryName + '/' + name);
            return;
        }

        zip_source_t *source = nullptr;
        if (S_ISREG(st.st_mode)) {
            // Keeps only bits that every file so far has: 0644 followed by 0600 leaves 0600.
            // Folders and links take no part.
            m_mode &= st.st_mode & 0666;
            auto *file = new FileSource { path, st, -1, {} };
            zip_error_init(&file->error);
            // On success the source owns the FileSource, which ZIP_SOURCE_FREE deletes; on failure
            // it still belongs to this method.
            source = zip_source_function(m_archive, fileSourceCallback, file);
            if (!source) {
                zip_error_fini(&file->error);
                delete file;
                failArchive();
            }
        } else if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            if (n < 0)
                throw FsError::fromErrno(errno);
            // readlink() adds no terminating zero, so the length has to come from n.
            m_linkTargets.emplace_back(target, n);
            const QByteArray &kept = m_linkTargets.back();
            // The final 0 means libzip neither copies nor frees these bytes, but reads them in
            // place while closing.
            source = zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
            if (!source)
                failArchive();
        } else {
            return; // sockets, pipes and devices have no content to archive
        }
        const zip_int64_t index
            = zip_file_add(m_archive, entryName.constData(), source, encodingOf(entryName));
        // libzip takes over the source only when the add succeeds, so a failed one is freed here,
        // along with its FileSource.
        if (index < 0) {
            zip_source_free(source);
            failArchive();
        }
        setAttributes(index, st);
        ++m_files;
    }

    zip_t *m_archive;
    // Only top-level names need tracking, as names within one directory are already distinct.
    QSet<QByteArray> m_topNames;
    mode_t m_mode = 0666;
    std::deque<QByteArray> m_linkTargets; // alive until the archive is closed
    int m_files = 0;
};

} // namespace

ZipWriter::Written ZipWriter::write(const QString &archivePath, const QStringList &paths)
{
    const FileMover::Folder folder
        = FileMover::Folder::open(PathText::deletingLastComponent(archivePath));
    return write(folder, PathText::lastComponent(archivePath), paths);
}

ZipWriter::Written ZipWriter::write(
    const FileMover::Folder &folder, const QString &archiveName, const QStringList &paths)
{
    // The archive is written inside a private partial folder beside its place, so
    // nobody can read it before it has its final permissions, and a crash leaves
    // debris that recovery recognises by its name.
    const QString partialName = FileMover::partialName();
    const QByteArray partialBytes = QFile::encodeName(partialName);
    // mkdirat() fails on an existing name, so the folder is this call's own and dropPartial() may
    // delete it with all its contents.
    if (::mkdirat(folder.fd(), partialBytes.constData(), 0700) != 0)
        throw FsError::fromErrno(errno);
    // An FsError during cleanup is only logged, so it doesn't replace the failure being reported.
    auto dropPartial = [&] {
        try {
            FileMover::removeTree(folder.child(partialName));
        } catch (const FsError &e) {
            qCWarning(lcActions) << "zip: could not remove" << folder.child(partialName) << ":"
                                 << e.message();
        }
    };
    FileMover::Folder work;
    try {
        work = FileMover::Folder::open(folder.child(partialName));
    } catch (...) {
        dropPartial();
        throw;
    }
    const QString temp = work.child(QStringLiteral("archive.zip"));
    int errorCode = 0;
    zip_t *archive
        = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &errorCode);
    if (!archive) {
        dropPartial();
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        const int sys = zip_error_code_system(&error);
        zip_error_fini(&error);
        if (sys != 0)
            throw FsError::fromErrno(sys);
        throw Error(text);
    }

    Written written;
    try {
        ArchiveBuilder builder(archive);
        for (const QString &path : paths)
            builder.addTopLevel(path);
        written.files = builder.files();
        // Folder entries count here: a single empty folder makes a valid archive with files at 0,
        // while a lone socket adds nothing and throws.
        if (zip_get_num_entries(archive, 0) <= 0)
            throw Error(QStringLiteral("There was nothing to put into the zip."));
        // A failed close leaves the archive open, so its error can still be read and the catch
        // block can discard it.
        if (zip_close(archive) != 0)
            throwArchiveError(archive);
        // zip_close() has freed the handle; null keeps the catch block from discarding it again.
        archive = nullptr;
        if (::fchmodat(work.fd(), "archive.zip", builder.mode(), 0) != 0)
            throw FsError::fromErrno(errno);
        // The name may differ from archiveName when that is taken, so the path comes from the
        // move's result.
        written.path = FileMover::moveAt(work, QStringLiteral("archive.zip"), folder, archiveName,
            FileMover::Naming::Restored, true)
                           .path;
    } catch (...) {
        if (archive)
            zip_discard(archive);
        dropPartial();
        throw;
    }
    // The move has emptied the folder, so a plain rmdir is enough. The archive is already in
    // place, hence a warning and no exception.
    if (::unlinkat(folder.fd(), partialBytes.constData(), AT_REMOVEDIR) != 0)
        qCWarning(lcActions) << "zip: could not remove" << folder.child(partialName) << ":"
                             << FsError::textFor(errno);
    return written;
}

bool ZipWriter::isWhole(const FileMover::Folder &folder, const QString &name)
{
    const int fd = ::openat(
        folder.fd(), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Checking the open descriptor, not the name, ensures that the file tested is the one libzip
    // reads.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    int errorCode = 0;
    // ZIP_CHECKCONS also compares the central directory with the entries' local headers. On
    // success libzip takes over fd, so only the failure path closes it.
    zip_t *archive = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &errorCode);
    if (!archive) {
        ::close(fd);
        return false;
    }
    const bool whole = zip_get_num_entries(archive, 0) > 0;
    zip_discard(archive);
    return whole;
}

} // namespace folby
