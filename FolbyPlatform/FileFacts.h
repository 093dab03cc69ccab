#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct statx;

namespace folby {

// What the file system knows about one path without opening its content. Every
// operation is a pure read: nothing is cached or written, nothing throws, and a fact
// that cannot be read is absent or keeps its default. Links are never followed.
class FileFacts
{
public:
    FileFacts() = delete;

    // The stat facts of one path (the link itself for a symbolic link).
    struct Stat
    {
        qint64 inode = 0;
        qint64 size = 0; // bytes; of the link itself for a symbolic link
        QDateTime modified; // content modification time (UTC)
        QDateTime created; // min(birth, modified); modified when there is no birth time
        bool isDirectory = false;
        bool isSymlink = false;

        // Facts the Linux realisation reads along with the others.
        QDateTime accessed; // last access time (UTC)
        QDateTime birth; // raw birth time; invalid when the file system keeps none
        quint32 links = 0; // hard-link count
        qint64 allocated = 0; // bytes allocated on disk

        bool operator==(const Stat &) const = default;
    };

    // The extended-attribute facts of one path.
    struct Attributes
    {
        QStringList whereFroms; // where a download came from, empties dropped
        std::optional<QDateTime> lastUsed; // when the file was last opened
        bool isScreenCapture = false; // marked as a screen capture by the system

        bool operator==(const Attributes &) const = default;
    };

    // Attribute names read for the download origin, in the order their values are listed.
    static const QStringList &originAttributes();

    // File-name prefixes of screen captures, tested in this order, case-sensitive.
    static const QStringList &screenshotPrefixes();

    // Extensions (lower case) of folders presented as one document or application.
    static const QSet<QString> &packageExtensions();

    static std::optional<Stat> stat(const QString &path);
    // The same, relative to an open directory (the crawl's hot path). `fields` is a
    // statx mask; facts outside it keep their defaults.
    static std::optional<Stat> statAt(int dirFd, const char *name, unsigned fields = allFields);
    // Every fact above; the facts a crawl compares and records (no link count or blocks).
    static const unsigned allFields;
    static const unsigned crawlFields;
    static Stat fromStatx(const struct statx &raw);

    static Attributes attributes(const QString &path);
    // The same with the path's stat facts already at hand (saves one stat).
    static Attributes attributes(const QString &path, const Stat &stat);

    // The access time when it is later than both the modification and the birth time
    // by more than a second (Folby's own reads never move it), else absent.
    static std::optional<QDateTime> lastUsed(const Stat &stat);

    static bool looksLikeScreenshot(const QString &name);
    // A folder with one of the package extensions.
    static bool isPackageName(QStringView name);

    static qint64 directorySize(const QString &path);
    static std::optional<qint64> privateSize(const QString &path);
    static QSet<QString> xattrNames(const QString &path);
    static std::optional<QByteArray> xattr(const QString &path, const QString &name);

    // The file-system UUID of the volume holding the path, else "local".
    static QString volumeID(const QString &path);
    // The same against a given mount table and UUID link folder (for tests).
    static QString volumeID(
        const QString &path, const QString &mountInfoFile, const QString &uuidLinkDir);
};

} // namespace folby
