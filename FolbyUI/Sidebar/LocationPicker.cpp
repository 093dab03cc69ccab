/*
 * Returns the folders the user picks, from a replacement function if one is set and otherwise from
 * a modal Qt file dialog adjusted to take several.
 */
#include "FolbyUI/Sidebar/LocationPicker.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace folby {

namespace {

// Created on first use; setChooser() and choose() share this one instance.
LocationPicker::Chooser &chooser()
{
    static LocationPicker::Chooser instance;
    return instance;
}

} // namespace

void LocationPicker::setChooser(Chooser c) { chooser() = std::move(c); }

QStringList LocationPicker::choose(QWidget *parent)
{
    if (chooser())
        return chooser()(parent);

    // The desktop's own dialogs take one folder at a time; Qt's dialog takes several
    // when its views allow an extended selection.
    QFileDialog dialog(parent, message());
    dialog.setObjectName(QStringLiteral("addLocationDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::Accept, prompt());
    // These names belong to views inside Qt's own dialog, hence the non-native option above.
    // setFileMode() resets their selection mode, so this has to follow it.
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>(
             QStringLiteral("listView")) + dialog.findChildren<QAbstractItemView *>(
             QStringLiteral("treeView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The message goes in a new last row across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *label = new QLabel(message());
        label->setObjectName(QStringLiteral("addLocationMessage"));
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace folby
