#pragma once

#include "FolbyCore/FileItem.h"

#include <QByteArray>

#include <array>

namespace folby {

class SqlStatement;

// A file's record as the index writes it: its texts already in UTF-8 (lone surrogates
// as U+FFFD), one after another in one buffer, its dates as stored text. A crawl's
// threads make these beside the one thread that writes, which then only binds them.
class FileRow
{
public:
    explicit FileRow(const FileItem &item);

    // Binds the parameters of a row: 1 root, 2 volume, 3 path, 4 folder, 5 inode, 6 name,
    // 7 extension, 8 category, 9 size, 10–13 created, modified, added and last opened,
    // 14–17 the download source's kind, name, domain and address, 18 screenshot,
    // 19 cloud-only, 20 text-recognition state, 21 facts state, 22 crawl generation.
    // The texts are bound where the row holds them, without a copy: the row must outlive
    // the statement's run, and the statement be reset before the row is freed.
    void bind(SqlStatement &statement) const;

private:
    // The parameters that take text (or NULL), in the order they are held.
    static constexpr std::array<int, 14> kTextParameters
        = { 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17 };
    void addText(const QString &text);
    void addNull();

    QByteArray m_texts;
    // Where each text ends in m_texts, or -1 for NULL; m_held of them so far.
    std::array<qint32, kTextParameters.size()> m_ends {};
    int m_held = 0;
    qint64 m_rootID = 0;
    qint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_ocrState = 0;
    qint64 m_factsState = 0;
    qint64 m_seenGeneration = 0;
    bool m_isScreenshot = false;
    bool m_isCloudOnly = false;
};

} // namespace folby
