#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QMenu>
#include <QPoint>

#include <optional>

namespace folby {

class AppModel;

// The context menu of one or several files: Quick Look, Open, Open With, Show in
// Files; Copy, Copy Path, Copy Text (when a file's text has been read); Rename… and
// Pin “<folder>” to Sidebar (for one file); Share…; Move to Trash. The list and the
// grid both show it: the grid's with a symbol before every entry, everyone else's as
// plain text. Built per click from the model and the files; keeps no state; no entries
// without files. The Open With entries arrive when the desktop's applications have
// been read (off the GUI thread).
class FileContextMenu : public QMenu
{
    Q_OBJECT
public:
    enum class Look { plain, withSymbols };

    // The share menu opens at `shareAt` (global), else where the pointer is then.
    FileContextMenu(AppModel &model, const FileList &items, QWidget *parent = nullptr,
        std::optional<QPoint> shareAt = std::nullopt, Look look = Look::plain);

    // "Pin “folder” to Sidebar" for the file's folder.
    static QString pinTitle(const FileItem &item);
    // Whether any of the files has had its text recognised.
    static bool hasRecognisedText(const FileList &items);
    // The action with this object name, or null.
    QAction *entry(const QString &objectName) const;
    // The Open With submenu (null without items).
    QMenu *openWithMenu() const { return m_openWith; }

private:
    QAction *add(const QString &name, const QString &text, const QString &symbol);

    QMenu *m_openWith = nullptr;
    Look m_look = Look::plain;
};

} // namespace folby
