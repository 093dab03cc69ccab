#pragma once

#include "FolbyCore/FileItem.h"

#include <QDateTime>
#include <QWidget>

class QCheckBox;

namespace folby {

class AppModel;

// One candidate of a clean-up review: its tick, picture, name (cut in the middle),
// folder with the home written "~" (cut at its start), size (and, where it differs, what
// trashing it frees), a date that tells why it is listed, and a button that shows it in
// Files. A click on the picture previews the
// file; a click anywhere else that no control takes flips the tick.
class ReviewRow : public QWidget
{
    Q_OBJECT
public:
    ReviewRow(AppModel &model, FileItem item, bool checked, QWidget *parent = nullptr);
    const FileItem &item() const { return m_item; }
    bool isChecked() const;
    QCheckBox *checkBox() const { return m_check; }

    // "Opened <when>" with a last-opened date, else "Added <when>".
    static QString dateLine(
        const FileItem &item, const QDateTime &now = QDateTime::currentDateTime());
    // The path with the home folder written "~".
    static QString tildePath(const QString &path, const QString &home);

    void preview();

signals:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    AppModel &m_model;
    FileItem m_item;
    QCheckBox *m_check;
    QWidget *m_picture;
};

} // namespace folby
