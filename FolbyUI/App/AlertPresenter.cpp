#include "FolbyUI/App/AlertPresenter.h"

#include <QMessageBox>

namespace folby {

namespace {

AlertPresenter::Handler &handler()
{
    static AlertPresenter::Handler h;
    return h;
}

} // namespace

void AlertPresenter::critical(const QString &message, const QString &informative, QWidget *parent)
{
    if (handler()) {
        handler()(message, informative);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Folby"), message, QMessageBox::Ok,
        parent);
    box.setObjectName(QStringLiteral("alert"));
    box.setInformativeText(informative);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void AlertPresenter::setHandler(Handler h) { handler() = std::move(h); }

} // namespace folby
