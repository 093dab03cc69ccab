#pragma once

#include <QSet>
#include <QString>

namespace folby {

// The places indexing leaves out: hidden items, tool, cache and trash folders, the
// hidden configuration folders of the home, Folby's own data and the contents of
// packages. Pure text rules over the given paths (nothing is read from disk),
// case-sensitive, comparing characters by canonical equivalence. Any thread.
class CrawlFilter
{
public:
    CrawlFilter() = delete;

    // Folder names never entered, matched exactly.
    static const QSet<QString> &opaqueFolders();
    // Package extensions (lower case) recorded as one file; other packages are skipped.
    static const QSet<QString> &indexablePackageExts();

    // True: do not enter the folder and record nothing below it.
    static bool skipsDirectory(const QString &name, const QString &path, const QString &home);
    // The same with the data directory's path given (the crawl computes it once).
    static bool skipsDirectory(
        const QString &name, const QString &path, const QString &home, const QString &dataDir);

    // True: the path, reported for the root, lies in a place the index leaves out.
    static bool isExcluded(const QString &path, const QString &root, const QString &home);
    static bool isExcluded(
        const QString &path, const QString &root, const QString &home, const QString &dataDir);

    // The folder rule shared by both: the hidden folders of the home and everything in
    // them, and the data directory itself and everything in it.
    static bool skipsFolderPath(const QString &folder, const QString &home, const QString &dataDir);

    // The path of the data directory, as the rules above compare it.
    static QString dataDirectory();
};

} // namespace folby
