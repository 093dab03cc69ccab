#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>

namespace folby {

// The rows of the file table: one per file, in the order given, with six columns
// (Name, Kind, Size, Date Added, Last Opened, From). Every cell comes from its file
// alone. A new list is one reset. A row whose record is not read yet shows its stub
// and asks for the record through `wantRow`; recordsArrived() repaints the rows.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { name, kind, size, dateAdded, lastOpened, from, columnCount_ };
    enum Role { FileIDRole = Qt::UserRole + 1, HasSourceRole };

    explicit FileTableModel(QObject *parent = nullptr);

    void setFiles(const FileWindow &files);
    const FileWindow &files() const { return m_files; }
    FileItem file(int row) const { return m_files.at(row); }
    // The row of a file id, -1 when it is not listed.
    int rowOf(qint64 id) const { return int(m_files.rowOf(id)); }
    // Called with a row whose record is not current, as the row is shown.
    void setWantRow(std::function<void(qsizetype)> want) { m_wantRow = std::move(want); }
    void recordsArrived();

    static QString title(int column);
    static int minimumWidth(int column);
    static int idealWidth(int column);
    // The text of a cell ("Never", "—" and the like included).
    static QString cellText(const FileItem &file, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    FileWindow m_files;
    std::function<void(qsizetype)> m_wantRow;
};

} // namespace folby
