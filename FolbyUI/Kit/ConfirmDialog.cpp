#include "FolbyUI/Kit/ConfirmDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace folby {

namespace {
ConfirmDialog::Handler &handler()
{
    static ConfirmDialog::Handler h;
    return h;
}
} // namespace

void ConfirmDialog::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool ConfirmDialog::ask(QWidget *parent, const Question &question)
{
    if (handler())
        return handler()(question);
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("confirmDialog"));
    box.setIcon(QMessageBox::Warning);
    box.setText(question.title);
    box.setInformativeText(question.message);
    QPushButton *act = box.addButton(question.action, QMessageBox::DestructiveRole);
    act->setObjectName(QStringLiteral("confirmDialog.action"));
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == act;
}

} // namespace folby
