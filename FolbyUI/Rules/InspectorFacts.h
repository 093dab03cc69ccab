#pragma once

#include "FolbyCore/FileItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace folby {

// What the single-file inspector says about one file, as plain texts: the kind line,
// the rows of the facts card and of "More details", the folder phrase and the source
// link. The widgets only lay these out.
class InspectorFacts
{
public:
    InspectorFacts() = delete;

    struct Row
    {
        enum class Value { text, folder, source };
        QString label;
        QString value; // the folder phrase for a folder row, the source name for a source row
        Value type = Value::text;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // "Dimensions", "Duration", "Pages" (each when known), "Location", "Added" and
    // "From" (when the file has a source name).
    static QList<Row> factsCard(
        const FileItem &item, const QDateTime &now = QDateTime::currentDateTime());
    // "Created", "Modified", "Last opened", "Camera" (when known), "Frees if trashed"
    // (when trashing would free less than the size by more than 4096 bytes), "Exact size".
    static QList<Row> moreDetails(const FileItem &item);

    // The kind's plural title (the category's when the extension names no kind), " · "
    // and the short size; and the symbol beside it.
    static QString kindLine(const FileItem &item);
    static QString kindSymbol(const FileItem &item);

    // `path` with the home folder written as "~".
    static QString tildePath(const QString &path, const QString &home);
    // The last two folders of `dirPath` (home as "~") joined by " › "; one folder alone;
    // empty for the root.
    static QString folderPhrase(const QString &dirPath, const QString &home);
    // The home folder used for both (the scratch home in a scratch run).
    static QString home();

    // The address a source name links to: only a well-formed http or https address.
    static std::optional<QUrl> sourceLink(const std::optional<QString> &sourceURL);
};

} // namespace folby
