/*
 * Gets a destination folder, either from an installed handler or from a modal folder dialog. The
 * handler is shared by the whole process, so one that is set stays in force for later calls until
 * it is replaced.
 */
#include "FolbyUI/Review/FolderChooser.h"

#include "FolbyCore/DataDirectory.h"

#include <QFileDialog>

namespace folby {

namespace {

FolderChooser::Handler &handler()
{
    static FolderChooser::Handler h;
    return h;
}

} // namespace

void FolderChooser::setHandler(Handler h) { handler() = std::move(h); }

QString FolderChooser::choose(QWidget *parent, const QString &message)
{
    // The handler receives only the message; parent is used by the dialog alone.
    if (handler())
        return handler()(message);
    QFileDialog dialog(parent, message, DataDirectory::home() + QStringLiteral("/Documents"));
    dialog.setObjectName(QStringLiteral("folderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Move Here"));
    // Rejecting the dialog or leaving with no selection gives an empty string, so callers need
    // just one check.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace folby
