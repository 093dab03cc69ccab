/*
 * Flattens a file's record into one UTF-8 buffer plus the offset where each text ends, then binds
 * it to a statement. The constructor does the conversion work, so binding only hands over numbers
 * and slices of the buffer. The order in which the constructor adds its fourteen texts and NULLs
 * must match kTextParameters, since a slice's position alone decides which parameter it goes to.
 */
#include "FolbyStore/FileRow.h"

#include "FolbyCore/DbDate.h"
#include "FolbyStore/Sql/SqlStatement.h"

#include <algorithm>

namespace folby {

FileRow::FileRow(const FileItem &item)
    : m_rootID(item.rootID)
    , m_inode(item.inode)
    , m_size(item.size)
    , m_ocrState(item.ocrState)
    , m_factsState(item.factsState)
    , m_seenGeneration(item.seenGeneration)
    , m_isScreenshot(item.isScreenshot)
    , m_isCloudOnly(item.isCloudOnly)
{
    // One block for the texts as they mostly are (ASCII, four dates, a category), with
    // the room the encoder asks for beyond the end while it writes the longest of them
    // (three bytes a character), so that it is never moved; what is left over is handed
    // back at the end.
    qsizetype total = 4 * 24 + 32;
    qsizetype longest = 0;
    for (const QString *text : { &item.volumeID, &item.path, &item.dirPath, &item.name, &item.ext,
             item.sourceKind ? &*item.sourceKind : nullptr,
             item.sourceName ? &*item.sourceName : nullptr,
             item.sourceDomain ? &*item.sourceDomain : nullptr,
             item.sourceURL ? &*item.sourceURL : nullptr }) {
        if (text) {
            total += text->size();
            longest = std::max(longest, text->size());
        }
    }
    // Texts of 200 characters in all, the longest 80, reserve 128 + 200 + 160 + 1 = 489 bytes.
    m_texts.reserve(total + 2 * longest + 1);
    addText(item.volumeID);
    addText(item.path);
    addText(item.dirPath);
    addText(item.name);
    addText(item.ext);
    addText(item.category.rawValue());
    for (const std::optional<QDateTime> *date :
        { &item.createdAt, &item.modifiedAt, &item.addedAt, &item.lastOpenedAt }) {
        // An invalid date is stored as NULL, just like an absent one.
        if (*date && (*date)->isValid())
            addText(DbDate::toText(**date));
        else
            addNull();
    }
    for (const std::optional<QString> *text :
        { &item.sourceKind, &item.sourceName, &item.sourceDomain, &item.sourceURL }) {
        if (*text)
            addText(**text);
        else
            addNull();
    }
    // Squeezing may move the buffer, which is harmless here: m_ends holds offsets, and no pointer
    // is taken before bind().
    if (m_texts.capacity() - m_texts.size() > 64)
        m_texts.squeeze();
}

void FileRow::addText(const QString &text)
{
    // An empty text adds no bytes and ends where the one before it did, which keeps it distinct
    // from NULL's -1.
    SqlStatement::appendText(m_texts, text);
    m_ends[size_t(m_held++)] = qint32(m_texts.size());
}

void FileRow::addNull() { m_ends[size_t(m_held++)] = -1; }

void FileRow::bind(SqlStatement &statement) const
{
    statement.bindInt64(1, m_rootID);
    statement.bindInt64(5, m_inode);
    statement.bindInt64(9, m_size);
    statement.bindInt64(18, m_isScreenshot ? 1 : 0);
    statement.bindInt64(19, m_isCloudOnly ? 1 : 0);
    statement.bindInt64(20, m_ocrState);
    statement.bindInt64(21, m_factsState);
    statement.bindInt64(22, m_seenGeneration);
    // Each text starts where the last non-NULL one ended, so a NULL leaves the start alone: ends
    // of 2, -1 and 5 bind bytes 0 to 2, NULL, then bytes 2 to 5.
    qint32 start = 0;
    for (size_t i = 0; i < kTextParameters.size(); ++i) {
        const qint32 end = m_ends[i];
        if (end < 0) {
            statement.bindNull(kTextParameters[i]);
            continue;
        }
        statement.bindUtf8InPlace(
            kTextParameters[i], QByteArrayView(m_texts.constData() + start, end - start));
        start = end;
    }
}

} // namespace folby
