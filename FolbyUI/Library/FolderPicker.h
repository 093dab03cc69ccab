#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace folby {

// Asks the user for a folder (the desktop's folder dialog, through its portal where
// there is one): new folders may be made in it, its accept button reads `prompt`.
// Tests install an answer instead, so no test waits on a dialog.
class FolderPicker
{
public:
    FolderPicker() = delete;

    using Handler = std::function<std::optional<QString>(const QString &prompt, const QString &message)>;

    // The chosen folder, or none when the user cancels.
    static std::optional<QString> choose(QWidget *parent, const QString &prompt, const QString &message);
    // Replaces the dialog (an empty handler restores it).
    static void setHandler(Handler handler);
};

} // namespace folby
