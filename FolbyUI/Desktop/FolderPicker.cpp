#include "FolbyUI/Desktop/FolderPicker.h"

#include "FolbyCore/DataDirectory.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace folby {

namespace {
std::optional<QStringList> g_next;
FolderPicker::Request g_last;
int g_asked = 0;
QString g_lastChosen; // the folder chosen last in this run

// Where a picker with no start folder of its own opens: the folder chosen last while it
// still exists, else the home folder (never the folder Folby was started from).
QString defaultStart()
{
    if (!g_lastChosen.isEmpty() && QFileInfo(g_lastChosen).isDir())
        return g_lastChosen;
    return DataDirectory::home();
}

QStringList remembered(const QStringList &chosen)
{
    if (!chosen.isEmpty())
        g_lastChosen = chosen.first();
    return chosen;
}
} // namespace

QStringList FolderPicker::ask(QWidget *parent, const Request &request)
{
    g_last = request;
    ++g_asked;
    if (g_next) {
        const QStringList answer = *g_next;
        g_next.reset();
        return remembered(request.several ? answer : answer.mid(0, 1));
    }
    // Titled as a dialog; the message, a sentence, shows inside it.
    QFileDialog dialog(parent, title(request));
    dialog.setObjectName(QStringLiteral("folderPicker"));
    // A window takes the application's palette, not its parent window's: the dialog
    // wears the appearance of the window it was opened from.
    if (parent)
        dialog.setPalette(parent->window()->palette());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.startIn.isEmpty())
        dialog.setDirectory(request.startIn);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (request.several) {
        // The desktop's own dialogs take one folder at a time; Qt's takes several when
        // its views allow an extended selection.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (grid && !request.message.isEmpty()) {
        auto *label = new QLabel(request.message);
        label->setObjectName(QStringLiteral("folderPickerMessage"));
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return remembered(request.several ? dialog.selectedFiles() : dialog.selectedFiles().mid(0, 1));
}

QString FolderPicker::title(const Request &request)
{
    return request.several ? QStringLiteral("Choose Folders") : QStringLiteral("Choose a Folder");
}

QStringList FolderPicker::chooseFolders(
    QWidget *parent, const QString &prompt, const QString &message)
{
    return ask(parent, Request { prompt, message, defaultStart(), true });
}

QStringList FolderPicker::chooseLocations(QWidget *parent)
{
    return chooseFolders(parent, locationPrompt(), locationMessage());
}

std::optional<QString> FolderPicker::choose(
    QWidget *parent, const QString &prompt, const QString &message, const QString &startIn)
{
    const QStringList chosen = ask(
        parent, Request { prompt, message, startIn.isEmpty() ? defaultStart() : startIn, false });
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

void FolderPicker::setNextAnswer(std::optional<QStringList> folders)
{
    g_next = std::move(folders);
}
FolderPicker::Request FolderPicker::lastRequest() { return g_last; }
int FolderPicker::askCount() { return g_asked; }

} // namespace folby
