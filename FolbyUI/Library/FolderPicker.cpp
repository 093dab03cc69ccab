/*
 * Gets a folder path from one of two sources: a handler shared by the whole process, or, when that
 * is empty, a modal dialog.
 */
#include "FolbyUI/Library/FolderPicker.h"

#include "FolbyCore/DataDirectory.h"

#include <QFileDialog>

namespace folby {

namespace {

// A static inside a function is built on first use, so it exists whenever setHandler or choose
// reaches it.
FolderPicker::Handler &handler()
{
    static FolderPicker::Handler h;
    return h;
}

} // namespace

void FolderPicker::setHandler(Handler h)
{
    handler() = std::move(h);
}

std::optional<QString> FolderPicker::choose(QWidget *parent, const QString &prompt, const QString &message)
{
    if (handler())
        return handler()(prompt, message);
    QFileDialog dialog(parent, message, DataDirectory::home());
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    // Checking for an empty selection here keeps first() off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace folby
