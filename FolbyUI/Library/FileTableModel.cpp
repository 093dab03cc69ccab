/*
 * Turns a window of files into cells for a Qt view. setFiles swaps the window inside a model
 * reset, and rowCount, flags and data then all read that one window, so they agree on the rows. A
 * row asked for before its record is current is reported from data through the m_wantRow callback,
 * and recordsArrived later makes the view ask again. The Column enum ties the titles, cell texts
 * and both width tables together.
 */
#include "FolbyUI/Library/FileTableModel.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/FileKind.h"
#include "FolbyUI/Kit/Wording.h"

namespace folby {

FileTableModel::FileTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void FileTableModel::setFiles(const FileWindow &files)
{
    beginResetModel();
    m_files = files;
    endResetModel();
}

void FileTableModel::recordsArrived()
{
    // An empty list has no first or last cell to name, so nothing is emitted. With 3 files the
    // range runs from (0, 0) to (2, 5).
    if (!m_files.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_files.size()) - 1, columnCount_ - 1));
}

QString FileTableModel::title(int column)
{
    switch (column) {
    case name:
        return QStringLiteral("Name");
    case kind:
        return QStringLiteral("Kind");
    case size:
        return QStringLiteral("Size");
    case dateAdded:
        return QStringLiteral("Date Added");
    case lastOpened:
        return QStringLiteral("Last Opened");
    case from:
        return QStringLiteral("From");
    default:
        return {};
    }
}

int FileTableModel::minimumWidth(int column)
{
    // Indexed by Column, so the entries must stay in enum order: 220 belongs to name and 60 to
    // size. A column outside 0 to 5 gets width 0.
    static const int widths[] = { 220, 140, 60, 90, 80, 80 };
    return column >= 0 && column < columnCount_ ? widths[column] : 0;
}

int FileTableModel::idealWidth(int column)
{
    static const int widths[] = { 320, 150, 80, 120, 110, 120 };
    return column >= 0 && column < columnCount_ ? widths[column] : 0;
}

QString FileTableModel::cellText(const FileItem &file, int column)
{
    switch (column) {
    case name:
        return file.displayName();
    case kind:
        // When no kind is found, the cell falls back to the title of the file's category.
        if (const auto k = FileKind::of(file.ext, file.isScreenshot))
            return k->title();
        return file.category.title();
    case size:
        return ByteFormat::shortString(file.size);
    case dateAdded:
        return dayPhrase(file.effectiveAddedAt());
    case lastOpened:
        return file.lastOpenedAt ? relativeTimePhrase(file.lastOpenedAt) : QStringLiteral("Never");
    case from:
        return file.sourceName.value_or(QStringLiteral("\u2014"));
    default:
        return {};
    }
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no tree below its cells, so a valid parent must report no rows.
    return parent.isValid() ? 0 : int(m_files.size());
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index whose row or column is out of range, so the row lookups below get a listed
    // row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Runs for every role, so one row can be reported several times before its record arrives.
    if (m_wantRow && !m_files.isCurrent(index.row()))
        m_wantRow(index.row());
    const FileItem file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(file, index.column());
    case Qt::ToolTipRole:
        return index.column() == name ? QVariant(file.path) : QVariant();
    case FileIDRole:
        return file.id ? QVariant(*file.id) : QVariant();
    case HasSourceRole:
        return file.sourceName.has_value();
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return title(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (m_files.id(index.row()))
        f |= Qt::ItemIsSelectable; // a file without an id cannot be selected
    return f;
}

} // namespace folby
