#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyUI/Rules/TickedFiles.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace folby {

class AppModel;

// The rules of the sensitive-files review, without painting: every flagged file not
// dismissed, narrowed to one group of kinds, ticks kept only for listed rows, and the
// actions on the ticked rows (not sensitive, move to a folder, to the Trash). Loads read
// every kind whatever the group; only the newest load is applied. A dismissal hides its
// rows at once and drops them when the store took it; when it did not, they come back.
class SensitiveController : public QObject
{
    Q_OBJECT
public:
    explicit SensitiveController(AppModel &model, QObject *parent = nullptr);

    // A file belongs to a group when one of its recognised kinds is among the group's.
    static bool belongs(const FileItem &file, SensitiveKind::Group group);
    // "Choose a private folder for this file. You can undo this from History." (or
    // "these N files").
    static QString folderPanelMessage(qsizetype files);
    // "Sensitive: moved 1 item to the Trash".
    static QString trashTitle(qsizetype files);

    SensitiveKind::Group group() const { return m_group; }
    void setGroup(SensitiveKind::Group group);
    const QList<FileItem> &items() const { return m_items; }
    const QList<FileItem> &all() const { return m_all; }
    const QSet<qint64> &checked() const { return m_checked.ids(); }
    bool isLoading() const { return m_loading; }
    // The files of `all` in the group.
    qsizetype count(SensitiveKind::Group group) const;

    bool isChecked(const FileItem &file) const;
    void setChecked(const FileItem &file, bool on);
    bool allSelected() const;
    void setAllSelected(bool on);
    QList<FileItem> selectedFiles() const;

    void load();
    void markSafe(const QList<FileItem> &files);
    void moveToFolder(const QList<FileItem> &files, const QString &folder);
    void trashSelected();

signals:
    void changed();
    void loaded();

private:
    void applyFilter();
    void watchModel();

    AppModel &m_model;
    SensitiveKind::Group m_group = SensitiveKind::Group::all;
    QList<FileItem> m_all;
    QList<FileItem> m_items;
    TickedFiles m_checked;
    QSet<qint64> m_hidden; // dismissals the store has not answered yet
    bool m_loading = true;
    quint64 m_sequence = 0;
};

} // namespace folby
