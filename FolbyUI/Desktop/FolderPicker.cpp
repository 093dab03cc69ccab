#include "FolbyUI/Desktop/FolderPicker.h"

#include "FolbyCore/DataDirectory.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace folby {

namespace {
std::optional<QStringList> g_next;
FolderPicker::Request g_last;
} // namespace

QStringList FolderPicker::ask(QWidget *parent, const Request &request)
{
    g_last = request;
    if (g_next) {
        const QStringList answer = *g_next;
        g_next.reset();
        return request.several ? answer : answer.mid(0, 1);
    }
    QFileDialog dialog(parent, request.message);
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.prompt.isEmpty()) {
        dialog.setDirectory(DataDirectory::home());
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
    // Qt's own dialog chooses one folder unless its views allow several; the desktop's
    // dialog decides for itself.
    if (request.several)
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return request.several ? dialog.selectedFiles() : dialog.selectedFiles().mid(0, 1);
}

QStringList FolderPicker::chooseFolders(QWidget *parent)
{
    return ask(parent, Request {{}, {}, true});
}

std::optional<QString> FolderPicker::choose(QWidget *parent, const QString &prompt, const QString &message)
{
    const QStringList chosen = ask(parent, Request {prompt, message, false});
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

void FolderPicker::setNextAnswer(std::optional<QStringList> folders) { g_next = std::move(folders); }
FolderPicker::Request FolderPicker::lastRequest() { return g_last; }

} // namespace folby
