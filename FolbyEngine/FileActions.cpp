#include "FolbyEngine/FileActions.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"
#include "FolbyEngine/EventHub.h"
#include "FolbyPlatform/FileFacts.h"
#include "FolbyPlatform/FileMover.h"
#include "FolbyPlatform/FsError.h"
#include "FolbyPlatform/MoveObserver.h"
#include "FolbyPlatform/OpenFiles.h"
#include "FolbyPlatform/RunningPrograms.h"
#include "FolbyPlatform/TrashBackend.h"
#include "FolbyPlatform/ZipWriter.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyStore/LibraryLock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folby {

namespace {

const QString &textNotOnThisComputer()
{
    static const QString t = QStringLiteral("It's only in the cloud, not on this computer.");
    return t;
}
const QString &textOpenElsewhere()
{
    static const QString t = QStringLiteral("It's open in another app.");
    return t;
}
const QString &textRunning()
{
    static const QString t = QStringLiteral("The app is running.");
    return t;
}
const QString &textGone()
{
    static const QString t = QStringLiteral("It was already moved or deleted.");
    return t;
}
const QString &textReplaced()
{
    static const QString t = QStringLiteral("It changed since Folby last looked at it.");
    return t;
}
const QString &textAlreadyThere()
{
    static const QString t = QStringLiteral("It's already in that folder.");
    return t;
}
const QString &textEnterDifferentName()
{
    static const QString t = QStringLiteral("Enter a different name.");
    return t;
}
const QString &textNameTaken()
{
    static const QString t = QStringLiteral("A file with that name already exists.");
    return t;
}
const QString &textCouldntRecord()
{
    static const QString t = QStringLiteral("Couldn't record the change.");
    return t;
}
const QString &textCouldntZip()
{
    static const QString t = QStringLiteral("Couldn't create the zip.");
    return t;
}
const QString &textPermission()
{
    static const QString t = QStringLiteral("Folby doesn't have permission to move it.");
    return t;
}
const QString &textDiskNotConnected()
{
    static const QString t = QStringLiteral("The disk isn't connected.");
    return t;
}
const QString &textInterruptedBefore()
{
    static const QString t = QStringLiteral("Interrupted before it moved.");
    return t;
}
const QString &textInterruptedAfter()
{
    static const QString t = QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.");
    return t;
}

// The journal could not record a step: the action stops before the file is touched.
class JournalUnavailable : public Error
{
public:
    JournalUnavailable()
        : Error(textCouldntRecord())
    {
    }
};

QString parentOf(const QString &path)
{
    return PathText::deletingLastComponent(path);
}

QString lastComponent(const QString &path)
{
    return PathText::lastComponent(path);
}

std::optional<QString> realPathOf(const QString &path)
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
bool isMalformedPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || !path.startsWith(QLatin1Char('/')))
        return true;
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// The path as it really is: its folder with every symbolic link resolved, plus its
// last component (a link itself is acted on as a link). A folder that does not
// exist leaves the path as written.
QString realItemPath(const QString &path)
{
    const QString standardized = PathText::standardized(path);
    const auto folder = realPathOf(parentOf(standardized));
    if (!folder)
        return standardized;
    const QString name = lastComponent(standardized);
    return *folder == QLatin1String("/") ? QLatin1Char('/') + name : *folder + QLatin1Char('/') + name;
}

// An absolute folder path with its symbolic links and ".." resolved as far as the
// folder exists; the part that does not exist yet is cleaned as text. Nothing when
// it resolves to a path that isn't valid text.
std::optional<QString> normalizedFolder(const QString &given)
{
    QString path = PathText::standardized(QDir::isAbsolutePath(given) ? given : QDir::home().absoluteFilePath(given));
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
// is judged as it really is (links resolved), against the roots, the home folder
// and the data folder both as given and as they really are.
struct Safety
{
    QStringList roots;
    QString home = QDir::homePath();
    QString dataDir = DataDirectory::root();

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
    }

    std::optional<QString> refusal(const QString &path) const
    {
        if (isMalformedPath(path))
            return SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason();
        const auto realPath = realItem(path);
        if (!realPath)
            return PathText::unreadableText();
        const QString &real = *realPath;
        if (const auto refused = SafetyPolicy::check(real, roots, home, dataDir))
            return refused->reason();
        // Folby's own data, reached under another name, is never touched.
        if (const auto refused = SafetyPolicy::check(PathText::standardized(path), roots, home,
                                                     DataDirectory::root());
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
        const auto refused = SafetyPolicy::check(*realFolder, roots, home, dataDir);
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

std::optional<QString> notOnThisComputer(const FileItem &file)
{
    const auto st = FileFacts::stat(file.path);
    if (st && st->isDataless)
        return textNotOnThisComputer();
    return std::nullopt;
}

// The path as it is now must still be the file that was indexed: not a symbolic
// link put in its place, not another file under the same name. A path that does
// not exist passes (the action then fails or skips it on its own terms).
std::optional<QString> replacedSinceIndexed(const FileItem &file)
{
    const auto st = FileFacts::stat(file.path);
    if (!st)
        return std::nullopt;
    if (st->isSymlink || (file.inode != 0 && st->inode != file.inode))
        return textReplaced();
    return std::nullopt;
}

// True when `path` (a resolved path) leads, without a link at its end, to the very
// folder that `folder` holds open, and that folder is still linked in.
bool leadsTo(const QString &path, const FileMover::Folder &folder)
{
    struct stat byPath, opened;
    if (::lstat(QFile::encodeName(path).constData(), &byPath) != 0 || ::fstat(folder.fd(), &opened) != 0)
        return false;
    return S_ISDIR(byPath.st_mode) && byPath.st_dev == opened.st_dev && byPath.st_ino == opened.st_ino
        && opened.st_nlink > 0 && folder.path() == path;
}

// A cleaned name that can stand as one path component: not empty, not "." or
// "..", and without a NUL, which would cut the path short at the system call.
bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(0));
}

qint64 trashBytes(const FileItem &file)
{
    return file.privateSize.value_or(file.size);
}

// Checked again right before a file is touched, since it may have changed
// while the batch was being recorded: fails the file with the check's text.
void ensureStillIndexed(const FileItem &file)
{
    if (const auto replaced = replacedSinceIndexed(file))
        throw Error(*replaced);
}

// The top folder of the mount that holds `path` (or its nearest existing folder).
QString volumeOf(const QString &path)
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
bool isConnected(const QString &top)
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
// the item there (trash items), the volumes of its two places, and the topmost
// folder the action made for it. One line of space-separated fields.
struct ItemStamp
{
    QString identity;       // the trash back-end's stamp of the item
    QString resultVolume;   // top folder of the result path's volume
    QString originalVolume; // top folder of the original path's volume
    QString made;           // topmost folder the action created for the item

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
        return fields.join(QLatin1Char(' '));
    }

    static ItemStamp decoded(const std::optional<QString> &text)
    {
        ItemStamp stamp;
        if (!text || *text == ActionItem::copiedStamp())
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
            default:
                break;
            }
        }
        return stamp;
    }
};

// Follows one item's move in the journal: the place it is about to take, and
// across file systems the moment its complete copy is in place.
class ItemJournal : public MoveObserver
{
public:
    ItemJournal(FolbyDatabase &db, qint64 itemID, std::function<void(FileActions::Checkpoint)> checkpoint)
        : m_db(db)
        , m_itemID(itemID)
        , m_checkpoint(std::move(checkpoint))
    {
    }

    void aboutToPlace(const QString &target) override
    {
        record(target, false);
        m_checkpoint(FileActions::Checkpoint::FileIntended);
    }
    void copied(const QString &target) override
    {
        m_checkpoint(FileActions::Checkpoint::CopyPlaced);
        record(target, true);
        m_checkpoint(FileActions::Checkpoint::FileCopied);
    }

private:
    void record(const QString &target, bool copied)
    {
        try {
            m_db.intendItem(m_itemID, target, copied);
        } catch (const Error &e) {
            qCWarning(lcActions) << "journal: could not record the place of item" << m_itemID << target << ":"
                                 << e.message();
            throw JournalUnavailable();
        }
    }

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
};

// Follows a restore: where the item is about to be put back, recorded on the item
// (a leading "+" once its complete copy is there across file systems).
class UndoJournal : public MoveObserver
{
public:
    // `recorded`: the place already recorded on the item, not written again.
    UndoJournal(FolbyDatabase &db, qint64 itemID, std::function<void(FileActions::Checkpoint)> checkpoint,
                QString recorded = {})
        : m_db(db)
        , m_itemID(itemID)
        , m_checkpoint(std::move(checkpoint))
        , m_recorded(std::move(recorded))
    {
    }

    void aboutToPlace(const QString &target) override
    {
        if (target != m_recorded)
            record(target);
        m_recorded.clear();
        m_checkpoint(FileActions::Checkpoint::FileIntended);
    }
    void copied(const QString &target) override
    {
        m_checkpoint(FileActions::Checkpoint::CopyPlaced);
        record(QLatin1Char('+') + target);
        m_checkpoint(FileActions::Checkpoint::FileCopied);
    }

private:
    void record(const QString &value)
    {
        try {
            m_db.setUndoPath(m_itemID, value);
        } catch (const Error &e) {
            qCWarning(lcActions) << "journal: could not record the restore of item" << m_itemID << ":" << e.message();
            throw JournalUnavailable();
        }
    }

    FolbyDatabase &m_db;
    qint64 m_itemID;
    std::function<void(FileActions::Checkpoint)> m_checkpoint;
    QString m_recorded;
};

// Removes the folders an action made that are empty now, from `folder` up to and
// including `made`.
void removeEmptyMadeFolders(QString folder, const QString &made)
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
QString identityAt(int dirfd, const QString &name, bool withSize)
{
    struct statx sx;
    if (::statx(dirfd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_SIZE,
                &sx)
        != 0)
        return {};
    QString identity = QStringLiteral("i%1").arg(quint64(sx.stx_ino));
    if (sx.stx_mask & STATX_BTIME)
        identity += QStringLiteral(" b%1.%2").arg(qint64(sx.stx_btime.tv_sec)).arg(quint32(sx.stx_btime.tv_nsec));
    if (withSize)
        identity += QStringLiteral(" s%1").arg(quint64(sx.stx_size));
    return identity;
}

QString identityOf(const QString &path)
{
    return identityAt(AT_FDCWD, path, false);
}

dev_t deviceOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// Across file systems a complete copy is first placed under its final name and only
// then recorded as complete, and the original is removed only after that. A copy at
// `copy` on another file system than `original` with the digest of the original is
// that copy, made while the original is still whole: it is removed, so nothing is
// left doubled. True when it was.
bool dropUnrecordedCopy(const QString &copy, const QString &original)
{
    const dev_t copyDevice = deviceOf(copy);
    const dev_t originalDevice = deviceOf(original);
    if (copyDevice == 0 || originalDevice == 0 || copyDevice == originalDevice)
        return false;
    const QString stamp = FileMover::treeStamp(copy);
    if (stamp.isEmpty() || stamp != FileMover::treeStamp(original))
        return false;
    try {
        FileMover::removeTree(copy);
    } catch (...) {
        qCWarning(lcActions) << "recovery: the copy at" << copy << "of" << original
                             << "could not be removed:" << FileActions::failureText(std::current_exception());
        return false;
    }
    qCInfo(lcActions) << "recovery: removed the unrecorded copy at" << copy << "of" << original;
    return true;
}

} // namespace

FileActions::FileActions(FolbyDatabase &db, EventHub &events, std::shared_ptr<TrashBackend> trashBackend,
                         RootsProvider rootsProvider)
    : m_db(db)
    , m_events(events)
    , m_trash(std::move(trashBackend))
    , m_rootsProvider(std::move(rootsProvider))
    , m_queue(QStringLiteral("folby.actions"))
{
}

FileActions::~FileActions() = default;

void FileActions::setCheckpointForTesting(std::function<void(Checkpoint)> checkpoint)
{
    m_checkpoint = std::move(checkpoint);
}

void FileActions::checkpoint(Checkpoint point)
{
    if (m_checkpoint)
        m_checkpoint(point);
}

QString FileActions::failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FsError &e) {
        return FsError::isPermission(e.code()) ? textPermission() : e.message();
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

QString FileActions::restoredName(const QString &path)
{
    return FileMover::freeName(path, FileMover::Naming::Restored);
}

QString FileActions::cleanedName(const QString &name)
{
    QString cleaned = name.trimmed();
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    return cleaned;
}

bool FileActions::finishChanged(qint64 itemID, const QString &resultPath, const std::optional<QString> &note,
                                const std::optional<QString> &stamp)
{
    try {
        m_db.finishItem(itemID, ActionItem::Status::done, resultPath, note, true, stamp);
        return true;
    } catch (...) {
        const QString reason = failureText(std::current_exception());
        qCWarning(lcActions) << "journal: could not mark item" << itemID << "done at" << resultPath << ":" << reason;
        try {
            m_db.finishItem(itemID, ActionItem::Status::failed, resultPath, reason, true, stamp);
        } catch (...) {
            // Left pending with its place recorded: written again before the next
            // operation (a restore meanwhile knows it), else the next start settles it.
            qCWarning(lcActions) << "journal: item" << itemID << "left pending at" << resultPath;
            m_unrecorded.append({itemID, resultPath, stamp, ActionItem::Status::done, std::nullopt});
        }
        return false;
    }
}

bool FileActions::writeUnrecorded()
{
    if (m_unrecorded.isEmpty())
        return true;
    try {
        m_db.finishItemsDone(m_unrecorded);
        qCInfo(lcActions) << "journal:" << m_unrecorded.size() << "changed items written done late";
        m_unrecorded.clear();
        return true;
    } catch (...) {
        qCWarning(lcActions) << "journal:" << m_unrecorded.size()
                             << "changed items still can't be written done:" << failureText(std::current_exception());
        return false;
    }
}

void FileActions::finishFailed(qint64 itemID, const QString &reason)
{
    try {
        m_db.finishItem(itemID, ActionItem::Status::failed, std::nullopt, reason, true);
    } catch (...) {
        qCWarning(lcActions) << "journal: could not mark item" << itemID << "failed:"
                             << failureText(std::current_exception());
    }
}

void FileActions::stopBatch(ActionOutcome &outcome, const QList<FileItem> &files, const QList<qint64> &itemIDs,
                            qsizetype from)
{
    for (qsizetype i = from; i < files.size(); ++i) {
        outcome.failed.append({files[i].name, textCouldntRecord()});
        finishFailed(itemIDs.value(i), textCouldntRecord());
    }
}

void FileActions::sendFinished(qint64 batchID)
{
    m_events.send(EngineEvent::libraryChanged());
    m_events.send(EngineEvent::actionFinished(batchID));
}

// Trash ------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::trash(const QList<FileItem> &files, const QString &title, const QString &source)
{
    return m_queue.run([this, files, title, source] { return runTrash(files, title, source); });
}

ActionOutcome FileActions::runTrash(const QList<FileItem> &files, const QString &title, const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    if (files.isEmpty())
        return outcome;
    const Safety safety(m_rootsProvider());
    const QSet<QString> open = OpenFiles::paths();
    const QSet<QString> running = RunningPrograms::paths();

    QList<FileItem> chosen;
    for (const FileItem &file : files) {
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = notOnThisComputer(file);
        if (!refused && (open.contains(file.path) || open.contains(safety.realItem(file.path).value_or(QString()))))
            refused = textOpenElsewhere();
        if (!refused && running.contains(file.path))
            refused = textRunning();
        if (!refused && !FileMover::exists(file.path))
            refused = textGone();
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused)
            outcome.skipped.append({file.name, *refused});
        else
            chosen.append(file);
    }
    if (chosen.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({QStringLiteral("trash"), file.path, trashBytes(file)});
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("trash"), title, source, planned);
    } catch (...) {
        qCWarning(lcActions) << "trash: the batch could not be recorded:" << failureText(std::current_exception());
        for (const FileItem &file : chosen)
            outcome.failed.append({file.name, textCouldntRecord()});
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    // First every file's place in the trash is taken and recorded, then the trash's
    // records are made durable together, then the files move: each record is on disk
    // before its file moves, and the journal knows every place before any file does.
    struct Reserved
    {
        QString realFolder;
        QString name;
        QString slot; // empty: the back-end takes the file in one step
        QString failure;
    };
    QList<Reserved> reserved(chosen.size());
    QList<QPair<qint64, QString>> intents;
    // The folders the files come from, each opened once; before each file moves, its
    // folder's path must still lead to the very folder opened.
    QHash<QString, std::shared_ptr<FileMover::Folder>> sources;
    auto sourceFolder = [&sources](const QString &path) {
        std::shared_ptr<FileMover::Folder> &folder = sources[path];
        if (!folder)
            folder = std::make_shared<FileMover::Folder>(FileMover::Folder::open(path));
        return folder;
    };
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        Reserved &r = reserved[i];
        r.name = lastComponent(file.path);
        try {
            ensureStillIndexed(file);
            const FileMover::Folder &folder = *sourceFolder(parentOf(file.path));
            // Judged again through the folder as opened, which is what is acted on.
            if (const auto refused = safety.refusal(folder.child(r.name)))
                throw Error(*refused);
            r.realFolder = folder.path();
            r.slot = m_trash->reserve(folder, r.name);
            if (!r.slot.isEmpty())
                intents.append({begun.items.value(i), r.slot});
        } catch (...) {
            r.failure = failureText(std::current_exception());
        }
    }
    bool journalOk = true;
    try {
        if (!intents.isEmpty())
            m_db.intendItems(intents);
    } catch (...) {
        qCWarning(lcActions) << "trash: the places could not be recorded:" << failureText(std::current_exception());
        journalOk = false;
    }
    try {
        m_trash->syncReservations();
    } catch (...) {
        qCWarning(lcActions) << "trash: the trash records could not be synced:"
                             << failureText(std::current_exception());
        journalOk = false;
    }
    if (!journalOk) {
        for (const Reserved &r : std::as_const(reserved)) {
            if (!r.slot.isEmpty())
                m_trash->forget(r.slot);
        }
        stopBatch(outcome, chosen, begun.items, 0);
        sendFinished(begun.batch);
        outcome.batchID = begun.batch;
        return outcome;
    }
    if (!intents.isEmpty())
        checkpoint(Checkpoint::FileIntended);

    // Every file's place is in the journal before it moves, so a file that moved and
    // whose "done" is not written yet is found in the trash by recoverPending(): the
    // "done" states are written in groups, one transaction each.
    QList<FinishedActionItem> unwritten;
    QList<qsizetype> unwrittenIndex; // of each unwritten item in `chosen`
    auto writeDone = [&] {
        bool recorded = true;
        if (unwritten.isEmpty())
            return recorded;
        try {
            m_db.finishItemsDone(unwritten);
        } catch (...) {
            qCWarning(lcActions) << "journal: could not mark" << unwritten.size()
                                 << "trashed items done together:" << failureText(std::current_exception());
            // One by one: each is written "done", or "failed" with where it lies, or
            // kept to be written later; each that isn't "done" is reported.
            for (qsizetype k = 0; k < unwritten.size(); ++k) {
                const FinishedActionItem &item = unwritten[k];
                if (finishChanged(item.id, item.resultPath, std::nullopt, item.stamp))
                    continue;
                recorded = false;
                const FileItem &file = chosen[unwrittenIndex[k]];
                outcome.failed.append({file.name, textCouldntRecord()});
                --outcome.done;
                outcome.bytes -= trashBytes(file);
            }
        }
        unwritten.clear();
        unwrittenIndex.clear();
        checkpoint(Checkpoint::DoneWritten);
        return recorded;
    };
    auto stopAt = [&](qsizetype next) {
        for (qsizetype j = next; j < chosen.size(); ++j) {
            if (!reserved[j].slot.isEmpty())
                m_trash->forget(reserved[j].slot);
        }
        stopBatch(outcome, chosen, begun.items, next);
    };
    VolumeCache volumes;
    QStringList trashedPaths;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const Reserved &r = reserved[i];
        const qint64 itemID = begun.items.value(i);
        QString trashed;
        try {
            if (!r.failure.isEmpty())
                throw Error(r.failure);
            // Still the folder that was judged, reached by the path it was judged at.
            const std::shared_ptr<FileMover::Folder> opened = sourceFolder(r.realFolder);
            if (!leadsTo(r.realFolder, *opened))
                throw Error(textReplaced());
            const FileMover::Folder &folder = *opened;
            ensureStillIndexed(file);
            ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
            trashed = r.slot.isEmpty() ? m_trash->trashAt(folder, r.name, &journal)
                                       : m_trash->place(folder, r.name, r.slot, &journal);
        } catch (const JournalUnavailable &) {
            writeDone();
            stopAt(i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "trash:" << file.path << "failed:" << reason;
            // The place reserved for it is given up: no record of an item that
            // isn't in the trash.
            if (!r.slot.isEmpty())
                m_trash->forget(r.slot);
            outcome.failed.append({file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        stamp.identity = m_trash->stamp(trashed);
        stamp.resultVolume = volumes.of(parentOf(trashed));
        stamp.originalVolume = volumes.of(r.realFolder);
        unwritten.append({itemID, trashed, stamp.encoded(), ActionItem::Status::done, std::nullopt});
        unwrittenIndex.append(i);
        ++outcome.done;
        outcome.bytes += trashBytes(file);
        trashedPaths.append(file.path);
        if (unwritten.size() >= doneGroupSize && !writeDone()) {
            stopAt(i + 1);
            break;
        }
    }
    writeDone();
    m_trash->finishPlacing();
    sources.clear();
    try {
        m_db.deleteFiles(trashedPaths);
    } catch (...) {
        qCWarning(lcActions) << "trash: the index could not drop the trashed files:"
                             << failureText(std::current_exception());
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

// Move -------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::move(const QList<FileItem> &files, const QString &destination,
                                         const QString &title, const QString &source)
{
    return m_queue.run([this, files, destination, title, source] { return runMove(files, destination, title, source); });
}

ActionOutcome FileActions::runMove(const QList<FileItem> &files, const QString &destination, const QString &title,
                                   const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    if (files.isEmpty())
        return outcome;
    const Safety safety(m_rootsProvider());

    // The destination is judged as it really is, links and ".." resolved.
    const auto realFolder = normalizedFolder(destination);
    if (const auto refused = safety.destinationRefusal(realFolder)) {
        for (const FileItem &file : files)
            outcome.skipped.append({file.name, *refused});
        return outcome;
    }
    const QString folder = *realFolder;

    QList<FileItem> chosen;
    for (const FileItem &file : files) {
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = notOnThisComputer(file);
        if (!refused)
            refused = replacedSinceIndexed(file);
        // Already in that folder: nothing to do, and no "(restored)" copy of its name.
        if (!refused && parentOf(realItemPath(file.path)) == folder)
            refused = textAlreadyThere();
        if (refused) {
            outcome.skipped.append({file.name, *refused});
            continue;
        }
        chosen.append(file);
    }
    if (chosen.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    for (const FileItem &file : chosen)
        planned.append({QStringLiteral("move"), file.path, 0});
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("move"), title, source, planned);
    } catch (...) {
        qCWarning(lcActions) << "move: the batch could not be recorded:" << failureText(std::current_exception());
        for (const FileItem &file : chosen)
            outcome.failed.append({file.name, textCouldntRecord()});
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    // The destination is opened once (made when missing) and checked as opened;
    // every file goes into that very folder, whatever its path turns into meanwhile.
    FileMover::Folder target;
    QString made;
    QString targetFailure;
    try {
        target = FileMover::Folder::create(folder, &made);
        if (const auto refused = safety.destinationRefusal(target.path()))
            throw Error(*refused);
    } catch (...) {
        targetFailure = failureText(std::current_exception());
        qCWarning(lcActions) << "move: the destination" << folder << "could not be used:" << targetFailure;
    }

    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const FileItem &file = chosen[i];
        const qint64 itemID = begun.items.value(i);
        FileMover::Moved moved;
        QString realFolder;
        try {
            if (!targetFailure.isEmpty())
                throw Error(targetFailure);
            ensureStillIndexed(file);
            const FileMover::Folder from = FileMover::Folder::open(parentOf(file.path));
            const QString name = lastComponent(file.path);
            if (const auto refused = safety.refusal(from.child(name)))
                throw Error(*refused);
            realFolder = from.path();
            ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
            moved = FileMover::moveAt(from, name, target, file.name, FileMover::Naming::Restored, true, &journal);
        } catch (const JournalUnavailable &) {
            stopBatch(outcome, chosen, begun.items, i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "move:" << file.path << "failed:" << reason;
            outcome.failed.append({file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        stamp.identity = identityAt(target.fd(), lastComponent(moved.path), false);
        stamp.resultVolume = volumeOf(target.path());
        stamp.originalVolume = volumeOf(realFolder);
        stamp.made = made;
        const bool recorded = finishChanged(itemID, moved.path,
                                            moved.note.isEmpty() ? std::nullopt : std::optional<QString>(moved.note),
                                            stamp.encoded());
        try {
            m_db.movePath(file.path, moved.path);
        } catch (...) {
            qCWarning(lcActions) << "move: the index could not follow" << file.path << ":"
                                 << failureText(std::current_exception());
        }
        ++outcome.done;
        if (!recorded) {
            stopBatch(outcome, chosen, begun.items, i + 1);
            break;
        }
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

// Rename -----------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::renameBatch(const QList<QPair<FileItem, QString>> &renames, const QString &title,
                                                const QString &source)
{
    return m_queue.run([this, renames, title, source] { return runRenameBatch(renames, title, source); });
}

ActionOutcome FileActions::runRenameBatch(const QList<QPair<FileItem, QString>> &renames, const QString &title,
                                          const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    const Safety safety(m_rootsProvider());
    QSet<QString> claimed;
    struct Planned
    {
        FileItem file;
        QString wanted; // the folder plus the cleaned name
        QString target; // the name planned for it
        int k;          // the numbering step of the target
    };
    QList<Planned> kept;
    for (const auto &[file, newName] : renames) {
        const QString name = cleanedName(newName);
        if (!isUsableName(name) || name == file.name)
            continue;
        std::optional<QString> refused = safety.refusal(file.path);
        if (!refused)
            refused = replacedSinceIndexed(file);
        if (refused) {
            outcome.skipped.append({file.name, *refused});
            continue;
        }
        const QString wanted = parentOf(file.path) + QLatin1Char('/') + name;
        int k = 0;
        QString target = wanted;
        while (FileMover::exists(target) || claimed.contains(target))
            target = FileMover::candidate(wanted, ++k, FileMover::Naming::Numbered);
        claimed.insert(target);
        kept.append({file, wanted, target, k});
    }
    if (kept.isEmpty())
        return outcome;

    QList<PlannedActionItem> planned;
    QList<FileItem> keptFiles;
    for (const Planned &p : kept) {
        planned.append({QStringLiteral("rename"), p.file.path, 0});
        keptFiles.append(p.file);
    }
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"), title, source, planned);
    } catch (...) {
        qCWarning(lcActions) << "rename: the batch could not be recorded:" << failureText(std::current_exception());
        for (const Planned &p : kept)
            outcome.failed.append({p.file.name, textCouldntRecord()});
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Planned &p = kept[i];
        const qint64 itemID = begun.items.value(i);
        QString target;
        try {
            ensureStillIndexed(p.file);
            const FileMover::Folder folder = FileMover::Folder::open(parentOf(p.file.path));
            const QString name = lastComponent(p.file.path);
            if (const auto refused = safety.refusal(folder.child(name)))
                throw Error(*refused);
            ItemJournal journal(m_db, itemID, [this](Checkpoint point) { checkpoint(point); });
            // The name chosen above may have been taken since: go on numbering,
            // never replacing what is there.
            for (int k = p.k;; ++k) {
                if (k >= p.k + 100000)
                    throw FsError::fromErrno(EEXIST);
                const QString candidate = FileMover::candidate(p.wanted, k, FileMover::Naming::Numbered);
                if (k != p.k && claimed.contains(candidate))
                    continue;
                try {
                    target = FileMover::moveAt(folder, name, folder, lastComponent(candidate),
                                               FileMover::Naming::Numbered, false, &journal)
                                 .path;
                    break;
                } catch (const FsError &e) {
                    if (e.code() != EEXIST)
                        throw;
                }
            }
        } catch (const JournalUnavailable &) {
            stopBatch(outcome, keptFiles, begun.items, i);
            break;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "rename:" << p.file.path << "failed:" << reason;
            outcome.failed.append({p.file.name, reason});
            finishFailed(itemID, reason);
            continue;
        }
        checkpoint(Checkpoint::FileChanged);
        ItemStamp stamp;
        stamp.identity = identityOf(target);
        const bool recorded = finishChanged(itemID, target, std::nullopt, stamp.encoded());
        try {
            m_db.movePath(p.file.path, target);
        } catch (...) {
            qCWarning(lcActions) << "rename: the index could not follow" << p.file.path << ":"
                                 << failureText(std::current_exception());
        }
        ++outcome.done;
        if (!recorded) {
            stopBatch(outcome, keptFiles, begun.items, i + 1);
            break;
        }
    }
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    return outcome;
}

QFuture<Result<FileActions::Renamed>> FileActions::rename(const FileItem &file, const QString &newName,
                                                          const QString &source)
{
    return m_queue.run([this, file, newName, source] { return runRename(file, newName, source); });
}

Result<FileActions::Renamed> FileActions::runRename(const FileItem &file, const QString &newName,
                                                    const QString &source)
{
    writeUnrecorded();
    const QString name = cleanedName(newName);
    if (!isUsableName(name) || name == file.name)
        return Result<Renamed>::failure(textEnterDifferentName());
    const Safety safety(m_rootsProvider());
    if (const auto refused = safety.refusal(file.path))
        return Result<Renamed>::failure(*refused);
    if (const auto replaced = replacedSinceIndexed(file))
        return Result<Renamed>::failure(*replaced);
    const QString target = parentOf(file.path) + QLatin1Char('/') + name;
    if (FileMover::exists(target))
        return Result<Renamed>::failure(textNameTaken());

    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("rename"),
                                QStringLiteral("Renamed \u201C%1\u201D").arg(file.name), source,
                                {{QStringLiteral("rename"), file.path, 0}});
    } catch (...) {
        qCWarning(lcActions) << "rename: the batch could not be recorded:" << failureText(std::current_exception());
        return Result<Renamed>::failure(textCouldntRecord());
    }
    checkpoint(Checkpoint::BatchBegun);
    const qint64 itemID = begun.items.value(0);
    QString renamed;
    try {
        ensureStillIndexed(file);
        const FileMover::Folder folder = FileMover::Folder::open(parentOf(file.path));
        const QString oldName = lastComponent(file.path);
        if (const auto refused = safety.refusal(folder.child(oldName)))
            throw Error(*refused);
        ItemJournal journal(m_db, itemID, [this](Checkpoint p) { checkpoint(p); });
        renamed = FileMover::moveAt(folder, oldName, folder, name, FileMover::Naming::Numbered, false, &journal).path;
    } catch (...) {
        QString reason = failureText(std::current_exception());
        try {
            throw;
        } catch (const FsError &e) {
            if (e.code() == EEXIST)
                reason = textNameTaken(); // taken after the check above
        } catch (...) {
        }
        qCInfo(lcActions) << "rename:" << file.path << "failed:" << reason;
        finishFailed(itemID, reason);
        return Result<Renamed>::failure(reason);
    }
    checkpoint(Checkpoint::FileChanged);
    ItemStamp stamp;
    stamp.identity = identityOf(renamed);
    finishChanged(itemID, renamed, std::nullopt, stamp.encoded());
    try {
        m_db.movePath(file.path, renamed);
    } catch (...) {
        qCWarning(lcActions) << "rename: the index could not follow" << file.path << ":"
                             << failureText(std::current_exception());
    }
    sendFinished(begun.batch);
    return Result<Renamed>::success({begun.batch, renamed});
}

// Zip --------------------------------------------------------------------------------

QFuture<ActionOutcome> FileActions::zip(const QList<FileItem> &files, const QString &archive, const QString &title,
                                        const QString &source)
{
    return m_queue.run([this, files, archive, title, source] { return runZip(files, archive, title, source); });
}

ActionOutcome FileActions::runZip(const QList<FileItem> &files, const QString &archive, const QString &title,
                                  const QString &source)
{
    writeUnrecorded();
    ActionOutcome outcome;
    QStringList kept;
    for (const FileItem &file : files) {
        if (FileMover::exists(file.path) && !file.isCloudOnly)
            kept.append(file.path);
    }
    if (kept.isEmpty())
        return outcome;

    const QString zipName = QStringLiteral("zip");
    const Safety safety(m_rootsProvider());
    const QString archivePath = PathText::standardized(archive);
    // The archive's folder is judged as it really is before anything is made for it,
    // then opened once (made when missing) and judged again as opened.
    if (const auto refused = safety.destinationRefusal(normalizedFolder(parentOf(archivePath)))) {
        outcome.failed.append({zipName, *refused});
        return outcome;
    }
    FileMover::Folder folder;
    QString made; // the topmost folder made for the archive, removed again by undo
    try {
        folder = FileMover::Folder::create(parentOf(archivePath), &made);
        if (const auto refused = safety.destinationRefusal(folder.path())) {
            outcome.failed.append({zipName, *refused});
            return outcome;
        }
    } catch (...) {
        qCWarning(lcActions) << "zip: the folder of" << archivePath << "could not be used:"
                             << failureText(std::current_exception());
        outcome.failed.append({zipName, textCouldntZip()});
        return outcome;
    }

    // Recorded before the archive is written, so a crash leaves a record that says
    // where its partial archive lies.
    const QString planned = FileMover::freeName(folder.child(lastComponent(archivePath)), FileMover::Naming::Restored);
    BegunBatch begun;
    try {
        begun = m_db.beginBatch(QStringLiteral("zip"), title, source, {{QStringLiteral("create"), planned, 0}});
        m_db.intendItem(begun.items.value(0), planned);
    } catch (...) {
        qCWarning(lcActions) << "zip: the batch could not be recorded:" << failureText(std::current_exception());
        if (begun.batch != 0)
            finishFailed(begun.items.value(0), textCouldntRecord());
        outcome.failed.append({zipName, textCouldntZip()});
        return outcome;
    }
    checkpoint(Checkpoint::BatchBegun);

    ZipWriter::Written written;
    try {
        written = ZipWriter::write(folder, lastComponent(planned), kept);
    } catch (...) {
        const QString reason = failureText(std::current_exception());
        qCWarning(lcActions) << "zip:" << planned << "could not be written:" << reason;
        finishFailed(begun.items.value(0), reason);
        outcome.failed.append({zipName, textCouldntZip()});
        return outcome;
    }
    checkpoint(Checkpoint::FileChanged);
    // The archive is known by what it is: undo trashes this file and no other.
    ItemStamp stamp;
    stamp.identity = identityAt(folder.fd(), lastComponent(written.path), true);
    stamp.resultVolume = volumeOf(folder.path());
    stamp.made = made;
    finishChanged(begun.items.value(0), written.path, std::nullopt, stamp.encoded());
    sendFinished(begun.batch);
    outcome.batchID = begun.batch;
    outcome.done = written.files;
    return outcome;
}

// Restore ----------------------------------------------------------------------------

QFuture<FileActions::RestoreOutcome> FileActions::restore(qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
{
    return m_queue.run([this, batchID, itemIDs] { return runRestore(batchID, itemIDs); });
}

namespace {

// An item whose change happened and may be taken back: "done", or "failed" with a
// result path (its change succeeded but "done" could not be written).
bool isRestorable(const ActionItem &item)
{
    return item.resultPath
        && (item.status == ActionItem::Status::done
            || (item.status == ActionItem::Status::failed && !item.resultPath->isEmpty()));
}

int depthOf(const QString &path)
{
    return int(path.count(QLatin1Char('/')));
}

} // namespace

FileActions::RestoreOutcome FileActions::runRestore(qint64 batchID, const std::optional<QSet<qint64>> &itemIDs)
{
    writeUnrecorded();
    RestoreOutcome outcome;
    QList<ActionItem> items;
    try {
        items = m_db.items(batchID);
    } catch (...) {
        qCWarning(lcActions) << "restore: the items of batch" << batchID
                             << "could not be read:" << failureText(std::current_exception());
        return outcome;
    }
    // Items whose change the journal could not take yet are known here as done.
    if (!m_unrecorded.isEmpty()) {
        QHash<qint64, const FinishedActionItem *> unrecorded;
        for (const FinishedActionItem &finished : std::as_const(m_unrecorded))
            unrecorded.insert(finished.id, &finished);
        for (ActionItem &item : items) {
            const FinishedActionItem *finished = unrecorded.value(item.id);
            if (item.status != ActionItem::Status::pending || !finished)
                continue;
            item.status = ActionItem::Status::done;
            item.resultPath = finished->resultPath;
            item.stamp = finished->stamp;
            item.undoPath.reset();
        }
    }
    // An item settled here is no longer to be written "done" later.
    auto unrecordedDone = [this](qint64 id) {
        m_unrecorded.removeIf([id](const FinishedActionItem &unrecorded) { return unrecorded.id == id; });
    };
    // Folders before what lies inside them, so a folder and an item of it in one
    // batch come back as one folder; otherwise in the order they were done.
    std::stable_sort(items.begin(), items.end(), [](const ActionItem &a, const ActionItem &b) {
        return depthOf(a.originalPath) < depthOf(b.originalPath);
    });

    auto setStatus = [this](qint64 id, ActionItem::Status status) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                m_db.setItemStatus(id, status, std::nullopt);
                return true;
            } catch (...) {
                qCWarning(lcActions) << "restore: could not mark item" << id << ActionItem::rawValue(status) << ":"
                                     << failureText(std::current_exception());
            }
        }
        return false;
    };
    const Safety safety(m_rootsProvider());

    // Where each file goes back is recorded for all of them in one transaction before
    // any moves (its original place, free now; a file put elsewhere records that place
    // itself), and "restored" is written in groups: a crash in between leaves items
    // whose file is back at the recorded place, which recovery settles.
    QHash<qint64, QString> planned;
    {
        QList<QPair<qint64, QString>> places;
        for (const ActionItem &item : std::as_const(items)) {
            if (!isRestorable(item) || (itemIDs && !itemIDs->contains(item.id))
                || item.action == QLatin1String("create") || item.undoPath || isMalformedPath(item.originalPath)
                || FileMover::exists(item.originalPath) || !FileMover::exists(*item.resultPath))
                continue;
            places.append({item.id, item.originalPath});
        }
        try {
            m_db.setUndoPaths(places);
            for (const auto &[id, place] : std::as_const(places))
                planned.insert(id, place);
        } catch (...) {
            qCWarning(lcActions) << "restore: the places could not be recorded together:"
                                 << failureText(std::current_exception());
        }
    }
    QList<qint64> restoredIDs;
    QStringList toForget; // trash places whose items are back, their records still there
    auto writeRestored = [&] {
        // The records of the items back go first: an item whose "restored" is
        // written has no record left in the trash.
        m_trash->forgetAll(toForget);
        toForget.clear();
        if (restoredIDs.isEmpty())
            return;
        try {
            m_db.setItemsStatus(restoredIDs, ActionItem::Status::restored);
        } catch (...) {
            qCWarning(lcActions) << "restore: could not mark" << restoredIDs.size()
                                 << "items restored together:" << failureText(std::current_exception());
            for (const qint64 id : std::as_const(restoredIDs))
                setStatus(id, ActionItem::Status::restored);
        }
        restoredIDs.clear();
    };
    // The folders of one restore, each opened (and judged) once.
    struct OpenFolder
    {
        std::shared_ptr<FileMover::Folder> folder;
        QString failure;
    };
    QHash<QString, OpenFolder> intoFolders;
    QHash<QString, OpenFolder> fromFolders;
    auto openFolder = [](QHash<QString, OpenFolder> &cache, const QString &path, auto open) {
        auto it = cache.find(path);
        if (it == cache.end()) {
            OpenFolder opened;
            try {
                opened.folder = std::make_shared<FileMover::Folder>(open(path));
            } catch (...) {
                opened.failure = failureText(std::current_exception());
            }
            it = cache.insert(path, opened);
        }
        if (!it->failure.isEmpty())
            throw Error(it->failure);
        return it->folder;
    };
    QHash<QString, bool> connectedVolumes;
    auto connected = [&](const QString &top) {
        auto it = connectedVolumes.find(top);
        if (it == connectedVolumes.end())
            it = connectedVolumes.insert(top, isConnected(top));
        return *it;
    };

    for (const ActionItem &item : std::as_const(items)) {
        if (!isRestorable(item) || (itemIDs && !itemIDs->contains(item.id)))
            continue;
        if (restoredIDs.size() >= doneGroupSize)
            writeRestored();
        const QString resultPath = *item.resultPath;
        const ItemStamp stamp = ItemStamp::decoded(item.stamp);

        if (item.action == QLatin1String("create")) {
            // The archive is looked for through its folder opened without following
            // links, and must be the file zip made: anything else is left alone.
            const QString name = lastComponent(resultPath);
            FileMover::Folder folder;
            try {
                folder = FileMover::Folder::openWithoutLinks(parentOf(resultPath));
            } catch (...) {
                qCInfo(lcActions) << "restore: the folder of the archive" << resultPath
                                  << "can't be opened as it was:" << failureText(std::current_exception());
            }
            const QString identity = folder.isOpen() ? identityAt(folder.fd(), name, true) : QString();
            if (identity.isEmpty() && !isConnected(stamp.resultVolume)) {
                outcome.failed.append({lastComponent(item.originalPath), textDiskNotConnected()});
                continue;
            }
            bool trashed = false;
            if (!identity.isEmpty() && (stamp.identity.isEmpty() || identity == stamp.identity)) {
                try {
                    m_trash->trashAt(folder, name, nullptr);
                    trashed = true;
                } catch (...) {
                    qCWarning(lcActions) << "restore: the archive" << resultPath << "could not be trashed:"
                                         << failureText(std::current_exception());
                }
            } else if (!identity.isEmpty()) {
                qCInfo(lcActions) << "restore:" << resultPath << "is another file now; item" << item.id << "is gone";
            }
            setStatus(item.id, trashed ? ActionItem::Status::restored : ActionItem::Status::gone);
            unrecordedDone(item.id);
            if (trashed)
                removeEmptyMadeFolders(parentOf(resultPath), stamp.made);
            ++(trashed ? outcome.restored : outcome.gone);
            continue;
        }

        // A restore that was interrupted after the file was back: settle it.
        if (item.undoPath) {
            const bool copied = item.undoPath->startsWith(QLatin1Char('+'));
            const QString back = copied ? item.undoPath->mid(1) : *item.undoPath;
            if (!FileMover::exists(resultPath) && FileMover::exists(back)) {
                if (item.action == QLatin1String("trash"))
                    m_trash->forget(resultPath);
                setStatus(item.id, ActionItem::Status::restored);
                unrecordedDone(item.id);
                ++outcome.restored;
                continue;
            }
        }

        if (!FileMover::exists(resultPath)) {
            if (!isConnected(stamp.resultVolume)) {
                // Still where the action left it, on a disk that isn't mounted now.
                outcome.failed.append({lastComponent(item.originalPath), textDiskNotConnected()});
                continue;
            }
            setStatus(item.id, ActionItem::Status::gone);
            unrecordedDone(item.id);
            ++outcome.gone;
            continue;
        }
        // Another item in the trash's place (put there by another program after ours
        // was taken out), or another file saved under a moved file's name, is not
        // ours to move.
        if (!stamp.identity.isEmpty()
            && (item.action == QLatin1String("trash") ? m_trash->stamp(resultPath) : identityOf(resultPath))
                != stamp.identity) {
            qCInfo(lcActions) << "restore:" << resultPath << "holds another item now; item" << item.id << "is gone";
            setStatus(item.id, ActionItem::Status::gone);
            unrecordedDone(item.id);
            ++outcome.gone;
            continue;
        }
        if (!connected(stamp.originalVolume)) {
            outcome.failed.append({lastComponent(item.originalPath), textDiskNotConnected()});
            continue;
        }
        QString target;
        try {
            if (isMalformedPath(item.originalPath))
                throw Error(SafetyPolicy::Refusal(SafetyPolicy::Refusal::outsideScope).reason());
            // The original folder is opened once (made when missing) and judged as
            // opened: a folder swapped for a link cannot take the file elsewhere.
            const std::shared_ptr<FileMover::Folder> into
                = openFolder(intoFolders, parentOf(item.originalPath), [&safety](const QString &path) {
                      FileMover::Folder folder = FileMover::Folder::create(path);
                      if (const auto refused = safety.destinationRefusal(folder.path()))
                          throw Error(*refused);
                      return folder;
                  });
            const std::shared_ptr<FileMover::Folder> from = openFolder(
                fromFolders, parentOf(resultPath), [](const QString &path) { return FileMover::Folder::open(path); });
            UndoJournal journal(m_db, item.id, [this](Checkpoint p) { checkpoint(p); }, planned.value(item.id));
            target = FileMover::moveAt(*from, lastComponent(resultPath), *into, lastComponent(item.originalPath),
                                       FileMover::Naming::Restored, true, &journal)
                         .path;
        } catch (...) {
            const QString reason = failureText(std::current_exception());
            qCInfo(lcActions) << "restore:" << resultPath << "could not be put back:" << reason;
            if (planned.contains(item.id)) {
                try {
                    m_db.setUndoPath(item.id, std::nullopt); // nothing is on its way back
                } catch (...) {
                    qCWarning(lcActions) << "restore: the place of item" << item.id << "could not be cleared:"
                                         << failureText(std::current_exception());
                }
            }
            outcome.failed.append({lastComponent(item.originalPath), reason});
            continue;
        }
        checkpoint(Checkpoint::FileRestored);
        if (item.action == QLatin1String("trash"))
            toForget.append(resultPath);
        // The file is back: that counts, whatever the journal says. A status that
        // cannot be written leaves the restore's place recorded, and the next
        // restore or start settles it.
        restoredIDs.append(item.id);
        unrecordedDone(item.id);
        if (item.action != QLatin1String("trash")) {
            try {
                m_db.movePath(resultPath, target);
            } catch (...) {
                qCWarning(lcActions) << "restore: the index could not follow" << resultPath << ":"
                                     << failureText(std::current_exception());
            }
        }
        removeEmptyMadeFolders(parentOf(resultPath), stamp.made);
        ++outcome.restored;
        if (lastComponent(target) != lastComponent(item.originalPath))
            outcome.renamed.append(lastComponent(target));
    }
    writeRestored();

    try {
        const QList<ActionItem> after = m_db.items(batchID);
        if (std::none_of(after.begin(), after.end(), isRestorable))
            m_db.markBatchUndone(batchID);
    } catch (...) {
        qCWarning(lcActions) << "restore: batch" << batchID << "could not be marked undone:"
                             << failureText(std::current_exception());
    }
    m_events.send(EngineEvent::libraryChanged());
    return outcome;
}

// Recovery ---------------------------------------------------------------------------

QFuture<void> FileActions::recoverPending()
{
    return m_queue.run([this] { runRecoverPending(); });
}

void FileActions::runRecoverPending()
{
    // The pending items of a library another process works on are its actions in
    // progress, not debris: they are left to it.
    if (LibraryLock::isHeldElsewhere(m_db.path())) {
        qCWarning(lcActions) << "recovery: another process works on" << m_db.path() << "; nothing settled";
        return;
    }
    writeUnrecorded();
    QList<ActionItem> pending;
    QList<ActionItem> undoing;
    try {
        pending = m_db.pendingItems();
        undoing = m_db.itemsBeingUndone();
    } catch (...) {
        qCWarning(lcActions) << "recovery: the journal could not be read:" << failureText(std::current_exception());
        return;
    }
    // The items are settled together, in one transaction; when that fails, one by one.
    QList<FinishedActionItem> settled;
    auto settle = [&settled](const ActionItem &item, ActionItem::Status status,
                             const std::optional<QString> &resultPath, const std::optional<QString> &error,
                             const std::optional<QString> &stamp) {
        FinishedActionItem finished;
        finished.id = item.id;
        finished.resultPath = resultPath.value_or(QString());
        finished.stamp = stamp;
        finished.status = status;
        finished.error = error;
        settled.append(finished);
    };
    auto writeSettled = [this, &settled] {
        try {
            m_db.settleItems(settled);
        } catch (...) {
            qCWarning(lcActions) << "recovery:" << settled.size() << "items could not be settled together:"
                                 << failureText(std::current_exception());
            for (const FinishedActionItem &item : std::as_const(settled)) {
                try {
                    m_db.finishItem(item.id, item.status,
                                    item.resultPath.isEmpty() ? std::nullopt : std::optional<QString>(item.resultPath),
                                    item.error, true, item.stamp);
                } catch (...) {
                    qCWarning(lcActions) << "recovery: item" << item.id << "could not be settled:"
                                         << failureText(std::current_exception());
                }
            }
        }
        settled.clear();
    };

    // A moved item is stamped as the action would have: what lies in the trash and the
    // volumes of both places, so a later restore can tell a disk that is not mounted
    // from a file that is gone.
    VolumeCache volumes;
    auto settledStamp = [&](const ActionItem &item) {
        ItemStamp stamp;
        if (item.action == QLatin1String("trash"))
            stamp.identity = m_trash->stamp(*item.resultPath);
        else
            stamp.identity = identityAt(AT_FDCWD, *item.resultPath, item.action == QLatin1String("create"));
        stamp.resultVolume = volumes.of(parentOf(*item.resultPath));
        stamp.originalVolume = volumes.of(parentOf(item.originalPath));
        return stamp.encoded();
    };

    QStringList unplacedTrash; // trash items stopped before their place was recorded
    QStringList reservedTrash; // places in the trash taken for pending items
    QSet<QString> partialFolders;
    for (const ActionItem &item : std::as_const(pending)) {
        const std::optional<QString> &target = item.resultPath;
        if (target && !target->isEmpty()) {
            if (item.action == QLatin1String("trash"))
                reservedTrash.append(*target);
            else
                partialFolders.insert(parentOf(*target));
        }
        if (item.action == QLatin1String("create")) {
            // The archive is written aside and put in place whole: an archive at its
            // planned place that reads as whole is the one the action made.
            bool whole = false;
            try {
                const FileMover::Folder folder = FileMover::Folder::openWithoutLinks(parentOf(item.originalPath));
                whole = ZipWriter::isWhole(folder, lastComponent(item.originalPath));
            } catch (...) {
            }
            if (whole) {
                ActionItem made = item;
                made.resultPath = item.originalPath;
                settle(item, ActionItem::Status::done, item.originalPath, std::nullopt, settledStamp(made));
                continue;
            }
            const bool inPlace = FileMover::exists(item.originalPath);
            settle(item, inPlace ? ActionItem::Status::skipped : ActionItem::Status::gone, item.resultPath,
                   inPlace ? textInterruptedBefore() : textInterruptedAfter(), std::nullopt);
            continue;
        }
        bool atTarget = target && !target->isEmpty() && FileMover::exists(*target);
        const bool inPlace = FileMover::exists(item.originalPath);
        if (atTarget && inPlace && item.stamp != ActionItem::copiedStamp()
            && dropUnrecordedCopy(*target, item.originalPath))
            atTarget = false;
        if (atTarget && item.stamp == ActionItem::copiedStamp()) {
            // The complete copy was in place and the original being removed: finish.
            std::optional<QString> note;
            if (inPlace) {
                try {
                    FileMover::removeTree(item.originalPath);
                } catch (...) {
                    qCWarning(lcActions) << "recovery: what is left of" << item.originalPath
                                         << "could not be removed:" << failureText(std::current_exception());
                    note = QStringLiteral("It was copied, but part of the original couldn't be removed.");
                }
            }
            settle(item, ActionItem::Status::done, target, note, settledStamp(item));
            continue;
        }
        if (atTarget && !inPlace) {
            // Moved, and the journal knew where to: the change is done.
            settle(item, ActionItem::Status::done, target, std::nullopt, settledStamp(item));
            try {
                if (item.action != QLatin1String("trash"))
                    m_db.movePath(item.originalPath, *target);
            } catch (...) {
                qCWarning(lcActions) << "recovery: the index could not follow" << item.originalPath;
            }
            continue;
        }
        if (inPlace && item.action == QLatin1String("trash") && !(target && !target->isEmpty()))
            unplacedTrash.append(item.originalPath);
        settle(item, inPlace ? ActionItem::Status::skipped : ActionItem::Status::gone, std::nullopt,
               inPlace ? textInterruptedBefore() : textInterruptedAfter(), std::nullopt);
    }
    writeSettled();
    // Every trash folder is looked through once for all the places reserved in it.
    if (!reservedTrash.isEmpty())
        m_trash->dropReservations(reservedTrash);
    if (!unplacedTrash.isEmpty())
        m_trash->dropOrphans(unplacedTrash);

    // Restores that stopped midway: the file is back, or it is still where the
    // action left it; a copy across file systems that was complete is finished.
    for (const ActionItem &item : std::as_const(undoing)) {
        const bool copied = item.undoPath->startsWith(QLatin1Char('+'));
        const QString back = copied ? item.undoPath->mid(1) : *item.undoPath;
        partialFolders.insert(parentOf(back));
        const bool atResult = item.resultPath && FileMover::exists(*item.resultPath);
        bool isBack = FileMover::exists(back);
        // A copy back across file systems placed but not yet known complete: the
        // item is still whole where the action left it.
        if (isBack && atResult && !copied && dropUnrecordedCopy(back, *item.resultPath))
            isBack = false;
        try {
            if (isBack && (!atResult || copied)) {
                if (atResult)
                    FileMover::removeTree(*item.resultPath);
                if (item.action == QLatin1String("trash"))
                    m_trash->forget(*item.resultPath);
                else
                    m_db.movePath(*item.resultPath, back);
                m_db.setItemStatus(item.id, ActionItem::Status::restored, std::nullopt);
            }
            m_db.setUndoPath(item.id, std::nullopt);
        } catch (...) {
            qCWarning(lcActions) << "recovery: the restore of item" << item.id << "could not be settled:"
                                 << failureText(std::current_exception());
        }
    }
    for (const QString &folder : std::as_const(partialFolders))
        FileMover::removePartials(folder);
}

} // namespace folby
