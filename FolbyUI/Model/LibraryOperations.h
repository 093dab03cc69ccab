#pragma once

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/FileItem.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace folby {

class AppModel;

// Operations that change settings and lists rather than files: the auto-name mode and
// "Keep Current Names", smart shelves, locations, and the pause of background work.
class LibraryOperations
{
public:
    explicit LibraryOperations(AppModel &model);

    void setAutoNameMode(AutoNameMode mode);
    void keepCurrentNames(const QList<FileItem> &files, std::function<void(bool stored)> stored);
    void saveCurrentSearch();
    void deleteSavedSearch(qint64 id);
    void addFolders(const QStringList &folders);
    void removeFolder(qint64 rootID);
    void togglePause();

private:
    AppModel &m_model;
};

} // namespace folby
