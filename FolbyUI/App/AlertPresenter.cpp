#include "FolbyUI/App/AlertPresenter.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace folby {

namespace {

AlertPresenter::Handler &handler()
{
    static AlertPresenter::Handler h;
    return h;
}

// Without a display (no widget application, or one drawing off the screen) nobody
// could see or dismiss a message box: a modal one would wait for ever.
bool hasDisplay()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void AlertPresenter::critical(const QString &message, const QString &informative, QWidget *parent)
{
    if (handler()) {
        handler()(message, informative);
        return;
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "Folby: %s\n", qPrintable(message));
        if (!informative.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(informative));
        return;
    }
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Folby"), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("alert"));
    box.setInformativeText(informative);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void AlertPresenter::setHandler(Handler h) { handler() = std::move(h); }

} // namespace folby
