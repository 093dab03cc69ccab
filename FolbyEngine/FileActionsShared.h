#pragma once

// Helpers the parts of FileActions share: the texts shown for failures, path checks,
// the journal observers and the volume bookkeeping. Internal to FolbyEngine.

#include "FolbyEngine/FileActions.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/MoveObserver.h"
#include "FolbyPlatform/SystemTrash.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace folby::detail {

inline const QString &textOpenElsewhere()
{
    static const QString t = QStringLiteral("It's open in another app.");
    return t;
}
inline const QString &textRunning()
{
    static const QString t = QStringLiteral("The app is running.");
    return t;
}
inline const QString &textGone()
{
    static const QString t = QStringLiteral("It was already moved or deleted.");
    return t;
}
inline const QString &textReplaced()
{
    static const QString t = QStringLiteral("It changed since Folby last looked at it.");
    return t;
}
inline const QString &textAlreadyThere()
{
    static const QString t = QStringLiteral("It's already in that folder.");
    return t;
}
inline const QString &textEnterDifferentName()
{
    static const QString t = QStringLiteral("Enter a different name.");
    return t;
}
inline const QString &textNameTaken()
{
    static const QString t = QStringLiteral("A file with that name already exists.");
    return t;
}
inline const QString &textCouldntRecord()
{
    static const QString t = QStringLiteral("Couldn't record the change.");
    return t;
}
inline const QString &textCouldntZip()
{
    static const QString t = QStringLiteral("Couldn't create the zip.");
    return t;
}
inline const QString &textPermission()
{
    static const QString t = QStringLiteral("Folby doesn't have permission to move it.");
    return t;
}
inline const QString &textDiskNotConnected()
{
    static const QString t = QStringLiteral("The disk isn't connected.");
    return t;
}
inline const QString &textInterruptedBefore()
{
    static const QString t = QStringLiteral("Interrupted before it moved.");
    return t;
}
inline const QString &textInterruptedAfter()
{
    static const QString t
        = QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.");
    return t;
}

// The journal could not record a step: the action stops before the file is touched.
class JournalUnavailable : public Error
{
public:
    JournalUnavailable()
        : Error(textCouldntRecord())
    { }
};

inline QString parentOf(const QString &path) { return PathText::deletingLastComponent(path); }

inline QString lastComponent(const QString &path) { return PathText::lastComponent(path); }

inline std::optional<QString> realPathOf(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    // Through a link to a folder whose path isn't valid text, the decoded name would
    // be another folder's: nothing there is judged or acted on (errno EILSEQ).
    if (auto text = PathText::fromLocalBytes(resolved))
        return text;
    qCWarning(lcActions) << "refused" << path << "- it resolves to a path that isn't valid text";
    errno = EILSEQ;
    return std::nullopt;
}

// A path whose text alone makes it unsafe to judge: a NUL would cut it short at the
// system call, and ".." would make it name another file than the one checked.
inline bool isMalformedPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || !path.startsWith(QLatin1Char('/')))
        return true;
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// The path as it really is: its folder with every symbolic link resolved, plus its
// last component (a link itself is acted on as a link). A folder that does not
// exist leaves the path as written.
inline QString realItemPath(const QString &path)
{
    const QString standardized = PathText::standardized(path);
    const auto folder = realPathOf(parentOf(standardized));
    if (!folder)
        return standardized;
    const QString name = lastComponent(standardized);
    return *folder == QLatin1String("/") ? QLatin1Char('/') + name
                                         : *folder + QLatin1Char('/') + name;
}

// An absolute folder path with its symbolic links and ".." resolved as far as the
// folder exists; the part that does not exist yet is cleaned as text. Nothing when
// it resolves to a path that isn't valid text.
inline std::optional<QString> normalizedFolder(const QString &given)
{
    QString path = PathText::standardized(
        QDir::isAbsolutePath(given) ? given : QDir::home().absoluteFilePath(given));
    QStringList rest;
    for (;;) {
        if (const auto real = realPathOf(path)) {
            if (rest.isEmpty())
                return *real;
            return PathText::standardized(*real + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        if (errno == EILSEQ)
            return std::nullopt;
        if (path == QLatin1String("/") || path.isEmpty())
            return PathText::standardized(given);
        rest.prepend(lastComponent(path));
        path = parentOf(path);
    }
}

// The safety context of one action: the roots are read once per action. Every path
// is judged as it really is (links resolved), against the roots, the home folder,
// the data folder and the home trash both as given and as they really are.
struct Safety
{
    QStringList roots;
    QString home = QDir::homePath();
    QString dataDir = DataDirectory::root();
    QStringList trashes { SystemTrash::homeTrash() };

    explicit Safety(const QStringList &given)
    {
        for (const QString &root : given) {
            roots.append(root);
            if (const auto real = realPathOf(root); real && *real != root)
                roots.append(*real);
        }
        if (const auto real = realPathOf(home))
            home = *real;
        if (const auto real = realPathOf(dataDir))
            dataDir = *real;
        if (const auto real = normalizedFolder(trashes.first()); real && *real != trashes.first())
            trashes.append(*real);
    }

    std::optional<QString> refusal(const QString &path) const
    {
        if (isMalformedPath(path))
            return SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason();
        const auto realPath = realItem(path);
        if (!realPath)
            return PathText::unreadableText();
        const QString &real = *realPath;
        if (const auto refused = SafetyPolicy::check(real, roots, home, dataDir, trashes))
            return refused->reason();
        // Folby's own data, reached under another name, is never touched.
        if (const auto refused
            = SafetyPolicy::check(PathText::standardized(path), roots, home, DataDirectory::root());
            refused && *refused == SafetyPolicy::Refusal::folbyData)
            return refused->reason();
        return std::nullopt;
    }

    // A folder that receives files (a move's destination, a restore's folder, a
    // zip's folder): being outside the indexed folders is no reason to refuse it,
    // the user chose it.
    std::optional<QString> destinationRefusal(const std::optional<QString> &realFolder) const
    {
        if (!realFolder)
            return PathText::unreadableText();
        const auto refused = SafetyPolicy::check(*realFolder, roots, home, dataDir, trashes);
        if (refused && *refused != SafetyPolicy::Refusal::outsideScope)
            return refused->reason();
        return std::nullopt;
    }

    // realItemPath(), each folder resolved once per action: a batch takes many files
    // from a few folders. What is acted on is the folder opened afterwards, judged
    // again by its own resolved path.
    // Nothing when the folder resolves to a path that isn't valid text.
    std::optional<QString> realItem(const QString &path) const
    {
        const QString standardized = PathText::standardized(path);
        const QString folder = parentOf(standardized);
        auto it = m_realFolders.constFind(folder);
        if (it == m_realFolders.cend()) {
            const auto real = realPathOf(folder);
            if (!real && errno == EILSEQ)
                return std::nullopt;
            it = m_realFolders.insert(folder, real.value_or(QString()));
        }
        if (it->isEmpty())
            return standardized;
        const QString name = lastComponent(standardized);
        return *it == QLatin1String("/") ? QLatin1Char('/') + name : *it + QLatin1Char('/') + name;
    }

private:
    mutable QHash<QString, QString> m_realFolders;
};

// The path as it is now must still be the file that was indexed: not a symbolic
// link put in its place, not another file under the same name. A path that does
// not exist passes (the action then fails or skips it on its own terms).
// `st`: the file's FileFacts::stat, taken by the caller.
inline std::optional<QString> replacedSinceIndexed(
    const FileItem &file, const std::optional<FileFacts::Stat> &st)
{
    if (!st)
        return std::nullopt;
    if (st->isSymlink || (file.inode != 0 && st->inode != file.inode))
        return textReplaced();
    return std::nullopt;
}

inline std::optional<QString> replacedSinceIndexed(const FileItem &file)
{
    return replacedSinceIndexed(file, FileFacts::stat(file.path));
}

// True when `path` (a resolved path) leads, without a link at its end, to the very
// folder that `folder` holds open, and that folder is still linked in.
inline bool leadsTo(const QString &path, const FileMover::Folder &folder)
{
    struct stat byPath, opened;
    if (::lstat(QFile::encodeName(path).constData(), &byPath) != 0
        || ::fstat(folder.fd(), &opened) != 0)
        return false;
    return S_ISDIR(byPath.st_mode) && byPath.st_dev == opened.st_dev
        && byPath.st_ino == opened.st_ino && opened.st_nlink > 0 && folder.path() == path;
}

// A cleaned name that can stand as one path component: not empty, not "." or
// "..", and without a NUL, which would cut the path short at the system call.
inline bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(0));
}

inline qint64 trashBytes(const FileItem &file) { return file.privateSize.value_or(file.size); }

// Checked again right before a file is touched, since it may have changed
// while the batch was being recorded: fails the file with the check's text.
inline void ensureStillIndexed(const FileItem &file)
{
    if (const auto replaced = replacedSinceIndexed(file))
        throw Error(*replaced);
}

// The top folder of the mount that holds `path` (or its nearest existing folder).
inline QString volumeOf(const QString &path)
{
    QString current = path;
    struct stat st;
    while (::stat(QFile::encodeName(current).constData(), &st) != 0) {
        if (current == QLatin1String("/") || current.isEmpty())
            return QStringLiteral("/");
        current = parentOf(current);
    }
    const dev_t device = st.st_dev;
    while (current != QLatin1String("/")) {
        const QString up = parentOf(current);
        struct stat upStat;
        if (::stat(QFile::encodeName(up).constData(), &upStat) != 0 || upStat.st_dev != device)
            break;
        current = up;
    }
    return current;
}

// The volumes of the folders one action touches, each looked up once: a batch
// takes many files from the same few folders into the same trash.
class VolumeCache
{
public:
    QString of(const QString &folder)
    {
        auto it = m_tops.constFind(folder);
        if (it == m_tops.cend())
            it = m_tops.insert(folder, volumeOf(folder));
        return *it;
    }

private:
    QHash<QString, QString> m_tops;
};

// The "done" states of a trash batch are written this many at a time.
constexpr qsizetype doneGroupSize = 256;

// True when the volume whose top folder was `top` is mounted now.
inline bool isConnected(const QString &top)
{
    if (top.isEmpty() || top == QLatin1String("/"))
        return true;
    struct stat st, up;
    if (::stat(QFile::encodeName(top).constData(), &st) != 0)
        return false;
    if (::stat(QFile::encodeName(parentOf(top)).constData(), &up) != 0)
        return true;
    return st.st_dev != up.st_dev;
}

// What the journal keeps about a done item beside its result path: what identified
// the item there, what identified the file before the action when that differs (a
// move across file systems gives it a new inode), the volumes of its two places, and
// the topmost folder the action made for it. One line of space-separated fields;
// fields it does not know are kept as they are.
struct ItemStamp
{
    QString identity; // the item at its result path (the trash back-end's stamp for trash items)
    QString before; // the file at its original path, when that was another identity
    QString resultVolume; // top folder of the result path's volume
    QString originalVolume; // top folder of the original path's volume
    QString made; // topmost folder the action created for the item
    // Copied to a file system that could not keep them: the modes the item had, its
    // own (octal) and those of the items inside a folder ("path below\tmode" lines).
    QString mode;
    QString modesInside;
    QStringList others; // fields written by others, kept as they are

    QString encoded() const
    {
        QStringList fields;
        auto add = [&](QChar tag, const QString &value) {
            if (!value.isEmpty())
                fields.append(tag + QString::fromLatin1(QUrl::toPercentEncoding(value)));
        };
        add(u'=', identity);
        add(u'v', resultVolume);
        add(u'o', originalVolume);
        add(u'm', made);
        add(u'p', before);
        add(u'x', mode);
        add(u'k', modesInside);
        fields += others;
        return fields.join(QLatin1Char(' '));
    }

    static ItemStamp decoded(const std::optional<QString> &text)
    {
        ItemStamp stamp;
        if (!text || *text == ActionItem::copiedStamp()
            || text->startsWith(ActionItem::copyingPrefix())
            || text->startsWith(ActionItem::placeholderPrefix()))
            return stamp;
        for (const QString &field : text->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString value = QUrl::fromPercentEncoding(field.mid(1).toLatin1());
            switch (field.at(0).unicode()) {
            case '=':
                stamp.identity = value;
                break;
            case 'v':
                stamp.resultVolume = value;
                break;
            case 'o':
                stamp.originalVolume = value;
                break;
            case 'm':
                stamp.made = value;
                break;
            case 'p':
                stamp.before = value;
                break;
            case 'x':
                stamp.mode = value;
                break;
            case 'k':
                stamp.modesInside = value;
                break;
            default:
                stamp.others.append(field);
                break;
            }
        }
        return stamp;
    }
};

// Across file systems, what tells the complete copy Folby made from anything else
// that lies under the name it is to take: the hidden name it was written under and
// its identity (FileMover::identity). One line, tab-separated.
struct CopyMark
{
    QString partial;
    QString identity;

    bool isValid() const
    {
        return FileMover::isPartialName(partial) && !partial.contains(QLatin1Char('/'))
            && !identity.isEmpty();
    }
    QString encoded() const { return partial + QLatin1Char('\t') + identity; }
    static CopyMark decoded(QStringView text)
    {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            return {};
        return { text.left(tab).toString(), text.mid(tab + 1).toString() };
    }
    // The mark a pending item's stamp holds, if any.
    static CopyMark ofStamp(const std::optional<QString> &stamp)
    {
        if (!stamp)
            return {};
        QStringView text(*stamp);
        if (text.startsWith(ActionItem::placeholderPrefix()))
            text = text.mid(ActionItem::placeholderPrefix().size());
        if (!text.startsWith(ActionItem::copyingPrefix()))
            return {};
        return decoded(text.mid(ActionItem::copyingPrefix().size()));
    }

    // True when the item at `path` is that copy: it has left its hidden name and it is
    // the very item that was written there. The same name, size, mode and times are
    // no proof: a backup the user made has them too.
    bool isAt(const QString &path) const
    {
        if (!isValid())
            return false;
        const QString folder = parentOf(path);
        if (FileMover::exists(
                (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + partial))
            return false;
        return FileMover::isSameItem(identity, FileMover::identity(path));
    }
};

// Where an unsettled restore is putting an item back, as recorded on the item (see
// ActionItem::undoPath).
struct UndoPlace
{
    QString path;
    bool copied = false; // the complete copy lies at `path`
    CopyMark mark; // the complete copy, about to take `path`
    bool placeholder = false; // an empty placeholder Folby made may lie at `path`

    static UndoPlace decoded(const QString &given)
    {
        UndoPlace place;
        QString text = given;
        if (text.startsWith(QLatin1Char('?'))) {
            place.placeholder = true;
            text = text.mid(1);
        }
        if (text.startsWith(QLatin1Char('+'))) {
            place.path = text.mid(1);
            place.copied = true;
        } else if (text.startsWith(QLatin1Char('~'))) {
            const qsizetype first = text.indexOf(QLatin1Char('\t'));
            const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('\t'), first + 1);
            if (second < 0)
                return place; // unreadable: no path, nothing is touched
            place.mark = CopyMark::decoded(QStringView(text).mid(1, second - 1));
            place.path = text.mid(second + 1);
        } else {
            place.path = text;
        }
        return place;
    }
};

// Follows one item's move in the journal: the place it is about to take, and
// across file systems the moment its complete copy is in place.
class ItemJournal : public MoveObserver
{
public:
    ItemJournal(
        FolbyDatabase &db, qint64 itemID, std::function<void(FileActions::Checkpoint)> checkpoint)
        : m_db(db)
        , m_itemID(itemID)
        , m_checkpoint(std::move(checkpoint))
    { }

    void aboutToPlace(const QString &target) override
    {
        record(target, m_copying);
        m_checkpoint(FileActions::Checkpoint::FileIntended);
    }
    void copyMade(const QString &target, const QString &partial, const QString &identity) override
    {
        m_copying = ActionItem::copyingPrefix() + CopyMark { partial, identity }.encoded();
        record(target, m_copying);
        m_checkpoint(FileActions::Checkpoint::CopyMade);
    }
    void copied(const QString &target) override
    {
        m_checkpoint(FileActions::Checkpoint::CopyPlaced);
        record(target, ActionItem::copiedStamp());
        m_checkpoint(FileActions::Checkpoint::FileCopied);
    }
    void placeholderAhead(const QString &target) override
    {
        record(target, ActionItem::placeholderPrefix() + m_copying.value_or(QString()));
    }
    void placeholderMade(const QString &) override
    {
        m_checkpoint(FileActions::Checkpoint::PlaceholderMade);
    }

private:
    void record(const QString &target, const std::optional<QString> &stamp)
    {
        try {
            m_db.intendItem(m_itemID, target, stamp);
        } catch (const Error &e) {
            qCWarning(lcActions) << "journal: could not record the place of item" << m_itemID
                                 << target << ":" << e.message();
            throw JournalUnavailable();
        }
    }

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
    std::optional<QString> m_copying; // the copy's mark, once it is complete
};

// Follows a restore: where the item is about to be put back, recorded on the item
// (a leading "+" once its complete copy is there across file systems).
class UndoJournal : public MoveObserver
{
public:
    // `recorded`: the place already recorded on the item, not written again.
    UndoJournal(FolbyDatabase &db, qint64 itemID,
        std::function<void(FileActions::Checkpoint)> checkpoint, QString recorded = {})
        : m_db(db)
        , m_itemID(itemID)
        , m_checkpoint(std::move(checkpoint))
        , m_recorded(std::move(recorded))
    { }

    void aboutToPlace(const QString &target) override
    {
        if (target != m_recorded)
            record(m_copying.isEmpty() ? target
                                       : QLatin1Char('~') + m_copying + QLatin1Char('\t') + target);
        m_recorded.clear();
        m_checkpoint(FileActions::Checkpoint::FileIntended);
    }
    void copyMade(const QString &target, const QString &partial, const QString &identity) override
    {
        m_copying = CopyMark { partial, identity }.encoded();
        record(QLatin1Char('~') + m_copying + QLatin1Char('\t') + target);
        m_checkpoint(FileActions::Checkpoint::CopyMade);
    }
    void copied(const QString &target) override
    {
        m_checkpoint(FileActions::Checkpoint::CopyPlaced);
        record(QLatin1Char('+') + target);
        m_checkpoint(FileActions::Checkpoint::FileCopied);
    }
    void placeholderAhead(const QString &target) override
    {
        record(QLatin1Char('?')
            + (m_copying.isEmpty() ? target
                                   : QLatin1Char('~') + m_copying + QLatin1Char('\t') + target));
    }
    void placeholderMade(const QString &) override
    {
        m_checkpoint(FileActions::Checkpoint::PlaceholderMade);
    }

private:
    void record(const QString &value)
    {
        try {
            m_db.setUndoPath(m_itemID, value);
        } catch (const Error &e) {
            qCWarning(lcActions) << "journal: could not record the restore of item" << m_itemID
                                 << ":" << e.message();
            throw JournalUnavailable();
        }
    }

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
    QString m_recorded;
    QString m_copying; // the copy's mark, once it is complete
};

// Removes what lies at `path` when it is an empty placeholder: an empty file or an
// empty folder (anything with content is left alone). True when it was removed.
inline bool dropPlaceholder(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return false;
    const bool removed = S_ISDIR(st.st_mode)
        ? ::rmdir(bytes.constData()) == 0
        : S_ISREG(st.st_mode) && st.st_size == 0 && ::unlink(bytes.constData()) == 0;
    if (removed)
        qCInfo(lcActions) << "recovery: removed the placeholder left at" << path;
    return removed;
}

// Removes the folders an action made that are empty now, from `folder` up to and
// including `made`.
inline void removeEmptyMadeFolders(QString folder, const QString &made)
{
    if (made.isEmpty() || !(folder == made || folder.startsWith(made + QLatin1Char('/'))))
        return;
    for (;;) {
        if (::rmdir(QFile::encodeName(folder).constData()) != 0)
            return; // not empty (or gone): the folders above stay too
        if (folder == made)
            return;
        folder = parentOf(folder);
    }
}

// What identifies the item `name` of `dirfd` (not following a link): its inode and,
// where the file system keeps it, its birth time, so a file deleted and another
// saved under its name (which may get the same inode) is told apart; `withSize`
// adds the size, for items nobody edits (archives). Empty when nothing lies there.
// `device` receives the file system the item lies on.
inline QString identityAt(int dirfd, const QString &name, bool withSize, dev_t *device = nullptr)
{
    struct statx sx;
    if (::statx(dirfd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW,
            STATX_INO | STATX_BTIME | STATX_SIZE, &sx)
        != 0)
        return {};
    QString identity = QStringLiteral("i%1").arg(quint64(sx.stx_ino));
    if (sx.stx_mask & STATX_BTIME)
        identity += QStringLiteral(" b%1.%2")
                        .arg(qint64(sx.stx_btime.tv_sec))
                        .arg(quint32(sx.stx_btime.tv_nsec));
    if (withSize)
        identity += QStringLiteral(" s%1").arg(quint64(sx.stx_size));
    if (device)
        *device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return identity;
}

inline QString identityOf(const QString &path) { return identityAt(AT_FDCWD, path, false); }

// The inode of the entry `name` of `dirfd` (not following a link), for the index.
inline std::optional<qint64> inodeAt(int dirfd, const QString &name)
{
    struct stat st;
    if (::fstatat(dirfd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return qint64(st.st_ino);
}

// The index follows an item Folby moved from `from` to `to`: its own row (`inode`, its
// inode there) and, for a folder, the rows of everything inside it, which take their
// new inodes when the folder was `copied` across file systems. All or nothing; throws
// what the database throws.
inline void indexFollows(FolbyDatabase &db, const QString &from, const QString &to,
    std::optional<qint64> inode, bool copied)
{
    struct stat st;
    const bool folder = ::lstat(QFile::encodeName(to).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    QHash<QString, qint64> inodes;
    if (folder && copied) {
        QDirIterator it(to, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                inodes.insert(path, qint64(st.st_ino));
        }
    }
    db.writeTogether([&] {
        db.movePath(from, to, inode);
        if (folder)
            db.movePathsUnder(from, to, inodes);
    });
}

// The part of an identity that names the file itself (inode and birth time), without
// what describes its content.
inline QString namingPart(const QString &identity)
{
    QStringList parts;
    for (const QString &field : identity.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (field.startsWith(QLatin1Char('i')) || field.startsWith(QLatin1Char('b')))
            parts.append(field);
    }
    return parts.join(QLatin1Char(' '));
}

// `identity` with its naming part replaced by `naming`, the rest kept.
inline QString withNaming(const QString &identity, const QString &naming)
{
    QStringList parts { naming };
    for (const QString &field : identity.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!field.startsWith(QLatin1Char('i')) && !field.startsWith(QLatin1Char('b')))
            parts.append(field);
    }
    return parts.join(QLatin1Char(' '));
}

// The file system of `folder`, or of its nearest folder that exists; 0 when none.
inline dev_t deviceNear(QString folder)
{
    struct stat st;
    while (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (folder == QLatin1String("/") || folder.isEmpty())
            return 0;
        folder = parentOf(folder);
    }
    return st.st_dev;
}

// deviceNear(), each folder looked up once.
inline dev_t deviceNear(QHash<QString, dev_t> &cache, const QString &folder)
{
    auto it = cache.constFind(folder);
    if (it == cache.cend())
        it = cache.insert(folder, deviceNear(folder));
    return *it;
}

// A file that Folby itself gave a new identity (copied back across file systems by
// the undo of an item of batch `batchID` to `place`, that item's original path): the
// items of earlier actions that left it there know it by `from`, it is `to` now.
struct NewIdentity
{
    QString from;
    QString to;
    QString place;
    qint64 batchID = 0;
};

// The new identity of a file put back as the entry `name` of `dirfd` by the undo of
// `item`, when it is not the `before` the item recorded (the file was copied across
// file systems); else nothing.
inline std::optional<NewIdentity> newIdentityAt(
    const ActionItem &item, const QString &before, int dirfd, const QString &name)
{
    if (before.isEmpty())
        return std::nullopt;
    NewIdentity change;
    change.from = before;
    change.to = identityAt(dirfd, name, false);
    change.place = item.originalPath;
    change.batchID = item.batchID;
    if (change.to.isEmpty() || namingPart(change.to) == namingPart(before))
        return std::nullopt;
    return change;
}

// Folders one action works in, each opened on first use and kept open for the next
// items from it, but never more than `capacity` at once: a batch may take files from
// more folders than the process may hold open. The folder used longest ago is closed
// first (a caller still holding it keeps it open until it lets go). A folder that
// could not be opened fails again the same way without being tried again.
class FolderCache
{
public:
    struct Opened
    {
        std::shared_ptr<FileMover::Folder> folder;
        dev_t device = 0; // what the folder was when opened
        ino_t inode = 0;
    };
    using Opener = std::function<FileMover::Folder(const QString &)>;

    explicit FolderCache(Opener open, qsizetype capacity = 32)
        : m_opener(std::move(open))
        , m_capacity(capacity)
    { }

    // Throws what opening the folder threw.
    Opened get(const QString &path)
    {
        if (const auto failed = m_failures.constFind(path); failed != m_failures.cend())
            std::rethrow_exception(*failed);
        auto it = m_open.find(path);
        if (it == m_open.end()) {
            Entry entry;
            try {
                entry.opened.folder = std::make_shared<FileMover::Folder>(m_opener(path));
            } catch (...) {
                m_failures.insert(path, std::current_exception());
                throw;
            }
            struct stat st;
            if (::fstat(entry.opened.folder->fd(), &st) == 0) {
                entry.opened.device = st.st_dev;
                entry.opened.inode = st.st_ino;
            }
            if (m_open.size() >= m_capacity)
                closeOldest();
            it = m_open.insert(path, entry);
        }
        it->lastUse = ++m_uses;
        return it->opened;
    }

    void clear() { m_open.clear(); }

private:
    struct Entry
    {
        Opened opened;
        quint64 lastUse = 0;
    };

    void closeOldest()
    {
        auto oldest = m_open.begin();
        for (auto it = m_open.begin(); it != m_open.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        if (oldest != m_open.end())
            m_open.erase(oldest);
    }

    Opener m_opener;
    qsizetype m_capacity;
    QHash<QString, Entry> m_open;
    QHash<QString, std::exception_ptr> m_failures;
    quint64 m_uses = 0;
};

// The items of earlier actions follow the files Folby gave a new identity, so that
// putting them back finds their files. From the place the file came back to, the
// file's own history is followed back: the latest earlier item that left it at that
// place under its old identity, then the one that left it at that item's original
// place, and so on, until the item that brought it onto this file system. An earlier
// item that moved or renamed a folder holding the place is passed through: before it,
// the file lay at the same place below the folder's earlier path. Each item found
// knows the file by its new identity; other items that happen to hold the same old
// identity (an inode used again) are left as they are.
inline void followNewIdentities(FolbyDatabase &db, const QList<NewIdentity> &changes)
{
    if (changes.isEmpty())
        return;
    QList<ActionItem> stamped;
    try {
        stamped = db.stampedItems();
    } catch (...) {
        qCWarning(lcActions) << "journal: the items that know" << changes.size()
                             << "moved files could not be read:"
                             << FileActions::failureText(std::current_exception());
        return;
    }
    QHash<QString, QList<qsizetype>> byResult; // index in `stamped`, by result path
    for (qsizetype i = 0; i < stamped.size(); ++i) {
        if (stamped[i].action != QLatin1String("trash")) // known by what lies in the trash
            byResult[*stamped[i].resultPath].append(i);
    }
    QHash<qint64, QString> rewritten;
    for (const NewIdentity &change : changes) {
        const QString old = namingPart(change.from);
        QString place = change.place;
        qint64 before = change.batchID;
        for (;;) {
            // The latest earlier item that left the file at `place`, or that took a
            // folder holding `place` there.
            const ActionItem *latest = nullptr;
            ItemStamp latestStamp;
            bool exact = false;
            for (QString at = place; !at.isEmpty(); at = parentOf(at)) {
                for (const qsizetype i : byResult.value(at)) {
                    const ActionItem &item = stamped[i];
                    if (item.batchID >= before || (latest && item.batchID <= latest->batchID))
                        continue;
                    ItemStamp stamp = ItemStamp::decoded(rewritten.contains(item.id)
                            ? std::optional(rewritten[item.id])
                            : item.stamp);
                    if (at == place && namingPart(stamp.identity) != old)
                        continue;
                    latest = &item;
                    latestStamp = stamp;
                    exact = at == place;
                }
                if (at == QLatin1String("/"))
                    break;
            }
            if (!latest)
                break;
            before = latest->batchID;
            if (!exact) {
                place = latest->originalPath + place.mid(latest->resultPath->size());
                continue;
            }
            latestStamp.identity = withNaming(latestStamp.identity, namingPart(change.to));
            rewritten.insert(latest->id, latestStamp.encoded());
            // That item brought the file here from another file system: before it,
            // the file was known otherwise.
            if (!latestStamp.before.isEmpty())
                break;
            place = latest->originalPath;
        }
    }
    QList<QPair<qint64, QString>> stamps;
    for (auto it = rewritten.cbegin(); it != rewritten.cend(); ++it)
        stamps.append({ it.key(), it.value() });
    try {
        db.setItemStamps(stamps);
    } catch (...) {
        qCWarning(lcActions) << "journal:" << stamps.size()
                             << "items could not learn the new identity of their file:"
                             << FileActions::failureText(std::current_exception());
    }
}

// The permission bits of each item inside the folder at `folder` (links left out), by
// its path below the folder.
inline QHash<QString, mode_t> modesInside(const QString &folder)
{
    QHash<QString, mode_t> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    struct stat st;
    while (it.hasNext()) {
        const QString path = it.next();
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
            found.insert(path.mid(folder.size() + 1), st.st_mode & 07777);
    }
    return found;
}

// The modes a copy across file systems could not keep, for the item's stamp: `before`
// (the item's own) and `inside` (a folder's items) where what lies at `now` has others.
inline void noteLostModes(
    ItemStamp &stamp, mode_t before, const QHash<QString, mode_t> &inside, const QString &now)
{
    struct stat st;
    if (::lstat(QFile::encodeName(now).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    if ((st.st_mode & 07777) != before)
        stamp.mode = QString::number(before, 8);
    if (inside.isEmpty())
        return;
    const QHash<QString, mode_t> after = modesInside(now);
    QStringList lines;
    for (auto it = inside.cbegin(); it != inside.cend(); ++it) {
        if (after.contains(it.key()) && after.value(it.key()) != it.value())
            lines.append(it.key() + QLatin1Char('\t') + QString::number(it.value(), 8));
    }
    lines.sort();
    stamp.modesInside = lines.join(QLatin1Char('\n'));
}

// Puts back on an item brought back to `path` the modes its stamp kept.
inline void putBackModes(const ItemStamp &stamp, const QString &path)
{
    const auto apply = [](const QString &at, const QString &octal) {
        bool ok = false;
        const mode_t mode = mode_t(octal.toUInt(&ok, 8));
        struct stat st;
        const QByteArray bytes = QFile::encodeName(at);
        if (!ok || ::lstat(bytes.constData(), &st) != 0 || S_ISLNK(st.st_mode)
            || (st.st_mode & 07777) == mode)
            return;
        if (::chmod(bytes.constData(), mode) != 0)
            qCWarning(lcActions) << "restore: the mode of" << at
                                 << "could not be put back:" << strerror(errno);
    };
    // Inside first, deepest last path first, so a folder's own mode comes after its items.
    QStringList lines = stamp.modesInside.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(lines.begin(), lines.end(), std::greater<QString>());
    for (const QString &line : std::as_const(lines)) {
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        if (tab > 0 && !line.left(tab).split(QLatin1Char('/')).contains(QStringLiteral("..")))
            apply(path + QLatin1Char('/') + line.left(tab), line.mid(tab + 1));
    }
    if (!stamp.mode.isEmpty())
        apply(path, stamp.mode);
}

// What identifies each item inside the folder at `folder` (links not followed), by
// its path below the folder.
inline QHash<QString, QString> identitiesInside(const QString &folder)
{
    QHash<QString, QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.insert(path.mid(folder.size() + 1), identityAt(AT_FDCWD, path, false));
    }
    return found;
}

// The items inside a folder about to be copied to another file system by a move or a
// put-back (the entry `name` of `from`, going into `to`): what identifies each of them
// now. Empty when it is no folder or stays on its file system.
inline QHash<QString, QString> insideBeforeCopy(
    const FileMover::Folder &from, const QString &name, const FileMover::Folder &to)
{
    struct stat item, into;
    if (::fstatat(from.fd(), QFile::encodeName(name).constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(item.st_mode) || ::fstat(to.fd(), &into) != 0 || into.st_dev == item.st_dev)
        return {};
    return identitiesInside(from.child(name));
}

// The items inside a folder Folby copied to another file system, now inside `now`:
// each is a new identity, which the earlier actions that left it at its place below
// `place` (before the action of batch `batchID`) must know.
inline QList<NewIdentity> insideChanged(
    const QHash<QString, QString> &before, const QString &now, const QString &place, qint64 batchID)
{
    QList<NewIdentity> changes;
    if (before.isEmpty())
        return changes;
    const QHash<QString, QString> after = identitiesInside(now);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString to = after.value(it.key());
        if (it.value().isEmpty() || to.isEmpty() || namingPart(to) == namingPart(it.value()))
            continue;
        changes.append({ it.value(), to, place + QLatin1Char('/') + it.key(), batchID });
    }
    return changes;
}

// Across file systems a complete copy is placed under its final name before the
// journal knows it is complete, and the original is removed only after that. When
// the item at `copy` is that copy (`mark`), made while the original is still whole,
// it is removed, so nothing is left doubled; anything else there is left alone. True
// when it was removed.
inline bool dropPlacedCopy(const QString &copy, const CopyMark &mark, const QString &original)
{
    if (!mark.isAt(copy))
        return false;
    try {
        FileMover::removeTree(copy);
    } catch (...) {
        qCWarning(lcActions) << "recovery: the copy at" << copy << "of" << original
                             << "could not be removed:"
                             << FileActions::failureText(std::current_exception());
        return false;
    }
    qCInfo(lcActions) << "recovery: removed the unrecorded copy at" << copy << "of" << original;
    return true;
}

} // namespace folby::detail
