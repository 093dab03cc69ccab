/*
 * Cuts and normalizes path text with string operations alone. The component and extension
 * functions share two helpers, one that strips trailing slashes and one that finds the dot before
 * an extension, so they agree on edge cases.
 */
#include "FolbyCore/PathText.h"

#include <QFile>
#include <QStringList>

namespace folby::PathText {

static QStringView withoutTrailingSlashes(QStringView path)
{
    // The size test keeps the root: "///" shrinks to "/", not to an empty text.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString lastComponent(QStringView path)
{
    path = withoutTrailingSlashes(path);
    if (path == u"/")
        return QStringLiteral("/");
    // Without a slash the index is -1, so mid(0) gives the whole text.
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.mid(slash + 1).toString();
}

QString deletingLastComponent(QStringView path)
{
    path = withoutTrailingSlashes(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    // A doubled slash before the last component goes too: "/x//a" gives "/x".
    return withoutTrailingSlashes(path.left(slash)).toString();
}

static qsizetype extensionDot(QStringView name)
{
    // ".bashrc" and "a." give -1, while "a.tar.gz" gives 5, the last dot.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}

QString extension(QStringView path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString deletingExtension(QStringView name)
{
    const qsizetype dot = extensionDot(name);
    return (dot < 0 ? name : name.left(dot)).toString();
}

QString standardized(const QString &path)
{
    if (path.isEmpty())
        return path;
    const bool absolute = path.startsWith(u'/');
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // A kept ".." can't be cancelled by the next one: "../../a" stays whole, while
            // "x/../a" becomes "a".
            if (!parts.isEmpty() && parts.constLast() != u"..")
                parts.removeLast();
            else if (!absolute)
                parts.append(part); // a relative path keeps the ".." it cannot resolve
            // ".." above the root of an absolute path stays at the root
            continue;
        }
        parts.append(part);
    }
    const QString joined = parts.join(u'/');
    if (absolute)
        return u'/' + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

std::optional<QString> fromLocalBytes(QByteArrayView bytes)
{
    const QByteArray given = bytes.toByteArray();
    QString text = QFile::decodeName(given);
    if (QFile::encodeName(text) != given)
        return std::nullopt;
    return text;
}

QString unreadableText()
{
    return QStringLiteral("Its path isn't valid text, so Folby can't be sure which file it names.");
}

} // namespace folby::PathText
