#pragma once

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/FileItem.h"
#include "FolbyUI/Rules/TickedFiles.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace folby {

class AppModel;

// The rules of the auto-name review, without painting: the files with a suggested
// name waiting for a decision, the names the user typed (kept while the screen lives),
// the ticks (every row ticked when nothing is, else only rows still listed keep
// theirs), the mode, and the two actions on the ticked rows. Only the newest load is
// applied. Kept names leave the list at once and come back if the store refused them.
class AutoNameController : public QObject
{
    Q_OBJECT
public:
    explicit AutoNameController(AppModel &model, QObject *parent = nullptr);

    const QList<FileItem> &items() const { return m_items; }
    const QSet<qint64> &checked() const { return m_checked.ids(); }
    bool isLoading() const { return m_loading; }
    AutoNameMode mode() const { return m_mode; }
    void setMode(AutoNameMode mode);

    // The typed name, else the suggestion, else the file's name.
    QString currentName(const FileItem &file) const;
    void setName(const FileItem &file, const QString &name);

    bool isChecked(const FileItem &file) const;
    void setChecked(const FileItem &file, bool on);
    bool allSelected() const;
    void setAllSelected(bool on);

    // The empty state's title and message for the mode.
    QString emptyTitle() const;
    QString emptyMessage() const;
    // "Rename 3".
    QString renameTitle() const
    {
        return QStringLiteral("Rename ") + QString::number(m_checked.ids().size());
    }

    void load();
    void keepCurrentNames();
    void renameChecked();

signals:
    void changed();
    void loaded();

private:
    void apply(const QList<FileItem> &files);

    AppModel &m_model;
    QList<FileItem> m_loaded;
    QList<FileItem> m_items;
    QHash<qint64, QString> m_names;
    TickedFiles m_checked;
    QSet<qint64> m_hidden; // kept names the store has not answered yet
    bool m_loading = true;
    // No row is ticked because the ticked ones left the list (renamed): the rows the
    // person left unticked stay so at the next load, instead of all being ticked.
    bool m_untickedByChoice = false;
    AutoNameMode m_mode;
    quint64 m_sequence = 0;
};

} // namespace folby
