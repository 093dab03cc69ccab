#pragma once

#include <functional>

#include "FolbyUI/Model/ModelTypes.h"

#include <QTableView>

namespace folby {

class AppModel;
class FileTableModel;

// The files as a table of six fixed columns. Its selection is the model's selected
// ids (both ways); a right click opens the file context menu for the clicked files, a
// double click opens them, and Space previews the first selected file (the key is
// always taken, even with nothing selected). Headers do not sort: rows keep the
// model's order.
class FileTable : public QTableView
{
    Q_OBJECT
public:
    explicit FileTable(AppModel &model, QWidget *parent = nullptr);

    FileTableModel *tableModel() const { return m_rows; }
    void setFiles(const FileWindow &files);
    // Calls `then` with the files a click on a row acts on: the row, or the selection
    // when the row is selected.
    void withFilesForClick(int row, const std::function<void(const FileList &)> &then);
    // The points at the bottom that something floating over the table covers (the
    // selection bar): the last row scrolls clear of them, and a row made current is
    // scrolled clear of them too.
    void setBottomInset(int inset);
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Home and End go to the first and the last file, in the name column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    void pushSelection();
    void pullSelection();
    // Selects the rows from the model's anchor to `row` and makes `row` current, as the
    // grid does for Shift-click and Shift with a move key.
    bool extendTo(int row);

    AppModel &m_model;
    FileTableModel *m_rows;
    bool m_syncing = false;
    bool m_extending = false;
    int m_bottomInset = 0;
};

} // namespace folby
