#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace folby {

// Asks the user for a folder to move files into: the desktop's folder dialog (folders
// only, new folders allowed, the accept button "Move Here", opening in Documents), the
// message as its title. Tests install a handler that answers at once.
class FolderChooser
{
public:
    FolderChooser() = delete;

    using Handler = std::function<QString(const QString &message)>;

    // The chosen folder, or an empty text when the user cancelled.
    static QString choose(QWidget *parent, const QString &message);
    // Replaces the dialog (an empty handler restores it).
    static void setHandler(Handler handler);
};

} // namespace folby
