/*
 * Packs what a restore needs to know about a moved item into one line of text, and puts back the
 * permission modes a move lost. modesInside takes a snapshot before the move, noteLostModes
 * compares it with the result and keeps only the differences, and putBackModes applies them later.
 * removeEmptyMadeFolders clears away folders the action had created.
 */
#include "FolbyEngine/FileActions/ItemStamp.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/FileActions/Internal.h"
#include "FolbyStore/ActionItem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace folby::detail {

QString ItemStamp::encoded() const
{
    QStringList fields;
    auto add = [&](QChar tag, const QString &value) {
        // A mode of 755 becomes "x755" and a volume "My Disk" becomes "vMy%20Disk".
        // Percent-encoding leaves no blank in a value, so the blank between fields is unambiguous.
        // Empty values are left out and decode as empty again.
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

ItemStamp ItemStamp::decoded(const std::optional<QString> &text)
{
    ItemStamp stamp;
    // These stamps mark a copy or placeholder under way and are not field lists.
    if (!text || *text == ActionItem::copiedStamp() || text->startsWith(ActionItem::copyingPrefix())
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
            // A field with an unknown tag is kept as it stands, still encoded, and encoded()
            // writes it back at the end.
            stamp.others.append(field);
            break;
        }
    }
    return stamp;
}

QHash<QString, mode_t> modesInside(const QString &folder)
{
    QHash<QString, mode_t> found;
    // Links to folders are not followed, so the walk stays inside the folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    struct stat st;
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative: for "/a/b", the item "/a/b/c/d" is stored as "c/d". This needs a
        // folder path without a trailing slash. The mask keeps the permission bits together with
        // setuid, setgid and sticky.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
            found.insert(path.mid(folder.size() + 1), st.st_mode & 07777);
    }
    return found;
}

void noteLostModes(
    ItemStamp &stamp, mode_t before, const QHash<QString, mode_t> &inside, const QString &now)
{
    struct stat st;
    if (::lstat(QFile::encodeName(now).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // The old mode is noted in octal, and only if it differs: 0755 before and 0700 now gives
    // "755".
    if ((st.st_mode & 07777) != before)
        stamp.mode = QString::number(before, 8);
    if (inside.isEmpty())
        return;
    const QHash<QString, mode_t> after = modesInside(now);
    QStringList lines;
    for (auto it = inside.cbegin(); it != inside.cend(); ++it) {
        // An item missing from either snapshot is skipped, as there is nothing to compare.
        if (after.contains(it.key()) && after.value(it.key()) != it.value())
            lines.append(it.key() + QLatin1Char('\t') + QString::number(it.value(), 8));
    }
    // QHash has no fixed order; sorting makes the same modes give the same text.
    lines.sort();
    stamp.modesInside = lines.join(QLatin1Char('\n'));
}

void putBackModes(const ItemStamp &stamp, const QString &path)
{
    const auto apply = [](const QString &at, const QString &octal) {
        bool ok = false;
        const mode_t mode = mode_t(octal.toUInt(&ok, 8));
        struct stat st;
        const QByteArray bytes = QFile::encodeName(at);
        // chmod follows links, so a link is skipped to keep its target's mode unchanged.
        if (!ok || ::lstat(bytes.constData(), &st) != 0 || S_ISLNK(st.st_mode)
            || (st.st_mode & 07777) == mode)
            return;
        if (::chmod(bytes.constData(), mode) != 0)
            qCWarning(lcActions) << "restore: the mode of" << at
                                 << "could not be put back:" << strerror(errno);
    };
    // Inside first, deepest last path first, so a folder's own mode comes after its items.
    QStringList lines = stamp.modesInside.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // In descending order "a/b" comes before "a". Were "a" to get a mode without search permission
    // first, "a/b" could no longer be reached.
    std::sort(lines.begin(), lines.end(), std::greater<QString>());
    for (const QString &line : std::as_const(lines)) {
        // The last tab is the separator, since a file name may contain tabs but an octal number
        // can't.
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        // A ".." component would lead out of the restored item, so such a line is ignored.
        if (tab > 0 && !line.left(tab).split(QLatin1Char('/')).contains(QStringLiteral("..")))
            apply(path + QLatin1Char('/') + line.left(tab), line.mid(tab + 1));
    }
    if (!stamp.mode.isEmpty())
        apply(path, stamp.mode);
}

void removeEmptyMadeFolders(QString folder, const QString &made)
{
    // The added slash keeps "/d/xy" from counting as inside "/d/x".
    if (made.isEmpty() || !(folder == made || folder.startsWith(made + QLatin1Char('/'))))
        return;
    for (;;) {
        // rmdir refuses a folder with anything in it, so no file can be lost here. With folder
        // "/d/x/y" and made "/d/x", y goes first, then x, and "/d" stays.
        if (::rmdir(QFile::encodeName(folder).constData()) != 0)
            return; // not empty (or gone): the folders above stay too
        if (folder == made)
            return;
        folder = parentOf(folder);
    }
}

} // namespace folby::detail
