#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QAbstractTableModel>
#include <QHash>

namespace folby {

// The rows of the file table: one per file, in the order given, with six columns
// (Name, Kind, Size, Date Added, Last Opened, From). Every cell comes from its file
// alone. A new list is one reset.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { name, kind, size, dateAdded, lastOpened, from, columnCount_ };
    enum Role { FileIDRole = Qt::UserRole + 1, HasSourceRole };

    explicit FileTableModel(QObject *parent = nullptr);

    void setFiles(const FileList &files);
    const FileList &files() const { return m_files; }
    const FileItem &file(int row) const { return m_files.at(row); }
    // The row of a file id, -1 when it is not listed.
    int rowOf(qint64 id) const { return m_rows.value(id, -1); }

    static QString title(int column);
    static int minimumWidth(int column);
    static int idealWidth(int column);
    // The text of a cell ("Never", "—" and the like included).
    static QString cellText(const FileItem &file, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    FileList m_files;
    QHash<qint64, int> m_rows;
};

} // namespace folby
