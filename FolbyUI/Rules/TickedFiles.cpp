/*
 * Keeps a set of ticked file ids and answers for whichever list of files the caller passes in; the
 * changing calls compare first, so they return false when nothing changed.
 */
#include "FolbyUI/Rules/TickedFiles.h"

namespace folby {

bool TickedFiles::set(const FileItem &file, bool on)
{
    if (!file.id || contains(file) == on)
        return false;
    if (on)
        m_ids.insert(*file.id);
    else
        m_ids.remove(*file.id);
    return true;
}

// A listed file without an id counts here but can't be ticked: three rows, one without an id, give
// at most 2 against 3.
bool TickedFiles::coversAll(const QList<FileItem> &listed) const
{
    // The ticks never hold a file that is not listed, so equal counts mean all of them.
    return !listed.isEmpty() && m_ids.size() == listed.size();
}

bool TickedFiles::setAll(const QList<FileItem> &listed, bool on)
{
    QSet<qint64> next = on ? idsOf(listed) : QSet<qint64>();
    if (next == m_ids)
        return false;
    m_ids = std::move(next);
    return true;
}

QList<FileItem> TickedFiles::in(const QList<FileItem> &listed) const
{
    QList<FileItem> out;
    for (const FileItem &f : listed) {
        if (contains(f))
            out.append(f);
    }
    return out;
}

QSet<qint64> TickedFiles::idsOf(const QList<FileItem> &files)
{
    QSet<qint64> ids;
    for (const FileItem &f : files) {
        if (f.id)
            ids.insert(*f.id);
    }
    return ids;
}

} // namespace folby
