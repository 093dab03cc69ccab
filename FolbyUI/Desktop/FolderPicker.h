#pragma once

#include <QStringList>

#include <optional>

class QWidget;

namespace folby {

// The open panel for folders: folders only, several at once where the dialog allows
// it, no prompt, message or start folder of its own. Runs modally; an empty list
// means the user cancelled. Tests queue the next answer instead of showing a dialog.
class FolderPicker
{
public:
    FolderPicker() = delete;

    static QStringList chooseFolders(QWidget *parent);

    // The answer of the next chooseFolders() (an empty list answers "cancel").
    static void setNextAnswer(std::optional<QStringList> folders);
    // How many times a dialog was asked for.
    static int askCount();
};

} // namespace folby
