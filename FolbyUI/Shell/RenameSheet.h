#pragma once

#include "FolbyCore/FileItem.h"

#include <QDialog>

class QLineEdit;

namespace folby {

class KitButton;

// The small window-modal sheet in which the user renames one file. It opens holding
// the file's current name with keyboard focus; "Rename" or Return hands the name on,
// exactly as typed, and closes at once (the model renames and reports); "Cancel" or
// Escape closes without a word.
class RenameSheet : public QDialog
{
    Q_OBJECT
public:
    explicit RenameSheet(FileItem item, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    QLineEdit *nameField() const { return m_field; }

signals:
    void renameRequested(const folby::FileItem &item, const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void commit();

    FileItem m_item;
    QLineEdit *m_field;
    bool m_committed = false;
};

} // namespace folby
