#pragma once

#include "FolbyCore/FileItem.h"

#include <QList>
#include <QSet>

namespace folby {

// The ticks of a review list, held by file id apart from the rows, so that a reload can
// keep the ticks of the files still listed and a row without an id is never ticked.
// Whoever holds it says when the ticks changed: the changing calls tell whether they did.
class TickedFiles
{
public:
    const QSet<qint64> &ids() const { return m_ids; }
    bool isEmpty() const { return m_ids.isEmpty(); }

    bool contains(const FileItem &file) const { return file.id && m_ids.contains(*file.id); }
    bool set(const FileItem &file, bool on);
    // Every listed file ticked; an empty list never is.
    bool coversAll(const QList<FileItem> &listed) const;
    bool setAll(const QList<FileItem> &listed, bool on);
    // The ticked files among the listed ones, in their order.
    QList<FileItem> in(const QList<FileItem> &listed) const;

    void assign(const QSet<qint64> &ids) { m_ids = ids; }
    void clear() { m_ids.clear(); }
    void keepOnly(const QSet<qint64> &listed) { m_ids.intersect(listed); }
    void remove(const QSet<qint64> &gone) { m_ids.subtract(gone); }

    static QSet<qint64> idsOf(const QList<FileItem> &files);

private:
    QSet<qint64> m_ids;
};

} // namespace folby
