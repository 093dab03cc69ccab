#include "FolbyUI/Desktop/FolderPicker.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace folby {

namespace {
std::optional<QStringList> g_next;
int g_asked = 0;
} // namespace

QStringList FolderPicker::chooseFolders(QWidget *parent)
{
    ++g_asked;
    if (g_next) {
        const QStringList answer = *g_next;
        g_next.reset();
        return answer;
    }
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog chooses one folder unless its views allow several; the desktop's
    // dialog decides for itself.
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void FolderPicker::setNextAnswer(std::optional<QStringList> folders) { g_next = std::move(folders); }
int FolderPicker::askCount() { return g_asked; }

} // namespace folby
