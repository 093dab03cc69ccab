/*
 * Decides by path text which folders and files the index leaves out. There are two ways in:
 * skipsDirectory judges one folder by its own name and path, while isExcluded takes a full path
 * and tests each folder between the root and the item. Both end in skipsFolderPath for the home
 * and data directory rules, and the overloads without a data directory look it up on each call.
 * Paths go through nfc before atOrBelow compares them, since that compares plain characters.
 */
#include "FolbyEngine/CrawlFilter.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/PathText.h"
#include "FolbyCore/SafetyPolicy.h"

#include <QStringList>

namespace folby {

namespace {

// Canonical equivalence through NFC; text below U+0300 is already in that form.
QString nfc(const QString &text)
{
    // A decomposed "é" is "e" plus U+0301 and gets composed to U+00E9, so both spellings compare
    // equal. Surrogates also lie above the limit and take the slow way.
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

// `path` is `folder` itself or lies below it.
bool atOrBelow(const QString &path, const QString &folder)
{
    QStringView f = folder;
    // Keeps at least one character, so "/" survives for the test below.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    // An empty folder would be a prefix of every path; here it matches nothing.
    if (f.isEmpty())
        return false;
    if (f == u"/")
        return path.startsWith(QLatin1Char('/'));
    // The character after the prefix must be a slash: "/a/bc" is not below "/a/b". The size test
    // comes first because at() needs a valid index.
    return path.startsWith(f) && (path.size() == f.size() || path.at(f.size()) == QLatin1Char('/'));
}

} // namespace

const QSet<QString> &CrawlFilter::opaqueFolders()
{
    static const QSet<QString> names {
        QStringLiteral("node_modules"),
        QStringLiteral(".git"),
        QStringLiteral("Pods"),
        QStringLiteral("DerivedData"),
        QStringLiteral(".build"),
        QStringLiteral(".venv"),
        QStringLiteral("venv"),
        QStringLiteral("__pycache__"),
        QStringLiteral(".gradle"),
        QStringLiteral(".next"),
        QStringLiteral(".nuxt"),
        QStringLiteral(".cache"),
        QStringLiteral("bower_components"),
        QStringLiteral(".Trash"),
        QStringLiteral(".Trashes"),
        QStringLiteral(".Spotlight-V100"),
        QStringLiteral(".fseventsd"),
        QStringLiteral(".DocumentRevisions-V100"),
        QStringLiteral(".TemporaryItems"),
        QStringLiteral("$RECYCLE.BIN"),
        QStringLiteral("System Volume Information"),
        QStringLiteral(".svn"),
        QStringLiteral(".hg"),
        QStringLiteral(".tox"),
        QStringLiteral(".mypy_cache"),
        QStringLiteral(".pytest_cache"),
        QStringLiteral(".terraform"),
        QStringLiteral("Caches"),
    };
    return names;
}

const QSet<QString> &CrawlFilter::indexablePackageExts()
{
    static const QSet<QString> exts { QStringLiteral("app"), QStringLiteral("key"),
        QStringLiteral("numbers"), QStringLiteral("pages"), QStringLiteral("rtfd") };
    return exts;
}

QString CrawlFilter::dataDirectory() { return PathText::standardized(DataDirectory::root()); }

bool CrawlFilter::skipsFolderPath(
    const QString &folder, const QString &home, const QString &dataDir)
{
    const QString f = nfc(folder);
    // The user's configuration and application state live in the hidden folders of
    // the home: those folders and everything in them.
    const QString h = nfc(home);
    if (!h.isEmpty() && atOrBelow(f, h) && f.size() > h.size()) {
        // Index of the first character below the home: for "/home/u" it is 8, the dot in
        // "/home/u/.config". Only that first component is tested here.
        const qsizetype start = h.endsWith(QLatin1Char('/')) ? h.size() : h.size() + 1;
        if (start < f.size() && f.at(start) == QLatin1Char('.'))
            return true;
    }
    // Folby's own data: the folder itself and what is below it, not a sibling whose
    // name merely begins with the same text.
    return atOrBelow(f, nfc(dataDir));
}

bool CrawlFilter::skipsDirectory(const QString &name, const QString &path, const QString &home)
{
    return skipsDirectory(name, path, home, dataDirectory());
}

bool CrawlFilter::skipsDirectory(
    const QString &name, const QString &path, const QString &home, const QString &dataDir)
{
    if (name.startsWith(QLatin1Char('.')))
        return true;
    if (opaqueFolders().contains(name))
        return true;
    return skipsFolderPath(path, home, dataDir);
}

bool CrawlFilter::isExcluded(const QString &path, const QString &root, const QString &home)
{
    return isExcluded(path, root, home, dataDirectory());
}

bool CrawlFilter::isExcluded(
    const QString &path, const QString &root, const QString &home, const QString &dataDir)
{
    const QString p = nfc(path);
    const QString r = nfc(root);
    // Only the root itself and what lies below it belong to the root.
    if (!atOrBelow(p, r))
        return true;
    // The cut at r.size() is right only because both texts are normalized, which can change their
    // length.
    const QStringList components = p.mid(r.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root itself is never excluded, whatever its name.
    if (components.isEmpty())
        return false;
    QString folder = r;
    // Stops before the last component, the item itself, which is judged only by its leading dot at
    // the end.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        const QString &component = components.at(i);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        folder += component;
        if (component.startsWith(QLatin1Char('.')) || opaqueFolders().contains(component))
            return true;
        if (skipsFolderPath(folder, home, dataDir))
            return true;
        if (!PathText::extension(component).isEmpty()) {
            // The policy is asked about a made-up child "x", so that the folder counts as the
            // container; refusals other than insidePackage are ignored.
            const auto refusal
                = SafetyPolicy::check(folder + QStringLiteral("/x"), { r }, home, dataDir);
            if (refusal == SafetyPolicy::Refusal::insidePackage)
                return true;
        }
    }
    return components.last().startsWith(QLatin1Char('.'));
}

} // namespace folby
