#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QMenu>

namespace folby {

class AppModel;

// The context menu of one or several files: Quick Look, Open, Open With, Show in
// Files; Copy, Copy Path, Copy Text (when a file's text has been read); Rename… and
// Pin “<folder>” to Sidebar (for one file); Share…; Move to Trash. Built per click
// from the model and the files; keeps no state. The Open With entries arrive when the
// desktop's applications have been read (off the GUI thread).
class FileContextMenu : public QMenu
{
    Q_OBJECT
public:
    FileContextMenu(AppModel &model, const FileList &items, QWidget *parent = nullptr);

    // The trash batch title for the files.
    static QString trashTitle(const FileList &items);
    // Whether any of the files has had its text recognised.
    static bool hasRecognisedText(const FileList &items);
    // The action with this object name, or null.
    QAction *entry(const QString &objectName) const;
    // The Open With submenu (null without items).
    QMenu *openWithMenu() const { return m_openWith; }

signals:
    // The Open With entries have been filled in.
    void applicationsLoaded();

private:
    QAction *add(const QString &name, const QString &text);

    QMenu *m_openWith = nullptr;
};

} // namespace folby
